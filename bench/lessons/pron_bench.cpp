// Pronunciation training: the envelope of a 5-second attempt at 11025 Hz over
// a 400-column curve (aim: 1 ms), and one step of the play cursor, its
// exclusive-or line off and on again (aim: 0.2 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/bench_display.h"
#include "lessons/pron_curves.h"
#include "platform/afx/afx.h"
#include "platform/backend/screen_surface.h"
#include "platform/base/clock.h"
#include "platform/ui/display.h"

namespace {

void BM_AttemptEnvelope(benchmark::State& state) {
    std::vector<short> samples(5 * 11025);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>((i * 7919) % 20000 - 10000);
    std::vector<BYTE> out;
    for (auto _ : state) {
        kestrova::lessons::ComputeEnvelope([&](DWORD i) { return samples[i]; }, static_cast<DWORD>(samples.size()),
                                           400, 120, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AttemptEnvelope);

// A curve with an envelope: a silent sound made in memory is not needed, the
// cursor draws whatever the curve holds.
void BM_PlayCursorStep(benchmark::State& state) {
    kestrova::clock::use_manual(1'000'000'000'000LL);
    kestrova::display::ScreenSurface::instance().set_format({640, 480, 8});
    // With the drawing host: without it the window has no device context
    // and the cursor step would time an early return.
    kestrova::bench::start_headless_display();
    CWnd parent;
    parent.CreateEx(0, nullptr, "Screen", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr);
    CFenCourbe curve;
    curve.Create(CRect(20, 72, 420, 192), &parent, 1123);
    double f = 0.0;
    for (auto _ : state) {
        f = f >= 0.99 ? 0.0 : f + 0.01;
        curve.SetPlayPosition(f);
    }
    curve.SetPlayPosition(-1.0);
    curve.DestroyWindow();
    parent.DestroyWindow();
    kestrova::afx::delete_temporary_windows();
    kestrova::ui::stop_display();
    kestrova::clock::use_real();
}
BENCHMARK(BM_PlayCursorStep);

}  // namespace
