// The font table sized to the page, the copies screens make of it, and the
// font descriptions and installation of a language.
#include <filesystem>
#include <cstring>
#include <fstream>

#include "core/config/language_table.h"
#include "display/text/font_install.h"
#include "display/text/font_table.h"
#include "platform/fs/windows_path.h"
#include "platform/gdi/gdi.h"
#include "tools/kit/dialog_assets.h"
#include "widgets_fixture.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// Fixture giving every test its own empty folders for font descriptions, course font files and
// installed fonts. The InstallFont object is shared by the whole process, so it is pointed at
// these folders in SetUp and reset in TearDown, while the folders still exist.
class Fonts : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        descriptions_ = std::make_unique<TempFolder>();
        course_fonts_ = std::make_unique<TempFolder>();
        install_ = std::make_unique<TempFolder>();
        InstallFont& fonts = GetInstallFont();
        // Forgets the descriptions read by earlier tests. The folders survive a Reset, and the
        // tests below rely on that when they reset in mid-test without setting them again.
        fonts.Reset();
        fonts.SetDescriptionFolder(win(descriptions_->path()));
        fonts.SetInstallFolder(win(install_->path()));
        fonts.SetFolder(win(course_fonts_->path()));
    }
    void TearDown() override {
        GetInstallFont().Reset();
        GetInstallFont().SetInstallFolder("");
        WidgetsTest::TearDown();
    }
    // The font installer takes its folders as Windows paths, so the temporary folder's own path is
    // converted first.
    static CString win(const fs::path& p) { return CString(kestrova::fs::to_windows_path(p.string()).c_str()); }
    void write_fcg(const std::string& code, const std::string& text) { descriptions_->write(code + ".fcg", text); }
    static int lang(const char* code) { return LanguageIndexFromCode(code); }

    std::unique_ptr<TempFolder> descriptions_, course_fonts_, install_;
};

TEST_F(Fonts, TableEntriesAreSizedToThePageWidthWithTheirStyleAndFlag) {
    struct Case {
        int width, entry;
        LONG height;  // character height in pixels
        LONG weight;
        BYTE italic;
        BOOL interfaceFont;
    };
    // Heights grow with the page: entry 0 goes from 13 pixels at width 640 to 21 at 1024, close to
    // the ratio of 1.6 between the widths. In these cases entries 0 to 4 are interface fonts and 7
    // to 14 course fonts.
    const Case cases[] = {
        {640, 0, 13, 400, 0, TRUE},   {640, 1, 15, 700, 1, TRUE},  {640, 2, 9, 700, 0, TRUE},
        {640, 4, 15, 700, 0, TRUE},   {640, 9, 13, 400, 0, FALSE}, {640, 14, 13, 400, 0, FALSE},
        {1024, 0, 21, 400, 0, TRUE},  {1024, 3, 28, 700, 0, TRUE}, {1024, 7, 30, 700, 0, FALSE},
        {1024, 13, 23, 700, 0, FALSE},
    };
    for (const Case& c : cases) {
        // The fonts take their size from the page width when they are loaded, so the width is set
        // first and both sets are loaded again for each case.
        set_page_width(c.width);
        ASSERT_TRUE(LoadInterfaceFonts(lang("FRA"), 17));
        ASSERT_TRUE(LoadCourseFonts(lang("ANG")));
        const CPolice& f = TableFont(c.entry);
        SCOPED_TRACE(testing::Message() << c.width << " entry " << c.entry);
        // A negative lfHeight gives the character height without the internal leading, so the sign
        // is turned round before comparing.
        EXPECT_EQ(-f.GetLogFontData().lfHeight, c.height);
        EXPECT_EQ(f.GetLogFontData().lfWeight, c.weight);
        EXPECT_EQ(f.GetLogFontData().lfItalic, c.italic);
        EXPECT_EQ(f.IsInterfaceFont(), c.interfaceFont);
        EXPECT_FALSE(f.IsModifiable());
        // The size is in tenths of a point, cut to a whole number: 13 pixels are 9.75 points,
        // which reads 97.
        EXPECT_EQ(f.GetSize(), static_cast<int>(c.height * 72.0 / 96.0 * 10.0));
        EXPECT_GT(f.GetAscent(), 0);
    }
    // Descriptions 0, 1, 2 are the Arial, Times New Roman and Courier New roles.
    EXPECT_STREQ(TableFont(0).GetLogFontData().lfFaceName, "Arial");
    EXPECT_STREQ(TableFont(1).GetLogFontData().lfFaceName, "Times New Roman");
    EXPECT_STREQ(TableFont(14).GetLogFontData().lfFaceName, "Courier New");
}

TEST_F(Fonts, TableFontsRefuseChangesAndCopiesResize) {
    ASSERT_TRUE(LoadInterfaceFonts(lang("FRA"), 17));
    CPolice& entry = TableFont(0);
    const LONG before = entry.GetLogFontData().lfHeight;
    // SetSize reports nothing back, so the refusal shows in the unchanged height below; 20 points
    // accepted would have made it about 27 pixels.
    entry.SetSize(20, TRUE, FALSE);
    EXPECT_FALSE(entry.SetBold(TRUE));
    EXPECT_FALSE(entry.SetEscapement(900));
    EXPECT_EQ(entry.GetLogFontData().lfHeight, before);
    EXPECT_EQ(entry.GetLogFontData().lfWeight, 400);

    CPolice copy;
    // The copy can be changed, unlike the table entry it comes from, but it keeps the mark of an
    // interface font.
    ASSERT_TRUE(copy.CreateCopy(entry));
    EXPECT_TRUE(copy.IsModifiable());
    EXPECT_TRUE(copy.IsInterfaceFont());
    copy.SetSize(12, TRUE, FALSE);
    // 12 points at 96 pixels per inch are 12 * 96 / 72 = 16 pixels.
    EXPECT_EQ(copy.GetLogFontData().lfHeight, -16);
    EXPECT_TRUE(copy.SetBold(TRUE));
    EXPECT_EQ(copy.GetLogFontData().lfWeight, 700);
    // Escapement is counted in tenths of a degree, so 900 turns the text by 90 degrees; size and
    // weight set earlier must survive the change.
    EXPECT_TRUE(copy.SetEscapement(900));
    EXPECT_EQ(copy.GetLogFontData().lfEscapement, 900);
    EXPECT_EQ(copy.GetLogFontData().lfHeight, -16);
}

TEST_F(Fonts, DoubleByteFontsStayAtNinePointsUnlessAskedAndAreNeverBold) {
    const FontDescription hangul{"Arial", 1.0f, HANGUL_CHARSET};
    CPolice f;
    // 7 points are asked for, yet the font comes out at 9, that is 9 * 96 / 72 = 12 pixels, and
    // neither bold nor italic.
    ASSERT_TRUE(f.Create(FALSE, hangul, 7, TRUE, TRUE, TRUE));
    EXPECT_EQ(f.GetLogFontData().lfHeight, -12);  // 9 points
    EXPECT_EQ(f.GetLogFontData().lfWeight, 400);
    EXPECT_EQ(f.GetLogFontData().lfItalic, 0);
    f.SetSize(6, FALSE, FALSE);
    EXPECT_EQ(f.GetLogFontData().lfHeight, -12);
    // The last argument lifts the 9 point minimum: 6 points become 6 * 96 / 72 = 8 pixels, where
    // the same size was raised to 12 just above.
    f.SetSize(6, FALSE, TRUE);
    EXPECT_EQ(f.GetLogFontData().lfHeight, -8);
    // The call reports success although the weight stays at 400, so its result does not tell
    // whether the font became bold.
    EXPECT_TRUE(f.SetBold(TRUE));
    EXPECT_EQ(f.GetLogFontData().lfWeight, 400);
}

TEST_F(Fonts, PixelsToPointsIsTheAbsoluteHeightAtNinetySixPixelsPerInch) {
    // The sign is dropped, so a LOGFONT height can be passed as it is: 16 * 72 / 96 = 12.
    EXPECT_DOUBLE_EQ(PixelsToPoints(-16), 12.0);
    EXPECT_DOUBLE_EQ(PixelsToPoints(21), 15.75);
}

TEST_F(Fonts, ALanguageWithoutDescriptionsGetsTheStandardFacesUntilItLoadsWell) {
    const int kor = lang("KOR");
    const FontDescription* d = GetInstallFont().GetDescriptions(kor);
    // The description folder is still empty here, so each role falls back to its standard face at
    // ratio 1, though with the charset of the language.
    for (int role = 0; role < kFontRoles; ++role) {
        EXPECT_EQ(d[role].face, StandardFonts()[role].face);
        EXPECT_FLOAT_EQ(d[role].ratio, 1.0f);
        EXPECT_EQ(d[role].charset, HANGUL_CHARSET);
    }
    // Not loaded well: a description file written later is read at the next use...
    write_fcg("KOR",
              "[Arial]\nFont=DejaVu Sans\nRatio=90\n[Times New Roman]\nFont=DejaVu Serif\n"
              "[Courier New]\nFont=DejaVu Sans Mono\n[MS Sans Serif]\nFont=DejaVu Sans\n");
    d = GetInstallFont().GetDescriptions(kor);
    EXPECT_EQ(d[0].face, "DejaVu Sans");
    EXPECT_FLOAT_EQ(d[0].ratio, 0.9f);
    EXPECT_EQ(d[2].face, "DejaVu Sans Mono");
    // ...and, loaded well, it is kept.
    write_fcg("KOR", "[Arial]\nFont=Changed\n");
    EXPECT_EQ(GetInstallFont().GetDescriptions(kor)[0].face, "DejaVu Sans");

    // A language that never loads well stops being reloaded after 11 loads.
    const int gre = lang("GRE");
    // No file exists yet, so each of these calls is a load that fails. The twelfth call, made
    // after a good file has been written, still gets the standard face.
    for (int i = 0; i < 11; ++i) GetInstallFont().GetDescriptions(gre);
    write_fcg("GRE", "[Arial]\nFont=DejaVu Sans\n[Times New Roman]\nFont=DejaVu Serif\n"
                     "[Courier New]\nFont=DejaVu Sans Mono\n[MS Sans Serif]\nFont=DejaVu Sans\n");
    EXPECT_EQ(GetInstallFont().GetDescriptions(gre)[0].face, "Arial");
}

TEST_F(Fonts, RatiosOutOfRangeBecomeOne) {
    struct Case {
        const char* ratio;
        float expected;
    };
    // The value is a percentage, so 90 becomes 0.9 and 250 becomes 2.5. A negative value and one
    // above the upper limit are replaced by 1 without failing the whole description.
    const Case cases[] = {{"90", 0.9f}, {"100", 1.0f}, {"250", 2.5f}, {"-5", 1.0f}, {"10001", 1.0f}};
    for (const Case& c : cases) {
        // A description that loaded well is kept, so without this the second case would read the
        // ratio of the first.
        GetInstallFont().Reset();
        write_fcg("ANG", std::string("[Arial]\nFont=DejaVu Sans\nRatio=") + c.ratio +
                             "\n[Times New Roman]\nFont=DejaVu Serif\n[Courier New]\nFont=DejaVu Sans Mono\n"
                             "[MS Sans Serif]\nFont=DejaVu Sans\n");
        EXPECT_FLOAT_EQ(GetInstallFont().GetDescriptions(lang("ANG"))[0].ratio, c.expected) << c.ratio;
    }
}

// These tests need the DejaVu fonts installed at these paths. The regular and bold files differ in
// size, which is how a copy is told from the file it collided with.
std::string dejavu() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
std::string dejavu_bold() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }

// Builds a description in which the [Arial] part alone varies and the other three roles name
// DejaVu faces. The text passed in must end with a line break, because the next section header
// follows directly.
std::string roles_with(const std::string& first) {
    return "[Arial]\n" + first +
           "[Times New Roman]\nFont=DejaVu Serif\n[Courier New]\nFont=DejaVu Sans Mono\n"
           "[MS Sans Serif]\nFont=DejaVu Sans\n";
}

TEST_F(Fonts, AMissingFaceIsCopiedOnceIntoThePerUserFolderBesideCollisions) {
    fs::copy_file(dejavu(), course_fonts_->path() / "absent.ttf");
    // A different file already holds the name: it keeps its place.
    fs::copy_file(dejavu_bold(), install_->path() / "absent.ttf");
    write_fcg("ANG", roles_with("Font=Kestrova Absent Face\nFile=absent.ttf\n"));
    const FontDescription* d = GetInstallFont().GetDescriptions(lang("ANG"));
    EXPECT_EQ(d[0].face, "Kestrova Absent Face");
    // absent.ttf is taken by a file with other contents, so the copy gets a number before its
    // extension and becomes absent0.ttf.
    EXPECT_TRUE(fs::exists(install_->path() / "absent0.ttf"));
    EXPECT_EQ(fs::file_size(install_->path() / "absent0.ttf"), fs::file_size(dejavu()));
    EXPECT_EQ(fs::file_size(install_->path() / "absent.ttf"), fs::file_size(dejavu_bold()));

    // The next run (a fresh record) finds its own copy and copies nothing more.
    GetInstallFont().Reset();
    GetInstallFont().GetDescriptions(lang("ANG"));
    // The installed file does not contain the face named in the description, so the second run has
    // to recognise its earlier copy. Failing that, it would add absent1.ttf.
    EXPECT_FALSE(fs::exists(install_->path() / "absent1.ttf"));
    // The two files are the bold one placed there first and the single copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(install_->path()), fs::directory_iterator()), 2);
}

TEST_F(Fonts, AFaceAlreadyThereCopiesNothing) {
    fs::copy_file(dejavu(), course_fonts_->path() / "dv.ttf");
    write_fcg("ANG", roles_with("Font=DejaVu Sans\nFile=dv.ttf\nFileBold=dv.ttf\n"));
    EXPECT_EQ(GetInstallFont().GetDescriptions(lang("ANG"))[0].face, "DejaVu Sans");
    // The course folder does hold the named file, so the empty install folder shows that the copy
    // was skipped because the face is already present.
    EXPECT_TRUE(fs::is_empty(install_->path()));
}

TEST_F(Fonts, FileValuesReachingOutsideTheCourseFolderAreRefused) {
    // A font beside the course folder that a hostile value would reach.
    fs::copy_file(dejavu(), course_fonts_->path().parent_path() / "outside.ttf");
    // Covers parent folders with either slash, a subfolder, a drive prefix, a bare ".." and an
    // absolute path. The first two and the last point at fonts that exist, so the empty install
    // folder there cannot be put down to a missing file.
    for (const char* value : {"..\\outside.ttf", "../outside.ttf", "sub\\x.ttf", "C:outside.ttf", "..",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        GetInstallFont().Reset();
        write_fcg("ANG", roles_with(std::string("Font=Kestrova Absent Face\nFile=") + value + "\n"));
        const FontDescription* d = GetInstallFont().GetDescriptions(lang("ANG"));
        EXPECT_EQ(d[0].face, "Arial") << value;  // the reading failed: standard faces
        EXPECT_TRUE(fs::is_empty(install_->path())) << value;
    }
    // This copy lies beside the temporary folder, not in it, so the test removes it itself.
    fs::remove(course_fonts_->path().parent_path() / "outside.ttf");
    EXPECT_TRUE(InstallFont::IsFileValueSafe("plain.ttf"));
}

TEST_F(Fonts, SetFolderRefusesWhatIsNoFolder) {
    EXPECT_THROW(GetInstallFont().SetFolder(win(course_fonts_->path() / "missing")), InstallFont::Exception);
    // The trailing backslash is accepted and dropped, as the next check shows.
    GetInstallFont().SetFolder(win(course_fonts_->path()) + "\\");
    EXPECT_EQ(GetInstallFont().GetFolder(), win(course_fonts_->path()));
}

}  // namespace
}  // namespace kestrova::test

namespace kestrova::test {
namespace {

TEST_F(Fonts, TheSamplesDescriptionInstallsItsRenamedFaceOnceForThisProcess) {
    TempFolder out;
    std::filesystem::create_directories(out.path() / "bundle");
    std::ofstream(out.path() / "bundle" / "Configur.cfg") << "Name=Kestrova\r\n";
    kit::write_dialog_assets(out.path() / "bundle", out.path() / "courses");
    InstallFont& fonts = GetInstallFont();
    // Replaces the description and course folders from SetUp with the generated ones; the install
    // folder stays the fixture's own, so the copy can be looked for there.
    fonts.SetDescriptionFolder(win(out.path() / "bundle" / "Fonts"));
    fonts.SetFolder(win(out.path() / "courses" / "Fonts"));
    const FontDescription* d = fonts.GetDescriptions(lang("ANG"));
    EXPECT_EQ(d[0].face, kit::kSampleFace);
    EXPECT_FLOAT_EQ(d[0].ratio, 0.9f);
    EXPECT_EQ(d[1].face, "Times New Roman");
    ASSERT_TRUE(fs::exists(install_->path() / kit::kSampleFontFile));
    // Registered: the face now resolves to itself.
    LOGFONTA lf{};
    // Copying at most LF_FACESIZE - 1 characters into the zeroed structure leaves the closing null
    // in place even for a long name.
    std::strncpy(lf.lfFaceName, kit::kSampleFace, LF_FACESIZE - 1);
    EXPECT_EQ(kestrova::gdi::resolve_face(lf).family, kit::kSampleFace);
    // Nothing else was written beside the course and the install folder.
    fonts.Reset();
    fonts.GetDescriptions(lang("ANG"));
    EXPECT_EQ(std::distance(fs::directory_iterator(install_->path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kestrova::test
