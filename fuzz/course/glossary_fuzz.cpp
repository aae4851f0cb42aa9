// Arbitrary glossary records and text (the files cut from the input, as
// glossary_path_fuzz.cpp cuts them), decoded in memory and asked about every
// word, form, letter and link. What reads the sound and context files is
// left to glossary_path_fuzz.cpp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/course/glossary_walk.h"

namespace {

volatile size_t g_sink;

std::vector<BYTE> cut(FuzzedDataProvider& in) {
    const std::string s = in.ConsumeRandomLengthString(4096);
    return std::vector<BYTE>(s.begin(), s.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<BYTE> text = cut(in);
    GlossaryRecordFiles files;
    files.links = cut(in);
    files.words = cut(in);
    files.forms = cut(in);
    files.letters = cut(in);
    cut(in);  // the context file of the path target
    in.ConsumeIntegral<BYTE>();
    const std::string context_text = in.ConsumeRandomLengthString(32);

    CGlossaire g;
    if (!g.DecodeRecords(files)) return 0;
    g.LoadTextBuffer(std::move(text));
    size_t sink = 0;
    for (int w = -1; w <= static_cast<int>(g.m_words.size()); ++w)
        sink += g.GetMotText(w).GetLength() + g.GetLetterOfWord(w) + g.HasSound(w);
    sink += kestrova::fuzz::walk_forms_and_links(g, context_text);
    g_sink = sink;
    return 0;
}
