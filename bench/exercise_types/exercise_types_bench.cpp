// The dictation judges the answer at every keystroke: the lenient
// comparison of a six-line answer against its wordings must stay far below
// a keystroke's time.
#include <benchmark/benchmark.h>

#include "exercises/dictation_sentence.h"

namespace {

void LenientSixLines(benchmark::State& state) {
    CUneDictee sentence;
    const char* lines[] = {
        "Le train de huit heures part du quai num\xE9ro trois, pr\xE8s de la sortie.",
        "Le train de huit heures part du quai trois, pr\xE8s de la sortie.",
        "Le train de 8 heures part du quai num\xE9ro 3, pr\xE8s de la sortie.",
        "Le train de 8 heures part du quai 3, pr\xE8s de la sortie.",
        "Le train de huit heures partira du quai num\xE9ro trois.",
        "Le train de huit heures part du quai num\xE9ro trois.",
    };
    for (const char* line : lines) sentence.AddAcceptedLine(line);
    const CString typed = "  le train de huit heures, part du quai numero trois pres de la sortie";
    for (auto _ : state) benchmark::DoNotOptimize(sentence.CheckAnswer(typed, CUneDictee::kLenient, FALSE));
}
BENCHMARK(LenientSixLines);

}  // namespace
