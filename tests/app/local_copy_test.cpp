// The local copy of a network course: what one display takes, what a second
// copy leaves alone, what switching courses removes, failing stages, and
// profile values that try to aim the deletions elsewhere.
#include "app/local_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/config/course_config.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/course/course_file_writer.h"
#include "platform/afx/app.h"
#include "platform/resources/resource.h"
#include "platform/base/message_box.h"
#include "platform/fs/drive_table.h"
#include "platform/fs/windows_path.h"
#include "platform/fs/write_fault.h"
#include "platform/registry/registry.h"
#include "platform/registry/app_profile.h"
#include "tests/support/program_driver.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

namespace sfs = std::filesystem;

// Every file below a folder, relative, '/'-separated, sorted.
std::vector<std::string> files_below(const sfs::path& folder) {
    // The expected lists in this file are compared with this result, so names come back relative
    // and with forward slashes. Folder links are not followed, which is the iterator's default, so
    // a link back to a parent cannot make the walk loop.
    std::vector<std::string> out;
    // The recursive iterator throws on a folder that does not exist. Returning an empty list lets
    // a test state that nothing was copied without first checking for the folder.
    if (!sfs::exists(folder)) return out;
    for (const auto& e : sfs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out.push_back(sfs::relative(e.path(), folder).generic_string());
    // Directory order is unspecified, so the sort makes results comparable. It goes by byte value,
    // with capitals before small letters: "ANG10001/Video.ini" comes before "ANG10001/cours.qv",
    // and expected lists must be written in that order.
    std::sort(out.begin(), out.end());
    return out;
}

// Fixture for the copy tests: N: is a remote root with two courses, M: a second remote root that
// starts empty, and L: the local disk, whose data folder is the writable folder. Each drive is
// backed by a temporary folder, so a test changes the network side through net_ and looks at the
// copy through C().
class LocalCopyTest : public ::testing::Test {
public:
    // The resets come first, because the profile, the settings and the drives are process-wide and
    // an earlier test in the same process may have changed them.
    void SetUp() override {
        registry_reset_for_tests();
        app_.SetRegistryKey("Talvesk");
        HKEY key = nullptr;
        // The path is made of the registry key set just above, the application's name given to
        // app_, and the version that SectionPrefix repeats below.
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Talvesk\\Kestrova\\Ver40", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        RegCloseKey(key);
        // A fresh object drops the course folders and settings of the previous test; the prefix,
        // writable folder and course folder have to be set after it.
        g_Parametres = CParametres();
        g_Parametres.SectionPrefix = "Ver40\\";
        fs::set_drive('N', net_.path().string(), fs::DriveKind::remote);
        fs::set_drive('M', other_.path().string(), fs::DriveKind::remote);
        // L: is given no drive kind, while N: and M: are declared remote.
        fs::set_drive('L', local_.path().string());
        sfs::create_directories(local_.path() / "data");
        ::chmod(local_.path().c_str(), 0700);
        g_Parametres.WritableFolder = "L:\\data\\";
        g_Parametres.CourseFolders.Add("N:\\");
        g_CourseConfig.SetScreenMetrics(640, 480, 8);
        // 1 GiB is 1,073,741,824 bytes, well over the 102,400,000 at which the low-space test sees
        // a refusal. Fixing the answer keeps results independent of the machine's real disk.
        fs::set_free_space_answer(local_.path().string(), 1ull << 30);
        // Every box is recorded and answered with OK at once, so no test waits for a user. The
        // lock is the one box_ids() and boxes() take.
        set_message_box_hook([this](const MessageBoxRequest& r) {
            std::lock_guard lock(boxes_lock_);
            boxes_.push_back(r);
            return IDOK;
        });
        // The shared files (configuration, grammar, fonts) are written once with the first course.
        // The second course adds only its own folder and a video folder of a different name, so a
        // switch between the two stays within one root.
        make_network_root(net_, "ANG10001", "VIDANG");
        make_course(net_, "ANG10002", "VIDANG2");
    }
    // Undoes the process-wide state, including what only single tests set: V: and HOME come from
    // the hostile profile cases, the write faults from the failing stages.
    void TearDown() override {
        set_message_box_hook({});
        fs::clear_write_faults();
        fs::clear_free_space_answers();
        for (char d : {'N', 'M', 'L', 'V'}) fs::set_drive(d, "");
        setenv("HOME", saved_home_.c_str(), 1);
        g_Parametres = CParametres();
        g_CourseConfig.SetScreenMetrics(640, 480, 8);
        registry_reset_for_tests();
    }

    // A course folder with two lessons (pictures of both sizes), its video
    // folder named in Video.ini, screen variants, exercises and a folder of
    // its own.
    static void make_course(const TempFolder& root, const std::string& name, const std::string& video) {
        // Both lessons are alike, since these tests look only at which files are copied. The
        // course file still goes through the real writer, so cours.qv has a valid layout.
        CourseSource source;
        source.title1 = name;
        for (int i = 0; i < 2; ++i) {
            CourseLesson lesson;
            lesson.title = "Lesson";
            lesson.picture_320 = lesson.picture_512 = true;
            CourseSentence s;
            s.text = "hello";
            s.end = 1;
            s.words = {CourseWordTiming{0, 10}};
            lesson.sentences.push_back(s);
            source.lessons.push_back(lesson);
        }
        const auto bytes = write_course_file(source);
        // Building the string from a pair of iterators keeps zero bytes, which a conversion from a
        // C string would cut off.
        root.write(name + "/cours.qv", std::string(bytes.begin(), bytes.end()));
        root.write(name + "/Video.ini", "[Main]\r\nVideo=" + video + "\r\n");
        // The text names its course, so a later test can tell an untouched copy from one refreshed
        // from the network.
        root.write(name + "/intro.wav", "top " + name);
        // Each file holds its own name, so its content shows which variant it came from. FOND
        // exists in all four variants, while E10ONLY has a single one and is not taken at 640 with
        // 8 bits.
        for (const char* f : {"001_320.PCX", "001_512.PCX", "002_320.PCX", "002_512.PCX", "E06FOND.bmp", "L06FOND.bmp",
                              "E10FOND.bmp", "L10FOND.bmp", "L06Home.bmp", "E10ONLY.bmp"})
            root.write(name + "/IMAGE/" + f, f);
        root.write(name + "/EXERCICE/EXERCICE.INI", "[x]");
        root.write(name + "/EXERCICE/IMAGE/L06X.pcx", "x");
        root.write(name + "/EXERCICE/IMAGE/E06X.pcx", "x");
        root.write(name + "/EXERCICE/LIST/y.txt", "y");
        root.write(name + "/SONS/s1.wav", "s");
        root.write(name + "/VIDEO/L1.AVI", "v");
        // INTRO exists as both MPG and AVI to exercise the choice between twins. ONLY.MPG has no
        // twin and is copied whatever the setting; the text file and the subfolder show that other
        // content comes along too.
        root.write(video + "/INTRO.MPG", "m");
        root.write(video + "/INTRO.AVI", "a");
        root.write(video + "/ONLY.MPG", "m");
        root.write(video + "/notes.txt", "n");
        root.write(video + "/sub/x.txt", "x");
    }
    static void make_network_root(const TempFolder& root, const std::string& course, const std::string& video) {
        root.write("Configur.cfg", "ConfigKey=KST\r\n");
        // The texts come in pairs starting with 06 and 10, at the top and in a subfolder, so that
        // a copy for one resolution must leave out half of them at both levels.
        for (const char* f : {"06ACC.RTF", "10ACC.RTF", "ACC.WAV", "LIST.INI", "sub/06B.RTF", "sub/10B.RTF"})
            root.write(std::string("grammar/") + f, f);
        root.write("Fonts/KS.TTF", "font");
        make_course(root, course, video);
    }

    // The root is taken by value, so what the copy does to it is lost here. Tests that check
    // whether the root was redirected call CopyCourseLocally with a variable of their own.
    CString copy(const char* course, CString root = "N:\\") {
        return CopyCourseLocally(root, course, 0);
    }
    // The host folder behind "L:\data\Course\", the default local root. It does not follow
    // PRO/LocalPath, so a test that sets another root has to look there itself.
    sfs::path C() const { return local_.path() / "data" / "Course"; }
    // A key that was not written reads as an empty string, which is how tests check that no course
    // was recorded.
    std::string profile(const char* key) { return g_Parametres.GetProfileString("PRO", key, "").str(); }
    // Returns a copy made under the lock, so the caller can go on using it while more boxes
    // arrive. The mutex is not recursive: do not call this or boxes() while holding boxes_lock_.
    std::vector<UINT> box_ids() {
        std::lock_guard lock(boxes_lock_);
        std::vector<UINT> ids;
        for (const auto& b : boxes_) ids.push_back(b.text_id);
        return ids;
    }
    std::vector<MessageBoxRequest> boxes() {
        std::lock_guard lock(boxes_lock_);
        return boxes_;
    }

    // Members are built in this order, so saved_home_ reads HOME after home_ has been constructed,
    // and TearDown puts back that value.
    TempHome home_;
    TempFolder net_, other_, local_, victim_;
    // The test for null is needed because a std::string cannot be built from a null pointer; an
    // unset HOME is kept as an empty string.
    std::string saved_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    CWinApp app_{"Kestrova"};
    std::mutex boxes_lock_;
    std::vector<MessageBoxRequest> boxes_;
};

// Left out, by the rules tested one by one below: the 512 pictures, the E and 10 variants of the
// screen pictures, the grammar texts starting with 10, and INTRO.MPG, whose AVI twin is the one
// taken under the default settings.
const std::vector<std::string> kFirstCopyAt640x8 = {
    "ANG10001/EXERCICE/EXERCICE.INI", "ANG10001/EXERCICE/IMAGE/L06X.pcx", "ANG10001/EXERCICE/LIST/y.txt",
    "ANG10001/IMAGE/001_320.PCX",     "ANG10001/IMAGE/002_320.PCX",       "ANG10001/IMAGE/L06FOND.bmp",
    "ANG10001/IMAGE/L06Home.bmp",     "ANG10001/SONS/s1.wav",             "ANG10001/VIDEO/L1.AVI",
    "ANG10001/Video.ini",             "ANG10001/cours.qv",                "ANG10001/intro.wav",
    "Configur.cfg",                   "Fonts/KS.TTF",                     "VIDANG/INTRO.AVI",
    "VIDANG/ONLY.MPG",                "VIDANG/notes.txt",                 "VIDANG/sub/x.txt",
    "grammar/06ACC.RTF",              "grammar/ACC.WAV",                  "grammar/LIST.INI",
    "grammar/sub/06B.RTF"};

// A complete copy shows in two ways: the local root is returned, and the caller's root is changed
// to it. The second is the one to test for success, since failed copies below also return the
// local root but leave root at "N:\".
TEST_F(LocalCopyTest, AFirstCopyTakesWhatThisDisplayNeedsAndNamesItInTheProfile) {
    CString root = "N:\\";
    const CString c = CopyCourseLocally(root, "ANG10001", 0);
    EXPECT_EQ(c, "L:\\data\\Course\\");
    EXPECT_EQ(root, c);
    EXPECT_EQ(files_below(C()), kFirstCopyAt640x8);
    EXPECT_EQ(profile("LocalLesson"), "ANG10001");
    EXPECT_EQ(profile("LocalPath"), "L:\\data\\Course\\");
    EXPECT_EQ(profile("LastNetWorkDir"), "N:\\");
    EXPECT_TRUE(box_ids().empty());
}

// The value is stored without a final backslash and comes back with one. The default folder must
// not appear as well, so the setting replaces it and does not add a second copy.
TEST_F(LocalCopyTest, PRO_LocalPathNamesTheLocalRoot) {
    sfs::create_directories(local_.path() / "mine");
    g_Parametres.WriteProfileString("PRO", "LocalPath", "L:\\mine");
    EXPECT_EQ(LocalCopyRoot(), "L:\\mine\\");
    EXPECT_EQ(copy("ANG10001"), "L:\\mine\\");
    EXPECT_TRUE(sfs::exists(local_.path() / "mine" / "ANG10001" / "cours.qv"));
    EXPECT_FALSE(sfs::exists(C()));
}

TEST_F(LocalCopyTest, ALocalRootOverTheProgramOrACourseFolderIsRefused) {
    const std::string program = fs::program_folder();
    struct Case {
        std::string root;
        bool accepted;
    };
    // Refused here are the program's folder and its parent, a course folder, a drive root, the
    // writable folder itself, and a drive that does not exist. "L:\data\..\data\" resolves to the
    // writable folder, so comparing the text as written would let it through. A folder below the
    // writable one is accepted.
    for (const Case& c : {Case{fs::to_windows_path(program), false},
                          Case{fs::to_windows_path(sfs::path(program).parent_path().string()), false},
                          Case{"N:\\", false}, Case{"L:\\", false}, Case{"L:\\data", false},
                          Case{"L:\\data\\..\\data\\", false}, Case{"Q:\\nodrive", false},
                          Case{"L:\\data\\Course", true}, Case{"L:\\elsewhere\\copy", true}}) {
        CString why;
        // BOOL is an int, so it is compared with FALSE to get a real bool before it is matched
        // with the expected one.
        EXPECT_EQ(IsLocalRootAccepted(c.root.c_str(), &why) != FALSE, c.accepted) << c.root << ": " << why.str();
        // The reason is filled exactly when the root is refused, so a caller can show it without a
        // further test.
        EXPECT_EQ(why.IsEmpty(), c.accepted) << c.root;
    }
    // Course folder names: three letters, five digits, nothing else.
    for (const char* name : {"ANG10001", "fra20042"}) EXPECT_TRUE(IsCourseFolderName(name)) << name;
    // Near misses: a digit short, a digit too many, only two letters, a letter among the digits, a
    // way up, a trailing slash and an empty name. The lower-case name above shows that case does
    // not matter.
    for (const char* name : {"ANG1000", "ANG100011", "AN010001", "ANG1000x", "..", "ANG1000/", ""})
        EXPECT_FALSE(IsCourseFolderName(name)) << name;
}

// Each screen picture of the source is copied in the display's own
// variant, else the nearest one that exists.
struct VariantCase {
    // Only the width is given; the test derives the height from it, 480 for 640 and 768 otherwise.
    int width;
    WORD depth;
    std::vector<std::string> source;
    std::vector<std::string> copied;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ScreenVariants : public LocalCopyTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(ScreenVariants, TakeTheDisplaysVariantOrTheNearestFallback) {
    const VariantCase& v = GetParam();
    // The display has to be set before the copy, which picks the variants from it. The value set
    // by SetUp would make every case a 640 by 8 one.
    g_CourseConfig.SetScreenMetrics(v.width, v.width == 640 ? 480 : 768, v.depth);
    for (const std::string& f : v.source) net_.write("pics/" + f, f);
    CString from = "N:\\pics", to = "L:\\out", mask = "*.bmp";
    ASSERT_TRUE(CopyScreenVariants(from, to, mask));
    EXPECT_EQ(files_below(local_.path() / "out"), v.copied);
}

// At 1024 with 16 bits the cases give E10 before L10, and a 06 variant only when there is no 10,
// again E before L. At 8 bits the E files are passed over: with E10, L06 and E06 present, L06 is
// taken, and with E06 alone at 640 nothing is. A 640 display does not take a 10 variant.
INSTANTIATE_TEST_SUITE_P(
    Displays, ScreenVariants,
    ::testing::Values(
        VariantCase{1024, 16, {"E10FOND.bmp", "L10FOND.bmp", "L06FOND.bmp"}, {"E10FOND.bmp"}},
        VariantCase{1024, 16, {"L10FOND.bmp", "L06FOND.bmp"}, {"L10FOND.bmp"}},
        VariantCase{1024, 16, {"L06FOND.bmp"}, {"L06FOND.bmp"}},
        VariantCase{1024, 16, {"E06FOND.bmp", "L06FOND.bmp"}, {"E06FOND.bmp"}},
        VariantCase{1024, 8, {"E10FOND.bmp", "L06FOND.bmp", "E06FOND.bmp"}, {"L06FOND.bmp"}},
        VariantCase{640, 8, {"E06FOND.bmp"}, {}},
        // The fallback is copied under its own variant's name.
        VariantCase{640, 32, {"L06FOND.bmp", "E10FOND.bmp", "l06low.BMP"}, {"L06FOND.bmp", "L06low.BMP"}},
        VariantCase{640, 8, {"l06low.BMP", "E06low.bmp"}, {"l06low.BMP"}},
        // Only the mask's files count.
        VariantCase{640, 8, {"L06FOND.pcx", "L06A.bmp"}, {"L06A.bmp"}}));

// The type comes first, then the files put on the network and those expected in the copy, the
// latter in the byte order files_below() returns.
struct VideoCase {
    int videoType;
    std::vector<std::string> source;
    std::vector<std::string> copied;
};

class VideoTwins : public LocalCopyTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(VideoTwins, OnlyTheKindTheSettingsPlayOfTwoTwins) {
    g_Parametres.VideoType = GetParam().videoType;
    for (const std::string& f : GetParam().source) net_.write("vid/" + f, f);
    ASSERT_TRUE(CopyVideoFolder("N:\\vid", "L:\\vid"));
    EXPECT_EQ(files_below(local_.path() / "vid"), GetParam().copied);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VideoTwins,
                         ::testing::Values(VideoCase{0, {"INTRO.MPG", "INTRO.AVI"}, {"INTRO.AVI"}},
                                           VideoCase{0, {"INTRO.MPG"}, {"INTRO.MPG"}},
                                           VideoCase{1, {"INTRO.MPG", "intro.avi"}, {"INTRO.MPG"}},
                                           VideoCase{1, {"INTRO.AVI", "x.txt"}, {"INTRO.AVI", "x.txt"}}));

// At 1024 the texts starting with 06 are dropped, in the subfolder too, while the sound and the
// list carry no resolution and stay. A source folder that does not exist is reported as a failure,
// not as an empty copy.
TEST_F(LocalCopyTest, GrammarKeepsSoundsListsAndThisResolutionsTexts) {
    g_CourseConfig.SetScreenMetrics(1024, 768, 16);
    CString mask = "*.*";
    ASSERT_TRUE(CopyGrammarFolder("N:\\grammar", "L:\\g", mask));
    EXPECT_EQ(files_below(local_.path() / "g"),
              (std::vector<std::string>{"10ACC.RTF", "ACC.WAV", "LIST.INI", "sub/10B.RTF"}));
    EXPECT_FALSE(CopyGrammarFolder("N:\\nothing", "L:\\g2", mask));
}

// What a copy left, file by file: its inode and content.
std::map<std::string, std::pair<ino_t, std::string>> snapshot(const sfs::path& folder) {
    std::map<std::string, std::pair<ino_t, std::string>> out;
    for (const std::string& f : files_below(folder)) {
        // The inode shows a file that was deleted and written anew even when its bytes are the
        // same, which comparing contents alone would miss.
        struct stat st;
        ::stat((folder / f).c_str(), &st);
        out[f] = {st.st_ino, read_all(folder / f)};
    }
    return out;
}

// The first half repeats the copy with an unchanged network course, the second changes both sides.
// Between the two calls the profile still names ANG10001 as the held course, which makes the
// second call a completion and not a switch.
TEST_F(LocalCopyTest, ASecondCopyCopiesNothingButWhatIsMissingAndTheSharedFiles) {
    copy("ANG10001");
    auto before = snapshot(C());
    // Nothing changed: only the configuration and the fonts are written again.
    boxes_.clear();
    fs::set_free_space_answer(local_.path().string(), 1024);  // the held course needs no room
    EXPECT_EQ(copy("ANG10001"), "L:\\data\\Course\\");
    auto after = snapshot(C());
    // These two are left out of both maps, since they are written again on each copy and their
    // inodes may differ.
    for (const char* shared : {"Configur.cfg", "Fonts/KS.TTF"}) {
        before.erase(shared);
        after.erase(shared);
    }
    EXPECT_EQ(after, before);
    EXPECT_TRUE(box_ids().empty());

    // The network course changed: a file of the copy is never refreshed,
    // a missing picture, exercise picture or video comes back.
    net_.write("ANG10001/intro.wav", "changed");
    // This picture is still present locally and must keep its old content, unlike the ones removed
    // below, which have to be fetched again.
    net_.write("ANG10001/IMAGE/L06FOND.bmp", "changed");
    net_.write("Configur.cfg", "ConfigKey=KST\r\nName=new\r\n");
    net_.write("ANG10001/SONS/s2.wav", "new");
    // From here on the files are removed from the local copy, not from the network, so each gap
    // can be filled from the source.
    sfs::remove(C() / "ANG10001/IMAGE/002_320.PCX");
    sfs::remove(C() / "ANG10001/EXERCICE/IMAGE/L06X.pcx");
    sfs::remove(C() / "VIDANG/INTRO.AVI");
    sfs::remove(C() / "grammar/ACC.WAV");
    copy("ANG10001");
    EXPECT_EQ(files_below(C()), kFirstCopyAt640x8);  // s2.wav: other folders only on a first copy
    EXPECT_EQ(read_all(C() / "ANG10001/intro.wav"), "top ANG10001");
    EXPECT_EQ(read_all(C() / "ANG10001/IMAGE/L06FOND.bmp"), "L06FOND.bmp");
    EXPECT_EQ(read_all(C() / "Configur.cfg"), "ConfigKey=KST\r\nName=new\r\n");
}

// VIDANG goes because the old course's Video.ini names it. The grammar stays because both courses
// come from N:, so it is still the right one.
TEST_F(LocalCopyTest, AnotherCourseOfTheSameRootReplacesTheCopyAndItsVideoOnly) {
    copy("ANG10001");
    // Names the old video clean-up once matched by pattern stay.
    sfs::create_directories(C() / "MY_V1.d");
    local_.write("data/Course/NOTE_V2.txt", "mine");
    copy("ANG10002");
    const auto files = files_below(C());
    EXPECT_FALSE(sfs::exists(C() / "ANG10001"));
    EXPECT_FALSE(sfs::exists(C() / "VIDANG"));
    EXPECT_TRUE(sfs::exists(C() / "ANG10002" / "cours.qv"));
    EXPECT_TRUE(sfs::exists(C() / "VIDANG2" / "INTRO.AVI"));
    EXPECT_TRUE(sfs::exists(C() / "grammar" / "06ACC.RTF"));
    EXPECT_TRUE(sfs::exists(C() / "MY_V1.d"));
    EXPECT_TRUE(sfs::exists(C() / "NOTE_V2.txt"));
    EXPECT_EQ(profile("LocalLesson"), "ANG10002");
}

// M: has neither grammar nor fonts, so their absence afterwards can only mean that those of N:
// were removed and nothing took their place.
TEST_F(LocalCopyTest, ACourseOfAnotherRootAlsoDropsTheOldGrammarAndFonts) {
    copy("ANG10001");
    // Without this file the copy would stop at the missing configuration, as
    // ANetworkRootWithoutConfigurationCopiesNothing shows, before reaching the clean-up.
    other_.write("Configur.cfg", "ConfigKey=KST\r\n");
    make_course(other_, "FRA10001", "VIDANG");  // the same video folder name stays
    copy("FRA10001", "M:\\");
    EXPECT_FALSE(sfs::exists(C() / "grammar"));
    EXPECT_FALSE(sfs::exists(C() / "Fonts"));
    EXPECT_FALSE(sfs::exists(C() / "ANG10001"));
    EXPECT_TRUE(sfs::exists(C() / "VIDANG" / "ONLY.MPG"));
    EXPECT_TRUE(sfs::exists(C() / "FRA10001" / "cours.qv"));
    EXPECT_EQ(profile("LastNetWorkDir"), "N:\\");  // no grammar on M:
    EXPECT_EQ(profile("LocalLesson"), "FRA10001");
}

TEST_F(LocalCopyTest, LowSpaceNamesTheDriveInItsTextAndCopiesNothing) {
    // The texts of both sample languages: the drive, as the machine's own
    // folder, fills the text's place (it used to follow the whole text, "%s"
    // left in it).
    struct Case {
        const char* library;
        const char* code;
        std::string before, after;
    };
    const Case cases[] = {
        {"ANG40.LAN", "ANG", "There is not enough free space in ", " to copy the course."},
        {"FRA40.LAN", "FRA", "Il n'y a pas assez de place libre dans ", " pour copier le cours."},
    };
    // The box shows the host folder behind L:, ending in a slash, and not the drive letter.
    const std::string drive = local_.path().string() + "/";
    // 100000 * 1024 is 102,400,000 bytes. Having exactly that much is still refused, so a copy
    // needs more than the limit.
    fs::set_free_space_answer(local_.path().string(), 100000ull * 1024);  // exactly the limit
    for (const Case& c : cases) {
        HMODULE library = LoadLibraryA((sfs::path(KESTROVA_BINARY_DIR) / "bundle" / c.library).c_str());
        ASSERT_NE(library, nullptr) << c.library;
        g_TexteLangue.SetLanguage(c.code, library);
        {
            std::lock_guard lock(boxes_lock_);
            boxes_.clear();
        }
        CString root = "N:\\";
        EXPECT_EQ(CopyCourseLocally(root, "ANG10001", 0), "L:\\data\\Course\\");
        EXPECT_EQ(root, "N:\\");
        // The texts are switched away from the library before it is freed, and both steps come
        // before the assertions, so a failed one cannot leave the global texts tied to an unloaded
        // library.
        g_TexteLangue.SetLanguage("ANG", nullptr);
        FreeLibrary(library);
        ASSERT_EQ(boxes().size(), 1u) << c.code;
        EXPECT_EQ(boxes()[0].text, c.before + drive + c.after);
        EXPECT_EQ(boxes()[0].help_id, 1u);
        EXPECT_EQ(boxes()[0].type & MB_TYPEMASK, MB_OK);
    }
    // The configuration file is there although the copy was refused, so it is written before the
    // space is tested.
    EXPECT_EQ(files_below(C()), std::vector<std::string>{"Configur.cfg"});
    EXPECT_EQ(profile("LocalLesson"), "");

    // With a course held, it is removed before the space test fails.
    fs::set_free_space_answer(local_.path().string(), 1ull << 30);
    copy("ANG10001");
    // The old course is removed first and the space tested afterwards, so this failure leaves
    // neither course on disk. LocalLesson still reads ANG10001, because the profile is written
    // only when a copy completes.
    fs::set_free_space_answer(local_.path().string(), 1024);
    copy("ANG10002");
    EXPECT_FALSE(sfs::exists(C() / "ANG10001"));
    EXPECT_FALSE(sfs::exists(C() / "ANG10002"));
    EXPECT_EQ(profile("LocalLesson"), "ANG10001");
}

TEST_F(LocalCopyTest, ANetworkRootWithoutConfigurationCopiesNothing) {
    sfs::remove(net_.path() / "Configur.cfg");
    EXPECT_EQ(copy("ANG10001"), "L:\\data\\Course\\");
    // This has to be an ASSERT: the lines below read the first box and would go out of range if
    // none had been shown.
    ASSERT_EQ(box_ids(), std::vector<UINT>{kTextNoConfiguration});
    EXPECT_TRUE(boxes()[0].text.ends_with(" " + (net_.path() / "Configur.cfg").string())) << boxes()[0].text;
    EXPECT_EQ(boxes()[0].help_id, 269u);
    EXPECT_TRUE(files_below(C()).empty());
}

// A write fault inside one stage: that stage's folder goes, the stages
// before it stay, none after it runs, and the profile keeps naming the
// last complete copy.
struct StageCase {
    const char* fault;  // below the local root
    const char* missing;  // removed from the first copy, so that the stage copies it again
    // The folder the failed stage must take away again, below the local root like every other path
    // in this struct.
    const char* removed;
    std::vector<std::string> kept;
    std::vector<std::string> absent;
};

class FailingStage : public LocalCopyTest, public ::testing::WithParamInterface<StageCase> {};

// Each case makes a full copy of ANG10001, then switches to ANG10002 with one file that cannot be
// written. The fault is set between the two, so the first copy is complete and the profile has
// something to keep.
TEST_P(FailingStage, RemovesOnlyThatStagesFolder) {
    const StageCase& s = GetParam();
    copy("ANG10001");
    // An empty string means that the stage writes its file anyway and nothing has to be taken away
    // first.
    if (*s.missing) sfs::remove(C() / s.missing);
    fs::set_write_fault((C() / s.fault).string(), ENOSPC);
    CString root = "N:\\";
    EXPECT_EQ(CopyCourseLocally(root, "ANG10002", 0), "L:\\data\\Course\\");
    // The unchanged root tells the caller to go on using the network course; the return value
    // alone does not show the failure.
    EXPECT_EQ(root, "N:\\");
    EXPECT_FALSE(sfs::exists(C() / s.removed)) << s.removed;
    for (const std::string& k : s.kept) EXPECT_TRUE(sfs::exists(C() / k)) << k;
    for (const std::string& a : s.absent) EXPECT_FALSE(sfs::exists(C() / a)) << a;
    EXPECT_EQ(profile("LocalLesson"), "ANG10001");
    EXPECT_EQ(profile("LocalPath"), "L:\\data\\Course\\");
}

// The cases follow the order of the stages: video, grammar, fonts, course. A fault in the fonts
// leaves VIDANG2 and the grammar but no ANG10002. Only the grammar case removes a file first: both
// courses share N:, so its texts are already there and would not be written again, while the fonts
// are rewritten each time.
INSTANTIATE_TEST_SUITE_P(
    Stages, FailingStage,
    ::testing::Values(StageCase{"VIDANG2/ONLY.MPG", "", "VIDANG2", {"Configur.cfg", "grammar/06ACC.RTF"}, {"ANG10002"}},
                      StageCase{"grammar/sub/06B.RTF", "grammar/sub/06B.RTF", "grammar", {"VIDANG2/INTRO.AVI"}, {"ANG10002"}},
                      StageCase{"Fonts/KS.TTF", "", "Fonts", {"VIDANG2/INTRO.AVI", "grammar/ACC.WAV"}, {"ANG10002"}},
                      StageCase{"ANG10002/IMAGE/002_320.PCX", "", "ANG10002",
                                {"VIDANG2/INTRO.AVI", "grammar/ACC.WAV", "Fonts/KS.TTF"}, {}}));

// Profile values that would aim the clean-up at other folders delete
// nothing outside the local copy's own names.
struct HostileCase {
    const char* what;
    // Runs after SetUp and after the bait is laid, so it can override the profile values set there
    // and build on the victim folder's content.
    std::function<void(LocalCopyTest&, const sfs::path& victim)> arrange;
    bool copies;  // the local root is still used
};

class HostileProfile : public LocalCopyTest, public ::testing::WithParamInterface<HostileCase> {
protected:
    void SetUp() override {
        // The base has to run first: it resets the registry and would wipe the two values written
        // below.
        LocalCopyTest::SetUp();
        // Held: another course, from another network root, so that a
        // clean-up would remove its folder, its video, grammar and Fonts.
        g_Parametres.WriteProfileString("PRO", "LocalLesson", "ANG10009");
        g_Parametres.WriteProfileString("PRO", "LastNetWorkDir", "M:\\");
    }
    // A folder holding every name a clean-up might take.
    static void bait(const sfs::path& folder) {
        // The names match what SetUp declares as held: the folder of ANG10009, the video its
        // Video.ini names, and the grammar and fonts that go when the root changes. A clean-up
        // aimed at this folder would therefore find something to delete at each step.
        for (const char* f : {"keep.txt", "grammar/keep.txt", "Fonts/keep.txt", "ANG10009/keep.txt",
                              "ANG10009/Video.ini", "VIDOLD/keep.txt", "X_V1.txt"}) {
            sfs::create_directories((folder / f).parent_path());
            std::ofstream(folder / f) << (std::string(f).ends_with("Video.ini") ? "[Main]\nVideo=VIDOLD\n" : "x");
        }
    }
};

TEST_P(HostileProfile, DeletesNothingOutside) {
    victim_.write("precious.txt", "p");
    bait(victim_.path());
    // The victim's own files (a local root placed below it aside).
    auto outside = [&] {
        std::vector<std::string> files;
        for (const std::string& f : files_below(victim_.path()))
            if (!f.starts_with("inner/")) files.push_back(f);
        return files;
    };
    // Taken before the case is arranged, so whatever the case itself adds has to lie below inner/,
    // which the list leaves out.
    const auto before = outside();
    GetParam().arrange(*this, victim_.path());
    CString root = "N:\\";
    const CString c = CopyCourseLocally(root, "ANG10001", 0);
    EXPECT_EQ(outside(), before);
    // A refused local root leaves the caller on the network course. An accepted one must still
    // complete the copy, so ignoring the bad value may not stop the program from working.
    EXPECT_EQ(root == "N:\\", !GetParam().copies);
    if (!GetParam().copies) {
        // A refused root gives back the network root itself, unlike a failed stage, which still
        // returns the local one.
        EXPECT_EQ(c, "N:\\");
    }
}

std::string windows(const sfs::path& p) { return fs::to_windows_path(p.string()); }

// The local root "V:\inner", with the victim as drive V:.
void inner_root(const sfs::path& victim) {
    // The free space is answered for the victim folder as well, since the one set up for L: does
    // not cover it; otherwise the result would depend on the real disk.
    fs::set_drive('V', victim.string());
    fs::set_free_space_answer(victim.string(), 1ull << 30);
    g_Parametres.WriteProfileString("PRO", "LocalPath", "V:\\inner");
}

INSTANTIATE_TEST_SUITE_P(
    Values, HostileProfile,
    ::testing::Values(
        HostileCase{"LocalPath is a drive root",
                    [](LocalCopyTest&, const sfs::path& v) {
                        fs::set_drive('V', v.string());
                        g_Parametres.WriteProfileString("PRO", "LocalPath", "V:\\");
                    },
                    false},
        HostileCase{"LocalPath is the home folder",
                    [](LocalCopyTest&, const sfs::path& v) {
                        // Changes the environment of the whole process; TearDown puts the saved
                        // value back.
                        setenv("HOME", v.c_str(), 1);
                        g_Parametres.WriteProfileString("PRO", "LocalPath", windows(v).c_str());
                    },
                    false},
        HostileCase{"LocalPath is the writable folder",
                    [](LocalCopyTest&, const sfs::path& v) {
                        // The writable folder ends in a backslash and LocalPath does not, so the
                        // two must be recognised as one folder despite the different spelling.
                        g_Parametres.WritableFolder = (windows(v) + "\\").c_str();
                        g_Parametres.WriteProfileString("PRO", "LocalPath", windows(v).c_str());
                    },
                    false},
        HostileCase{"LocalPath lies above a course folder",
                    [](LocalCopyTest&, const sfs::path& v) {
                        // The "\." at the end leaves the folder the same but changes its text, so
                        // the check has to work on the resolved path to see that a course folder
                        // lies below it.
                        g_Parametres.CourseFolders.Add((windows(v / "ANG10009") + "\\").c_str());
                        g_Parametres.WriteProfileString("PRO", "LocalPath", (windows(v) + "\\.").c_str());
                    },
                    false},
        HostileCase{"LocalPath is a folder others may write",
                    [](LocalCopyTest&, const sfs::path& v) {
                        ::chmod(v.c_str(), 0777);
                        // The folder is refused for its mode alone, 0777. The fixture gives its
                        // own local folder 0700, so the ordinary tests do not meet this rule.
                        g_Parametres.WriteProfileString("PRO", "LocalPath", windows(v).c_str());
                    },
                    false},
        // The local root below the victim, so that a way up reaches it.
        HostileCase{"LocalLesson climbs out of the local root",
                    [](LocalCopyTest&, const sfs::path& v) {
                        sfs::create_directories(v / "inner");
                        inner_root(v);
                        // Joined to the local root, ".." gives the victim folder itself, so
                        // removing the held course by that path would take everything in it.
                        g_Parametres.WriteProfileString("PRO", "LocalLesson", "..");
                    },
                    true},
        HostileCase{"LocalLesson is no course folder name",
                    [](LocalCopyTest&, const sfs::path& v) {
                        sfs::create_directories(v / "inner");
                        ::symlink(v.c_str(), (v / "inner" / "Victim").c_str());
                        inner_root(v);
                        // The link leads back to the victim, but its name is not three letters and
                        // five digits, so it must not be taken for a held course.
                        g_Parametres.WriteProfileString("PRO", "LocalLesson", "Victim");
                    },
                    true},
        HostileCase{"the held course's folder is a link",
                    [](LocalCopyTest&, const sfs::path& v) {
                        // Here the name is a valid one and matches the LocalLesson written by
                        // SetUp, so the check of the name does not help: the clean-up has to
                        // notice that the folder is a link.
                        sfs::create_directories(v / "inner");
                        ::symlink(v.c_str(), (v / "inner" / "ANG10009").c_str());
                        inner_root(v);
                    },
                    true},
        HostileCase{"the held course's old video climbs out",
                    [](LocalCopyTest&, const sfs::path& v) {
                        // The held course is a real folder this time, and the way out lies in its
                        // Video.ini: ".." taken as the old video folder would be the victim.
                        sfs::create_directories(v / "inner" / "ANG10009");
                        std::ofstream(v / "inner" / "ANG10009" / "Video.ini") << "[Main]\nVideo=..\n";
                        inner_root(v);
                    },
                    true}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must
        // differ: "LocalPath is a drive root" becomes "LocalPath_is_a_drive_root". The cast is
        // needed because isalnum is undefined for negative values.
        std::string n;
        for (char c : std::string(info.param.what)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });


// The whole program with the course root on a network drive and local
// copying on: start-up copies the course and opens it from the copy.
TEST(LocalCopyRun, StartUpOpensTheNetworkCourseFromItsLocalCopy) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    // Done before start-up, which reads these settings: the course path has to point to the remote
    // drive and local copying has to be on. The folders added below are there so that each part of
    // the copy has something to take.
    options.prepare = [](ProgramRun& run) {
        fs::set_drive('N', run.courses().string(), fs::DriveKind::remote);
        ProgramRun::write_setting("MAIN", "CoursePath", "N:\\");
        profile_write_int("Ver40\\PRO", "LocalCopyEnable", 1);
        // The root's shared grammar and the course's video folder.
        const sfs::path r = run.courses();
        sfs::create_directories(r / "grammar");
        sfs::create_directories(r / "VIDANG");
        std::ofstream(r / "grammar" / "06ACC.RTF") << "{\\rtf1 }";
        std::ofstream(r / "grammar" / "10ACC.RTF") << "{\\rtf1 }";
        std::ofstream(r / "VIDANG" / "INTRO.AVI") << "avi";
        // Names the video folder for the copy; it lies beside the course folder in the root, not
        // inside it.
        std::ofstream(r / "ANG10001" / "Video.ini") << "[Main]\nVideo=VIDANG\n";
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    const sfs::path local = run.writable() / "Course";
    EXPECT_TRUE(sfs::exists(local / "Configur.cfg"));
    EXPECT_EQ(read_all(local / "ANG10001" / "cours.qv"), read_all(run.courses() / "ANG10001" / "cours.qv"));
    EXPECT_TRUE(sfs::exists(local / "ANG10001" / "ASR32.RES"));
    // Both texts were on the network and only the 06 one arrives, so the copy was made for a 640
    // display.
    EXPECT_EQ(ProgramRun::files_below(local / "grammar"), std::vector<std::string>{"06ACC.RTF"});
    EXPECT_TRUE(sfs::exists(local / "VIDANG" / "INTRO.AVI"));
    EXPECT_EQ(run.close(), 0);
    // Only the new-student question: no space or opening message.
    EXPECT_EQ(run.box_ids(), std::vector<UINT>{4793});
    EXPECT_EQ(ProgramRun::setting("PRO", "LocalLesson"), "ANG10001");
    // Only the end is compared, because the folder before it is the run's own writable folder and
    // changes from run to run.
    EXPECT_TRUE(ProgramRun::setting("PRO", "LocalPath").ends_with("\\Course\\")) << ProgramRun::setting("PRO", "LocalPath");
    EXPECT_EQ(ProgramRun::setting("MAIN", "KST_Course"), "ANG10001");
    EXPECT_EQ(ProgramRun::setting("PRO", "LastNetWorkDir"), "N:\\");
    // The drive table belongs to the process and this test has no fixture to clear it.
    fs::set_drive('N', "");
}

}  // namespace
}  // namespace kestrova::test
