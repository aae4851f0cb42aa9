/*
 * Checks the help system from its text format up to the buttons that ask for help. HelpFile parses
 * topics, paragraphs, jumps and keywords; HelpViewer turns a request for a file, command and
 * context into a page that can be inspected without a window. The help screen is tested from the
 * other end, with recording hosts in place of the viewer. Those hosts are installed through global
 * pointers, so they must be set before a command is sent and cleared before they go out of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/afx/app.h"
#include "platform/afx/help.h"
#include "platform/afx/cmd_target.h"
#include "platform/fs/windows_path.h"
#include "reference/help_file.h"
#include "reference/help_screen.h"
#include "reference/help_viewer.h"
#include "reference/reference_host.h"
#include "tests/support/temp_folder.h"

namespace {

using kestrova::reference::HelpFile;
using kestrova::reference::HelpPageKind;
using kestrova::reference::HelpViewer;

// The first line must be the header. "#" opens a topic with its context and title, "keywords:"
// lists words between semicolons, an empty line ends a paragraph, and ">" makes a jump from a
// context and its text. Only the header ends in a carriage return and line feed, so both line
// endings are covered.
constexpr const char* kHelp =
    "KESTROVA HELP 1\r\n"
    "#contents Contents\n"
    "keywords: start; lessons\n"
    "Welcome to the course.\n"
    "It has lessons.\n"
    "\n"
    "> 1605 The glossary\n"
    "#helponhelp Using help\n"
    "Press Escape to close.\n"
    "#1605 Glossary\n"
    "keywords: words ; start\n"
    "Click a word to hear it.\n"
    "#19701 Next button\n"
    "Goes to the next page.\n";

TEST(HelpFile, ReadsTopicsParagraphsJumpsAndKeywords) {
    HelpFile help;
    ASSERT_TRUE(help.Parse(kHelp));
    ASSERT_EQ(help.topics().size(), 4u);
    const auto* contents = help.Find("contents");
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->title, "Contents");
    ASSERT_EQ(contents->paragraphs.size(), 2u);
    // Neighbouring lines are joined by one blank into a single paragraph.
    EXPECT_EQ(contents->paragraphs[0].text, "Welcome to the course. It has lessons.");
    ASSERT_TRUE(contents->paragraphs[1].jump.has_value());
    EXPECT_EQ(contents->paragraphs[1].jump->context, "1605");
    EXPECT_EQ(contents->paragraphs[1].text, "The glossary");
    using Keywords = std::vector<std::pair<std::string, std::string>>;
    // "start" is also a keyword of topic 1605, but it keeps the context of the first topic that
    // names it.
    EXPECT_EQ(help.Keywords(), (Keywords{{"start", "contents"}, {"lessons", "contents"}, {"words", "1605"}}));
}

// The keyword list: each keyword once, in the order it first appears, with
// the context of the first topic naming it; keywords differing only in case
// or blanks inside are different words.
TEST(HelpFile, KeywordsComeOnceInTheirFirstOrderWithTheFirstTopic) {
    using Keywords = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        const char* topics;
        Keywords expected;
    };
    // When context 7 appears twice, "w" is not listed again but the new word "v" is still added,
    // also under 7. Trimming takes tabs as well as blanks, so " two" with a tab after it is the
    // same word as "two".
    const Case cases[] = {
        {"repeated in one topic", "#1 A\nkeywords: b; a; b; a\n", {{"b", "1"}, {"a", "1"}}},
        {"repeated in later topics",
         "#1 A\nkeywords: x\n#2 B\nkeywords: y; x\n#3 C\nkeywords: z; y; x\n",
         {{"x", "1"}, {"y", "2"}, {"z", "3"}}},
        {"case and inner blanks count", "#1 A\nkeywords: Word; word; a  b; a b\n#2 B\nkeywords: WORD; word\n",
         {{"Word", "1"}, {"word", "1"}, {"a  b", "1"}, {"a b", "1"}, {"WORD", "2"}}},
        {"outer blanks and empty entries go", "#1 A\nkeywords: ; one ;;  two\t; one\n#2 B\nkeywords: two\n",
         {{"one", "1"}, {"two", "1"}}},
        {"a topic repeated keeps its first", "#7 A\nkeywords: w\n#7 again\nkeywords: w; v\n",
         {{"w", "7"}, {"v", "7"}}},
        {"keywords on several lines of a topic", "#1 A\nkeywords: p\ntext\nkeywords: q; p\n#2 B\nkeywords: q; r\n",
         {{"p", "1"}, {"q", "1"}, {"r", "2"}}},
        {"no keywords", "#1 A\ntext\n", {}},
    };
    for (const Case& c : cases) {
        HelpFile help;
        ASSERT_TRUE(help.Parse(std::string("KESTROVA HELP 1\n") + c.topics)) << c.name;
        EXPECT_EQ(help.Keywords(), c.expected) << c.name;
    }
}

// The order of an index (code page 1252): letters and digits first,
// without accents, case or punctuation; then the accents (none, acute,
// grave, circumflex, tilde, diaeresis; ligatures and ß as their letters
// after the letters themselves); then lower case before upper; words equal
// at every level keep the file's order.
TEST(HelpFile, KeywordsSortAsAnIndex) {
    // Digits compare as characters, not as numbers, so "10 ans" precedes "2". The hyphen is
    // ignored, which puts "sous-titres" before "soustraire" by its i against r. The literal for
    // "\xC7" is closed before the "a" because the hex escape would otherwise take that letter as
    // another digit.
    const std::vector<std::string> order = {
        "10 ans",     "2",        "abc",        "ae",           "\xE6",       "af",     "\xC7" "a",
        "cb",         "cote",     "cot\xE9",    "c\xF4te",      "C\xF4te",    "e",      "\xE9",
        "\xE8",       "\xEA",     "\xEB",       "n",            "\xF1",       "oe",     "\x9C",
        "\x8C",       "of",       "se lever",   "s'entra\xEEner", "sous-titres", "soustraire", "ss",
        "\xDF",       "st",       "a-b c",      "abc "};
    // "a-b c" and "abc " read as "abc": after it, in the file's order.
    std::vector<std::string> expected = order;
    // The two words are moved from the end to index 3, directly behind "abc", whose letters they
    // share.
    expected.erase(expected.end() - 2, expected.end());
    expected.insert(expected.begin() + 3, {"a-b c", "abc "});
    std::vector<std::pair<std::string, std::string>> keywords;
    // The words go in backwards, so a sort that did nothing would fail. The + 2 skips the two
    // words that tie with "abc"; they are added last, in their own order, to show that ties keep
    // the order of the input.
    for (auto w = order.rbegin() + 2; w != order.rend(); ++w) keywords.emplace_back(*w, "1");
    keywords.emplace_back("a-b c", "1");
    keywords.emplace_back("abc ", "1");
    kestrova::reference::SortAsIndex(keywords);
    std::vector<std::string> sorted;
    for (const auto& [word, context] : keywords) sorted.push_back(word);
    EXPECT_EQ(sorted, expected);
    // A typed prefix in the form the order compares.
    EXPECT_EQ(kestrova::reference::IndexLetters("S'entra\xEEner \x9C" "uf \xC6ON"), "sentraineroeufaeon");
}

TEST(HelpFile, RefusesAMissingHeaderOrOversizeDataAndCutsLongLines) {
    HelpFile help;
    EXPECT_FALSE(help.Parse("#1 Topic\ntext\n"));
    EXPECT_FALSE(help.Parse(""));
    // The header counts towards the limit, so the data is 16 bytes too long and is refused as a
    // whole.
    EXPECT_FALSE(help.Parse(std::string("KESTROVA HELP 1\n") + std::string(kestrova::reference::kHelpMaxBytes, 'a')));
    ASSERT_TRUE(help.Parse("KESTROVA HELP 1\n#1 T\n" + std::string(5000, 'b') + "\n"));
    // A long line is cut at the limit and kept, unlike in the text dictionary, which drops such
    // lines.
    EXPECT_EQ(help.Find("1")->paragraphs.at(0).text.size(), kestrova::reference::kHelpMaxLine);
    // Lines before the first topic, and a "#" without a context, are ignored.
    ASSERT_TRUE(help.Parse("KESTROVA HELP 1\nstray\n#\n#2 Two\n"));
    // The same object held topic 1 from the parse before, so a count of 1 also shows that Parse
    // replaces the old topics.
    EXPECT_EQ(help.topics().size(), 1u);
}

class HelpViewerTest : public ::testing::Test {
protected:
    // Returns the path in Windows form, the form in which the requests below name the file.
    std::string write(const std::string& name, const std::string& bytes) {
        return kestrova::fs::to_windows_path(home_.folder().write(name, bytes).string());
    }
    BOOL show(const std::string& file, UINT command, ULONG_PTR data = 0) {
        kestrova::afx::HelpRequest request;
        request.file = file;
        request.command = command;
        request.data = data;
        return viewer_.ShowHelp(request);
    }
    kestrova::test::TempHome home_;
    HelpViewer viewer_;
};

TEST_F(HelpViewerTest, ShowsEachCommandsPage) {
    const std::string file = write("ANG.HLP", kHelp);
    struct Case {
        UINT command;
        ULONG_PTR data;
        HelpPageKind kind;
        const char* title;
    };
    // A numeric context is looked up as its decimal text, so 1605 finds "#1605". Contents and help
    // on help carry no number and open the topics named "contents" and "helponhelp". An unknown
    // context still counts as shown, with a page that says so.
    const Case cases[] = {
        {HELP_CONTEXT, 1605, HelpPageKind::Window, "Glossary"},
        {HELP_CONTEXTPOPUP, 19701, HelpPageKind::Popup, "Next button"},
        {HELP_CONTENTS, 0, HelpPageKind::Window, "Contents"},
        {HELP_HELPONHELP, 0, HelpPageKind::Window, "Using help"},
        {HELP_KEY, 0, HelpPageKind::Keywords, "Keywords"},
        {HELP_CONTEXT, 4242, HelpPageKind::Window, "Help topic not found"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(show(file, c.command, c.data)) << c.command << " " << c.data;
        EXPECT_EQ(viewer_.page().kind, c.kind) << c.data;
        EXPECT_EQ(viewer_.page().title, c.title) << c.data;
    }
    // The unknown context's page names it.
    EXPECT_NE(viewer_.page().paragraphs.at(0).text.find("4242"), std::string::npos);

    EXPECT_TRUE(show(file, HELP_KEY));
    // One paragraph for each distinct keyword: "start" appears in two topics but is listed once.
    ASSERT_EQ(viewer_.page().paragraphs.size(), 3u);
    ASSERT_TRUE(viewer_.FollowJump(2));  // "words"
    EXPECT_EQ(viewer_.page().title, "Glossary");
    // The jump has replaced the keyword page, so index 0 now refers to the Glossary's own first
    // paragraph, which leads nowhere.
    EXPECT_FALSE(viewer_.FollowJump(0));  // a text paragraph

    EXPECT_TRUE(show(file, HELP_QUIT));
    EXPECT_EQ(viewer_.page().kind, HelpPageKind::None);
}

// Each page naming the file names it as every message names a path: in
// the machine's form where it names a place here, whatever form the
// request gave it in (a course's help file is its root's native path and
// the rest in backslashes).
TEST_F(HelpViewerTest, AMissingOrDamagedFileOrTopicGetsAPageNamingIt) {
    // The file has a topic 1, but without the header line it does not parse, so asking for that
    // topic fails.
    const std::string bad = write("BAD.HLP", "not a help file\n#1 T\n");
    const std::string good = write("sub/GOOD.HLP", kHelp);
    const std::string root = home_.folder().path().string();
    struct Case {
        const char* name;
        std::string file;
        ULONG_PTR topic;
        BOOL shown;
        std::string named;
    };
    // A file that cannot be read returns FALSE and a topic that is lacking returns TRUE, yet both
    // leave a page to look at. Paths below the temporary folder are named with forward slashes
    // even if the request mixed both kinds; the Q: path matches no place here and keeps its
    // backslashes.
    const Case cases[] = {
        {"damaged", bad, 1, FALSE, (home_.folder().path() / "BAD.HLP").string()},
        {"missing, in a folder here", root + "\\sub\\COURS.HLP", 1, FALSE, root + "/sub/COURS.HLP"},
        {"missing, in backslashes after a native root", root + "/sub\\X.HLP", 1, FALSE, root + "/sub/X.HLP"},
        {"a topic it lacks", good, 4242, TRUE, (home_.folder().path() / "sub" / "GOOD.HLP").string()},
        {"a drive that names no place", "Q:\\nowhere\\X.HLP", 1, FALSE, "Q:\\nowhere\\X.HLP"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(show(c.file, HELP_CONTEXT, c.topic), c.shown) << c.name;
        EXPECT_EQ(viewer_.page().kind, HelpPageKind::Window) << c.name;
        EXPECT_NE(viewer_.page().paragraphs.at(0).text.find(c.named), std::string::npos)
            << c.name << ": " << viewer_.page().paragraphs.at(0).text;
    }
}

// The help screen's commands reach the help host with their context and
// command; the tutor button goes to the reference host.
class Recorder : public kestrova::afx::HelpHost {
public:
    // Notes the request and reports success without opening anything, so a test can compare what
    // the screen sent.
    BOOL ShowHelp(const kestrova::afx::HelpRequest& r) override {
        calls.emplace_back(r.data, r.command);
        file = r.file;
        return TRUE;
    }
    std::vector<std::pair<ULONG_PTR, UINT>> calls;
    std::string file;
};
class Tutor : public kestrova::reference::ReferenceHost {
public:
    // The tutor has to be reported as present, so that its button has something to launch.
    bool IsTutorPresent() override { return true; }
    void LaunchTutor() override { ++launched; }
    int launched = 0;
};

TEST(HelpScreen, EachButtonCallsHelpWithItsContextAndCommand) {
    CWinApp app("Kestrova");
    app.m_pszHelpFilePath = strdup("C:\\Prog\\ANG.HLP");
    Recorder recorder;
    Tutor tutor;
    // Both hosts are locals held by global pointers. The screen lives in an inner block and is
    // gone before the pointers are cleared.
    kestrova::afx::SetHelpHost(&recorder);
    kestrova::reference::SetReferenceHost(&tutor);
    {
        CVueHelp screen;
        // Each row pairs a button's command id with the context and help command it must send. The
        // last three commands need no context and send 0.
        const std::pair<UINT, std::pair<ULONG_PTR, UINT>> table[] = {
            {5000, {19701, HELP_CONTEXTPOPUP}}, {5001, {19702, HELP_CONTEXTPOPUP}}, {5002, {1605, HELP_CONTEXT}},
            {5003, {2300, HELP_CONTEXT}},       {5004, {2000, HELP_CONTEXT}},       {5005, {19711, HELP_CONTEXTPOPUP}},
            {5006, {20005, HELP_CONTEXT}},      {5007, {2100, HELP_CONTEXT}},       {5008, {19800, HELP_CONTEXT}},
            {5009, {1106, HELP_CONTEXT}},       {5029, {19900, HELP_CONTEXT}},      {5010, {0, HELP_HELPONHELP}},
            {5027, {0, HELP_KEY}},              {5028, {0, HELP_CONTENTS}},
        };
        for (const auto& [command, call] : table) {
            // Emptied for each button, so the size check below proves that one click makes exactly
            // one call.
            recorder.calls.clear();
            // With a null handler-info argument the command is carried out, not just looked up.
            // TRUE means that the screen had a handler for it.
            EXPECT_TRUE(screen.OnCmdMsg(command, CN_COMMAND, nullptr, nullptr)) << command;
            ASSERT_EQ(recorder.calls.size(), 1u) << command;
            EXPECT_EQ(recorder.calls[0], call) << command;
        }
        // The screen does not name a file itself; the request carries the application's help file
        // path.
        EXPECT_EQ(recorder.file, "C:\\Prog\\ANG.HLP");
        recorder.calls.clear();
        EXPECT_TRUE(screen.OnCmdMsg(5025, CN_COMMAND, nullptr, nullptr));
        EXPECT_EQ(tutor.launched, 1);
        // The tutor button must not open a help page as well.
        EXPECT_TRUE(recorder.calls.empty());
    }
    kestrova::reference::SetReferenceHost(nullptr);
    kestrova::afx::SetHelpHost(nullptr);
    // Made by name, as the frame makes its screens.
    CRuntimeClass* made = CRuntimeClass::FromName("CVueHelp");
    // The lookup by name works only if the class is registered under exactly this string.
    ASSERT_NE(made, nullptr);
}

}  // namespace
