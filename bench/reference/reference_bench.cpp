// The reference corner's lookups: a word in a 100,000-entry dictionary with
// its article laid out, and the pages of the largest letter of a
// 20,000-word glossary.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "reference/page_rules.h"
#include "reference/text_dictionary.h"

namespace {

std::string Headword(int i) { return "word" + std::to_string(i * 7919 % 100000); }

const kestrova::reference::TextDictionary& Dictionary() {
    static const kestrova::reference::TextDictionary dico = [] {
        std::string data;
        for (int i = 0; i < 100000; ++i)
            data += "word" + std::to_string(i) + "\tmot " + std::to_string(i) +
                    " (nm)\\nun exemple de phrase avec le mot et sa traduction\\nanother line\n";
        kestrova::reference::TextDictionary d;
        d.Parse(data);
        return d;
    }();
    return dico;
}

void BM_DictionaryLookupAndLayout(benchmark::State& state) {
    const auto& dico = Dictionary();
    const auto measure = [](const std::string& s) { return static_cast<int>(s.size()) * 7; };
    int i = 0;
    for (auto _ : state) {
        const auto article = dico.Find(Headword(i++));
        auto lines = kestrova::reference::WrapArticle(article.value_or(""), 260, measure);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_DictionaryLookupAndLayout);

void BM_LargestLetterPages(benchmark::State& state) {
    // 20,000 words over 26 letters, the largest letter holding a fifth.
    std::vector<int> heights(4000);
    for (size_t i = 0; i < heights.size(); ++i) heights[i] = 25 + static_cast<int>(i % 3) * 25;
    for (auto _ : state) {
        auto pages = kestrova::reference::BuildLetterPages(0, heights, 290);
        benchmark::DoNotOptimize(pages);
    }
}
BENCHMARK(BM_LargestLetterPages);

}  // namespace
