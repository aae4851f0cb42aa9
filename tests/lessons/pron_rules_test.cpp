// Pronunciation training without windows: the rule files' PART values, the
// mode a context gives, Next and Previous at both ends, the context handed
// on by mode and menu choice, and the screen's archive bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <unistd.h>

#include "lessons/pron_rules.h"
#include "platform/fs/archive.h"
#include "platform/fs/mem_file.h"

using namespace kestrova::lessons;

namespace {

// Lesson 1 holds sentences 1-3, lesson 2 sentences 4-5; every sentence has
// four words. Glossary words are found by place code (text ignored).
class Tables : public PronServices {
public:
    // A lesson other than 1 or 2 counts 0 sentences, so the course ends after lesson 2.
    WORD LessonSentenceCount(WORD lesson) override { return lesson == 1 ? 3 : (lesson == 2 ? 2 : 0); }
    WORD CourseSentenceCount() override { return 5; }
    // Sentence numbers run on through the course while n starts again at 1 in each lesson: lesson
    // 2, n 2 gives 3 + 2 = 5. An n outside the lesson gives 0, which stands for no sentence.
    WORD SentenceId(WORD lesson, WORD n) override {
        if (lesson == 1 && n >= 1 && n <= 3) return n;
        if (lesson == 2 && n >= 1 && n <= 2) return static_cast<WORD>(3 + n);
        return 0;
    }
    WORD LessonOf(WORD sentence) override { return sentence >= 1 && sentence <= 3 ? 1 : (sentence <= 5 ? 2 : 0); }
    // The number passes straight to SentenceId(), so lesson 2, answer 1, part 1 is sentence 4. Any
    // other answer, or a part past the lesson's end, is 0.
    WORD PartId(WORD lesson, WORD answer, WORD part) override {
        // One answer per lesson; its parts are the sentences.
        return answer == 1 ? SentenceId(lesson, part) : 0;
    }
    int WordCount(WORD) override { return 4; }
    // Looks up by place code alone. A miss gives -1 and clears the playable flag; playable may be
    // null, so it is checked before both writes.
    int FindWord(const CContexte& context, bool* playable) override {
        auto it = words.find(context.GetCode());
        if (it == words.end()) {
            if (playable) *playable = false;
            return -1;
        }
        if (playable) *playable = it->second.second;
        return it->second.first;
    }
    // operator[] adds an empty list for a step that was not set, so such a step counts as one
    // without rules.
    std::vector<int> RulesOfStep(int step) override { return steps[step]; }
    CString RuleValue(int exercise, const CString& section, const CString& key) override {
        auto it = values.find({exercise, std::string(section), std::string(key)});
        return it == values.end() ? CString() : CString(it->second.c_str());
    }
    // Takes the last choice instead of a random one, so results repeat: n 2 gives index 1. The n
    // asked for is kept so that a test can check how many choices were offered.
    int Draw(int n) override {
        last_draw = n;
        return n - 1;
    }

    std::map<DWORD, std::pair<int, bool>> words;  // place code -> word, playable
    std::map<int, std::vector<int>> steps;
    // Keyed by exercise, section and key, as in a rule file. A key that was not set reads as an
    // empty string.
    std::map<std::tuple<int, std::string, std::string>, std::string> values;
    int last_draw = 0;
};

// Here lesson is the lesson, n the sentence's number within it and word a 1-based word. Word 0
// means the phrase as a whole.
CContexte Phrase(int lesson, int n, int word = 0) {
    CContexte c(lesson);
    c.SetKind(3);
    c.SetLocution(n);
    c.SetWord(word);
    return c;
}

// A context for an item of rule number exercise. With subItem 0 the sub-item is left unset and the
// context means the item's word; otherwise it means that sentence of the item.
CContexte RuleItem(int exercise, int item, int subItem = 0) {
    CContexte c;
    c.SetExercise(10, exercise);
    c.SetItemNumber(item);
    if (subItem) c.SetSubItem(subItem);
    return c;
}

// Rule 3: item 1 "thank" (sentences 2 and 4), item 2 "thanks" (sentence 5),
// no item 3. Item 1's word is 11, item 2's 12 (playable).
Tables RuleTables() {
    Tables t;
    t.values[{3, "Type10", "WORD1"}] = "thank";
    t.values[{3, "Type10", "WORD2"}] = "thanks";
    // The value of WORD1 is itself the name of the section that holds the item's PART keys.
    // "001-12" is lesson 1, answer 1, part 2, which the tables turn into sentence 2.
    t.values[{3, "thank", "PART1"}] = "001-12";
    t.values[{3, "thank", "PART2"}] = "002-11";
    t.values[{3, "thanks", "PART1"}] = "002x12";
    t.words[RuleItem(3, 1).GetCode()] = {11, true};
    t.words[RuleItem(3, 2).GetCode()] = {12, true};
    return t;
}

// Three digits give the lesson, then after "-" or "x" one digit gives the answer and one the part:
// "012-21" is lesson 12, answer 2, part 1. A value cut short, empty or without a lesson number is
// refused.
TEST(RuleParts, AllFourConversionsOrNoSentence) {
    struct {
        const char* value;
        bool parsed;
        int lesson, answer, part;
    } cases[] = {
        {"001-23", true, 1, 2, 3}, {"001x23", true, 1, 2, 3}, {"012-21", true, 12, 2, 1},
        {"001-2", false, 0, 0, 0}, {"", false, 0, 0, 0},      {"abc-12", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        RulePart p;
        EXPECT_EQ(ParseRulePart(c.value, p), c.parsed) << c.value;
        // After a refusal only the return value is checked, not what the fields hold.
        if (!c.parsed) continue;
        EXPECT_EQ(p.lesson, c.lesson) << c.value;
        EXPECT_EQ(p.answer, c.answer) << c.value;
        EXPECT_EQ(p.part, c.part) << c.value;
    }
    Tables t = RuleTables();
    EXPECT_EQ(RuleSentence(t, 3, 1, 1), 2);
    // Item 1 leads through WORD1 to section "thank", whose PART2 "002-11" is lesson 2, answer 1,
    // part 1: sentence 4.
    EXPECT_EQ(RuleSentence(t, 3, 1, 2), 4);
    EXPECT_EQ(RuleSentence(t, 3, 1, 3), 0);  // no PART3
    EXPECT_EQ(RuleSentence(t, 3, 2, 1), 5);
    EXPECT_EQ(RuleSentence(t, 3, 3, 1), 0);  // no WORD3
    t.values[{3, "thank", "PART1"}] = "009-11";  // a lesson the course does not have
    // The value still parses, as lesson 9, answer 1, part 1; the 0 comes from the tables, which
    // have no such lesson.
    EXPECT_EQ(RuleSentence(t, 3, 1, 1), 0);
}

TEST(RuleList, RulesAreReadUpToTheFirstMissingOne) {
    namespace fs = std::filesystem;
    const char* base = std::getenv("KESTROVA_TEST_TMP");
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path folder = fs::path(base ? base : "/tmp") / ("pron_rules_" + std::to_string(::getpid()));
    fs::create_directories(folder / "EXERCICE");
    // Number 003 is left out on purpose: reading stops there, so 004 is not listed and two titles
    // remain.
    const char* files[][2] = {{"Type10.001", "th thank, thanks"}, {"Type10.002", "ea tea"}, {"Type10.004", "i milk"}};
    // The stream is a temporary, so it is closed at the end of the statement and the file is
    // complete before the titles are read.
    for (const auto& f : files)
        std::ofstream(folder / "EXERCICE" / f[0]) << "[Type10]\r\nRULE=" << f[1] << "\r\nWORD1=x\r\n";
    const std::vector<CString> titles = ReadRuleTitles(CString((folder.string() + "/").c_str()));
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], "th thank, thanks");
    EXPECT_EQ(titles[1], "ea tea");
    // An empty RULE ends the list as a missing file does.
    std::ofstream(folder / "EXERCICE" / "Type10.002") << "[Type10]\r\nRULE=\r\n";
    EXPECT_EQ(ReadRuleTitles(CString((folder.string() + "/").c_str())).size(), 1u);
    // With an error code remove_all reports a failure there instead of throwing, so a failed
    // cleanup does not fail the test.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// A tab also goes in front of the text. Later blanks stay as they are, and a title without a blank
// gets the leading tab alone.
TEST(RuleList, TheFirstBlankBecomesATab) {
    EXPECT_EQ(RuleListText("th thank, thanks"), "\tth\tthank, thanks");
    EXPECT_EQ(RuleListText("ee"), "\tee");
}

TEST(TrainingMode, TheContextHandedOverChoosesTheMode) {
    Tables t = RuleTables();
    // Words 3 and 4 differ only in being playable: word 3 opens word training, while word 4 falls
    // back to its phrase although it has a glossary word.
    t.words[Phrase(1, 2, 3).GetCode()] = {7, true};
    t.words[Phrase(1, 2, 4).GetCode()] = {8, false};
    t.steps[2] = {3, 5};
    CContextePronon wholeCourse;
    wholeCourse = Phrase(1, 2);
    // The first extra value is what separates the two phrase modes: 0 gives the course mode, while
    // a plain context gets 1 and with it the lesson mode.
    wholeCourse.m_dwMode = 0;
    CContexte glossary;
    glossary.SetGlossaryIndex(21);
    CContexte flagged = Phrase(2, 1);
    flagged.SetSentence(2);
    flagged.SetFlag(1);
    CContexte flaggedNoRules = Phrase(1, 3);
    flaggedNoRules.SetFlag(1);

    // A null given means that the context comes from the implicit array below, at the same index.
    struct {
        const char* what;
        const CContexte* given;
        int mode, glossary, word;
    } cases[] = {
        {"a phrase", nullptr, kPronLessonPhrase, -1, 0},
        {"a word with its glossary word", nullptr, kPronPhraseWord, 7, 3},
        {"a word without a playable word", nullptr, kPronLessonPhrase, -1, 0},
        {"a pronunciation phrase, first value 0", &wholeCourse, kPronCoursePhrase, -1, 0},
        {"a rule's word item", nullptr, kPronRuleWord, 11, 1},
        {"a rule's sentence", nullptr, kPronRuleSentence, -1, 1},
        {"a glossary word", &glossary, kPronGlossaryWord, 21, 0},
        {"a step with rules draws one", &flagged, kPronRuleWord, -1, 1},
        {"a step without rules: the phrase", &flaggedNoRules, kPronLessonPhrase, -1, 0},
    };
    const CContexte phrase = Phrase(1, 2), word = Phrase(1, 2, 3), unplayable = Phrase(1, 2, 4);
    const CContexte ruleWord = RuleItem(3, 1), ruleSentence = RuleItem(3, 1, 2);
    // Runs parallel to cases, so the order of both must match. It has six entries: a case from the
    // seventh on must bring its own context, or the loop would read past the end.
    const CContexte* implicit[] = {&phrase, &word, &unplayable, nullptr, &ruleWord, &ruleSentence};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CContexte* given = cases[i].given ? cases[i].given : implicit[i];
        PronState st;
        ChooseMode(st, given, t);
        EXPECT_EQ(st.mode, cases[i].mode) << cases[i].what;
        EXPECT_EQ(st.glossaryIndex, cases[i].glossary) << cases[i].what;
        // RuleItem() sets no word, yet GetWord() gives 1 for these rule contexts, whose item
        // number is 1.
        EXPECT_EQ(st.context.GetWord(), cases[i].word) << cases[i].what;
        EXPECT_TRUE(st.context.GetText().IsEmpty()) << cases[i].what;
    }
    // The draw was over the step's two rules and took the last: rule 5, item 1.
    PronState st;
    // Step 2 has rules 3 and 5. Draw(2) answers index 1, which is rule 5, and training starts at
    // its first item with the flag cleared.
    ChooseMode(st, &flagged, t);
    EXPECT_EQ(t.last_draw, 2);
    EXPECT_TRUE(st.context.IsType10Item());
    EXPECT_EQ(st.context.GetExerciseNumber(), 5);
    EXPECT_EQ(st.context.GetItemNumber(), 1);
    EXPECT_EQ(st.context.GetFlag(), 0);
    // A plain context gets the extra values 1 and 0.
    ChooseMode(st, &phrase, t);
    EXPECT_EQ(st.context.m_dwMode, 1u);
    EXPECT_EQ(st.context.m_dwSecond, 0u);
    // The state still holds the phrase mode from the call before, so this also shows that a null
    // context resets the mode.
    ChooseMode(st, nullptr, t);
    EXPECT_EQ(st.mode, kPronNone);
}

TEST(TrainingMode, NextAndPreviousAtBothEnds) {
    Tables t = RuleTables();
    // Word 2 of sentence 2 has a glossary word, words 1 and 3 too; word 4 none.
    for (int w = 1; w <= 3; ++w) t.words[Phrase(1, 2, w).GetCode()] = {30 + w, true};
    // Sets mode and context directly, without ChooseMode(), so glossaryIndex keeps its default
    // until a move looks the word up.
    auto state = [&](int mode, const CContexte& c) {
        PronState st;
        st.mode = mode;
        st.context = c;
        return st;
    };
    struct {
        const char* what;
        PronState st;
        bool next, previous;
    } cases[] = {
        {"mode 1, first of the lesson", state(kPronLessonPhrase, Phrase(1, 1)), true, false},
        {"mode 1, last of the lesson", state(kPronLessonPhrase, Phrase(1, 3)), false, true},
        {"mode 2, last of lesson 1 goes on", state(kPronCoursePhrase, Phrase(1, 3)), true, true},
        {"mode 2, first of the course", state(kPronCoursePhrase, Phrase(1, 1)), true, false},
        {"mode 2, last of the course", state(kPronCoursePhrase, Phrase(2, 2)), false, true},
        {"mode 3, word 1", state(kPronPhraseWord, Phrase(1, 2, 1)), true, false},
        {"mode 3, word 3: word 4 has no glossary word", state(kPronPhraseWord, Phrase(1, 2, 3)), false, true},
        {"mode 4", state(kPronGlossaryWord, CContexte()), false, false},
        {"mode 5, item 1", state(kPronRuleWord, RuleItem(3, 1)), true, false},
        {"mode 5, item 2: no item 3", state(kPronRuleWord, RuleItem(3, 2)), false, true},
        {"mode 6, sub-item 1 of 2", state(kPronRuleSentence, RuleItem(3, 1, 1)), true, false},
        {"mode 6, sub-item 2 of 2", state(kPronRuleSentence, RuleItem(3, 1, 2)), false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CanGoNext(c.st, t), c.next) << c.what;
        EXPECT_EQ(CanGoPrevious(c.st, t), c.previous) << c.what;
    }
    // Mode 2 moves from lesson 1's last sentence to lesson 2's first.
    PronState st = state(kPronCoursePhrase, Phrase(1, 3));
    MoveItem(st, 1, t);
    // GetSentence() holds the lesson number here and GetLocution() the sentence within it;
    // ItemSentence() turns the pair (2, 1) into course sentence 4.
    EXPECT_EQ(st.context.GetSentence(), 2);
    EXPECT_EQ(st.context.GetLocution(), 1);
    EXPECT_EQ(ItemSentence(st, t), 4);
    // Going back over the lesson border lands on the last sentence of lesson 1, not its first.
    MoveItem(st, -1, t);
    EXPECT_EQ(ItemSentence(st, t), 3);
    // Modes 3 and 5 look the new word up.
    st = state(kPronPhraseWord, Phrase(1, 2, 1));
    MoveItem(st, 1, t);
    EXPECT_EQ(st.context.GetWord(), 2);
    // Word 2 was entered as 30 + 2, so 32 proves that the index was looked up again after the
    // move.
    EXPECT_EQ(st.glossaryIndex, 32);
    st = state(kPronRuleWord, RuleItem(3, 1));
    MoveItem(st, 1, t);
    EXPECT_EQ(st.context.GetItemNumber(), 2);
    EXPECT_EQ(st.glossaryIndex, 12);
    // The events name the sentence in the phrase modes, the word otherwise.
    EXPECT_EQ(EventItem(st, t), 12);
    st = state(kPronRuleSentence, RuleItem(3, 1, 2));
    // Item 1's second sentence is PART2 of "thank", which is sentence 4.
    EXPECT_EQ(EventItem(st, t), 4);
}

TEST(TrainingMode, TheContextHandedOnByModeAndMenuChoice) {
    Tables t = RuleTables();
    t.words[Phrase(2, 1, 2).GetCode()] = {40, true};  // sentence 4 (lesson 2, 1) word 2
    // The glossary index 9 is a marker that shows whether the state's index is carried into the
    // result. HandedContext() returns an object that the caller owns, hence the unique_ptr.
    auto handed = [&](int mode, const CContexte& c, int choice, int selected = -1) {
        PronState st;
        st.mode = mode;
        st.context = c;
        st.glossaryIndex = 9;
        st.menuChoice = choice;
        st.selectedWord = selected;
        if (selected >= 0) st.selectedText = "word";
        return std::unique_ptr<CContextePronon>(HandedContext(st, t));
    };
    // Without a usable mode there is nothing to hand on, and the result is null.
    EXPECT_EQ(handed(kPronNone, CContexte(), 1), nullptr);
    EXPECT_EQ(handed(kPronFailed, CContexte(), 1), nullptr);
    // Modes 1 and 2: the choose button without a word asks for the choice screen.
    EXPECT_EQ(handed(kPronLessonPhrase, Phrase(1, 2), 1)->m_dwSecond, 1u);
    EXPECT_EQ(handed(kPronLessonPhrase, Phrase(1, 2), 0)->m_dwSecond, 0u);
    // Mode 3 goes back to the phrase.
    auto back = handed(kPronPhraseWord, Phrase(1, 2, 3), 1);
    EXPECT_EQ(back->GetWord(), 0);
    EXPECT_EQ(back->GetGlossaryIndex(), -1);
    EXPECT_TRUE(back->IsLocution());
    // With choice 0 the word is kept, and the marker 9 comes through as its glossary index.
    EXPECT_EQ(handed(kPronPhraseWord, Phrase(1, 2, 3), 0)->GetGlossaryIndex(), 9);
    EXPECT_EQ(handed(kPronGlossaryWord, CContexte(), 1)->m_dwSecond, 1u);
    // Mode 5: the item's first sentence, or the sentence of the menu entry.
    auto first = handed(kPronRuleWord, RuleItem(3, 1), 1);
    EXPECT_EQ(first->GetSubItem(), 1);
    EXPECT_EQ(first->GetColumn(), 2);
    EXPECT_EQ(first->GetGlossaryIndex(), -1);
    // Menu choice 6 picks the item's second sentence, where choice 1 above gave the first.
    EXPECT_EQ(handed(kPronRuleWord, RuleItem(3, 1), 6)->GetSubItem(), 2);
    // Mode 6: back to the rule's word item, or a word of the sentence.
    auto item = handed(kPronRuleSentence, RuleItem(3, 1, 2), 1);
    EXPECT_EQ(item->GetSubItem(), 0);
    EXPECT_EQ(item->GetColumn(), 1);
    EXPECT_EQ(item->GetWord(), 1);
    EXPECT_TRUE(item->IsType10Item());
    // The selected word counts from 0, the word in a context from 1. Selection 1 in sentence 4 is
    // therefore Phrase(2, 1, 2), glossary word 40. The place code is cleared, so the glossary
    // index alone names the word.
    auto word = handed(kPronRuleSentence, RuleItem(3, 1, 2), 3, 1);
    EXPECT_EQ(word->GetCode(), 0u);
    EXPECT_EQ(word->GetGlossaryIndex(), 40);
    // Choice 2 always asks for the choice screen.
    EXPECT_EQ(handed(kPronRuleSentence, RuleItem(3, 1, 2), 2, 1)->m_dwSecond, 1u);
    EXPECT_EQ(handed(kPronPhraseWord, Phrase(1, 2, 3), 2)->m_dwSecond, 1u);
}

TEST(TrainingMode, TheChooseButtonByMode) {
    Tables t;
    // Only word 2 of the phrase has a glossary entry. Selection 1 counts from 0 and hits it,
    // giving variant 1; selection 0 is word 1, which has none, and gives variant 3 as if nothing
    // were selected.
    t.words[Phrase(1, 2, 2).GetCode()] = {5, true};
    struct {
        int mode, selected, variant;
        UINT tooltip;
    } cases[] = {
        {kPronLessonPhrase, 1, 1, 5210}, {kPronCoursePhrase, -1, 3, 4260}, {kPronLessonPhrase, 0, 3, 4260},
        {kPronPhraseWord, -1, 2, 5211},  {kPronGlossaryWord, -1, 3, 4260}, {kPronRuleWord, -1, 2, 5211},
        {kPronRuleSentence, -1, 1, 5210},
    };
    for (const auto& c : cases) {
        PronState st;
        st.mode = c.mode;
        st.context = Phrase(1, 2);
        st.selectedWord = c.selected;
        // No case expects 0, so a call that left the tooltip unset would fail the check below.
        UINT tooltip = 0;
        EXPECT_EQ(ChooseButtonVariant(st, t, &tooltip), c.variant) << c.mode << " " << c.selected;
        EXPECT_EQ(tooltip, c.tooltip) << c.mode << " " << c.selected;
    }
}

TEST(TrainingArchive, ContextModeAndGlossaryIndex) {
    PronState st;
    st.mode = kPronLessonPhrase;
    st.context = Phrase(1, 2, 3);
    st.glossaryIndex = -1;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        StoreState(ar, st);
        // Closing flushes the archive's buffer into the file; the length and bytes are checked
        // only after that.
        ar.Close();
    }
    // Code 3 << 29 | 2 << 14 | 1 << 8 (the word cleared), index -1, flag 0,
    // empty text, first value 1, second 0; mode 1; index -1.
    const unsigned char expected[] = {0x00, 0x81, 0x00, 0x60, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0,
                                      1,    0,    0,    0,    0,    0,    0,    0,    1, 0, 0, 0, 0xFF,
                                      0xFF, 0xFF, 0xFF};
    // 29 bytes: seven 4-byte values and one byte for the empty text. The code is 0x60008100,
    // stored low byte first.
    ASSERT_EQ(file.GetLength(), sizeof expected);
    std::vector<unsigned char> bytes(sizeof expected);
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    EXPECT_EQ(bytes, std::vector<unsigned char>(std::begin(expected), std::end(expected)));
    // The read above left the position at the end, so the file must be rewound before loading.
    file.SeekToBegin();
    PronState loaded;
    {
        CArchive ar(&file, CArchive::load);
        LoadState(ar, loaded);
        ar.Close();
    }
    EXPECT_EQ(loaded.mode, kPronLessonPhrase);
    EXPECT_EQ(loaded.context.GetLocution(), 2);
    // The state was stored with word 3. A phrase mode drops the word on saving, so it comes back
    // as 0 while sentence 2 is kept.
    EXPECT_EQ(loaded.context.GetWord(), 0);
    EXPECT_EQ(loaded.glossaryIndex, -1);
}

}  // namespace
