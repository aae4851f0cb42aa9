// Installing a course's recognition database, the expected phrases of each
// kind of listening, and which folders may be emptied.
#include <filesystem>

#include "media/reco_folders.h"
#include "platform/registry/profile.h"
#include "reco_fixture.h"

namespace kestrova::test {
namespace {

namespace stdfs = std::filesystem;

using RecoDatabases = RecoTest;

TEST_F(RecoDatabases, FirstOpeningInstallsIntoTheWritableFolderAndRegistersIt) {
    OpenCourse();
    EXPECT_EQ(reco->GetStatus(), 0);
    EXPECT_EQ(asrPath, data + "ASR\\");
    EXPECT_TRUE(stdfs::exists(Native(data + "ASR/DIALOG.voc")));
    // Registered in this account's own engine configuration; the program
    // folder's is only read.
    EXPECT_EQ(home.folder().read("data/ASRAPI.INI").find("DBDir1=" + data + "ASR\\") != std::string::npos, true);
    EXPECT_EQ(home.folder().read("prog/ASRAPI.INI"), "[Databases]\r\nNbrOfDatabases=0\r\n");
    EXPECT_EQ(reco->GetQuestion(), 1);
    EXPECT_EQ(reco->GetDatabaseName(), CString("QV"));

    // Installed and registered: a second opening extracts nothing again.
    home.folder().write("data/ASR/kept.txt", "x");
    ASSERT_TRUE(reco->InitDatabases(course.get(), nullptr));
    EXPECT_TRUE(stdfs::exists(Native(data + "ASR/kept.txt")));
}

// The student's copy of the engine configuration follows the installed
// one: unchanged it is kept as it is; changed (another database, another
// engine) it is made again from it, the student's own folder kept first.
TEST_F(RecoDatabases, TheStudentsCopyFollowsTheInstalledConfiguration) {
    OpenCourse();
    home.folder().write("data/ASR/kept.txt", "x");
    const std::string made = home.folder().read("data/ASRAPI.INI");
    const auto reopen = [&] {
        reco = std::make_unique<CReco2>();
        ASSERT_TRUE(reco->Init(&owner));
        ASSERT_TRUE(reco->InitDatabases(course.get(), nullptr));
    };
    reopen();
    EXPECT_EQ(home.folder().read("data/ASRAPI.INI"), made);

    // A second database installed for every account.
    home.folder().write("prog/ASRAPI.INI",
                        "[Databases]\r\nNbrOfDatabases=1\r\nDBDir1=C:\\ASR\\FRA\\\r\nDBDir1Name=FR\r\n");
    reopen();
    const CString own = CString((data + "ASRAPI.INI").c_str());
    const auto value = [&](const char* key) {
        char buffer[512] = {};
        GetPrivateProfileStringA("Databases", key, "", buffer, sizeof buffer, own);
        return std::string(buffer);
    };
    EXPECT_EQ(value("NbrOfDatabases"), "2");
    EXPECT_EQ(value("DBDir1"), data + "ASR\\");
    EXPECT_EQ(value("DBDir1Name"), "QV");
    EXPECT_EQ(value("DBDir2"), "C:\\ASR\\FRA\\");
    EXPECT_EQ(value("DBDir2Name"), "FR");
    // Still registered: the student's database was not extracted again.
    EXPECT_TRUE(stdfs::exists(Native(data + "ASR/kept.txt")));
    EXPECT_EQ(reco->GetStatus(), 0);

    // A copy an earlier run left, naming folders the installed file no
    // longer has: only the student's own entry stays.
    home.folder().write("data/ASRAPI.INI", "[Databases]\r\nNbrOfDatabases=2\r\nDBDir1=C:\\OLD\\\r\nDBDir1Name=QV\r\n"
                                           "DBDir2=" + data + "ASR\\\r\nDBDir2Name=QV\r\n");
    reopen();
    EXPECT_EQ(value("NbrOfDatabases"), "2");
    EXPECT_EQ(value("DBDir1"), data + "ASR\\");
    EXPECT_EQ(value("DBDir2"), "C:\\ASR\\FRA\\");
    EXPECT_EQ(home.folder().read("data/ASRAPI.INI").find("OLD"), std::string::npos);
}

TEST_F(RecoDatabases, AFolderHoldingSomeoneElsesFilesIsNeverEmptied) {
    home.folder().write("mine/letter.txt", "dear");
    asrPath = home.folder().str() + "mine\\";
    WriteCourse(SmallCourse(), {{"00111", "a cup of tea"}});
    reco = std::make_unique<CReco2>();
    ASSERT_TRUE(reco->Init(&owner));
    EXPECT_FALSE(reco->InitDatabases(course.get(), nullptr));
    EXPECT_EQ(home.folder().read("mine/letter.txt"), "dear");
    EXPECT_EQ(reco->GetStatus(), CReco2::kEngineFailed);
}

TEST_F(RecoDatabases, SafeFoldersAreEmptyOrOursAndNeverAKeptOne) {
    stdfs::create_directories(home.folder().path() / "empty2");
    home.folder().write("ours/ASR.INI", "[User]\r\nName=X\r\n");
    home.folder().write("theirs/a.doc", "");
    home.folder().write("outer/inner/keep.txt", "");
    const CString root = home.folder().str().c_str();
    struct Case {
        std::string folder;
        bool safe;
    } cases[] = {
        {"empty2", true}, {"ours", true}, {"theirs", false}, {"outer", false}, {"missing", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeEngineFolder(root + c.folder.c_str(), {root + "outer\\inner\\"}), c.safe ? TRUE : FALSE)
            << c.folder;
    // A kept folder itself, and the root, even when empty.
    EXPECT_FALSE(IsSafeEngineFolder(root + "empty2", {root + "empty2\\"}));
    EXPECT_FALSE(IsSafeEngineFolder("/", {}));
}

TEST_F(RecoDatabases, AnswerPartsListTheNamesOfTheQuestion) {
    OpenCourse();
    ASSERT_TRUE(reco->PrepareAnswerPart(0, 1));
    ASSERT_EQ(reco->GetExpectedPhrases().GetSize(), 3);
    EXPECT_EQ(reco->GetExpectedPhrases()[0], CString("00111"));
    EXPECT_EQ(reco->GetExpectedPhrases()[1], CString("00121"));
    EXPECT_EQ(reco->GetExpectedPhrases()[2], CString("00131"));
    ASSERT_TRUE(reco->PrepareAnswerPart(2, 2));
    ASSERT_EQ(reco->GetExpectedPhrases().GetSize(), 1);
    EXPECT_EQ(reco->GetExpectedPhrases()[0], CString("00122"));
    EXPECT_FALSE(reco->PrepareAnswerPart(2, 3));
    EXPECT_EQ(reco->GetExpectedPhrases().GetSize(), 0);
    CWordArray list;
    list.Add(4);
    list.Add(1);
    ASSERT_TRUE(reco->PrepareAnswerList(list));
    EXPECT_EQ(reco->GetExpectedPhrases()[0], CString("00131"));
    EXPECT_EQ(reco->GetMode(), CReco2::kModeAnswerList);
}

TEST_F(RecoDatabases, AWordInBetweenMakesTheSamePhraseBePreparedAgain) {
    OpenCourse();
    ASSERT_TRUE(reco->PreparePhrase(2, TRUE));
    speech::clear_script();
    EXPECT_TRUE(reco->PreparePhrase(2, TRUE));
    EXPECT_TRUE(speech::scripted_call_log().empty());  // already prepared
    ASSERT_TRUE(reco->PrepareWord("tea", 0));
    EXPECT_EQ(reco->GetExpectedPhrases()[0], CString("SINGLE WORD"));
    ASSERT_TRUE(reco->PreparePhrase(2, TRUE));
    ASSERT_EQ(reco->GetExpectedPhrases().GetSize(), 1);
    EXPECT_EQ(reco->GetExpectedPhrases()[0], CString("00121"));
    auto log = speech::scripted_call_log();
    EXPECT_NE(std::find(log.begin(), log.end(), speech::kOrdRestrict), log.end());
}

TEST_F(RecoDatabases, ExerciseVocabularyNamesSetTheBonusWithoutRegardToCase) {
    OpenCourse();
    ASSERT_TRUE(reco->LoadExerciseVocabulary("Type9.001"));
    EXPECT_EQ(reco->GetExerciseBonus(), 10);
    reco->UnloadExerciseVocabulary();
    ASSERT_TRUE(reco->LoadExerciseVocabulary("TYPE7.001"));
    EXPECT_EQ(reco->GetExerciseBonus(), 0);
}

// An exercise paused with its vocabulary loaded asks, when it listens again,
// whether that vocabulary is still the one loaded: its name until it is
// unloaded, replaced or the engine closed.
TEST_F(RecoDatabases, TheLoadedExerciseVocabularyIsNamedUntilItGoes) {
    OpenCourse();
    EXPECT_EQ(reco->GetExerciseVocabulary(), CString());
    ASSERT_TRUE(reco->LoadExerciseVocabulary("Type9.001"));
    EXPECT_EQ(reco->GetExerciseVocabulary(), CString("type9.001"));
    reco->UnloadExerciseVocabulary();
    EXPECT_EQ(reco->GetExerciseVocabulary(), CString());
    ASSERT_TRUE(reco->LoadExerciseVocabulary("type2.001"));
    EXPECT_EQ(reco->GetExerciseVocabulary(), CString("type2.001"));
    ASSERT_TRUE(reco->InitDatabases(course.get(), nullptr));
    EXPECT_EQ(reco->GetExerciseVocabulary(), CString());
}

TEST_F(RecoDatabases, ACourseWithoutItsDatabaseLeavesTheEngineClosed) {
    WriteCourse(SmallCourse(), {{"00111", "a cup of tea"}});
    stdfs::remove(Native(courseDir + "ASR32.RES"));
    course = std::make_unique<CBaseCours>(9);
    ASSERT_NE(LoadCourseFileWithRetry(*course, CString((courseDir + "cours.qv").c_str()), 1), 0u);
    reco = std::make_unique<CReco2>();
    ASSERT_TRUE(reco->Init(&owner));
    EXPECT_FALSE(reco->InitDatabases(course.get(), nullptr));
    EXPECT_EQ(reco->GetStatus(), CReco2::kEngineFailed);
    EXPECT_FALSE(reco->StartPronunciationRecognition(nullptr, ""));
}

}  // namespace
}  // namespace kestrova::test
