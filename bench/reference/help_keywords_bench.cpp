// The help viewer's Index: the keyword list of a help file of 1,000 to
// 140,000 topics (3.4 MB at the most, within the viewer's 4 MiB), each
// topic with a keyword of its own and every tenth also naming its
// neighbour's, parsed once.
#include <benchmark/benchmark.h>

#include <string>

#include "reference/help_file.h"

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

}  // namespace
