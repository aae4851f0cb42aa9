// The INI reader on files of the sizes the program's own INI files reach:
// every key of every section looked up once after one load.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/registry/profile.h"

namespace {

std::string ini_of(int sections, int keys) {
    std::string text;
    for (int s = 0; s < sections; ++s) {
        text += "[Section" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < keys; ++k) text += "Key" + std::to_string(k) + "=value " + std::to_string(s * keys + k) + "\r\n";
    }
    return text;
}

void BM_IniEveryKeyOnce(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    const std::string bytes = ini_of(sections, 20);
    for (auto _ : state) {
        const kestrova::IniText text(bytes);
        size_t found = 0;
        for (const std::string& section : text.section_names())
            for (const std::string& key : text.keys(section)) found += text.value(section, key).has_value();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * sections * 20);
}
BENCHMARK(BM_IniEveryKeyOnce)->Arg(10)->Arg(100)->Arg(500);

}  // namespace

BENCHMARK_MAIN();
