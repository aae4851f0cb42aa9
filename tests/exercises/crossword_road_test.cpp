// The crossword in the running program at CrossWordDim 5: a wrong letter
// through the on-screen keys and Check (the cell turns red), then every
// word typed right through the keys, the last letter finishing it; the
// results in the catalogue and the tracking file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "app/main_frame.h"
#include "core/course/exercise_catalogue.h"
#include "display/screens/dib_button.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "exercises/crossword.h"
#include "exercises/exercise_screen.h"
#include "platform/registry/app_profile.h"
#include "core/course/glossary.h"
#include "core/config/interface_texts.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/changed_screens.h"
#include "tests/support/program_driver.h"
#include "tracking/tracking_host.h"

namespace kestrova::test {
namespace {

constexpr UINT kCrosswordTab = 3808;
constexpr UINT kRepeatTooltip = 5052;

CType11* Crossword(ProgramRun& run) { return CurrentExercise<CType11>(run); }

bool ClickWindow(ProgramRun& run, CWnd* window) {
    CRect r;
    window->GetWindowRect(&r);
    return run.probe().click(r.CenterPoint().x, r.CenterPoint().y);
}

// The on-screen key of a letter (A to Z: the first block).
bool ClickKey(ProgramRun& run, CType11* view, char letter) {
    const size_t index = static_cast<size_t>(letter - 'A');
    if (index >= view->Keys().size()) return false;
    return ClickWindow(run, view->Keys()[index].get());
}

bool ClickCell(ProgramRun& run, FenMotsCroises* grid, int column, int row) {
    CRect r;
    grid->GetWindowRect(&r);
    const CPoint c = grid->CellCentre(column, row);
    return run.probe().click(r.left + c.x, r.top + c.y);
}


TEST(CrosswordRoad, AWrongLetterCheckedThenTheWholeGridTypedThroughTheKeys) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) {
        ProgramRun::write_setting("MAIN", "RecoEnable", "0");
        profile_write_int("Ver40\\PRO", "TrackingMode", 2);
        profile_write_int("Ver40\\EXERCISES", "CrossWordDim", 5);
    };
    ProgramRun run(options);
    CType11* view = StartOnExercise<CType11>(run, kCrosswordTab);
    ASSERT_EQ(run.top_screen(), "CExercice");
    ASSERT_NE(view, nullptr);
    FenMotsCroises* grid = view->Grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->m_hWnd, nullptr);
    EXPECT_EQ(view->GetSize(), 5);
    EXPECT_EQ(grid->GetSize(), 5);
    // The interface is English and the sample glossary has texts in French
    // only: the "Default" glossary speaks its definitions.
    EXPECT_TRUE(view->IsSoundMode());
    // 26 keys and the two of LETTERS (their capitals), either case blinking one key.
    ASSERT_EQ(view->Keys().size(), 28u);
    EXPECT_EQ(view->Keys()[26]->m_cLetter, '\xC9');
    EXPECT_EQ(view->KeyOf('\xE9'), view->KeyOf('\xC9'));
    ASSERT_FALSE(grid->PlacedWords().empty());
    // The grid is the one the generator gives for the view's seed.
    {
        FenMotsCroises again;
        again.Init(CSize(5, 5), "ABCDEFGHIJKLMNOPQRSTUVWXYZ", view->GetSeed(), FALSE);
        EXPECT_EQ(std::string(again.Solution().Data(), again.Solution().Size()),
                  std::string(grid->Solution().Data(), grid->Solution().Size()));
    }
    // The first word is announced.
    const MotGrille first = grid->PlacedWords().front();
    EXPECT_EQ(view->GetDefinitionIndex(), first.form);
    EXPECT_EQ(view->GetState(), 2);
    // The score line counts the crosswords solved: none yet.
    EXPECT_EQ(ScoreLine(view), "0");
    // The journal keeps the grids as the matrix's two dimensions and bytes.
    const std::string solution = std::string("\x06\0\0\0\x06\0\0\0", 8) +
                                 std::string(grid->Solution().Data(), grid->Solution().Size());

    // A wrong letter in the first cell, then Check.
    const CPoint cell = grid->GetCurrentCell();
    const char right = grid->Solution()(cell.x, cell.y);
    const char wrong = right == 'Q' ? 'Z' : 'Q';
    ASSERT_TRUE(ClickKey(run, view, wrong));
    EXPECT_EQ(grid->Entries()(cell.x, cell.y), wrong);
    EXPECT_EQ(view->GetState(), 3);
    run.probe().post_command(1291);
    ASSERT_TRUE(run.probe().wait_idle());
    const std::string checked = std::string("\x06\0\0\0\x06\0\0\0", 8) +
                                std::string(grid->Entries().Data(), grid->Entries().Size());
    EXPECT_EQ(grid->Colours()(cell.x, cell.y), FenMotsCroises::kWrong);
    EXPECT_EQ(view->GetChecks(), 1);
    EXPECT_EQ(view->GetState(), 3);

    // Every word from its first cell; a click on the current cell toggles
    // its direction when another word crosses it.
    for (const MotGrille& w : grid->PlacedWords()) {
        if (view->IsFinished()) break;
        const int x = w.across ? w.position : w.line, y = w.across ? w.line : w.position;
        ASSERT_TRUE(ClickCell(run, grid, x, y));
        if (grid->IsCurrentAcross() != (w.across != 0)) {
            // Later than a double click.
            ASSERT_TRUE(run.probe().advance(1000));
            ASSERT_TRUE(ClickCell(run, grid, x, y));
        }
        ASSERT_EQ(grid->IsCurrentAcross() != 0, w.across != 0)
            << w.word << " at " << x << "," << y << " current " << grid->GetCurrentWord() << " cell "
            << grid->GetCurrentCell().x << "," << grid->GetCurrentCell().y;
        EXPECT_EQ(view->GetDefinitionIndex(), w.form);
        for (int k = 0; k < w.word.GetLength() && !view->IsFinished(); ++k)
            ASSERT_TRUE(ClickKey(run, view, w.word[k]));
    }
    EXPECT_EQ(view->GetState(), 6);
    EXPECT_FLOAT_EQ(view->GetScore(), 1.0f);
    EXPECT_TRUE(grid->IsSolutionShown());
    EXPECT_EQ(ScoreLine(view), "1");

    // Leaving records the crossword's result entry as solved.
    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    CListeExercice* catalogue = GetTrackingHost().GetCatalogue();
    ASSERT_NE(catalogue, nullptr);
    for (BOOL second : {FALSE, TRUE}) {
        const ExoRecord& record = catalogue->Group(second)[10].records.at(0);
        ASSERT_FALSE(record.results.empty());
        EXPECT_EQ(record.results.back().state, 6u);
        EXPECT_EQ(record.results.back().highest, 6u);
        EXPECT_GT(record.last, 0.0f);
    }
    EXPECT_EQ(run.close(), 0);
    // Only the question that makes the new student.
    EXPECT_EQ(run.box_ids(), std::vector<UINT>{4793});
    const std::string fup = CourseTrackingFile(run);
    ASSERT_FALSE(fup.empty());
    EXPECT_NE(fup.find(std::string("E\0x\0e\0r\0c\0i\0c\0e\0" "1\0" "1\0", 20)), std::string::npos);
    // EvtDebutExo11's solution and the checked entries (the wrong letter in them).
    // The journal and the records are in the student's own folder.
    std::string all;
    for (const std::string& f : ProgramRun::files_below(run.writable())) {
        std::ifstream in(run.writable() / f, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        all += bytes;
    }
    EXPECT_NE(all.find(solution), std::string::npos);
    EXPECT_NE(checked.find(wrong), std::string::npos);
    EXPECT_NE(all.find(checked), std::string::npos);
}

// Statistics, then Back: the crossword comes back from the history as it
// was left (not generated again); with CrossWordDim changed meanwhile, a new
// one of the new size.

TEST(CrosswordRoad, BackThroughTheHistoryKeepsTheGrid) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) {
        profile_write_int("Ver40\\MAIN", "RecoEnable", 0);
        profile_write_int("Ver40\\EXERCISES", "CrossWordDim", 5);
    };
    ProgramRun run(options);
    CType11* view = StartOnExercise<CType11>(run, kCrosswordTab);
    ASSERT_NE(view, nullptr);
    FenMotsCroises* grid = view->Grid();
    ASSERT_FALSE(grid->PlacedWords().empty());
    const CPoint cell = grid->GetCurrentCell();
    ASSERT_TRUE(ClickKey(run, view, 'Q'));
    const std::string solution(grid->Solution().Data(), grid->Solution().Size());
    const DWORD seed = view->GetSeed();

    run.probe().post_command(ID_FRAME_STATISTICS);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_NE(run.top_screen(), "CExercice");
    run.probe().post_command(ID_FRAME_BACK);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_EQ(run.top_screen(), "CExercice");
    view = Crossword(run);
    ASSERT_NE(view, nullptr);
    grid = view->Grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->m_hWnd, nullptr);
    EXPECT_TRUE(grid->IsRestored());
    EXPECT_EQ(view->GetSeed(), seed);
    EXPECT_EQ(std::string(grid->Solution().Data(), grid->Solution().Size()), solution);
    EXPECT_EQ(grid->Entries()(cell.x, cell.y), 'Q');
    EXPECT_EQ(view->Keys().size(), 28u);

    // A crossword whose solution was shown is not counted solved, nor is the
    // next one, new.
    run.probe().post_command(1292);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(view->GetState(), 5);
    EXPECT_EQ(ScoreLine(view), "0");
    run.probe().post_command(1433);
    ASSERT_TRUE(run.probe().wait_idle());
    view = Crossword(run);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetState(), 2);
    EXPECT_EQ(ScoreLine(view), "0");
    EXPECT_EQ(run.close(), 0);
}


TEST(CrosswordRoad, BackThroughTheHistoryAfterASizeChangeGivesANewCrossword) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) {
        profile_write_int("Ver40\\MAIN", "RecoEnable", 0);
        profile_write_int("Ver40\\EXERCISES", "CrossWordDim", 5);
    };
    ProgramRun run(options);
    ASSERT_NE(StartOnExercise<CType11>(run, kCrosswordTab), nullptr);
    run.probe().post_command(ID_FRAME_STATISTICS);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_NE(run.top_screen(), "CExercice");
    profile_write_int("Ver40\\EXERCISES", "CrossWordDim", 7);
    run.probe().post_command(ID_FRAME_BACK);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_EQ(run.top_screen(), "CExercice");
    CType11* view = Crossword(run);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetSize(), 7);
    ASSERT_NE(view->Grid(), nullptr);
    EXPECT_FALSE(view->Grid()->IsRestored());
    EXPECT_EQ(view->Grid()->GetSize(), 7);
    EXPECT_EQ(run.close(), 0);
}

// A French interface: the glossary has texts of its own, so definitions are
// shown as text, the translation of the chosen word, and the repeat button
// is gone, with nothing of it left (the sample names it by its tooltip alone). Keyboard letters go to the grid alone; a click on another word's
// cell shows that word's definition.
TEST(CrosswordRoad, WithTheGlossaryInTheInterfaceLanguageDefinitionsAreShownAsText) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) {
        profile_write_int("Ver40\\MAIN", "RecoEnable", 0);
        profile_write_int("Ver40\\EXERCISES", "CrossWordDim", 8);
        ProgramRun::write_setting("MAIN", "StudentLang", "FRA");
    };
    ProgramRun run(options);
    CType11* view = StartOnExercise<CType11>(run, kCrosswordTab);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->IsSoundMode());
    EXPECT_EQ(view->GetSize(), 8);
    EXPECT_EQ(view->FindButton(CType11::kRepeat), nullptr);
    EXPECT_EQ(ShownTextsReading(run, kRepeatTooltip), 0) << "the repeat button's name is left without it";
    FenMotsCroises* grid = view->Grid();
    ASSERT_GE(grid->PlacedWords().size(), 2u);
    const auto definition_window = [&]() -> CFenTexte* {
        for (INT_PTR i = 0; i < view->GetTextWindows().GetCount(); ++i) {
            CFenTexte* w = view->GetTextWindows().GetAt(i);
            if (w && w->m_hWnd && static_cast<UINT>(w->GetDlgCtrlID()) == CType11::kDefinition) return w;
        }
        return nullptr;
    };
    ASSERT_NE(definition_window(), nullptr);
    // The definition is the word's translation, the French meanings the
    // glossary tab shows in its translation column.
    EXPECT_EQ(view->GetDefinition(), grid->PlacedWords()[0].definition);
    EXPECT_EQ(view->GetDefinition(), g_Glossaire.GetFormeNeutreForms(grid->PlacedWords()[0].form));
    EXPECT_FALSE(view->GetDefinition().IsEmpty());
    // Typed on the keyboard, a letter goes to the grid, which has the focus
    // and keeps it: the view never sees it, so the state stays 2.
    const CPoint cell = grid->GetCurrentCell();
    ASSERT_TRUE(run.probe().type_text("q"));
    EXPECT_EQ(grid->Entries()(cell.x, cell.y), 'Q');
    EXPECT_EQ(view->GetState(), 2);
    // Backspace blanks the next cell and steps back; Delete blanks the Q.
    ASSERT_TRUE(run.probe().press_key(VK_BACK));
    EXPECT_EQ(grid->GetCurrentCell(), cell);
    ASSERT_TRUE(run.probe().press_key(VK_DELETE));
    EXPECT_EQ(grid->Entries()(cell.x, cell.y), ' ');
    EXPECT_EQ(view->GetState(), 2);
    const MotGrille second = grid->PlacedWords()[1];
    const int x = second.across ? second.position + 1 : second.line;
    const int y = second.across ? second.line : second.position + 1;
    ASSERT_TRUE(ClickCell(run, grid, x, y));
    if (grid->GetCurrentWord() != 1) {
        ASSERT_TRUE(run.probe().advance(1000));
        ASSERT_TRUE(ClickCell(run, grid, x, y));
    }
    EXPECT_EQ(grid->GetCurrentWord(), 1);
    EXPECT_EQ(view->GetDefinition(), second.definition);
    EXPECT_EQ(run.close(), 0);
}

// A crossword layout of its own may write the repeat button's name beside
// it: in text mode the crossword removes the button, and the layout's text
// stays, as every text record of a screen file does.
void WriteCrosswordNamingTheRepeatButton(ProgramRun& run) {
    WriteChangedScreen(run, "Exo", [](nlohmann::json& screen) {
        auto& texts = screen["storages"]["Type11"]["texts"];
        for (auto it = texts.begin(); it != texts.end();)
            it = (*it)["id"] == CType11::kRepeat ? texts.erase(it) : it + 1;
        texts.push_back(
            {{"id", CType11::kRepeat}, {"text", kRepeatTooltip}, {"rect", {346, 56, 500, 76}}, {"align", 0}});
    });
}

TEST(CrosswordRoad, InTextModeALayoutsTextBesideTheRepeatButtonStays) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun& r) {
        profile_write_int("Ver40\\MAIN", "RecoEnable", 0);
        ProgramRun::write_setting("MAIN", "StudentLang", "FRA");
        WriteCrosswordNamingTheRepeatButton(r);
    };
    ProgramRun run(options);
    CType11* view = StartOnExercise<CType11>(run, kCrosswordTab);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->IsSoundMode());
    EXPECT_EQ(view->FindButton(CType11::kRepeat), nullptr);
    EXPECT_EQ(ShownTextsReading(run, kRepeatTooltip), 1);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
