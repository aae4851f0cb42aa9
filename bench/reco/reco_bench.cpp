// The recognition panel's state change with its refresh on a 640 page, and
// the statistics screen: its layout with the first draw, and a redraw of
// its thirteen bars. The sample bundle's "Acc", "Pave" and "Synth" files.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/bench_display.h"
#include "core/config/course_config.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/course/exercise_catalogue.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/reco_screen.h"
#include "media/reco_front.h"
#include "platform/afx/afx.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/resources/library.h"
#include "platform/ui/display.h"
#include "tracking/statistics.h"
#include "tracking/tracking_host.h"

namespace {

// Ends in a slash because file names are appended to it directly.
const std::string kBundle = std::string(KESTROVA_BINARY_DIR) + "/bundle/";

class Page : public CFrameWnd {
public:
    CDibDC buffer;
};

// Draws the panel after the screen's own content, so that it lies on top. The null test covers a
// draw while no panel object is registered.
class PanelScreen : public CVueAvecReco {
public:
    PanelScreen() : CVueAvecReco("Acc", 127) {}
    void Draw(const RECT* clip) override {
        CVueAvecReco::Draw(clip);
        if (g_pReco) g_pReco->DrawPanel(clip);
    }
};

// Only lends the catalogue: the pointer is set by WithStatistics, whose local object must outlive
// the registration of this host.
struct CatalogueHost : TrackingHost {
    CListeExercice* catalogue = nullptr;
    CListeExercice* GetCatalogue() override { return catalogue; }
};

// A 640 x 480 x 8 page in its frame, the sample's English texts, the
// bundle as the configuration folder; `run` gets the page.
template <class Run>
void OnPage(Run&& run) {
    // The clock, the surface format and the palette are set before the display starts, and the end
    // of the function stops the display before the real clock returns.
    kestrova::clock::use_manual(1'000'000'000'000LL);
    kestrova::display::ScreenSurface::instance().set_format({640, 480, 8});
    kestrova::display::SystemPalette::instance().reset();
    kestrova::bench::start_headless_display();
    HMODULE english = LoadLibraryA((kBundle + "ANG40.LAN").c_str());
    g_TexteLangue.SetLanguage("ANG", english);
    {
        // The inner block ends the application object's life while the texts and the display are
        // still up.
        CWinApp app("RecoBench");
        app.m_pszHelpFilePath = strdup((kBundle + "KESTROVA.HLP").c_str());
        g_CourseConfig.RefreshFolder();
        auto* page = new Page;
        page->buffer.Create(640, 480, 8);
        page->Create(nullptr, "Kestrova", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, nullptr);
        app.m_pMainWnd = page;
        run(page);
        page->DestroyWindow();
        app.m_pMainWnd = nullptr;
    }
    // The texts let go of the module before it is freed; otherwise they would keep a handle to an
    // unloaded library.
    g_TexteLangue.SetLanguage("ANG", nullptr);
    if (english) FreeLibrary(english);
    kestrova::afx::delete_temporary_windows();
    kestrova::ui::stop_display();
    kestrova::clock::use_real();
}

void BM_PanelStateChange(benchmark::State& state) {
    OnPage([&](Page* page) {
        CRecoQv front;
        // The global points at a local object, so it is cleared below, after the screen is
        // destroyed and before `front` goes out of scope.
        g_pReco = &front;
        auto* screen = new PanelScreen;
        screen->Create(nullptr, nullptr, 0, CRect(0, 0, 0, 0), page, 0, nullptr);
        screen->Enter();
        CRect out;
        screen->Layout(&out, &page->buffer, 0, 0, 640, 480, 0, 0);
        screen->LoadScreen(g_CourseConfig.MakeScreenFileName("Acc"));
        const CRect panel(200, 400, 440, 448);
        front.AttachPanel(screen, &page->buffer, &panel, FALSE);
        screen->Activate();
        // Read before the loop, so the counter covers the layout loads of the setup and not those
        // of the timed state changes.
        state.counters["layout_loads"] = front.GetLayoutLoads();
        int next = CRecoQv::kListening;
        for (auto _ : state) {
            front.SetPanelState(next);  // ends with the host's refresh
            // Subtracting from the sum of the two states swaps them: kListening gives kReady, and
            // kReady gives kListening. Each pass therefore asks for a different state from the
            // pass before.
            next = CRecoQv::kReady + CRecoQv::kListening - next;
        }
        front.DetachPanel();
        screen->Deactivate();
        screen->Leave();
        screen->DestroyWindow();
        g_pReco = nullptr;
    });
}
BENCHMARK(BM_PanelStateChange)->Unit(benchmark::kMicrosecond);

// The statistics screen with type 1 half done, so its bars have colours.
template <class Run>
void WithStatistics(Run&& run) {
    const std::filesystem::path folder = std::filesystem::path(KESTROVA_BINARY_DIR) / "bench-data" / "EXERCICE";
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before Load reads it.
    std::ofstream(folder / "EXERCICE.INI") << "[Type1]\nNb=4\n[Type3]\nNb=6\n[Type11]\nNb=1\n";
    g_Parametres.RecoEnable = 0;
    CListeExercice catalogue;
    catalogue.Load(CString((folder / "EXERCICE.INI").string().c_str()));
    // Taken by reference so that the results reach the catalogue itself. Two records get a result,
    // against Nb=4 for the first type.
    auto& records = catalogue.Group(FALSE)[0].records;
    records[0].results[0].highest = 6;
    records[1].results[0].highest = 5;
    CatalogueHost host;
    host.catalogue = &catalogue;
    SetTrackingHost(&host);
    OnPage([&](Page* page) { run(page); });
    // Unregistered before `host` and `catalogue` go out of scope, and after OnPage has destroyed
    // the page.
    SetTrackingHost(nullptr);
    g_Parametres.RecoEnable = 1;
}

// Create, Enter, Layout and Refresh run in this order, and the caller must hand the result to
// Close.
CDialogueStatistiques* ShowStatistics(Page* page) {
    auto* s = static_cast<CDialogueStatistiques*>(RUNTIME_CLASS(CDialogueStatistiques)->CreateObject());
    s->Create(nullptr, nullptr, 0, CRect(0, 0, 0, 0), page, 0, nullptr);
    s->Enter();
    CRect out;
    s->Layout(&out, &page->buffer, 0, 0, 640, 480, 0, 0);
    s->Refresh(nullptr);
    return s;
}

void Close(CDialogueStatistiques* s) {
    s->Leave();
    s->DestroyWindow();
}

void BM_StatisticsLayoutAndFirstDraw(benchmark::State& state) {
    WithStatistics([&](Page* page) {
        for (auto _ : state) {
            CDialogueStatistiques* s = ShowStatistics(page);
            // Closing is kept out of the figure, but each screen is still destroyed before the
            // next is made, so screens do not pile up on the page.
            state.PauseTiming();
            Close(s);
            state.ResumeTiming();
        }
    });
}
BENCHMARK(BM_StatisticsLayoutAndFirstDraw)->Unit(benchmark::kMillisecond);

void BM_StatisticsBarsRedraw(benchmark::State& state) {
    WithStatistics([&](Page* page) {
        CDialogueStatistiques* s = ShowStatistics(page);
        // An empty rectangle is ignored by UnionRect, so starting from zeros does not stretch the
        // area to the page's corner.
        CRect bars(0, 0, 0, 0);
        for (const auto& bar : s->GetBars()) {
            CRect r = bar->GetSpriteRect();
            // Takes in 20 more pixels above the bar; `r` is a copy, so the bar keeps its own
            // rectangle.
            r.top -= 20;
            r.UnionRect(&r, &bar->GetLabelRect());
            bars.UnionRect(&bars, &r);
        }
        // The bars' region redrawn as a screen redraws: background, bars,
        // labels, and the copy to the window.
        for (auto _ : state) {
            // Marked again on every pass, since Refresh is given no rectangle of its own.
            s->AddDirtyRect(&bars);
            s->Refresh(nullptr);
        }
        int pictured = 0;
        // Each comparison adds 0 or 1. The count shows beside the timing whether the bars really
        // had pictures to draw.
        for (const auto& bar : s->GetBars()) pictured += bar->GetSprite() != nullptr;
        state.counters["bars_with_picture"] = pictured;
        Close(s);
    });
}
BENCHMARK(BM_StatisticsBarsRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
