// Crossword generation (the student waits under the wait cursor): size 5
// over a glossary the size of the sample's, size 11 over 5,000 forms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/course/glossary.h"
#include "exercises/crossword_grid.h"
#include "platform/base/byte_order.h"

namespace {

// The value is laid down low byte first whatever the machine's own byte order, as the glossary
// records are decoded from bytes.
void append16(std::vector<BYTE>& v, WORD x) {
    BYTE b[2];
    kestrova::store_le16(b, x);
    v.insert(v.end(), b, b + 2);
}
void append32(std::vector<BYTE>& v, DWORD x) {
    BYTE b[4];
    kestrova::store_le32(b, x);
    v.insert(v.end(), b, b + 4);
}

// Pseudo-words of 3 to 11 letters over a fixed seed, one form each.
void make_glossary(CGlossaire& g, int count) {
    GlossaryRecordFiles files;
    std::vector<BYTE> text;
    unsigned state = 12345;
    for (int i = 0; i < count; ++i) {
        // The unsigned product wraps by design. The letters and lengths come from bits 16 and up,
        // because the low bits of such a generator repeat after short cycles.
        state = state * 1103515245u + 12345u;
        const int length = 3 + static_cast<int>((state >> 16) % 9);
        std::string word;
        for (int k = 0; k < length; ++k) {
            state = state * 1103515245u + 12345u;
            word += static_cast<char>('a' + (state >> 16) % 26);
        }
        // The offset is taken before the word is added to the text, so it points at the word's
        // first letter. With a first word of five letters, the word has offset 0, its form's text
        // offset 5 and the next word offset 8.
        append32(files.words, static_cast<DWORD>(text.size()));
        append16(files.words, static_cast<WORD>(word.size()));
        // The padding completes a word record of 4 + 2 + 22 = 28 bytes. A form record below comes
        // to 8 + 4 + 4 * 2 = 20 bytes.
        files.words.resize(files.words.size() + 22, 0);
        text.insert(text.end(), word.begin(), word.end());
        files.forms.resize(files.forms.size() + 8, 0);
        append32(files.forms, static_cast<DWORD>(text.size()));
        append16(files.forms, 3);
        append16(files.forms, 0);
        append16(files.forms, static_cast<WORD>(i));
        append16(files.forms, 0);
        text.insert(text.end(), {'d', 'e', 'f'});
    }
    g.DecodeRecords(files);
    g.LoadTextBuffer(text);
}

// The glossary is built once, untimed, and outlives each grid that points to it. The seed grows
// with each pass, so the time is averaged over different grids, yet each run starts again at 1 and
// repeats the same series.
void Generate(benchmark::State& state, int size, int forms) {
    CGlossaire glossary;
    make_glossary(glossary, forms);
    DWORD seed = 1;
    for (auto _ : state) {
        FenMotsCroises grid;
        grid.SetGlossary(&glossary);
        grid.SetEnglishCourse(FALSE);
        grid.Init(CSize(size, size), "ABCDEFGHIJKLMNOPQRSTUVWXYZ", seed++, FALSE);
        benchmark::DoNotOptimize(grid.PlacedWords().size());
    }
}

void BM_CrosswordSize5Sample(benchmark::State& state) { Generate(state, 5, 45); }
void BM_CrosswordSize11FiveThousand(benchmark::State& state) { Generate(state, 11, 5000); }

BENCHMARK(BM_CrosswordSize5Sample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrosswordSize11FiveThousand)->Unit(benchmark::kMillisecond);

}  // namespace
