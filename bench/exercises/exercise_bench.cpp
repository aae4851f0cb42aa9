// The exercise screen: a tab switch and Next exercise (command to the page
// copied), and the zone layout of twenty parts that must shrink to one line.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/bench_display.h"
#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/settings.h"
#include "core/course/exercise_catalogue.h"
#include "display/bitmaps/dib_dc.h"
#include "display/text/font_install.h"
#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "exercises/exercise_screen.h"
#include "exercises/tracker_array.h"
#include "platform/afx/afx.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/ui/display.h"
#include "tracking/tracking_host.h"

namespace {

namespace fs = std::filesystem;

// A frame window that carries its own off-screen picture. The exercise screen is laid out against
// this buffer, so the two share one lifetime.
class Page : public CFrameWnd {
public:
    CDibDC buffer;
};

// Hands out the address of its own catalogue, so the host must stay alive for as long as it is
// registered with SetTrackingHost.
class CatalogueHost : public TrackingHost {
public:
    CListeExercice* GetCatalogue() override { return &catalogue; }
    CListeExercice catalogue;
};

// The stream is a temporary, closed at the end of the statement, so the text is written out before
// anything reads the file.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The page, an application and `run` timed over it.
template <class Run>
void OnPage(benchmark::State& state, Run&& run) {
    // Clock, screen format, palette and display are state of the whole process, shared with the
    // other benchmarks. The clock and the display are therefore put back after the run.
    kestrova::clock::use_manual(1'000'000'000'000LL);
    kestrova::display::ScreenSurface::instance().set_format({640, 480, 8});
    kestrova::display::SystemPalette::instance().reset();
    kestrova::bench::start_headless_display();
    {
        // The inner block ends the application's life before the temporary windows are deleted and
        // the display is stopped.
        CWinApp app("ExerciseBench");
        // The page is made with new and not deleted here: as in MFC, a frame window deletes itself
        // when its window is destroyed. The pointer must not be used after DestroyWindow, which is
        // why m_pMainWnd is cleared straight after it.
        auto* page = new Page;
        page->buffer.Create(640, 480, 8);
        page->Create(nullptr, "Kestrova", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, nullptr);
        app.m_pMainWnd = page;
        run(state, app, page);
        page->DestroyWindow();
        app.m_pMainWnd = nullptr;
    }
    kestrova::afx::delete_temporary_windows();
    kestrova::ui::stop_display();
    kestrova::clock::use_real();
}

// The exercise screen shown on the page over a folder of its own below the
// build's bench-tmp (the course's exercise resources and `files`, named
// below EXERCICE), without recognition; `run` timed over it.
template <class Run>
void OnExerciseScreen(benchmark::State& state, const std::string& name,
                      const std::vector<std::pair<std::string, std::string>>& files, Run&& run) {
    OnPage(state, [&](benchmark::State& s, CWinApp& app, Page* page) {
        const fs::path folder = fs::path(KESTROVA_BINARY_DIR) / "bench-tmp" / name;
        fs::create_directories(folder);
        // The folder has a fixed name and is kept between runs, so the file may already be there.
        // Without overwrite_existing, copy_file would throw on the second run.
        fs::copy_file(fs::path(KESTROVA_BINARY_DIR) / "bundle" / "L06Exo.ECR", folder / "L06Exo.ECR",
                      fs::copy_options::overwrite_existing);
        for (const auto& [file, text] : files) write(folder / "EXERCICE" / file, text);
        // The joined path is a temporary string that dies with this statement, so the application
        // is given a copy on the heap.
        app.m_pszHelpFilePath = strdup((folder.string() + "/KESTROVA.HLP").c_str());
        g_CourseConfig.RefreshFolder();
        g_Parametres.RecoEnable = 0;
        // The host is local to this function and registered by address; it is unregistered below
        // before it goes out of scope.
        CatalogueHost host;
        host.catalogue.Load(CString((folder.string() + "/EXERCICE/EXERCICE.INI").c_str()));
        SetTrackingHost(&host);
        auto* screen = static_cast<CExercice*>(RUNTIME_CLASS(CExercice)->CreateObject());
        screen->Create(nullptr, nullptr, 0, CRect(0, 0, 0, 0), page, 0, nullptr);
        // The screen receives a pointer to this local object. The screen's window is destroyed
        // before the function returns, while the context still exists.
        CContexte context;
        screen->SetContext(&context);
        // Enter, Layout and Activate come in this order before the timed part. Deactivate, Leave
        // and DestroyWindow undo them in reverse.
        screen->Enter();
        CRect out;
        screen->Layout(&out, &page->buffer, 0, 0, 640, 480, 0, 0);
        screen->Activate();
        run(s, screen);
        screen->Deactivate();
        screen->Leave();
        screen->DestroyWindow();
        SetTrackingHost(nullptr);
        g_Parametres.RecoEnable = 1;
    });
}

// Argument 0 times the tab switch, argument 1 the Next exercise command. Both work on one exercise
// of the first type and three of the second.
void BM_TabSwitchAndNextExercise(benchmark::State& state) {
    std::vector<std::pair<std::string, std::string>> files{
        {"EXERCICE.INI", "[Type1]\nNb=1\n[Type2]\nNb=3\n"},
        {"Type1.001", "[Type1]\nSRC1=a\nSRC2=b\nSRC3=c\nDEST1=x\nDEST2=y\nDEST3=z\n"}};
    // The loop writes Type2.001 to Type2.003, which has to agree with Nb=3 in the catalogue above.
    for (int i = 1; i <= 3; ++i)
        files.emplace_back("Type2.00" + std::to_string(i),
                           "[Type2]\nPART1=The train\nPART2=leaves\nPART3=from platform two\nPART4=at ten.\n");
    OnExerciseScreen(state, "exercises", files, [](benchmark::State& s, CExercice* screen) {
        // The command alternates 3799, 3798, 3799 and so on, so no pass repeats the tab asked for
        // just before it.
        int tab = 3799;
        for (auto _ : s) {
            if (s.range(0) == 0) {
                screen->SendMessage(WM_COMMAND, tab, 0);
                tab = tab == 3799 ? 3798 : 3799;
            } else {
                screen->SendMessage(WM_COMMAND, 1433, 0);
            }
            // No message loop runs here, so the paint is forced now; otherwise the drawing would
            // be missing from the pass that caused it.
            screen->UpdateWindow();
        }
    });
}
BENCHMARK(BM_TabSwitchAndNextExercise)->Arg(0)->Arg(1)->ArgNames({"next"})->Unit(benchmark::kMillisecond);

// The right-click menu built on a selected word of the label-placing text
// (the context, the glossary's lookups, the entries).
void BM_ContextMenuOnAWord(benchmark::State& state) {
    // The words that follow an underscore in TEXT1 are the same ones listed as PART1 and PART2.
    const std::vector<std::pair<std::string, std::string>> files{
        {"EXERCICE.INI", "[Type3]\nNb=1\n"},
        {"Type3.001", "[Type3]\nTEXT1=A return _ticket to _London, please.\nPART1=ticket\nPART2=London\n"}};
    OnExerciseScreen(state, "exercise-menu", files, [](benchmark::State& s, CExercice* screen) {
        CTypeBase* tab = screen->GetCurrentExercise();
        CFenTexte* text = nullptr;
        // The window handle is tested before the control id is asked for. The search does not stop
        // at a match, so the last window with id 1352 is the one kept; with no tab, text stays
        // null.
        for (INT_PTR i = 0; tab && i < tab->GetTextWindows().GetCount(); ++i)
            if (CFenTexte* w = tab->GetTextWindows().GetAt(i); w->m_hWnd && w->GetDlgCtrlID() == 1352) text = w;
        // Index 2 is the third word of the first line, hence the test for more than two words.
        if (text && text->m_Lignes.GetSize() > 0 && text->m_Lignes[0].m_Mots.GetSize() > 2) {
            const auto& word = text->m_Lignes[0].m_Mots[2];
            // The click lands on the middle of the word and two pixels below the top of the line.
            // A word at x = 40 that is 30 wide is hit at x = 55.
            const LPARAM at = MAKELPARAM(word.m_nX + word.m_nWidth / 2, text->m_Lignes[0].m_nTop + 2);
            // Button down and up make one click, sent before the loop, so selecting the word is
            // not timed.
            text->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
            text->SendMessage(WM_LBUTTONUP, 0, at);
        }
        int items = 0;
        for (auto _ : s) {
            // New menus in each pass keep the entries from piling up, so each pass builds the same
            // menu.
            CMonMenu menu, second;
            menu.CreatePopupMenu();
            second.CreatePopupMenu();
            if (tab) tab->AddContextMenuItems(&menu, &second, text, 0, 0);
            items = menu.GetMenuItemCount();
            UINT none = 0;
            if (tab) tab->OnContextMenuCommand(&none);
        }
        s.counters["items"] = items;
        // A 0 here tells the reader that the click selected nothing and the menu was timed without
        // a word.
        s.counters["word_selected"] = tab && tab->GetTextWindows().m_pSelected ? 1 : 0;
    });
}
BENCHMARK(BM_ContextMenuOnAWord)->Unit(benchmark::kMillisecond);

void BM_ZoneLayoutShrinksToOneLine(benchmark::State& state) {
    OnPage(state, [](benchmark::State& s, CWinApp&, Page* page) {
        CClientDC dc(page);
        CTrackerArray zones;
        for (int i = 0; i < 20; ++i) zones.AddZone("part" + CString(std::to_string(i).c_str()));
        for (auto _ : s) {
            // Layout may shrink the font, so each pass starts again from size 24. Otherwise the
            // later passes would begin with a font that already fits and would time less work.
            zones.GetFont().Create(FALSE, StandardFonts()[0], 24, FALSE, FALSE, TRUE);
            zones.Layout(CRect(10, 10, 630, 60), CRect(10, 100, 630, 160), &dc);
        }
        // The font size is held in tenths of a point: 105 is reported as 10.5.
        s.counters["points"] = zones.GetFont().GetSize() / 10.0;
        s.counters["last_top"] = zones.Zone(19).m_home.y;
    });
}
BENCHMARK(BM_ZoneLayoutShrinksToOneLine)->Unit(benchmark::kMicrosecond);

}  // namespace
