// The home screen: a screen switch (its file "Acc" loaded, the whole page
// composed and copied to the window), a hover change (one button's new state
// composed and copied), one animation tick; on the 640 and 1024 pages.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_display.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite_button.h"
#include "display/screens/sprite_screen.h"
#include "platform/afx/afx.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/ui/display.h"

namespace {

class HomeScreen : public CVueSprite {
public:
    HomeScreen() : CVueSprite("Acc", IDD_SCREEN_FORM) {}
    void BuildSprites(StorageStack* file) override {
        for (int id = 1; id <= 3; ++id) LoadSprite(file, id);
    }
};

class Page : public CFrameWnd {
public:
    CDibDC buffer;
};

// The page with the home screen shown on it; `run` is timed.
template <class Run>
void WithHomeScreen(benchmark::State& state, Run&& run) {
    const int width = static_cast<int>(state.range(0));
    const int height = width == 640 ? 480 : 768;
    kestrova::clock::use_manual(1'000'000'000'000LL);
    kestrova::display::ScreenSurface::instance().set_format({width, height, 8});
    kestrova::display::SystemPalette::instance().reset();
    kestrova::bench::start_headless_display();
    const CString file =
        (std::string(KESTROVA_BINARY_DIR) + (width == 640 ? "/bundle/L06Acc.ECR" : "/bundle/L10Acc.ECR")).c_str();
    {
        CWinApp app("ScreenBench");
        auto* page = new Page;
        page->buffer.Create(width, height, 8);
        page->Create(nullptr, "Kestrova", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, nullptr);
        app.m_pMainWnd = page;
        auto* home = new HomeScreen;
        home->Create(nullptr, nullptr, 0, CRect(0, 0, 0, 0), page, 0, nullptr);
        home->Enter();
        CRect out;
        home->Layout(&out, &page->buffer, 0, 0, width, height, 0, 0);
        home->LoadScreen(file);
        home->Activate();
        run(state, home, file);
        home->Deactivate();
        home->Leave();
        page->DestroyWindow();
        app.m_pMainWnd = nullptr;
    }
    kestrova::afx::delete_temporary_windows();
    kestrova::ui::stop_display();
    kestrova::clock::use_real();
}

void BM_ScreenSwitch(benchmark::State& state) {
    WithHomeScreen(state, [](benchmark::State& s, HomeScreen* home, const CString& file) {
        for (auto _ : s) home->LoadScreen(file);  // ends composing the page and copying it
        // What one switch made, and that it was all drawn and copied.
        s.counters["buttons"] = static_cast<double>(home->m_buttons.GetSize());
        s.counters["sprites"] = static_cast<double>(home->m_sprites.GetCount());
        s.counters["left_dirty"] = static_cast<double>(home->m_dirty.GetCount());
    });
}
BENCHMARK(BM_ScreenSwitch)->Arg(640)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_HoverChange(benchmark::State& state) {
    WithHomeScreen(state, [](benchmark::State& s, HomeScreen* home, const CString&) {
        CBoutonDeSprite* b = home->FindButton(3786);
        int next = CBoutonDeSprite::kFocus;
        for (auto _ : s) {
            b->SetState(next, b->m_nVariant);
            home->Refresh(nullptr);
            next = CBoutonDeSprite::kFocus + CBoutonDeSprite::kUp - next;
        }
    });
}
BENCHMARK(BM_HoverChange)->Arg(640)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_AnimationTick(benchmark::State& state) {
    WithHomeScreen(state, [](benchmark::State& s, HomeScreen* home, const CString&) {
        for (auto _ : s) home->SendMessage(WM_TIMER, home->m_nAnimationTimer, 0);
    });
}
BENCHMARK(BM_AnimationTick)->Arg(640)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
