// Compound files at the sizes the program meets: reading a screen-layout
// sized file whole (read and parsed, and again from the tree kept for the
// unchanged file, as a screen shown again is), and committing a tracking
// file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/storage/ole_storage.h"
#include "platform/storage/tree_cache.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

fs::path bench_folder() {
    fs::path p = fs::path(KESTROVA_BINARY_DIR) / "bench-tmp" / std::to_string(getpid());
    fs::create_directories(p);
    return p;
}

std::u16string wide(const fs::path& p) {
    std::string s = p.string();
    return std::u16string(s.begin(), s.end());
}

void write_stream(IStorage* parent, const std::u16string& name, const std::string& bytes) {
    IStream* s = nullptr;
    parent->CreateStream(name.c_str(), kCreate, 0, 0, &s);
    ULONG n;
    s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n);
    s->Release();
}

// Reads every stream below `stg`; the byte count.
size_t read_all(IStorage* stg) {
    size_t total = 0;
    IEnumSTATSTG* e = nullptr;
    stg->EnumElements(0, nullptr, 0, &e);
    STATSTG st;
    static char buf[65536];
    while (e->Next(1, &st, nullptr) == S_OK) {
        if (st.type == STGTY_STORAGE) {
            IStorage* sub = nullptr;
            stg->OpenStorage(st.pwcsName, nullptr, STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub);
            total += read_all(sub);
            sub->Release();
        } else {
            IStream* s = nullptr;
            stg->OpenStream(st.pwcsName, nullptr, STGM_SHARE_EXCLUSIVE, 0, &s);
            for (ULONG n = 0; s->Read(buf, sizeof buf, &n) == S_OK && n;) total += n;
            s->Release();
        }
        CoTaskMemFree(st.pwcsName);
    }
    e->Release();
    return total;
}

// A 1 MB screen-layout-like file: 40 sprite storages, each with a few
// rectangles, a bitmap header and a frame of pixels. state.range(0): 1 when
// the tree read at the first open is kept for the others.
void BM_OpenAndReadOneMegabyte(benchmark::State& state) {
    const bool kept = state.range(0) != 0;
    fs::path file = bench_folder() / "layout.ecr";
    {
        IStorage* root = nullptr;
        StgCreateDocfile(wide(file).c_str(), kCreate, 0, &root);
        for (int i = 0; i < 40; ++i) {
            IStorage* sprite = nullptr;
            root->CreateStorage(wide(std::to_string(1000 + i)).c_str(), kCreate, 0, 0, &sprite);
            write_stream(sprite, u"INFO", std::string(10, 'i'));
            write_stream(sprite, u"BITMAPINFO", std::string(1064, 'b'));
            write_stream(sprite, u"DONNEES", std::string(24000, 'd'));
            sprite->Release();
            write_stream(root, wide(std::to_string(i)), std::string(16, 'r'));
        }
        root->Release();
    }
    // The file was just written: trust its times so that it may be kept.
    const time_t age = kestrova::storage::set_trusted_file_age(kept ? 0 : 1000000);
    kestrova::storage::forget_cached_trees();
    size_t bytes = 0;
    for (auto _ : state) {
        IStorage* root = nullptr;
        StgOpenStorage(wide(file).c_str(), nullptr, STGM_PRIORITY, nullptr, 0, &root);
        bytes = read_all(root);
        root->Release();
    }
    kestrova::storage::set_trusted_file_age(age);
    kestrova::storage::forget_cached_trees();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(file));
    fs::remove_all(file.parent_path());
}
BENCHMARK(BM_OpenAndReadOneMegabyte)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A tracking file of 100 streams, 200 KB, changed and committed.
void BM_CommitTrackingFile(benchmark::State& state) {
    fs::path file = bench_folder() / "course.fup";
    IStorage* root = nullptr;
    StgCreateDocfile(wide(file).c_str(), kCreate | STGM_TRANSACTED, 0, &root);
    for (int i = 0; i < 100; ++i) write_stream(root, wide("S" + std::to_string(i)), std::string(2048, 'x'));
    root->Commit(STGC_DEFAULT);
    int round = 0;
    for (auto _ : state) {
        write_stream(root, u"S7", std::string(2048, static_cast<char>('a' + round++ % 26)));
        root->Commit(STGC_DEFAULT);
    }
    root->Release();
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(file));
    fs::remove_all(file.parent_path());
}
BENCHMARK(BM_CommitTrackingFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
