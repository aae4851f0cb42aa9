// The stored dialogue: the script's bytes, damaged scripts, the recordings'
// count and pruning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lessons/dialogue_script.h"
#include "tests/support/temp_folder.h"

using namespace kestrova::lessons;
namespace fs = std::filesystem;

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}
// Low byte first, as the script stores its numbers: 0xFFFE becomes FE FF.
std::string U16(int v) { return Bytes({v & 0xFF, v >> 8 & 0xFF}); }
std::string U32(unsigned v) { return U16(v & 0xFFFF) + U16(v >> 16); }
// A short string is one length byte and its characters. This holds for lengths below 255, since
// 0xFF announces the longer form.
std::string Id(const std::string& id) { return Bytes({static_cast<int>(id.size())}) + id; }

// A course of three questions with three answers each.
ScriptCourse Course(const char* id = "ANG10001") {
    ScriptCourse c;
    c.courseId = id;
    // Tells the loader which nodes the course has, so stored nodes outside 1 to 3 can be dropped.
    c.nodeExists = [](WORD q, WORD a) { return q >= 1 && q <= 3 && a >= 1 && a <= 3; };
    return c;
}

class StoredDialogue : public ::testing::Test {
protected:
    void SetUp() override {
        // The recordings go into this subfolder, and it has to exist before a test stores or
        // copies one there.
        fs::create_directories(temp.path() / "wav");
        where.folder = temp.str().c_str();
    }
    void Recording(const std::string& name, const std::string& bytes = "old") { temp.write("wav/" + name, bytes); }
    bool Has(const std::string& relative) const { return fs::exists(temp.path() / relative); }

    kestrova::test::TempFolder temp;
    DialogueFolder where;
};

TEST_F(StoredDialogue, TheScriptIsTheIdTheCountAndTheNodes) {
    const DialoguePath path{{1, 2}, {2, 1}};
    ASSERT_TRUE(WriteDialogueScript(where, "ANG10001", 3, path));
    // The recordings' count takes four bytes, the number of nodes two, and then each node is its
    // question followed by its answer.
    EXPECT_EQ(temp.read("script.vsk"), Id("ANG10001") + U32(3) + U16(2) + U16(1) + U16(2) + U16(2) + U16(1));

    // The path starts with a node that is not in the script, so the comparison fails if loading
    // adds to the old contents instead of replacing them.
    DialoguePath read{{9, 9}};
    DWORD count = 0;
    EXPECT_TRUE(LoadDialogueScriptFrom(where, Course(), FALSE, &read, &count));
    EXPECT_EQ(read, path);
    EXPECT_EQ(count, 3u);
    // With the check-only argument TRUE nothing is handed back, so both outputs may be null.
    EXPECT_TRUE(LoadDialogueScriptFrom(where, Course(), TRUE, nullptr, nullptr));
}

TEST_F(StoredDialogue, NoScriptAndAnEmptyPathAnswerFalse) {
    EXPECT_FALSE(LoadDialogueScriptFrom(where, Course(), TRUE, nullptr, nullptr));
    temp.write("script.vsk", Id("ANG10001") + U32(4) + U16(0));
    DialoguePath read;
    DWORD count = 0;
    EXPECT_FALSE(LoadDialogueScriptFrom(where, Course(), FALSE, &read, &count));
    // The answer is FALSE for want of nodes, yet the recordings' count has been read and is handed
    // over.
    EXPECT_EQ(count, 4u);
    EXPECT_TRUE(read.empty());
}

struct ScriptCase {
    const char* name;
    std::string bytes;
    // The expected path is compared just for scripts that load; for the others the output path is
    // left unchecked.
    BOOL loaded;
    DialoguePath path;
};

TEST_F(StoredDialogue, DamagedScriptsReadAsNoneAndKeepTheRecordings) {
    // A count of 0xFFFF means that a 32-bit count follows. The huge one is 0x40000000 because at
    // four bytes a node the size is 2 to the power 32, which wraps to 0 in 32 bits and would pass
    // a careless length check. In the mixed case (99, 1) and (2, 0) are dropped and (1, 2) and (3,
    // 3) stay.
    const ScriptCase cases[] = {
        {"count past the bytes", Id("ANG10001") + U32(2) + U16(5) + U16(1) + U16(1), FALSE, {}},
        {"a huge count", Id("ANG10001") + U32(2) + U16(0xFFFF) + U32(0x40000000) + U16(1) + U16(1), FALSE, {}},
        {"the long count form", Id("ANG10001") + U32(2) + U16(0xFFFF) + U32(2) + U16(1) + U16(3) + U16(2) + U16(2),
         TRUE, {{1, 3}, {2, 2}}},
        {"a string running off the end", Bytes({0xFF}) + U16(300) + "ANG10001", FALSE, {}},
        {"a wide string", Bytes({0xFF}) + U16(0xFFFE) + Bytes({8}) + "ANG10001", FALSE, {}},
        {"the count cut short", Id("ANG10001") + U16(2), FALSE, {}},
        {"nodes out of range dropped", Id("ANG10001") + U32(2) + U16(4) + U16(1) + U16(2) + U16(99) + U16(1) +
             U16(2) + U16(0) + U16(3) + U16(3), TRUE, {{1, 2}, {3, 3}}},
        {"only nodes out of range", Id("ANG10001") + U32(2) + U16(1) + U16(0) + U16(1), FALSE, {}},
        {"empty file", "", FALSE, {}},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        temp.write("script.vsk", c.bytes);
        Recording("Q1R1P1.wav");
        DialoguePath read{{7, 7}};
        DWORD count = 0;
        EXPECT_EQ(LoadDialogueScriptFrom(where, Course(), FALSE, &read, &count), c.loaded);
        if (c.loaded) {
            EXPECT_EQ(read, c.path);
        }
        // Damage alone deletes nothing; the files go when a readable script names another course.
        EXPECT_TRUE(Has("script.vsk"));
        EXPECT_TRUE(Has("wav/Q1R1P1.wav"));
    }
}

TEST_F(StoredDialogue, AnotherCoursesScriptGoesWithEveryRecordingExceptWhenOnlyChecked) {
    temp.write("script.vsk", Id("FRA20002") + U32(2) + U16(1) + U16(1) + U16(1));
    Recording("Q1R1P1.wav");
    Recording("vsk1234.tmp");
    // The same script is loaded twice: checking must leave the files alone, and just the real load
    // below clears them, temporary recordings included.
    EXPECT_FALSE(LoadDialogueScriptFrom(where, Course(), TRUE, nullptr, nullptr));
    EXPECT_TRUE(Has("script.vsk"));
    EXPECT_TRUE(Has("wav/Q1R1P1.wav"));

    DialoguePath read;
    DWORD count = 0;
    EXPECT_FALSE(LoadDialogueScriptFrom(where, Course(), FALSE, &read, &count));
    EXPECT_FALSE(Has("script.vsk"));
    EXPECT_FALSE(Has("wav/Q1R1P1.wav"));
    EXPECT_FALSE(Has("wav/vsk1234.tmp"));
    EXPECT_TRUE(Has("wav"));
}

TEST_F(StoredDialogue, AScriptThatCannotBeWrittenIsReportedNotThrown) {
    // A folder under the script's name makes opening the file fail, whatever rights the test runs
    // with.
    fs::create_directories(temp.path() / "script.vsk");
    EXPECT_FALSE(WriteDialogueScript(where, "ANG10001", 1, {{1, 1}}));
}

TEST_F(StoredDialogue, DeletingRemovesTheScriptAndTheRecordingFiles) {
    ASSERT_TRUE(WriteDialogueScript(where, "ANG10001", 1, {{1, 1}}));
    Recording("Q1R1P1.wav");
    DeleteDialogueRecordingsIn(where);
    EXPECT_FALSE(Has("script.vsk"));
    EXPECT_FALSE(Has("wav/Q1R1P1.wav"));
}

TEST(DialogueStart, TheFollowUpOfTheLastNode) {
    const auto next = [](WORD q, WORD a) -> WORD { return q == 1 ? (a == 1 ? 0 : a == 2 ? 3 : 9) : 2; };
    struct {
        DialoguePath path;
        WORD first;
    } cases[] = {
        {{}, 1},
        {{{2, 1}, {1, 2}}, 3},  // the follow-up
        {{{1, 1}}, 1},          // 0: the same question again
        {{{2, 2}, {1, 3}}, 1},  // beyond the count of 3: question 1
        {{{3, 1}}, 2},
    };
    // The last node alone decides. With three questions, 9 is out of range and falls back to
    // question 1, while 0 keeps the question of that last node.
    for (const auto& c : cases) EXPECT_EQ(FirstQuestionAfter(c.path, 3, next), c.first);
}

// ---- Recordings ----

class Recordings : public StoredDialogue {
protected:
    void SetUp() override {
        // The base has to run first, as it makes the folder the temporary recording is written to.
        StoredDialogue::SetUp();
        tempRecording = temp.write("wav/vsk1.tmp", "new voice").string().c_str();
    }
    CString tempRecording;
};

TEST_F(Recordings, TheSamePairTwiceOverwritesAndCountsOnce) {
    DialoguePath path;
    DWORD count = 0;
    ASSERT_TRUE(StoreAnswerRecording(where, tempRecording, 1, 2, 1, path, count));
    temp.write("wav/vsk1.tmp", "second voice");
    ASSERT_TRUE(StoreAnswerRecording(where, tempRecording, 1, 2, 1, path, count));
    // The second store replaces a file that is already there, so the number of files and the count
    // both stay at 1.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(temp.read("wav/Q1R2P1.wav"), "second voice");
}

TEST_F(Recordings, The36thFileDropsTheOldestNodeUnlessItsPairRecurs) {
    Recording("Q1R1P1.wav");
    Recording("Q1R1P2.wav");
    Recording("Q2R1P1.wav");
    Recording("Q2R1P2.wav");
    DialoguePath path{{1, 1}, {2, 1}, {1, 1}, {3, 2}};
    // The count is passed in and trusted, not taken from the folder, so four real files are enough
    // to play a full store of 35.
    DWORD count = 35;
    ASSERT_TRUE(StoreAnswerRecording(where, tempRecording, 3, 3, 1, path, count));
    // (1, 1) leaves the path but recurs: its files stay; (2, 1) goes with both parts.
    EXPECT_EQ(path, (DialoguePath{{1, 1}, {3, 2}}));
    // The new file makes 36. Dropping (1, 1) frees nothing because it recurs, so the pruning goes
    // on to (2, 1) and its two files: 36 - 2 = 34. The new answer is not added to the path here.
    EXPECT_EQ(count, 34u);
    EXPECT_TRUE(Has("wav/Q1R1P1.wav"));
    EXPECT_TRUE(Has("wav/Q1R1P2.wav"));
    EXPECT_FALSE(Has("wav/Q2R1P1.wav"));
    EXPECT_FALSE(Has("wav/Q2R1P2.wav"));
    EXPECT_TRUE(Has("wav/Q3R3P1.wav"));
}

TEST_F(Recordings, PruningStopsAtTheFirstMissingPart) {
    Recording("Q2R1P1.wav");
    Recording("Q2R1P3.wav");  // after a gap: not one of the node's parts
    DialoguePath path{{2, 1}};
    DWORD count = 35;
    ASSERT_TRUE(StoreAnswerRecording(where, tempRecording, 1, 1, 1, path, count));
    EXPECT_TRUE(path.empty());
    // One file came and one went, 35 + 1 - 1. The part after the gap is neither deleted nor
    // counted.
    EXPECT_EQ(count, 35u);
    EXPECT_FALSE(Has("wav/Q2R1P1.wav"));
    EXPECT_TRUE(Has("wav/Q2R1P3.wav"));
}

TEST_F(Recordings, TheAnswerBeingRecordedKeepsItsFirstPartWhenItsOldNodeLeaves) {
    Recording("Q3R1P1.wav");
    Recording("Q2R1P1.wav");
    DialoguePath path{{3, 1}, {2, 1}};
    DWORD count = 35;
    // Part 2 of (3, 1) is stored while the old node (3, 1) is the oldest. Deleting its files would
    // take away part 1 of the answer still being spoken, so the node leaves the path, its files
    // stay, and (2, 1) pays instead.
    ASSERT_TRUE(StoreAnswerRecording(where, tempRecording, 3, 1, 2, path, count));
    EXPECT_TRUE(Has("wav/Q3R1P1.wav"));
    EXPECT_TRUE(Has("wav/Q3R1P2.wav"));
    EXPECT_FALSE(Has("wav/Q2R1P1.wav"));
    EXPECT_EQ(count, 35u);
}

TEST_F(Recordings, AFailedCopyKeepsTheCountAndDeletesNothing) {
    Recording("Q1R1P1.wav");
    // A folder under the target's name makes the copy fail.
    fs::create_directories(temp.path() / "wav" / "Q3R1P1.wav");
    DialoguePath path{{1, 1}};
    DWORD count = 35;
    EXPECT_FALSE(StoreAnswerRecording(where, tempRecording, 3, 1, 1, path, count));
    // The copy has to succeed before anything is pruned, otherwise a failure would cost an old
    // recording and bring no new one.
    EXPECT_EQ(count, 35u);
    EXPECT_EQ(path, (DialoguePath{{1, 1}}));
    EXPECT_TRUE(Has("wav/Q1R1P1.wav"));
}

}  // namespace
