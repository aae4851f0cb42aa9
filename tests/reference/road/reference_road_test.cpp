// The reference corner through the running program on the sample course:
// the home screen's buttons open the reference, presentation and help
// screens; the grammar's pages run on the clock, a glossary word is heard
// and its dictionary article shown, the help viewer gets the screen's topics.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/main_frame.h"
#include "core/config/course_config.h"
#include "core/config/interface_texts.h"
#include "core/course/glossary.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "platform/afx/help.h"
#include "platform/afx/wnd.h"
#include "platform/ui/display_mode.h"
#include "platform/gdi/afx_dc.h"
#include "platform/afx/rich_edit.h"
#include "platform/base/clock.h"
#include "platform/registry/app_profile.h"
#include "platform/ui/display.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "platform/backend/headless_backend.h"
#include "reference/glossary_screen.h"
#include "reference/grammar_screen.h"
#include "reference/help_file.h"
#include "reference/help_screen.h"
#include "reference/help_viewer.h"
#include "reference/help_window.h"
#include "reference/presentation_screen.h"
#include "reference/reference_screen.h"
#include "platform/fs/file.h"
#include "platform/media/audio_engine.h"
#include "tests/support/changed_screens.h"
#include "tests/support/played_sound.h"
#include "tests/support/program_driver.h"
#include "tests/support/real_time.h"
#include "tests/support/sprite_buttons.h"
#include "tools/kit/output_files.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

constexpr UINT kGlossaryTab = 2100, kGrammarTab = 2101, kDictionaryTab = 2102, kNextPage = 2110;

template <class T>
T* CurrentTab(CVueGramDico* corner) {
    if (!corner || corner->GetCurrentTab() < 0) return nullptr;
    return dynamic_cast<T*>(corner->GetTab(corner->GetCurrentTab()));
}

// A point of a window's client area in display coordinates.
POINT ToDisplay(CWnd* window, POINT client) {
    ::ClientToScreen(window->m_hWnd, &client);
    return client;
}

// Clicks a screen's button on its face, left of its icon, as the student would.
bool ClickButton(ProgramRun& run, CVueSprite* screen, UINT command) {
    const CRect r = ButtonOnScreen(screen, command);
    return !r.IsRectEmpty() && run.probe().click(r.left + 8, r.CenterPoint().y);
}

// The text windows of a screen with the id.
std::vector<CFenTexte*> TextWindows(CVueSprite* screen, UINT id) {
    std::vector<CFenTexte*> found;
    for (INT_PTR i = 0; i < screen->GetTextWindows().GetCount(); ++i)
        if (CFenTexte* t = screen->GetTextWindows().GetAt(i); t && t->m_nId == id) found.push_back(t);
    return found;
}

// The first of them, or null.
CFenTexte* TextWindow(CVueSprite* screen, UINT id) {
    const std::vector<CFenTexte*> found = TextWindows(screen, id);
    return found.empty() ? nullptr : found.front();
}

// Clicks a window's middle with the clock kept running, for a click that
// waits on a sound's end; the clock time the click took.
long long ClickWhileTheClockRuns(ProgramRun& run, CWnd* window) {
    RECT r;
    ::GetWindowRect(window->m_hWnd, &r);
    const long long start = static_cast<long long>(clock::monotonic_ms());
    {
        const ClockKeptRunning running;
        EXPECT_TRUE(run.probe().click((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    return static_cast<long long>(clock::monotonic_ms()) - start;
}

// Right-clicks a window's middle and picks the command from the menu that
// opens, with the clock running (the click may play a sound first). The
// menu's commands, in order; empty (said as a failure) when no menu came.
std::vector<UINT> PickFromRightClickMenuAt(ProgramRun& run, POINT at, UINT command);
std::vector<UINT> PickFromRightClickMenu(ProgramRun& run, CWnd* window, UINT command) {
    RECT r;
    ::GetWindowRect(window->m_hWnd, &r);
    return PickFromRightClickMenuAt(run, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, command);
}

// The same with a right-click at a display point.
std::vector<UINT> PickFromRightClickMenuAt(ProgramRun& run, POINT at, UINT command) {
    std::vector<UINT> offered;
    {
        const ClockKeptRunning running;
        const HWND main = run.probe().main_window();
        ui::headless_display()->click(at.x, at.y, display::MouseButton::right);
        HMENU menu = nullptr;
        if (!HoldsWithin([&] { return (menu = ui::tracked_popup_menu(main)) != nullptr; }, "the right-click menu"))
            return offered;
        const int n = GetMenuItemCount(menu);
        int index = -1;
        for (int i = 0; i < n; ++i) {
            offered.push_back(GetMenuItemID(menu, i));
            if (offered.back() == command) index = i;
        }
        // Down once more than the item's place, then Enter (Escape: none).
        for (int i = 0; i <= index; ++i) {
            ui::headless_display()->key_down(VK_DOWN);
            ui::headless_display()->key_up(VK_DOWN);
        }
        const UINT last = index >= 0 ? VK_RETURN : VK_ESCAPE;
        ui::headless_display()->key_down(last);
        ui::headless_display()->key_up(last);
        HoldsWithin([&] { return ui::tracked_popup_menu(main) == nullptr; }, "the menu to close");
    }
    run.probe().wait_idle();
    return offered;
}

// Pixels of a rectangle of the screenshot darker than mid-grey: text drawn there.
int DarkPixels(const display::RgbFrame& shot, const CRect& rect) {
    int n = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            const uint32_t c = shot.at(x, y);
            if ((c >> 16 & 255) + (c >> 8 & 255) + (c & 255) < 3 * 100) ++n;
        }
    return n;
}

CRect InDisplay(CWnd* window, const CRect& client) {
    const POINT a = ToDisplay(window, {client.left, client.top});
    return CRect(a.x, a.y, a.x + client.Width(), a.y + client.Height());
}

// Keeps a screenshot in the build tree (test-shots/reference_road), where
// it outlives the run's temporary folder.
void Shot(ProgramRun& run, const std::string& name) {
    const fs::path folder = fs::path(KESTROVA_BINARY_DIR) / "test-shots" / "reference_road";
    fs::create_directories(folder);
    EXPECT_TRUE(run.probe().save_screenshot(folder / (name + ".png"))) << name;
}

// The pages of a PDF as pdftoppm draws them in grey at 50 dpi (a peer
// reader of what printing writes): one grey image a page.
struct GreyPage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};
std::vector<GreyPage> ReadPdfPages(const fs::path& pdf, const fs::path& folder) {
    fs::create_directories(folder);
    const std::string command = "pdftoppm -r 50 -gray '" + pdf.string() + "' '" + (folder / "page").string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".pgm") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<GreyPage> pages;
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::string magic;
        GreyPage page;
        int most = 0;
        in >> magic >> page.width >> page.height >> most;
        in.get();
        page.pixels.resize(static_cast<size_t>(page.width) * page.height);
        in.read(reinterpret_cast<char*>(page.pixels.data()), static_cast<std::streamsize>(page.pixels.size()));
        if (magic == "P5" && in) pages.push_back(std::move(page));
    }
    return pages;
}

// The box around the page's ink (dark pixels), in its pixels; empty
// without ink.
CRect InkBox(const GreyPage& page) {
    CRect box(page.width, page.height, -1, -1);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.pixels[static_cast<size_t>(y) * page.width + x] < 128) {
                box.left = std::min<int>(box.left, x);
                box.top = std::min<int>(box.top, y);
                box.right = std::max<int>(box.right, x + 1);
                box.bottom = std::max<int>(box.bottom, y + 1);
            }
    return box.right < 0 ? CRect() : box;
}

ProgramOptions FrenchStudent() {
    ProgramOptions options;  // both courses: the grammar and presentation folders are at the root
    // The translations (and the dictionary's first language) are French.
    options.prepare = [](ProgramRun&) { ProgramRun::write_setting("MAIN", "StudentLang", "FRA"); };
    return options;
}

// The dictionary of the tests that turn an article's pages and show a word
// without one, in the run's program folder in the place of the sample's:
// "again" (letter A's only word) has no article, "bag" (letter B's first) a
// short one, "card" one of 51 lines (more than three pages).
ProgramOptions WithTestDictionary(ProgramOptions options) {
    options.prepare = [before = options.prepare](ProgramRun& run) {
        if (before) before(run);
        std::string card = "card";
        for (int i = 1; i <= 50; ++i) card += "\\n" + std::to_string(i) + ". carte";
        kit::write_output(run.program() / "FRA_ANG.dic",
                          "bag\tbag\\nnom (pluriel bags) : sac\\na paper bag : un sac en papier\ncard\t" + card + "\n");
    };
    return options;
}

// Start-up, the student's name, then the home screen's reference button:
// the reference screen; null, with the step that failed said, otherwise.
CVueGramDico* StartOnReference(ProgramRun& run) {
    if (!run.start() || !run.enter_name("Anna")) {
        ADD_FAILURE() << "start-up or the student's name failed";
        return nullptr;
    }
    if (!ClickButton(run, run.top<CVueSprite>(), ID_FRAME_REFERENCE)) {
        ADD_FAILURE() << "no reference button on " << run.top_screen();
        return nullptr;
    }
    CVueGramDico* corner = run.top<CVueGramDico>();
    if (!corner) ADD_FAILURE() << "the reference screen did not open: " << run.top_screen() << ", boxes "
                               << testing::PrintToString(run.box_ids());
    return corner;
}

// The same, then a tab of the reference screen chosen by its button: the
// tab, as T; null, with the step that failed said, otherwise.
template <class T>
T* StartOnReferenceTab(ProgramRun& run, UINT button) {
    CVueGramDico* corner = StartOnReference(run);
    if (!corner) return nullptr;
    T* tab = ClickButton(run, corner, button) ? CurrentTab<T>(corner) : nullptr;
    if (!tab) ADD_FAILURE() << "tab " << button << " is not shown";
    return tab;
}

TEST(ReferenceRoad, GrammarPagesRunOnTheClockAndTheGlossaryWordLeadsToItsArticle) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(WithTestDictionary(FrenchStudent()));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_EQ(run.top_screen(), "CPravettoView");
    ASSERT_TRUE(ClickButton(run, run.top<CVueSprite>(), ID_FRAME_REFERENCE));
    ASSERT_EQ(run.top_screen(), "CVueGramDico") << testing::PrintToString(run.box_ids());
    CVueGramDico* corner = run.top<CVueGramDico>();
    ASSERT_NE(corner, nullptr);
    // The dictionary of the pair is there: three tabs.
    EXPECT_NE(corner->FindButton(kDictionaryTab), nullptr);

    // Grammar: the chapter list, chapter 1's first page, then the second
    // once the first page's sound is over; the last page stays.
    ASSERT_TRUE(ClickButton(run, corner, kGrammarTab));
    auto* grammar = CurrentTab<CVueGrammaire>(corner);
    ASSERT_NE(grammar, nullptr);
    EXPECT_EQ(grammar->m_nMode, 0);
    EXPECT_EQ(grammar->m_nChapterCount, 2);
    CFenTexte* chapter = TextWindow(grammar, 1);
    ASSERT_NE(chapter, nullptr);
    RECT r;
    ::GetWindowRect(chapter->m_hWnd, &r);
    ASSERT_TRUE(run.probe().click((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(grammar->m_nMode, 1);
    EXPECT_EQ(grammar->m_nChapter, 1);
    EXPECT_EQ(grammar->m_nPage, 1);
    EXPECT_EQ(grammar->m_nPageCount, 2);
    ASSERT_NE(grammar->m_pSound, nullptr);
    Shot(run, "grammar-page1");
    const auto page1 = run.probe().screenshot();
    EXPECT_GT(DarkPixels(page1, InDisplay(corner, corner->m_rcColumnB)), 50) << "the page's text is drawn";
    // Page 1 has no display time of its own: it stays while its 2.5-second
    // sound plays.
    ASSERT_TRUE(run.probe().advance(2000));
    EXPECT_EQ(grammar->m_nPage, 1) << "the page's sound is still playing";
    ASSERT_TRUE(run.probe().advance(1000));
    EXPECT_EQ(grammar->m_nPage, 2);
    ASSERT_TRUE(run.probe().advance(21000));
    EXPECT_EQ(grammar->m_nPage, 2) << "the last page stays";
    // The page has its French text: the translation command shows it, and
    // the reference screen keeps the choice for the next time.
    EXPECT_FALSE(corner->IsTranslationShown());
    run.probe().post_command(ID_FRAME_TRANSLATION);
    EXPECT_TRUE(corner->IsTranslationShown());

    // Glossary: the first letter's first page; its first entry heard. The
    // test's dictionary leaves that word out: the dictionary tab has no article.
    ASSERT_TRUE(ClickButton(run, corner, kGlossaryTab));
    auto* glossary = CurrentTab<CVueGlossaire>(corner);
    ASSERT_NE(glossary, nullptr);
    EXPECT_EQ(glossary->m_nLetter, 0);
    EXPECT_EQ(glossary->m_nPage, 0);
    ASSERT_FALSE(glossary->m_pages.empty());
    Shot(run, "glossary");
    EXPECT_GT(DarkPixels(run.probe().screenshot(), InDisplay(corner, corner->m_rcColumnA)), 50);
    CFenTexte* word = TextWindow(glossary, 1);  // row 1's word
    ASSERT_NE(word, nullptr);
    const long long heard = ClickWhileTheClockRuns(run, word);
    EXPECT_EQ(glossary->m_nSelected, glossary->m_pages[0].first);
    EXPECT_GT(heard, 100) << "the click waits while the word is heard";
    EXPECT_LT(heard, 19000);
    ASSERT_TRUE(ClickButton(run, corner, kDictionaryTab));
    auto* dictionary = CurrentTab<CVueDico>(corner);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->m_nEntry, glossary->m_nSelected);
    EXPECT_EQ(dictionary->m_hMetafile, nullptr);

    // The last page of the first letter: the next page button crosses to
    // the second letter, whose first word has an article.
    ASSERT_TRUE(ClickButton(run, corner, kGlossaryTab));
    ASSERT_EQ(CurrentTab<CVueGlossaire>(corner), glossary);
    while (glossary->m_nLetter == 0) {
        const int page = glossary->m_nPage;
        ASSERT_TRUE(ClickButton(run, corner, kNextPage));
        ASSERT_TRUE(glossary->m_nLetter == 1 || glossary->m_nPage == page + 1)
            << glossary->m_nPage;
    }
    EXPECT_EQ(glossary->m_nPage, 0);
    word = TextWindow(glossary, 1);
    ASSERT_NE(word, nullptr);
    ClickWhileTheClockRuns(run, word);
    const int entry = glossary->m_pages[0].first;
    EXPECT_EQ(glossary->m_nSelected, entry);
    ASSERT_TRUE(ClickButton(run, corner, kDictionaryTab));
    EXPECT_EQ(dictionary->m_nEntry, entry);
    EXPECT_GE(dictionary->m_nPageCount, 1);
    EXPECT_NE(dictionary->m_hMetafile, nullptr);
    Shot(run, "dictionary");
    if (dictionary->m_nPageCount == 1) {
        // A one-page article stands in column B, column A left empty.
        EXPECT_GT(DarkPixels(run.probe().screenshot(), InDisplay(corner, corner->m_rcColumnB)), 50);
        EXPECT_EQ(DarkPixels(run.probe().screenshot(), InDisplay(corner, corner->m_rcColumnA)), 0);
    } else {
        EXPECT_GT(DarkPixels(run.probe().screenshot(), InDisplay(corner, corner->m_rcColumnA)), 50);
    }

    // A right-click on another word: its menu leads to the dictionary
    // tab; a three-page article turns its pages.
    ASSERT_TRUE(ClickButton(run, corner, kGlossaryTab));
    int card = -1;
    for (int i = 0; i < static_cast<int>(g_Glossaire.m_forms.size()); ++i)
        if (g_Glossaire.GetFormeNeutreText(i) == "card") card = i;
    ASSERT_GE(card, 0);
    const int letter = g_Glossaire.GetLetterOfWord(g_Glossaire.m_forms[card].word);
    ASSERT_TRUE(ClickButton(run, glossary, 1500 + static_cast<UINT>(letter)));
    EXPECT_EQ(glossary->m_nLetter, letter);
    ASSERT_LE(glossary->m_pages[0].first, card);
    ASSERT_LE(card, glossary->m_pages[0].second);
    word = TextWindow(glossary, static_cast<UINT>(card - glossary->m_pages[0].first + 1));
    ASSERT_NE(word, nullptr);
    const std::vector<UINT> offered = PickFromRightClickMenu(run, word, kDictionaryTab);
    EXPECT_NE(std::find(offered.begin(), offered.end(), kDictionaryTab), offered.end())
        << testing::PrintToString(offered);
    EXPECT_EQ(glossary->m_nSelected, card);
    ASSERT_EQ(CurrentTab<CVueDico>(corner), dictionary);
    EXPECT_EQ(dictionary->m_nEntry, card);
    EXPECT_GE(dictionary->m_nPageCount, 3);
    EXPECT_EQ(dictionary->m_nDoublePage, 0);
    ASSERT_TRUE(ClickButton(run, corner, kNextPage));
    EXPECT_EQ(dictionary->m_nDoublePage, 1);
    Shot(run, "dictionary-pages-3-4");

    run.probe().post_command(ID_FRAME_BACK);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    set_registry_key("Talvesk");
    set_profile_app_name("Kestrova");
    EXPECT_EQ(profile_get_int("Ver40\\PRO", "GramTranslation", -1), 1u);
}

// A glossary word's samples, read from its byte range of "Tout.wav".
std::vector<int16_t> WordSamples(int word) {
    std::vector<int16_t> samples;
    if (word < 0 || static_cast<size_t>(word) >= g_Glossaire.m_words.size()) return samples;
    const CMot& w = g_Glossaire.m_words[static_cast<size_t>(word)];
    CFile file;
    if (w.soundEnd <= w.soundStart || !file.Open(g_GlossarySoundFile, CFile::modeRead)) return samples;
    file.Seek(w.soundStart, CFile::begin);
    samples.resize((w.soundEnd - w.soundStart) / 2);
    if (!samples.empty()) samples.resize(file.Read(samples.data(), static_cast<UINT>(samples.size() * 2)) / 2);
    return samples;
}

TEST(ReferenceRoad, TheLetterTabsKeepTheirLettersFromOneLetterToTheNext) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(FrenchStudent());
    auto* glossary = StartOnReferenceTab<CVueGlossaire>(run, kGlossaryTab);
    ASSERT_NE(glossary, nullptr);
    ASSERT_GE(g_Glossaire.m_letters.size(), 2u);
    const auto tabRect = [&](UINT command) {
        CBoutonDeSprite* b = glossary->FindButton(command);
        CRect r;
        if (b && b->GetSprite()) b->GetSprite()->GetRect(&r, FALSE);
        return r;
    };
    const CRect a = tabRect(1500), b = tabRect(1501);
    ASSERT_FALSE(a.IsRectEmpty());
    ASSERT_NE(a, b);
    // The label's ink: the tab's rectangle without its frame.
    const auto ink = [&](const CRect& r) {
        CRect inner = InDisplay(glossary, r);
        inner.DeflateRect(4, 4);
        return DarkPixels(run.probe().screenshot(), inner);
    };
    const int letterA = ink(a), letterB = ink(b);
    ASSERT_GT(letterA, 5);
    ASSERT_GT(letterB, 5);
    // From A to B and back: every tab keeps its place and its letter.
    for (UINT to : {1501u, 1500u}) {
        ASSERT_TRUE(ClickButton(run, glossary, to));
        ASSERT_EQ(glossary->m_nLetter, static_cast<int>(to - 1500));
        Shot(run, "glossary-letter-" + std::to_string(to - 1500));
        EXPECT_EQ(tabRect(1500), a);
        EXPECT_EQ(tabRect(1501), b);
        EXPECT_GT(ink(a), letterA / 2) << "tab A shows its letter";
        EXPECT_GT(ink(b), letterB / 2) << "tab B shows its letter";
    }
    EXPECT_EQ(run.close(), 0);
}

// How far the ink of a window's text sits below the window's middle, in
// pixels of the screenshot (negative: above it); a text centred vertically
// is within a pixel or two of 0 (its glyphs' own rise and descent).
int InkOffsetFromMiddle(const display::RgbFrame& shot, CWnd* window) {
    RECT r;
    ::GetWindowRect(window->m_hWnd, &r);
    int first = -1, last = -1;
    for (int y = r.top; y < r.bottom; ++y)
        if (DarkPixels(shot, CRect(r.left, y, r.right, y + 1)) > 0) {
            if (first < 0) first = y;
            last = y;
        }
    if (first < 0) return INT_MIN;  // no ink at all
    return ((first - r.top) - (r.bottom - 1 - last)) / 2;
}

// The grammar's chapter titles and page title, the glossary's heading row
// and the dictionary's "no article" text stand in the middle of their
// windows; an entry selected before another loses its white on blue and
// shows as it did before any selection. At 1024x768, where the heading row
// is 40 pixels high (at 640x480 its 25 pixels leave a line no room to be
// seen off the middle).
TEST(ReferenceRoad, TitlesStandCentredAndTheEntrySelectedBeforeShowsAsUnselected) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options = WithTestDictionary(FrenchStudent());
    options.display_mode = "1024x768x8";
    ProgramRun run(options);
    auto* grammar = StartOnReferenceTab<CVueGrammaire>(run, kGrammarTab);
    ASSERT_NE(grammar, nullptr);
    CVueGramDico* corner = run.top<CVueGramDico>();
    // Centred lines here sit 0 to 2 pixels off by their glyphs' own shape;
    // the heading row's line, stacked from the top, sits 3 to 4 above.
    constexpr int kNear = 2;
    auto shot = run.probe().screenshot();
    for (int chapter = 1; chapter <= grammar->m_nChapterCount; ++chapter) {
        CFenTexte* title = TextWindow(grammar, static_cast<UINT>(chapter));
        ASSERT_NE(title, nullptr) << chapter;
        EXPECT_LE(std::abs(InkOffsetFromMiddle(shot, title)), kNear) << "chapter " << chapter << "'s title";
    }
    CFenTexte* chapter = TextWindow(grammar, 1);
    RECT r;
    ::GetWindowRect(chapter->m_hWnd, &r);
    ASSERT_TRUE(run.probe().click((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    ASSERT_EQ(grammar->m_nMode, 1);
    // The page's title: the window from column A's top (down to its picture).
    const CRect columnA = corner->ColumnInTab(corner->m_rcColumnA);
    CFenTexte* pageTitle = nullptr;
    for (CFenTexte* t : TextWindows(grammar, 0))
        if (t->GetRectInParent().top == columnA.top) pageTitle = t;
    ASSERT_NE(pageTitle, nullptr);
    Shot(run, "grammar-page-title");
    EXPECT_LE(std::abs(InkOffsetFromMiddle(run.probe().screenshot(), pageTitle)), kNear) << "the page's title";

    // The glossary's heading row: the letter, and the page indicator.
    ASSERT_TRUE(ClickButton(run, corner, kGlossaryTab));
    auto* glossary = CurrentTab<CVueGlossaire>(corner);
    ASSERT_NE(glossary, nullptr);
    const auto heading = TextWindows(glossary, 0);
    ASSERT_EQ(heading.size(), 2u);
    const auto unselected = run.probe().screenshot();
    for (CFenTexte* t : heading) EXPECT_LE(std::abs(InkOffsetFromMiddle(unselected, t)), kNear) << "the heading";

    // Letter B's second entry, then its first: the second's pair shows as
    // before any selection.
    ASSERT_TRUE(ClickButton(run, glossary, 1501));
    ASSERT_EQ(glossary->m_nLetter, 1);
    const auto unselectedB = run.probe().screenshot();
    CFenTexte* second = TextWindow(glossary, 2);
    CFenTexte* secondTranslation = TextWindow(glossary, 10002);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(secondTranslation, nullptr);
    ClickWhileTheClockRuns(run, second);
    ClickWhileTheClockRuns(run, TextWindow(glossary, 1));
    ASSERT_EQ(glossary->m_nSelected, glossary->m_pages[0].first);
    Shot(run, "glossary-selection-moved");
    const auto moved = run.probe().screenshot();
    for (CFenTexte* t : {second, secondTranslation}) {
        RECT w;
        ::GetWindowRect(t->m_hWnd, &w);
        int differ = 0;
        for (int y = w.top; y < w.bottom; ++y)
            for (int x = w.left; x < w.right; ++x) differ += moved.at(x, y) != unselectedB.at(x, y);
        EXPECT_EQ(differ, 0) << "pixels of the pair selected before, window " << t->m_nId;
    }

    // Letter A's one word, which the test's dictionary leaves out.
    ASSERT_TRUE(ClickButton(run, glossary, 1500));
    ClickWhileTheClockRuns(run, TextWindow(glossary, 1));
    // Its word has no article: text 5200 in the middle of column A.
    ASSERT_TRUE(ClickButton(run, corner, kDictionaryTab));
    auto* dictionary = CurrentTab<CVueDico>(corner);
    ASSERT_NE(dictionary, nullptr);
    ASSERT_EQ(dictionary->m_hMetafile, nullptr);
    const auto none = TextWindows(dictionary, 0);
    ASSERT_EQ(none.size(), 1u);
    Shot(run, "dictionary-no-article");
    EXPECT_LE(std::abs(InkOffsetFromMiddle(run.probe().screenshot(), none[0])), kNear) << "the no-article text";
    EXPECT_EQ(run.close(), 0);
}

// A reference screen file whose tab labels have 56 pixels where the
// sample's have 102 (a course's own narrower tabs, or longer names): the
// label font is made smaller a point at a time until every label fits, and
// the screen opens.
TEST(ReferenceRoad, TabLabelsTooLongForTheirTabsShrinkUntilTheyFit) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    constexpr int kLength = 56;
    ProgramOptions options = FrenchStudent();
    const auto french = options.prepare;
    options.prepare = [french](ProgramRun& run) {
        french(run);
        WriteChangedScreen(run, "GraDi", [](nlohmann::json& source) {
            for (const char* label : {"2113", "2114", "2115"}) {
                nlohmann::json& r = source["rects"][label];
                r[3] = r[1].get<int>() + kLength;
            }
        });
    };
    ProgramRun run(options);
    CVueGramDico* corner = StartOnReference(run);
    ASSERT_NE(corner, nullptr);
    const CPolice& font = corner->m_labelFont;
    EXPECT_LT(font.GetSize(), TableFont(0).GetSize()) << "the labels did not fit at the table's size";
    EXPECT_GE(font.GetSize(), 60) << "6 points at least";
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font.m_hObject);
    for (UINT text : {5003u, 5059u, 5060u}) {
        const CString label = GetUiText(text);
        SIZE size{};
        ::GetTextExtentPoint32A(dc, label, label.GetLength(), &size);
        EXPECT_LT(size.cx, kLength) << label.GetString();
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    Shot(run, "reference-narrow-tabs");
    EXPECT_EQ(run.close(), 0);
}

TEST(ReferenceRoad, TheArticleMenuPlaysTheWordAndOffersItsPronunciation) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(RecordingWhatIsPlayed(FrenchStudent()));
    auto* glossary = StartOnReferenceTab<CVueGlossaire>(run, kGlossaryTab);
    ASSERT_NE(glossary, nullptr);
    CVueGramDico* corner = run.top<CVueGramDico>();
    // "card", chosen by a click (heard once), then its article.
    int card = -1;
    for (int i = 0; i < static_cast<int>(g_Glossaire.m_forms.size()); ++i)
        if (g_Glossaire.GetFormeNeutreText(i) == "card") card = i;
    ASSERT_GE(card, 0);
    const int letter = g_Glossaire.GetLetterOfWord(g_Glossaire.m_forms[card].word);
    if (letter != glossary->m_nLetter) {
        ASSERT_TRUE(ClickButton(run, glossary, 1500 + static_cast<UINT>(letter)));
    }
    CFenTexte* word = TextWindow(glossary, static_cast<UINT>(card - glossary->m_pages[0].first + 1));
    ASSERT_NE(word, nullptr);
    ClickWhileTheClockRuns(run, word);
    ASSERT_EQ(glossary->m_nSelected, card);
    ASSERT_TRUE(ClickButton(run, corner, kDictionaryTab));
    auto* dictionary = CurrentTab<CVueDico>(corner);
    ASSERT_NE(dictionary, nullptr);
    ASSERT_EQ(dictionary->m_nEntry, card);
    // The article's menu: hear the word, practise it.
    const CRect columnB = InDisplay(corner, corner->m_rcColumnB);
    const POINT middle{columnB.CenterPoint().x, columnB.CenterPoint().y};
    const std::vector<UINT> offered = PickFromRightClickMenuAt(run, middle, 1550);
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered[0], 1550u) << testing::PrintToString(offered);
    EXPECT_NE(std::find(offered.begin(), offered.end(), 3790u), offered.end()) << testing::PrintToString(offered);
    EXPECT_EQ(CurrentTab<CVueDico>(corner), dictionary);
    const std::vector<int16_t> own = WordSamples(g_Glossaire.m_forms[card].word);
    EXPECT_EQ(run.close(), 0);
    media::shutdown_audio();
    // The word was heard twice: on its click and from the menu.
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(TimesHeard(WaveSamplesOf(run.root() / "played.wav"), own), 2);
}

TEST(ReferenceRoad, TheGrammarMenuLeadsToPageOneAndToTheChapterList) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(FrenchStudent());
    auto* grammar = StartOnReferenceTab<CVueGrammaire>(run, kGrammarTab);
    ASSERT_NE(grammar, nullptr);
    CVueGramDico* corner = run.top<CVueGramDico>();
    ASSERT_EQ(grammar->m_nMode, 0);
    // Over chapter 1's title: its first page.
    CFenTexte* title = TextWindow(grammar, 1);
    ASSERT_NE(title, nullptr);
    std::vector<UINT> offered = PickFromRightClickMenu(run, title, 174);
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered[0], 174u);
    EXPECT_EQ(std::find(offered.begin(), offered.end(), 178u), offered.end());
    EXPECT_EQ(grammar->m_nMode, 1);
    EXPECT_EQ(grammar->m_nChapter, 1);
    EXPECT_EQ(grammar->m_nPage, 1);

    // The page: a black rule a third of column A wide, 30 pixels above its
    // bottom; the text box on column B's page, centred.
    Shot(run, "grammar-page-rule");
    const CRect a = InDisplay(corner, corner->m_rcColumnA);
    const int width = std::max(1, static_cast<int>(g_CourseConfig.GetScreenWidth()) / 300);
    const CRect rule(a.left + a.Width() / 3 + 2, a.bottom - 30, a.left + 2 * a.Width() / 3 - 2, a.bottom - 30 + width);
    const auto shot = run.probe().screenshot();
    EXPECT_EQ(DarkPixels(shot, rule), rule.Width() * rule.Height()) << "the rule is drawn";
    const CRect beside(a.left + 2, a.bottom - 30, a.left + a.Width() / 3 - 4, a.bottom - 30 + width);
    EXPECT_EQ(DarkPixels(shot, beside), 0);
    ASSERT_NE(grammar->m_pText, nullptr);
    CRect box;
    grammar->m_pText->GetWindowRect(&box);
    const CRect page = InDisplay(corner, corner->m_rcColumnB);
    CRect inside;
    inside.IntersectRect(&box, &page);
    EXPECT_EQ(inside, box) << "the text box stays on its page";
    EXPECT_LE(std::abs(box.CenterPoint().y - page.CenterPoint().y), 1);
    EXPECT_LE(std::abs(box.CenterPoint().x - page.CenterPoint().x), 1);
    // The page's whole text fits in the box: nothing is cut off at its bottom.
    {
        CClientDC dc(grammar->m_pText.get());
        const int dpiX = GetDeviceCaps(dc.GetSafeHdc(), LOGPIXELSX), dpiY = GetDeviceCaps(dc.GetSafeHdc(), LOGPIXELSY);
        FORMATRANGE range{};
        range.hdc = range.hdcTarget = dc.GetSafeHdc();
        range.rc = RECT{0, 0, box.Width() * 1440 / dpiX, box.Height() * 1440 / dpiY};
        range.rcPage = range.rc;
        range.chrg = CHARRANGE{0, -1};
        EXPECT_EQ(grammar->m_pText->FormatRange(&range, FALSE), grammar->m_pText->GetTextLength());
        grammar->m_pText->FormatRange(nullptr, FALSE);
    }

    // On page 2 the menu offers page 1 and the chapter list.
    ASSERT_TRUE(run.probe().advance(3000));
    ASSERT_EQ(grammar->m_nPage, 2);
    const POINT inA{a.left + a.Width() / 2, a.top + 10};
    offered = PickFromRightClickMenuAt(run, inA, 174);
    EXPECT_NE(std::find(offered.begin(), offered.end(), 178u), offered.end()) << testing::PrintToString(offered);
    EXPECT_EQ(grammar->m_nMode, 1);
    EXPECT_EQ(grammar->m_nPage, 1);
    // On page 1 only the chapter list.
    offered = PickFromRightClickMenuAt(run, inA, 178);
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered[0], 178u) << testing::PrintToString(offered);
    EXPECT_EQ(std::find(offered.begin(), offered.end(), 174u), offered.end());
    EXPECT_EQ(grammar->m_nMode, 0);
    EXPECT_EQ(grammar->m_nMenuChapter, 0);
    EXPECT_EQ(run.close(), 0);
}

TEST(ReferenceRoad, HelpScreenButtonsShowTheirTopics) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(FrenchStudent());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(ClickButton(run, run.top<CVueSprite>(), kCommandHelpScreen));
    ASSERT_EQ(run.top_screen(), "CVueHelp");
    auto* viewer = dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost());
    ASSERT_NE(viewer, nullptr) << "start-up installs the help viewer";
    CVueHelp* help = run.top<CVueHelp>();
    reference::HelpFile file;
    {
        std::ifstream in(run.program() / "FRA.HLP", std::ios::binary);
        ASSERT_TRUE(file.Parse(std::string(std::istreambuf_iterator<char>(in), {})));
    }
    ASSERT_NE(file.Find("2100"), nullptr);

    // The glossary's topic in the help window over the main window.
    ASSERT_TRUE(ClickButton(run, help, 5007));
    EXPECT_EQ(viewer->page().kind, reference::HelpPageKind::Window);
    EXPECT_EQ(viewer->page().title, file.Find("2100")->title);
    ASSERT_NE(viewer->window(), nullptr);
    ASSERT_TRUE(viewer->window()->IsShown());
    RECT r;
    ::GetWindowRect(viewer->window()->m_hWnd, &r);
    Shot(run, "help-topic");
    EXPECT_GT(DarkPixels(run.probe().screenshot(), CRect(r)), 50) << "the topic's text is drawn";
    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
    EXPECT_FALSE(viewer->window()->IsShown());
    EXPECT_EQ(viewer->page().kind, reference::HelpPageKind::None);

    // "Next": a popup, closed by a key.
    ASSERT_TRUE(ClickButton(run, help, 5000));
    EXPECT_EQ(viewer->page().kind, reference::HelpPageKind::Popup);
    EXPECT_TRUE(viewer->window()->IsShown());
    Shot(run, "help-popup");
    ASSERT_TRUE(run.probe().press_key(VK_SPACE));
    EXPECT_FALSE(viewer->window()->IsShown());

    // The keyword list: a click on a keyword opens its topic.
    ASSERT_TRUE(ClickButton(run, help, 5027));
    ASSERT_EQ(viewer->page().kind, reference::HelpPageKind::Keywords);
    ASSERT_FALSE(viewer->window()->JumpRects().empty());
    Shot(run, "help-keywords");
    const auto [jump, paragraph] = viewer->window()->JumpRects().front();
    const std::string context = viewer->page().paragraphs[paragraph].jump->context;
    POINT p{jump.left + 2, (jump.top + jump.bottom) / 2};
    ::ClientToScreen(viewer->window()->m_hWnd, &p);
    ASSERT_TRUE(run.probe().click(p.x, p.y));
    EXPECT_EQ(viewer->page().kind, reference::HelpPageKind::Window);
    ASSERT_NE(file.Find(context), nullptr);
    EXPECT_EQ(viewer->page().title, file.Find(context)->title);
    EXPECT_EQ(run.close(), 0);
}

TEST(ReferenceRoad, PresentationPagesFromTheHomeScreenArePrinted) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(FrenchStudent());
    // What is printed is written into this folder.
    const fs::path printed = run.root() / "printed";
    fs::create_directories(printed);
    setenv("KESTROVA_PRINT_DIR", printed.c_str(), 1);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(ClickButton(run, run.top<CVueSprite>(), kCommandPresentation));
    ASSERT_EQ(run.top_screen(), "CMarketing") << testing::PrintToString(run.box_ids());
    CMarketing* pages = run.top<CMarketing>();
    EXPECT_EQ(pages->m_nPageCount, 2u);
    EXPECT_EQ(pages->m_nCurrentPage, 1u);
    EXPECT_EQ(pages->m_strSection, "FRA");
    EXPECT_EQ(pages->m_strTitle, "Bienvenue dans Kestrova");
    Shot(run, "presentation1");
    ASSERT_TRUE(ClickButton(run, pages, 10450));
    EXPECT_EQ(pages->m_nCurrentPage, 2u);
    ASSERT_TRUE(ClickButton(run, pages, 10451));
    EXPECT_EQ(pages->m_nCurrentPage, 1u);

    // Page 1 printed: the printer dialog, OK, one PDF page whose ink lies
    // inside the text rectangle (500, 567 to 11000, 15273 twips).
    ASSERT_TRUE(ClickButton(run, pages, 10452));
    ASSERT_TRUE(run.probe().press_key(VK_RETURN));
    const fs::path page1 = printed / "06FRA.rtf.pdf";
    ASSERT_TRUE(fs::exists(page1)) << testing::PrintToString(ProgramRun::files_below(printed));
    const std::vector<GreyPage> drawn = ReadPdfPages(page1, run.root() / "page1");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].width, 425);  // 8.5 in at 50 dpi
    EXPECT_EQ(drawn[0].height, 550);
    const CRect ink = InkBox(drawn[0]);
    ASSERT_FALSE(ink.IsRectEmpty()) << "the text is printed";
    // (a pixel more each way for the grey edges of a scaled-down page)
    const CRect margins(500 * 50 / 1440 - 1, 567 * 50 / 1440 - 1, 11000 * 50 / 1440 + 2, 15273 * 50 / 1440 + 2);
    EXPECT_GE(ink.left, margins.left);
    EXPECT_GE(ink.top, margins.top);
    EXPECT_LE(ink.right, margins.right);
    EXPECT_LE(ink.bottom, margins.bottom);

    // The link page: Cancel in the printer dialog gives back its own text;
    // OK prints its print file.
    ASSERT_TRUE(ClickButton(run, pages, 10453));
    EXPECT_EQ(pages->m_bLinkPage, 1u);
    EXPECT_EQ(pages->m_strPrintFile, "order.rtf");
    RECT box;
    ::GetWindowRect(pages->m_pText->m_hWnd, &box);
    auto textPixels = [&] {
        const auto shot = run.probe().screenshot();
        std::vector<uint32_t> out;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) out.push_back(shot.at(x, y));
        return out;
    };
    const std::vector<uint32_t> linkText = textPixels();
    ASSERT_TRUE(ClickButton(run, pages, 10452));
    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
    EXPECT_TRUE(::IsWindowVisible(pages->m_pText->m_hWnd));
    EXPECT_EQ(textPixels(), linkText) << "the link page shows its own text again";
    // A moment later (two clicks at once on one place are a double click).
    ASSERT_TRUE(run.probe().advance(1000));
    ASSERT_TRUE(ClickButton(run, pages, 10452));
    ASSERT_TRUE(run.probe().press_key(VK_RETURN));
    EXPECT_TRUE(fs::exists(printed / "order.rtf.pdf")) << testing::PrintToString(ProgramRun::files_below(printed));
    EXPECT_EQ(textPixels(), linkText);

    EXPECT_EQ(run.close(), 0);
    EXPECT_TRUE(run.boxes().size() <= 1u) << testing::PrintToString(run.box_ids());
    unsetenv("KESTROVA_PRINT_DIR");
}

}  // namespace
}  // namespace kestrova::test

namespace kestrova::test {
namespace {

// The frame keeps each reference screen in its history: left for the
// statistics and Back, it comes back with no error box.
TEST(ReferenceRoad, EachScreenComesBackFromTheHistory) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(FrenchStudent());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    const struct {
        UINT command;
        const char* screen;
    } cases[] = {{ID_FRAME_REFERENCE, "CVueGramDico"}, {kCommandPresentation, "CMarketing"}, {kCommandHelpScreen, "CVueHelp"}};
    for (const auto& c : cases) {
        run.probe().post_command(ID_FRAME_HOME);
        ASSERT_EQ(run.top_screen(), "CPravettoView");
        run.probe().post_command(c.command);
        ASSERT_EQ(run.top_screen(), c.screen) << testing::PrintToString(run.box_ids());
        const size_t boxes = run.box_ids().size();
        run.probe().post_command(ID_FRAME_STATISTICS);
        ASSERT_EQ(run.top_screen(), "CDialogueStatistiques");
        run.probe().post_command(ID_FRAME_BACK);
        EXPECT_EQ(run.top_screen(), c.screen);
        const std::vector<UINT> after = run.box_ids();
        EXPECT_EQ(std::vector<UINT>(after.begin() + static_cast<std::ptrdiff_t>(boxes), after.end()), std::vector<UINT>{})
            << c.screen;
    }
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
