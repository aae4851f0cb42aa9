// The dictionary a French student opens from the reference corner, on each
// sample course: every word of the course's glossary, chosen in the
// glossary and then the dictionary tab, shows its article, short as a small
// learner's dictionary has it (one page, drawn in the second column).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/app.h"
#include "core/course/glossary.h"
#include "display/screens/sprite.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "platform/afx/wnd.h"
#include "reference/glossary_screen.h"
#include "reference/reference_screen.h"
#include "tests/support/program_driver.h"
#include "tests/support/sprite_buttons.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

constexpr UINT kGlossaryTab = 2100, kDictionaryTab = 2102, kNextPage = 2110, kFirstLetter = 1500;

// Clicks a screen's button on its face, left of its icon, as the student would.
bool ClickButton(ProgramRun& run, CVueSprite* screen, UINT command) {
    const CRect r = ButtonOnScreen(screen, command);
    return !r.IsRectEmpty() && run.probe().click(r.left + 8, r.CenterPoint().y);
}

template <class T>
T* CurrentTab(CVueGramDico* corner) {
    if (!corner || corner->GetCurrentTab() < 0) return nullptr;
    return dynamic_cast<T*>(corner->GetTab(corner->GetCurrentTab()));
}

// The glossary row's word window (rows from 1), or null.
CFenTexte* WordWindow(CVueGlossaire* glossary, int row) {
    for (INT_PTR i = 0; i < glossary->GetTextWindows().GetCount(); ++i)
        if (CFenTexte* t = glossary->GetTextWindows().GetAt(i); t && t->m_nId == static_cast<UINT>(row)) return t;
    return nullptr;
}

// Pixels of a rectangle of the screenshot darker than mid-grey: text drawn there.
int DarkPixels(const display::RgbFrame& shot, const CRect& rect) {
    int n = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            const uint32_t c = shot.at(x, y);
            n += (c >> 16 & 255) + (c >> 8 & 255) + (c & 255) < 3 * 100;
        }
    return n;
}

class DictionaryOfTheCourse : public ::testing::TestWithParam<const char*> {};

TEST_P(DictionaryOfTheCourse, EveryGlossaryWordShowsAShortArticle) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const std::string course = GetParam();
    ProgramOptions options;
    options.prepare = [course](ProgramRun& run) {
        // The dictionary's first language is the student's: French.
        ProgramRun::write_setting("MAIN", "StudentLang", "FRA");
        ProgramRun::write_setting("MAIN", "KST_Course", course);
        // Without the glossary's sound a click on a word only chooses it
        // (its sound would hold the click for its length of real time).
        fs::remove(run.courses() / course / "Glossary" / "Tout.wav");
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_EQ(std::string(GetPravettoApp()->m_pCurrentCourse->GetFolderName()), course);
    ASSERT_TRUE(ClickButton(run, run.top<CVueSprite>(), ID_FRAME_REFERENCE));
    CVueGramDico* corner = run.top<CVueGramDico>();
    ASSERT_NE(corner, nullptr) << run.top_screen();
    ASSERT_NE(corner->FindButton(kDictionaryTab), nullptr) << "no dictionary for the course";
    ASSERT_TRUE(ClickButton(run, corner, kGlossaryTab));
    auto* glossary = CurrentTab<CVueGlossaire>(corner);
    ASSERT_NE(glossary, nullptr);
    const int forms = static_cast<int>(g_Glossaire.m_forms.size());
    ASSERT_GT(forms, 0);
    for (int entry = 0; entry < forms; ++entry) {
        const std::string word = g_Glossaire.GetFormeNeutreText(entry).GetString();
        SCOPED_TRACE(word);
        // Its letter, its page, its row.
        const int letter = g_Glossaire.GetLetterOfWord(g_Glossaire.m_forms[entry].word);
        if (glossary->m_nLetter != letter) {
            ASSERT_TRUE(ClickButton(run, glossary, kFirstLetter + static_cast<UINT>(letter)));
        }
        ASSERT_EQ(glossary->m_nLetter, letter);
        for (int turns = 0; glossary->m_pages[glossary->m_nPage].second < entry; ++turns) {
            ASSERT_LT(turns, forms);
            ASSERT_TRUE(ClickButton(run, corner, kNextPage));
        }
        const int row = entry - glossary->m_pages[glossary->m_nPage].first + 1;
        CFenTexte* window = WordWindow(glossary, row);
        ASSERT_NE(window, nullptr) << "row " << row;
        RECT r;
        ::GetWindowRect(window->m_hWnd, &r);
        ASSERT_TRUE(run.probe().click((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        ASSERT_EQ(glossary->m_nSelected, entry);

        ASSERT_TRUE(ClickButton(run, corner, kDictionaryTab));
        auto* dictionary = CurrentTab<CVueDico>(corner);
        ASSERT_NE(dictionary, nullptr);
        EXPECT_EQ(dictionary->m_nEntry, entry);
        EXPECT_NE(dictionary->m_hMetafile, nullptr) << "no article";
        EXPECT_EQ(dictionary->m_nPageCount, 1) << "an article of more than a page";
        // A one-page article stands in the second column.
        CRect columnB = corner->m_rcColumnB;
        corner->ClientToScreen(&columnB);
        EXPECT_GT(DarkPixels(run.probe().screenshot(), columnB), 50) << "the article is not drawn";
        ASSERT_TRUE(ClickButton(run, corner, kGlossaryTab));
        ASSERT_EQ(CurrentTab<CVueGlossaire>(corner), glossary);
    }
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sample, DictionaryOfTheCourse, ::testing::Values("ANG10001", "ANG10002"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace kestrova::test
