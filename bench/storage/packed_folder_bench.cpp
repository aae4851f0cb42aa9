// Unpacking a packed folder: a tree nested a thousand levels deep (about
// 5 KB of records, the shape that once took over a minute), and a flat
// folder of many small files, each into an emptied target as the
// recognition data's installation does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/storage/packed_folder.h"

namespace {

namespace fs = std::filesystem;

fs::path bench_folder() {
    fs::path p = fs::path(KESTROVA_BINARY_DIR) / "bench-tmp" / ("packed-" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

void named(std::string& out, char type, const std::string& name) {
    const size_t n = name.size() + 1;
    out += type;
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out += name;
    out += '\0';
}

void file(std::string& out, const std::string& name, const std::string& content) {
    named(out, 'F', name);
    for (int i = 0; i < 4; ++i) out += static_cast<char>(content.size() >> (8 * i));
    out += content;
}

std::string nested(int depth) {
    std::string out = "SF";
    for (int i = 0; i < depth; ++i) named(out, 'R', "d");
    file(out, "leaf", "x");
    for (int i = 0; i < depth; ++i) out += 'r';
    return out;
}

std::string flat(int files) {
    std::string out = "SF";
    named(out, 'R', "data");
    for (int i = 0; i < files; ++i) file(out, "f" + std::to_string(i) + ".dat", std::string(64, 'a'));
    out += 'r';
    return out;
}

// Extract alone is timed; emptying the target again is not (removing deep
// folders costs what the file system makes it cost).
void run(benchmark::State& state, const std::string& bytes) {
    const fs::path dir = bench_folder();
    const fs::path packed = dir / "in.sf", target = dir / "target";
    std::ofstream(packed, std::ios::binary) << bytes;
    fs::create_directories(target);
    CPackedFolder unpacker;
    for (auto _ : state) {
        if (unpacker.Extract(packed.c_str(), target.c_str()) != 0) state.SkipWithError("extraction failed");
        state.PauseTiming();
        if (unpacker.DeleteTree(target.c_str()) != 0) state.SkipWithError("deletion failed");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_ExtractNested(benchmark::State& state) { run(state, nested(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_ExtractNested)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ExtractFlat(benchmark::State& state) { run(state, flat(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_ExtractFlat)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
