// Arbitrary glossary files (the five record and text files cut from the
// input) written to a folder, loaded from there and asked about every word,
// form, letter and link, the texts read from the files word by word and
// from the buffer. Slower than the decoder's own target (glossary_fuzz.cpp).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/course/glossary_walk.h"

namespace {

volatile size_t g_sink;

const std::filesystem::path& fuzz_folder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f =
            std::filesystem::path(KESTROVA_BINARY_DIR) / "fuzz-tmp" / ("glossary-" + std::to_string(getpid()));
        std::filesystem::create_directories(f / "Glossary");
        return f;
    }();
    return folder;
}

void write(const char* name, const std::string& bytes) {
    std::ofstream out(fuzz_folder() / "Glossary" / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    for (const char* name : {"FRA.txt", "FRA.wrd", "FRA.mot", "FRA.sup", "FRA.idx", "Tout.ctx"})
        write(name, in.ConsumeRandomLengthString(4096));
    write("Tout.wav", "RIFF");
    const DWORD charset = in.ConsumeIntegral<BYTE>();
    const std::string context_text = in.ConsumeRandomLengthString(32);

    CGlossaire g;
    if (g.Load(CString((fuzz_folder().string() + "/").c_str()), "FRA", charset) == 0) return 0;
    size_t sink = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) g.LoadTextBuffer();
        for (int w = -1; w <= static_cast<int>(g.m_words.size()); ++w) {
            sink += g.GetMotText(w).GetLength() + g.GetLetterOfWord(w) + g.ReadContextText(w, nullptr) + g.PlayWord(w);
            const int length = g.ReadContextText(w, nullptr);
            if (length > 0) {
                std::string buffer(static_cast<size_t>(length), '\0');
                sink += g.ReadContextText(w, buffer.data());
            }
        }
        sink += kestrova::fuzz::walk_forms_and_links(g, context_text);
        g.ReleaseTextBuffer();
    }
    g_sink = sink;
    return 0;
}
