// The system's message box from the call to its first frame on the
// headless screen (the box is answered as soon as its loop runs, so the
// figure also holds its closing), and the refilling of the 15 table fonts
// after a course or display-mode change.
#include <benchmark/benchmark.h>

#include "bench/support/bench_display.h"
#include "core/config/course_config.h"
#include "display/text/font_install.h"
#include "display/text/font_table.h"
#include "display/widgets/information.h"
#include "platform/afx/afx.h"
#include "platform/backend/screen_surface.h"
#include "platform/ui/display.h"

namespace {

void BM_MessageBoxCallToFirstFrame(benchmark::State& state) {
    kestrova::display::ScreenSurface::instance().set_format({640, 480, 8});
    kestrova::bench::start_headless_display();
    CWinApp app("BenchDialogs");
    kestrova::set_message_box_hook({});
    CInformation::UseInformationBoxes();
    LoadInterfaceFonts(0, 17);
    for (auto _ : state) {
        // Once the box's loop runs, its first frame has been painted: answer it.
        SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            HWND box = GetActiveWindow();
            UpdateWindow(box);
            SendMessageA(box, WM_COMMAND, IDOK, 0);
        });
        benchmark::DoNotOptimize(CInformation::ShowMessage(4719, MB_OKCANCEL, 1));
    }
    kestrova::set_message_box_shower(kestrova::MessageBoxRequest::Source::information, {});
    kestrova::ui::stop_display();
}
BENCHMARK(BM_MessageBoxCallToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_RefillFifteenFonts(benchmark::State& state) {
    kestrova::display::ScreenSurface::instance().set_format({1024, 768, 16});
    kestrova::bench::start_headless_display();
    g_CourseConfig.SetScreenMetrics(1024, 768, 16);
    // The descriptions are the language records' (loaded once).
    for (int i = 0; i < 12; ++i) {
        GetInstallFont().GetDescriptions(0);
        GetInstallFont().GetDescriptions(17);
    }
    for (auto _ : state) {
        LoadInterfaceFonts(0, 17);
        LoadCourseFonts(0);
        benchmark::DoNotOptimize(TableFont(14).GetAscent());
    }
    kestrova::ui::stop_display();
}
BENCHMARK(BM_RefillFifteenFonts)->Unit(benchmark::kMillisecond);

}  // namespace
