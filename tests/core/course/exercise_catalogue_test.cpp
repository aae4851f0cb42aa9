/*
 * Loads an exercise catalogue from EXERCICE.INI and the files beside it, then checks how it
 * counts, chooses, scores and stores exercises. A test writes the INI texts first, calls Load, and
 * often sets states directly in the records returned by Group before asking the catalogue about
 * them. Group(FALSE) gives the course results and Group(TRUE) those of the day. Progress is saved
 * to a stream that can be read back only into a catalogue of the same shape, so Load has to come
 * before LoadProgress. The final test compares INI text held in memory with the same text on disk.
 */
#include "core/course/exercise_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/context.h"
#include "core/config/settings.h"
#include "platform/fs/mem_file.h"
#include "platform/registry/profile.h"
#include "tests/support/temp_folder.h"

namespace {

class CatalogueTest : public ::testing::Test {
protected:
    // The switch is global and Load reads it: when it is on, the current type 2 exercise is drawn
    // until it is a voice exercise. Turning it off keeps the starting point out of that rule, and
    // TearDown turns it on again for later tests.
    void SetUp() override { g_Parametres.RecoEnable = 0; }
    void TearDown() override { g_Parametres.RecoEnable = 1; }
    void Write(const std::string& name, const std::string& text) { folder.write("EXERCICE/" + name, text); }
    void Load() { ASSERT_TRUE(list.Load(CString((folder.str() + "EXERCICE\\EXERCICE.INI").c_str()))); }
    CString Folder() const { return CString((folder.str() + "EXERCICE\\").c_str()); }

    kestrova::test::TempFolder folder;
    CListeExercice list;
};

TEST_F(CatalogueTest, TypesExercisesAndLessonSteps) {
    // The sections are not in type order; the catalogue finds each one by name.
    Write("EXERCICE.INI",
          "[Type3]\nNb=4\n[Type2]\nNb=8\n[Type5]\nNb=1\n"
          "[Q5]\nType2=3 7\nType3=3,4\n[Q6]\nType2=9 1\n");
    // PART3 is empty, so the count stops at two and PART4 is not reached.
    Write("Type5.001", "[Type5]\nPART1=a\nPART2=b\nPART3=\nPART4=d\n");
    Write("Type2.003", "[Type2]\nRECO=1\n");
    Load();
    EXPECT_EQ(list.GetFolder(), Folder());
    const auto& course = list.Group(FALSE);
    // There is one entry for each of the eleven types, whether or not the INI names it; the index
    // is the type less one.
    ASSERT_EQ(course.size(), 11u);
    EXPECT_EQ(course[2].records.size(), 4u);
    // The exercise index counts from 0 but the file number from 1, so index 3 gives the extension
    // 004.
    EXPECT_EQ(list.GetExerciseFileName(3, 3), Folder() + "Type3.004");
    EXPECT_EQ(course[4].records[0].results.size(), 2u);  // dictation parts up to the first empty one
    EXPECT_EQ(course[0].records.size(), 1u);             // no exercise: one record without results
    EXPECT_TRUE(course[0].records[0].results.empty());
    EXPECT_EQ(course[1].records[2].reco, 1);
    EXPECT_EQ(course[1].records[0].reco, 0);

    CByteArray numbers;
    list.GetExercisesOfStep(5, 2, numbers);
    ASSERT_EQ(numbers.GetSize(), 2);
    EXPECT_EQ(numbers[0], 3);
    EXPECT_EQ(numbers[1], 7);
    numbers.RemoveAll();
    list.GetExercisesOfStep(5, 3, numbers);  // "3,4": the comma ends the list
    ASSERT_EQ(numbers.GetSize(), 1);
    EXPECT_EQ(numbers[0], 3);
    numbers.RemoveAll();
    // A number that is too high is skipped without ending the list: 9 is dropped because type 2
    // has eight exercises, and the 1 after it is kept.
    list.GetExercisesOfStep(6, 2, numbers);  // 9 is above Nb
    ASSERT_EQ(numbers.GetSize(), 1);
    EXPECT_EQ(numbers[0], 1);
    EXPECT_TRUE(list.Group(TRUE)[1].records[2].steps.empty());  // the day group keeps no steps
}

TEST_F(CatalogueTest, CountsByStateTypeAndContext) {
    Write("EXERCICE.INI", "[Type1]\nNb=3\n[Type6]\nNb=2\n[Type10]\nNb=2\n[Q4]\nType1=2\n");
    Load();
    auto& records = list.Group(FALSE)[0].records;
    records[1].results[0].state = 6;
    records[1].results[0].highest = 6;
    // Only the highest state is raised; the present state stays as Load left it. This record tells
    // the two ways of counting apart.
    records[2].results[0].highest = 6;
    EXPECT_EQ(list.CountExercises(0, 1, nullptr, FALSE, FALSE), 3);
    EXPECT_EQ(list.CountExercises(6, 1, nullptr, FALSE, FALSE), 1);
    // With the last argument TRUE the highest state decides, so the third exercise counts as well
    // as the second. With FALSE only the present state does, which gives 1.
    EXPECT_EQ(list.CountExercises(6, 1, nullptr, FALSE, TRUE), 2);
    EXPECT_EQ(list.CountExercises(0, 6, nullptr, FALSE, TRUE), 0);  // not offered
    EXPECT_EQ(list.CountExercises(0, 10, nullptr, FALSE, TRUE), 2);
    // Types start at 1, so 0 has nothing to count.
    EXPECT_EQ(list.CountExercises(0, 0, nullptr, FALSE, TRUE), 0);
    CContexte question(4);
    question.SetKind(2);
    // The context stands for question 4, and [Q4] lists only exercise 2 of type 1. The same number
    // with kind 4 finds nothing.
    EXPECT_EQ(list.CountExercises(0, 1, &question, FALSE, FALSE), 1);
    CContexte video(4);
    video.SetKind(4);
    EXPECT_EQ(list.CountExercises(0, 1, &video, FALSE, FALSE), 0);
    int solved = -1, shown = -1;
    list.CountResultKinds(1, 1, &solved, &shown);
    // Only the second exercise is in state 6 now; the highest state of the third is not enough
    // here.
    EXPECT_EQ(solved, 1);
    EXPECT_EQ(shown, 0);
}

TEST_F(CatalogueTest, ChoosingExercises) {
    Write("EXERCICE.INI", "[Type4]\nNb=3\n[Type11]\nNb=1\n");
    Load();
    CContexteExercice context;
    EXPECT_EQ(list.ChooseExercise(11, &context), 11);
    // Type 11 has one file with a fixed name, without an exercise number.
    EXPECT_EQ(context.m_strExercisePath, Folder() + "Type11.cfg");

    auto& entry = list.Group(FALSE)[3];
    // The current exercise while being answered stays; otherwise the walk
    // from the next one takes the first with a part in state 1.
    entry.current = 2;
    // State 3 means being answered, so exercise index 2 is kept and its file is number 003.
    entry.records[2].results[0].state = 3;
    EXPECT_EQ(list.ChooseExercise(4, &context), 4);
    EXPECT_EQ(context.m_strExercisePath, Folder() + "Type4.003");
    // State 2 no longer holds the exercise. The walk goes from index 2 round to 0, passes it
    // because its state is 5, and takes index 1, which is still in state 1.
    entry.records[2].results[0].state = 2;
    entry.records[0].results[0].state = 5;
    EXPECT_EQ(list.ChooseExercise(4, &context), 4);
    EXPECT_EQ(context.m_strExercisePath, Folder() + "Type4.002");
    // This number counts from 0, so 3 is type 4.
    EXPECT_EQ(list.GetCurrentType(), 3u);

    // Every part solved and none being answered: the type starts over.
    for (auto& r : entry.records) {
        r.results[0] = {6, 6};
        r.last = 0.5f;
        r.best = 0.5f;
    }
    EXPECT_EQ(list.ChooseExercise(4, &context), 4);
    // Starting over clears the present state and the last score, but the highest state and the
    // best score survive.
    for (const auto& r : entry.records) {
        EXPECT_EQ(r.results[0].state, 1u);
        EXPECT_EQ(r.results[0].highest, 6u);
        EXPECT_EQ(r.last, 0.0f);
        EXPECT_EQ(r.best, 0.5f);
    }
}

TEST_F(CatalogueTest, RecognitionFilterOnlyWhenRecognitionIsOn) {
    Write("EXERCICE.INI", "[Type2]\nNb=2\n");
    Write("Type2.002", "[Type2]\nRECO=1\n");
    Load();
    EXPECT_EQ(list.CountExercises(0, 2, nullptr, TRUE, FALSE), 1);
    EXPECT_EQ(list.CountExercises(0, 2, nullptr, FALSE, FALSE), 2);
    g_Parametres.RecoEnable = 1;
    // The current exercise is drawn during Load, so the changed switch takes effect only after
    // loading again.
    Load();
    EXPECT_EQ(list.Group(FALSE)[1].current, 1u);  // drawn until a voice exercise
    CContexteExercice context;
    EXPECT_EQ(list.ChooseExercise(2, &context), 2);
    EXPECT_EQ(context.m_strExercisePath, Folder() + "Type2.002");
}

TEST_F(CatalogueTest, MissingCatalogueHasNoExercises) {
    // No INI file was written, yet Load still succeeds; the catalogue is simply empty.
    Load();
    for (int t = 1; t <= 11; ++t) EXPECT_EQ(list.CountExercises(0, t, nullptr, FALSE, FALSE), 0);
}

// The progress stream of a fresh catalogue, written and read back.
TEST_F(CatalogueTest, ProgressStreamLayoutAndRoundTrip) {
    Write("EXERCICE.INI", "[Type1]\nNb=2\n");
    Load();
    list.Group(FALSE)[0].records[1].best = 0.5f;
    list.Group(FALSE)[0].records[1].results[0] = {6, 6};
    list.SetVideoExQuestionCount(4);
    list.SetVideoExScore(3, 4);
    CMemFile file;
    list.SaveProgress(&file, FALSE);
    const DWORD length = file.GetLength();
    // Detach hands the buffer to the caller, so the test copies the bytes and frees them itself.
    BYTE* bytes = file.Detach();
    const std::vector<BYTE> stream(bytes, bytes + length);
    free(bytes);
    // T, then type 1: current, span status and value, R = 2, two records
    // (n, best, n, parts), then types 2..11 with one record of no parts.
    size_t expected = 4 + (4 + 12 + 4 + 2 * (4 + 4 + 4 + 2)) + 10 * (4 + 12 + 4 + 12) + 12 + 12;
    // The sum is 4 + 48 + 320 + 24 = 396 bytes.
    ASSERT_EQ(stream.size(), expected);
    EXPECT_EQ(stream[0], 11);
    // Skips the type count, the 20-byte head of type 1 and its first record of 14 bytes, which
    // leads to offset 38.
    const size_t record2 = 4 + 4 + 12 + 4 + 14;
    EXPECT_EQ(stream[record2], 1);  // one part
    // The part count takes the first 4 bytes; 3 more lead to the highest byte of the little-endian
    // float.
    EXPECT_EQ(stream[record2 + 4 + 3], 0x3F);  // 0.5f = 0x3F000000
    // Two counts and the score take 12 bytes; then each part has one byte for its state and one
    // for its highest state.
    EXPECT_EQ(stream[record2 + 12], 6);
    EXPECT_EQ(stream[record2 + 13], 6);
    // Video tally in the stream order: correct, questions, answered.
    const size_t video = stream.size() - 24;
    EXPECT_EQ(stream[video], 3);
    EXPECT_EQ(stream[video + 4], 4);
    EXPECT_EQ(stream[video + 8], 4);

    CListeExercice other;
    // The stream does not create exercises, so the second catalogue needs the same INI before it
    // can take the progress.
    ASSERT_TRUE(other.Load(CString((folder.str() + "EXERCICE\\EXERCICE.INI").c_str())));
    // The file works directly on the vector's memory and does not own it, so the vector must
    // outlive it. The cast is needed because the constructor takes a non-const pointer; the file
    // is only read.
    CMemFile in(const_cast<BYTE*>(stream.data()), static_cast<UINT>(stream.size()));
    other.LoadProgress(&in, FALSE);
    EXPECT_EQ(other.Group(FALSE)[0].records[1].best, 0.5f);
    EXPECT_EQ(other.Group(FALSE)[0].records[1].results[0].state, 6u);
    EXPECT_EQ(other.GetVideoTally(FALSE).correct, 3u);
    EXPECT_EQ(other.GetVideoTally(FALSE).questions, 4u);
}

TEST_F(CatalogueTest, MismatchingProgressStreamIsRefused) {
    Write("EXERCICE.INI", "[Type1]\nNb=2\n");
    Load();
    CMemFile file;
    list.SaveProgress(&file, FALSE);
    const DWORD length = file.GetLength();
    BYTE* bytes = file.Detach();
    std::vector<BYTE> stream(bytes, bytes + length);
    free(bytes);

    // The catalogue in list keeps its two exercises; only the one loaded from here on has three.
    Write("EXERCICE.INI", "[Type1]\nNb=3\n");
    CListeExercice other;
    ASSERT_TRUE(other.Load(CString((folder.str() + "EXERCICE\\EXERCICE.INI").c_str())));
    CMemFile in(stream.data(), static_cast<UINT>(stream.size()));
    try {
        other.LoadProgress(&in, FALSE);
        ADD_FAILURE() << "a stream of two exercises loaded into a catalogue of three";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::generic);
        // MFC exceptions are caught by pointer, and the handler releases them with Delete.
        e->Delete();
    }

    // A part count written twice that disagrees, and a huge one for the
    // crossword: refused, no allocation of the count.
    std::vector<BYTE> damaged = stream;
    // Offset 32 is the second copy of the part count in the first record: 4 for the type count, 20
    // for the head, 8 for the first copy and the score. It now says 5 where the first says 1.
    damaged[4 + 20 + 8] = 5;
    CMemFile in2(damaged.data(), static_cast<UINT>(damaged.size()));
    try {
        // This catalogue has the same two exercises as the stream, so the altered count is the
        // only thing that can cause the refusal.
        list.LoadProgress(&in2, FALSE);
        ADD_FAILURE();
    } catch (CFileException* e) {
        e->Delete();
    }
    std::vector<BYTE> crossword = stream;
    const size_t type11 = crossword.size() - 24 - 32;  // its one record: n at +20, n again at +28
    // Both copies become 0x7FFFFFFF. They agree, so comparing them cannot reject the stream; the
    // size itself has to.
    for (size_t at : {type11 + 20, type11 + 28}) {
        crossword[at] = 0xFF;
        crossword[at + 1] = 0xFF;
        crossword[at + 2] = 0xFF;
        crossword[at + 3] = 0x7F;
    }
    CMemFile in3(crossword.data(), static_cast<UINT>(crossword.size()));
    try {
        list.LoadProgress(&in3, FALSE);
        ADD_FAILURE();
    } catch (CException* e) {
        e->Delete();
    }
}

TEST_F(CatalogueTest, Scores) {
    Write("EXERCICE.INI", "[Type1]\nNb=3\n[Type2]\nNb=7\n[Type3]\nNb=1\n[Type4]\nNb=1\n[Type5]\nNb=1\n"
                          "[Type7]\nNb=1\n[Type9]\nNb=1\n[Type11]\nNb=1\n");
    Load();
    auto& g = list.Group(FALSE);
    g[0].records[0].best = 0.5f;
    g[0].records[1].best = 0.9f;
    g[0].records[2].best = 0.2f;
    EXPECT_FLOAT_EQ(list.GetTypeScore(g[0], 0), (0.9f + 0.5f + 0.2f) / 3);
    for (int i = 0; i < 7; ++i) g[1].records[static_cast<size_t>(i)].best = static_cast<float>(i) / 10;
    // Of seven exercises only the five best count: 0.6 down to 0.2 add up to 2.0, which gives 0.4.
    EXPECT_FLOAT_EQ(list.GetTypeScore(g[1], 1), (0.6f + 0.5f + 0.4f + 0.3f + 0.2f) / 5);
    // Type 1 scores about 0.533 and type 2 scores 0.4; their sum times 33.75 is about 31.5, which
    // the cast cuts to 31.
    EXPECT_EQ(list.GetExerciseScore(), static_cast<int>((list.GetTypeScore(g[0], 0) + list.GetTypeScore(g[1], 1)) * 33.75f));

    for (auto& entry : g)
        for (auto& r : entry.records) r.best = 1.0f;
    list.SetVideoExQuestionCount(0);
    // Eight types with exercises give 8 x 33.75 = 270. The loop also set the empty records of
    // types 6, 8 and 10 to 1.0, and these add nothing.
    EXPECT_EQ(list.GetExerciseScore(), 270);  // no video questions: no division
    list.SetVideoExQuestionCount(10);
    list.SetVideoExScore(10, 10);
    // Ten correct answers to ten questions add the full video share, 72 points.
    EXPECT_EQ(list.GetExerciseScore(), 342);
}

TEST_F(CatalogueTest, ResetAndTiming) {
    Write("EXERCICE.INI", "[Type1]\nNb=2\n[Type11]\nNb=1\n");
    Load();
    auto& g = list.Group(FALSE);
    g[0].records[0].best = 1;
    g[0].records[0].results[0] = {6, 6};
    list.ResetResults();  // no course folder: no video questions, no exception
    EXPECT_EQ(g[0].records[0].best, 0.0f);
    // A reset goes further than the new round started by ChooseExercise: here the best score and
    // the highest state are lost too.
    EXPECT_EQ(g[0].records[0].results[0].highest, 1u);
    EXPECT_TRUE(g[10].records[0].results.empty());
    EXPECT_EQ(list.GetVideoTally(FALSE).questions, 0u);

    list.OnExerciseStart(1);
    EXPECT_TRUE(list.IsExerciseRunning());
    list.OnExerciseEnd();
    EXPECT_FALSE(list.IsExerciseRunning());
    // The time is booked to type 1 in the day group. Start and end may fall on the same clock
    // reading, so 0 is a valid result.
    EXPECT_GE(static_cast<double>(list.Group(TRUE)[0].timeSpent), 0.0);
}

}  // namespace

// The loaders' entry over bytes must read each key exactly as the file on
// disk reads it, and leave other files to the disk.
TEST_F(CatalogueTest, IniBytesReadAsTheFileReads) {
    // The texts cover blanks and quotes around values, a section repeated in another case, a key
    // without an equals sign, a value containing one, a zero byte, an unclosed section header and
    // an empty file.
    const std::string texts[] = {
        "[Type1]\nSRC1 = \"a b\" \nsrc2=x\n[type1]\nSRC3=hidden\n",
        "; note\r\n[ Type1 ]\r\nSRC1\r\nSRC2=one=two\r\nTEXT=\xE9t\xE9\r\n",
        std::string("[Type1]\nSRC1=be\0fore\nSRC2='q'\n", sizeof "[Type1]\nSRC1=be\0fore\nSRC2='q'\n" - 1),
        "[Type1]\nSRC1=" + std::string(20000, 'w') + "\nSRC2=end",
        "no section\nSRC1=x\n[Type1",
        "",
    };
    const CString file = (folder.str() + "EXERCICE\\Type1.001").c_str();
    for (const std::string& text : texts) {
        Write("Type1.001", text);
        // While this object lives, ReadIniString takes the text for this path from memory, and the
        // profile call reads the disk. Both hold the same text because Write ran first.
        const ScopedIniBytes bytes(file, text);
        for (const char* section : {"Type1", "TYPE1", "Type2", ""}) {
            for (const char* key : {"SRC1", "src2", "SRC3", "TEXT", "SRC4", ""}) {
                std::vector<char> buffer(16384, '\0');
                GetPrivateProfileStringA(section, key, "", buffer.data(), 16384, file);
                EXPECT_EQ(ReadIniString(file, section, key), CString(buffer.data()))
                    << "[" << section << "] " << key << " of " << text.substr(0, 40);
            }
        }
    }
    Write("Type2.001", "[Type2]\nRECO=1\n");
    const ScopedIniBytes other(file, "[Type2]\nRECO=2\n");
    // The bytes were registered for another path, so this value comes from the disk.
    EXPECT_EQ(ReadIniString((folder.str() + "EXERCICE\\Type2.001").c_str(), "Type2", "RECO"), "1");
    // The loop left the file on disk empty, so 2 can only have come from the bytes.
    EXPECT_EQ(ReadIniString(file, "Type2", "RECO"), "2");
}
