// What a control says against what it does, in each interface language,
// read from the sample's texts as the real program shows them:
// - a control whose words promise something to hear (listen, hear) leaves
//   the student where they are, on the same screen and item: the training
//   screen's button beside Next (its name and its tooltip in each of its
//   looks) and every entry of its right-click menu;
// - a right-click entry that gives the command of a button on its screen
//   names what the button's name says: the dialogue's question help (the
//   Help button beside) and the course choice's entry (the Open button),
//   which opens the course.
// - on the screens whose buttons open help, turn pages or name both (the
//   help screen, the presentation) and home, every button a
//   student can press: one whose words promise a sound leaves the student
//   where they are, one whose words promise a page ("Next page") turns a
//   page of its screen (the student stays on it, no help opens), and one
//   that opens help names what it opens (a word of the topic's title or
//   text; the Index, its keyword list).
// The training's "Listen" entry and button led to the practice choice, its
// "Hear the word" and "Hear the sentence" to another item, the dialogue's
// question help read "Speak now" and the course entry "Courses installed
// on this computer"; the help screen's first two buttons read "Next page"
// and "Previous page" and opened popups on the course's Next and Previous
// buttons.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/app.h"
#include "app/main_frame.h"
#include "platform/afx/help.h"
#include "reference/help_viewer.h"
#include "reference/help_window.h"
#include "core/config/interface_texts.h"
#include "core/course/course_file.h"
#include "display/screens/screen_base.h"
#include "display/screens/sprite_button.h"
#include "lessons/dialogue.h"
#include "lessons/pron_choice.h"
#include "lessons/pron_training.h"
#include "lessons/register_lessons.h"
#include "reference/course_choice_screen.h"
#include "platform/registry/app_profile.h"
#include "reference/register_reference.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"
#include "tests/support/shown_words.h"
#include "tests/support/sprite_buttons.h"
#include "tests/support/tracked_menu.h"

namespace kestrova::test {
namespace {

// Words lower case, code page 1252.
struct Language {
    const char* code;
    std::vector<std::string> hearing;  // words that promise a sound
    std::vector<std::string> paging;   // words that promise to turn a page
    std::vector<std::string> index;    // words that name the help's keyword list
};
void PrintTo(const Language& l, std::ostream* out) { *out << l.code; }

const Language kLanguages[] = {
    {"ANG", {"listen", "hear"}, {"next page", "previous page", "first page", "last page"}, {"index", "keyword"}},
    // écouter, écoutez; entendre; page suivante, précédente, première, dernière; mots clés
    {"FRA",
     {"\xE9" "cout", "entend"},
     {"page suivante", "page pr\xE9" "c\xE9" "dente", "premi\xE8re page", "derni\xE8re page"},
     {"index", "mots cl"}},
};

// Lower case in code page 1252 (its capitals with accents too).
std::string Lower(std::string text) {
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            c = static_cast<char>(std::tolower(b));
        else if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
            c = static_cast<char>(b + 0x20);
    }
    return text;
}

bool HasAny(const std::vector<std::string>& words, const std::string& text) {
    const std::string lower = Lower(text);
    for (const std::string& word : words)
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

bool PromisesASound(const Language& l, const std::string& text) { return HasAny(l.hearing, text); }

// The words of a text, lower case: letters and digits (and the bytes of
// code page 1252's letters), apostrophes, hyphens and other signs between.
std::vector<std::string> WordsOf(const std::string& text) {
    std::vector<std::string> words(1);
    for (const char c : Lower(text)) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || (b >= 0xC0 && b != 0xD7 && b != 0xF7) || b == 0x8A || b == 0x8C || b == 0x9A ||
            b == 0x9C)
            words.back() += c;
        else if (!words.back().empty())
            words.emplace_back();
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

// Whether the words a control shows name the help page it opened: the
// keyword list by the words for it, a topic or popup by a word of four
// letters or more whose first four begin a word of its title or text.
bool NamesThePage(const Language& l, const std::string& said, const reference::HelpPage& page) {
    if (page.kind == reference::HelpPageKind::Keywords) return HasAny(l.index, said);
    std::string named = page.title;
    for (const reference::HelpParagraph& p : page.paragraphs) named += " " + p.text;
    const std::vector<std::string> there = WordsOf(named);
    for (const std::string& word : WordsOf(said)) {
        if (word.size() < 4) continue;
        for (const std::string& w : there)
            if (w.compare(0, 4, word, 0, 4) == 0) return true;
    }
    return false;
}

// What a button says: its tooltip and its name (the text window inside the
// place it takes clicks in, else at its right, else below it), " / "
// between, blanks run together.
std::string SaidBy(CVueSprite* screen, CBoutonDeSprite* button) {
    const CRect r = ButtonOnScreen(screen, button->GetCommand());
    CListeFenTexte& texts = screen->GetTextWindows();
    const CFenTexte* inside = nullptr;
    const CFenTexte* right = nullptr;
    const CFenTexte* below = nullptr;
    for (INT_PTR i = 0; i < texts.GetCount(); ++i) {
        CFenTexte* w = texts.GetAt(i);
        if (!w || !w->m_hWnd || !::IsWindowVisible(w->m_hWnd)) continue;
        CRect t;
        ::GetWindowRect(w->m_hWnd, &t);
        const CPoint middle = t.CenterPoint();
        if (r.PtInRect(middle)) inside = w;
        if (t.left >= r.right - 2 && t.left <= r.right + 40 && middle.y >= r.top && middle.y <= r.bottom) right = w;
        if (t.top >= r.bottom - 2 && t.top <= r.bottom + 30 && middle.x >= r.left && middle.x <= r.right) below = w;
    }
    std::string said = GetUiText(button->m_nTextId);
    if (const CFenTexte* name = inside ? inside : right ? right : below) said += " / " + LaidOutWords(name, " ");
    std::string out;
    for (const char c : said)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// Where the student is: the screen on top and, on the training screen, its
// item.
std::string Place(ProgramRun& run) {
    std::string place = run.top_screen();
    if (auto* training = run.top<CEntraineDlg>()) {
        const auto& st = training->State();
        place += " mode " + std::to_string(st.mode) + " item " + std::to_string(st.context.GetCode()) + " word " +
                 std::to_string(st.glossaryIndex);
    }
    return place;
}

int RowOf(CListBox& list, const CString& text) {
    for (int row = 0; row < list.GetCount(); ++row) {
        CString t;
        list.GetText(row, t);
        if (t == text) return row;
    }
    return -1;
}

// The training screen on the sentence "A cup of tea," from home and the
// practice choice: its row, then Practise.
CEntraineDlg* PractiseCupOfTea(ProgramRun& run) {
    run.probe().post_command(ID_FRAME_HOME);
    run.probe().post_command(ID_FRAME_PRONUNCIATION);
    auto* choice = run.top<CVueChoixPronon>();
    if (!choice) return nullptr;
    run.probe().post_command(CVueChoixPronon::kSentences);
    const int row = RowOf(choice->GetList(), "A cup of tea,");
    if (row < 0) return nullptr;
    choice->GetList().SetCurSel(row);
    choice->SendMessage(WM_COMMAND, MAKEWPARAM(CVueChoixPronon::kList, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(choice->GetList().GetSafeHwnd()));
    const CRect practise = ButtonOnScreen(choice, CVueChoixPronon::kPractise);
    if (practise.IsRectEmpty() || !run.probe().click(practise.CenterPoint().x, practise.CenterPoint().y)) return nullptr;
    return run.top<CEntraineDlg>();
}

// The menu's entry with this command says what the button with the same
// command is named.
void ExpectNamesTheButton(const std::vector<MenuItem>& items, UINT command, const std::string& buttonName) {
    const MenuItem* entry = FindMenuItem(items, command);
    ASSERT_NE(entry, nullptr) << "no entry " << command;
    EXPECT_NE(Lower(entry->text).find(Lower(buttonName)), std::string::npos)
        << "the entry \"" << entry->text << "\" does what \"" << buttonName << "\" does";
}

constexpr UINT kQuestionHelp = 1071;

class ControlWords : public ::testing::TestWithParam<Language> {};

TEST_P(ControlWords, SayWhatTheControlDoes) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    reference::RegisterReferenceClasses();
    const Language& language = GetParam();
    ProgramOptions options = InInterfaceLanguage(language.code);
    options.prepare = [prepare = options.prepare](ProgramRun& run) {
        prepare(run);
        profile_write_int("Ver40\\EXERCISES", "DialogMode", 1);  // answered by click
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));

    // The dialogue's first question, which has its help: the menu on one
    // of its words.
    run.probe().post_command(3812);
    CDialogue* dialogue = DialogueAwaitingAnswer(run);
    ASSERT_NE(dialogue, nullptr) << run.top_screen();
    ASSERT_NE(dialogue->GetQuestionText(), nullptr);
    {
        const CPoint word = WordCentre(dialogue->GetQuestionText(), 0, 0);
        ASSERT_TRUE(run.probe().right_click(word.x, word.y));
        const std::vector<MenuItem> items = TrackedMenuItems(run);
        CBoutonDeSprite* help = dialogue->FindButton(kQuestionHelp);
        ASSERT_NE(help, nullptr);
        ExpectNamesTheButton(items, kQuestionHelp, GetUiText(help->m_nTextId));
        ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
    }

    // The button beside Next, in each of its looks: the phrase, then a
    // word of it selected, then what that leads to.
    CEntraineDlg* training = PractiseCupOfTea(run);
    ASSERT_NE(training, nullptr) << run.top_screen();
    ASSERT_TRUE(run.probe().advance(500));
    // Inside "tea", the sentence's last word, a word of the glossary (screen
    // coordinates).
    auto tea = [&](CEntraineDlg* screen) {
        CBaseCours* course = GetPravettoApp()->CurrentCourseFile;
        const CRect text = screen->GetItemTextRect();
        const WORD sentence = course->GetSentenceId(1, 2);
        const int x =
            course->GetWordStart(text.Width(), sentence, 3) + course->GetWordDuration(text.Width(), sentence, 3) / 2;
        CPoint at(text.left + x, text.CenterPoint().y);
        screen->ClientToScreen(&at);
        return at;
    };
    ASSERT_TRUE(GetPravettoApp()->CurrentCourseFile && GetPravettoApp()->CurrentCourseFile->HasWordTiming());
    auto press_choose = [&](const char* look) {
        SCOPED_TRACE(look);
        training = run.top<CEntraineDlg>();
        ASSERT_NE(training, nullptr) << run.top_screen();
        CBoutonDeSprite* button = training->FindButton(CEntraineDlg::kChoose);
        ASSERT_NE(button, nullptr);
        const std::string tip = GetUiText(button->m_nTextId);
        const std::string name = LaidOutWords(ShownWindow(training->GetTextWindows(), CEntraineDlg::kChoose), " ");
        EXPECT_FALSE(name.empty()) << "the button has no name beside it";
        const std::string before = Place(run);
        const CRect r = ButtonOnScreen(training, CEntraineDlg::kChoose);
        ASSERT_TRUE(run.probe().click(r.CenterPoint().x, r.CenterPoint().y));
        ASSERT_TRUE(run.probe().advance(500));
        const std::string after = Place(run);
        for (const std::string& said : {tip, name}) {
            if (PromisesASound(language, said)) {
                EXPECT_EQ(after, before) << "\"" << said << "\" took the student from " << before << " to " << after;
            }
        }
    };
    press_choose("the phrase");
    training = PractiseCupOfTea(run);
    ASSERT_NE(training, nullptr) << run.top_screen();
    ASSERT_TRUE(run.probe().advance(500));
    ASSERT_TRUE(run.probe().click(tea(training).x, tea(training).y));
    ASSERT_EQ(training->State().selectedText, "tea");
    press_choose("a word selected");
    press_choose("the word practised");

    // Every entry of the training's right-click menu on a word of the
    // phrase.
    training = PractiseCupOfTea(run);
    ASSERT_NE(training, nullptr) << run.top_screen();
    auto open_menu = [&] {
        const CPoint at = tea(training);
        return run.probe().advance(500) && run.probe().right_click(at.x, at.y);
    };
    ASSERT_TRUE(open_menu());
    const std::vector<MenuItem> entries = TrackedMenuItems(run);
    ASSERT_FALSE(entries.empty());
    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
    for (const MenuItem& entry : entries) {
        if (entry.command == 0 || entry.command == UINT(-1) || !PromisesASound(language, entry.text)) continue;
        SCOPED_TRACE(entry.text);
        training = PractiseCupOfTea(run);
        ASSERT_NE(training, nullptr) << run.top_screen();
        ASSERT_TRUE(open_menu());
        const std::string before = Place(run);
        ChooseMenuItem(run, TrackedMenuItems(run), entry.command);
        ASSERT_TRUE(run.probe().advance(500));
        EXPECT_EQ(Place(run), before) << "the entry took the student elsewhere";
    }

    // The course choice: the other course selected, its menu's entry.
    run.probe().post_command(ID_FRAME_COURSE_CHOICE);
    auto* courses = run.top<CVueXCours>();
    ASSERT_NE(courses, nullptr) << run.top_screen();
    CSprite* other = nullptr;
    for (int slot = 0; slot < courses->m_nOnPage && !other; ++slot)
        if (courses->m_nFirst + slot != courses->m_nCurrent) other = courses->FindSprite(1281 + static_cast<UINT>(slot));
    ASSERT_NE(other, nullptr) << "no other course on the list";
    CRect r;
    other->GetRect(&r, FALSE);
    courses->ClientToScreen(&r);
    ASSERT_TRUE(run.probe().click(r.CenterPoint().x, r.CenterPoint().y));
    CBoutonDeSprite* open = courses->FindButton(10462);
    ASSERT_NE(open, nullptr);
    const std::string openName = GetUiText(open->m_nTextId);
    ASSERT_TRUE(run.probe().right_click(r.CenterPoint().x, r.CenterPoint().y));
    const std::vector<MenuItem> items = TrackedMenuItems(run);
    ExpectNamesTheButton(items, 10462, openName);
    auto open_course = [] {
        CPravettoApp* app = GetPravettoApp();
        return app && app->m_pCurrentCourse ? std::string(app->m_pCurrentCourse->GetFolderName().GetString())
                                            : std::string();
    };
    const std::string first = open_course();
    ChooseMenuItem(run, items, 10462);
    EXPECT_TRUE(run.advance_until([&] { return run.top_screen() == "CPravettoView" && open_course() != first; }))
        << "the entry did not open the course";
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ControlWords, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.code); });

struct ScreenCase {
    const char* name;
    UINT command;  // the frame command that opens it
};
void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }
const ScreenCase kScreens[] = {
    {"HelpScreen", kCommandHelpScreen},
    {"Presentation", kCommandPresentation},
    {"Home", ID_FRAME_HOME},
};

class ControlWordsOnScreens : public ::testing::TestWithParam<std::tuple<Language, ScreenCase>> {};

TEST_P(ControlWordsOnScreens, SayWhatEachButtonDoes) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterReferenceClasses();
    const auto& [language, screenCase] = GetParam();
    ProgramRun run(InInterfaceLanguage(language.code));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* viewer = dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost());
    ASSERT_NE(viewer, nullptr);
    // The screen as the student comes to it, from home.
    auto enter = [&] {
        run.probe().post_command(ID_FRAME_HOME);
        run.probe().post_command(screenCase.command);
        return run.top<CVueSprite>();
    };
    auto pressable = [](CBoutonDeSprite* b) {
        return b && b->GetSprite() && b->GetSprite()->m_bVisible && b->GetState() != CBoutonDeSprite::kDisabled &&
               b->m_nTextId != 0;
    };
    CVueSprite* screen = enter();
    ASSERT_NE(screen, nullptr) << run.top_screen();
    std::vector<UINT> commands;
    for (CBoutonDeSprite* b : screen->m_buttons)
        if (pressable(b)) commands.push_back(b->GetCommand());
    ASSERT_FALSE(commands.empty());
    for (const UINT command : commands) {
        screen = enter();
        ASSERT_NE(screen, nullptr) << run.top_screen();
        CBoutonDeSprite* button = screen->FindButton(command);
        if (!pressable(button)) continue;
        const std::string said = SaidBy(screen, button);
        SCOPED_TRACE("button " + std::to_string(command) + " \"" + said + "\"");
        const std::string before = Place(run);
        const CRect r = ButtonOnScreen(screen, command);
        ASSERT_TRUE(run.probe().click(r.CenterPoint().x, r.CenterPoint().y));
        ASSERT_TRUE(run.probe().advance(500));
        reference::HelpWindow* window = viewer->window();
        const bool helped = window && window->IsShown() && viewer->page().kind != reference::HelpPageKind::None;
        const reference::HelpPage page = viewer->page();
        HWND active = ::GetActiveWindow();
        const bool boxed = !helped && active && AfxGetMainWnd() && active != AfxGetMainWnd()->m_hWnd;
        const std::string after = Place(run);
        if (PromisesASound(language, said)) {
            EXPECT_FALSE(helped) << "opened the help \"" << page.title << "\"";
            EXPECT_EQ(after, before) << "took the student elsewhere";
        }
        if (HasAny(language.paging, said)) {
            EXPECT_FALSE(helped) << "opened the help \"" << page.title << "\" in place of turning a page";
            EXPECT_EQ(run.top_screen(), before.substr(0, before.find(' '))) << "left the screen it pages";
        }
        if (helped) {
            std::string text;
            for (const reference::HelpParagraph& p : page.paragraphs) text += p.text + " ";
            EXPECT_TRUE(NamesThePage(language, said, page))
                << "opened \"" << page.title << "\" (" << text.substr(0, 120) << "), which its words do not name";
        }
        if (helped || boxed) {
            ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
        }
        ASSERT_TRUE(run.probe().advance(300));
    }
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ControlWordsOnScreens,
                         ::testing::Combine(::testing::ValuesIn(kLanguages), ::testing::ValuesIn(kScreens)),
                         [](const ::testing::TestParamInfo<std::tuple<Language, ScreenCase>>& info) {
                             return std::string(std::get<0>(info.param).code) + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace kestrova::test
