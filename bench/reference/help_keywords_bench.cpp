// The help viewer's Index: the keyword list of a help file of 1,000 to
// 140,000 topics (3.4 MB at the most, within the viewer's 4 MiB), each
// topic with a keyword of its own and every tenth also naming its
// neighbour's, parsed once; its keywords put in an index's order; then the
// Index window paged through, a Page Down and its paint at a time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_display.h"
#include "platform/afx/afx.h"
#include "platform/backend/screen_surface.h"
#include "platform/ui/display.h"
#include "reference/help_file.h"
#include "reference/help_viewer.h"
#include "reference/help_window.h"

namespace {

kestrova::reference::HelpFile HelpOf(int topics) {
    std::string data = "KESTROVA HELP 1\n";
    for (int i = 0; i < topics; ++i) {
        const std::string n = std::to_string(i);
        data += "#" + n + "\nkeywords: w" + n;
        if (i > 0 && i % 10 == 0) data += "; w" + std::to_string(i - 1);
        data += '\n';
    }
    kestrova::reference::HelpFile help;
    help.Parse(data);
    return help;
}

void BM_HelpKeywords(benchmark::State& state) {
    const kestrova::reference::HelpFile help = HelpOf(static_cast<int>(state.range(0)));
    if (help.topics().size() != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the help file is above the viewer's size limit");
        return;
    }
    for (auto _ : state) {
        auto keywords = help.Keywords();
        benchmark::DoNotOptimize(keywords);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HelpKeywords)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(100000)
    ->Arg(140000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The keywords put in the order of an index, as the viewer does each time
// it shows the Index.
void BM_HelpIndexOrder(benchmark::State& state) {
    const kestrova::reference::HelpFile help = HelpOf(static_cast<int>(state.range(0)));
    if (help.topics().size() != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the help file is above the viewer's size limit");
        return;
    }
    const auto keywords = help.Keywords();
    for (auto _ : state) {
        auto sorted = keywords;
        kestrova::reference::SortAsIndex(sorted);
        benchmark::DoNotOptimize(sorted);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HelpIndexOrder)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(140000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// The Index as the viewer shows it (one jump a keyword) in its window on
// the headless screen: each iteration is one Page Down and the paint that
// shows the next page; at the list's end it starts again from the top.
void BM_HelpIndexPageDown(benchmark::State& state) {
    const kestrova::reference::HelpFile help = HelpOf(static_cast<int>(state.range(0)));
    if (help.topics().size() != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the help file is above the viewer's size limit");
        return;
    }
    kestrova::reference::HelpPage page;
    page.kind = kestrova::reference::HelpPageKind::Keywords;
    page.title = "Keywords";
    for (const auto& [word, context] : help.Keywords())
        page.paragraphs.push_back({word, kestrova::reference::HelpJump{context, word}});
    kestrova::display::ScreenSurface::instance().set_format({640, 480, 8});
    kestrova::bench::start_headless_display();
    {
        CWinApp app("BenchHelpIndex");
        kestrova::reference::HelpWindow window([](std::size_t) {}, [] {});
        window.Show(page, nullptr);
        UpdateWindow(window.m_hWnd);
        int last = -1;
        for (auto _ : state) {
            SendMessageA(window.m_hWnd, WM_KEYDOWN, VK_NEXT, 0);
            UpdateWindow(window.m_hWnd);
            if (window.GetScroll() == last) {
                SendMessageA(window.m_hWnd, WM_KEYDOWN, VK_HOME, 0);
                UpdateWindow(window.m_hWnd);
            }
            last = window.GetScroll();
        }
        window.Hide();
    }
    kestrova::ui::stop_display();
    state.SetComplexityN(state.range(0));
}
// End from the top of a freshly shown Index: the whole list laid out once
// to reach its last keyword, and the paint that shows it.
void BM_HelpIndexEnd(benchmark::State& state) {
    const kestrova::reference::HelpFile help = HelpOf(static_cast<int>(state.range(0)));
    if (help.topics().size() != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the help file is above the viewer's size limit");
        return;
    }
    kestrova::reference::HelpPage page;
    page.kind = kestrova::reference::HelpPageKind::Keywords;
    page.title = "Keywords";
    for (const auto& [word, context] : help.Keywords())
        page.paragraphs.push_back({word, kestrova::reference::HelpJump{context, word}});
    kestrova::display::ScreenSurface::instance().set_format({640, 480, 8});
    kestrova::bench::start_headless_display();
    {
        CWinApp app("BenchHelpIndex");
        kestrova::reference::HelpWindow window([](std::size_t) {}, [] {});
        for (auto _ : state) {
            window.Show(page, nullptr);
            UpdateWindow(window.m_hWnd);
            SendMessageA(window.m_hWnd, WM_KEYDOWN, VK_END, 0);
            UpdateWindow(window.m_hWnd);
            if (window.GetSelected() + 1 != page.paragraphs.size()) state.SkipWithError("End did not reach the end");
        }
        window.Hide();
    }
    kestrova::ui::stop_display();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HelpIndexEnd)
    ->Arg(10000)
    ->Arg(140000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK(BM_HelpIndexPageDown)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(100000)
    ->Arg(140000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
