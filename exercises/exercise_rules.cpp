#include "exercises/exercise_rules.h"

#include <algorithm>
#include <cctype>

namespace exo {

namespace {

constexpr FinalScoreRow row(int n) { return FinalScoreRow{n, 1.0f, 1.0f, 1.0f, 1.0f, 0.3f, 5}; }
constexpr FinalScoreRow kRows[11] = {row(1), row(2), row(1), row(1), row(1), row(1),
                                     row(2), row(1), row(3), row(1), row(10)};

}  // namespace

const FinalScoreRow& FinalScoreRowOf(int type) {
    if (type < 1 || type > 11) type = 1;
    return kRows[type - 1];
}

float ComputeFinalScore(int type, const ScoreInputs& in) {
    const FinalScoreRow& r = FinalScoreRowOf(type);
    const double f1 = r.n > 1 ? 1.0 + static_cast<double>(in.level) / (r.n - 1) * r.b : 1.0;
    const double f2 = in.timingEnabled && in.timing != 0 ? 1.0 + r.c / static_cast<double>(in.timing) : 1.0;
    double f3 = 1.0;
    if (in.timingEnabled && in.limit >= in.elapsed && in.limit != 0) {
        const double left = static_cast<double>(in.limit - in.elapsed) / static_cast<double>(in.limit);
        f3 = 1.0 + std::max(left, static_cast<double>(r.c)) * r.d;
    }
    return static_cast<float>(in.score * f1 * f2 * f3);
}

DWORD ComputeLimit(DWORD allowance, BOOL timingEnabled, int timing) {
    if (!timingEnabled) return 0;
    return (allowance + 5000) * static_cast<DWORD>(timing);
}

int ExerciseNumberOf(const CString& path) {
    const int n = path.GetLength();
    if (n < 3) return 0;
    int value = 0;
    for (int i = n - 3; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (!std::isdigit(c)) return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

CString VocabularyNameOf(const CString& path, int subIndex) {
    // The file name alone: a folder holding a dot must not split the name.
    int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    const CString file = path.Mid(slash + 1);
    const int dot = file.ReverseFind('.');
    const CString name = dot >= 0 ? file.Left(dot) : file;
    const CString ext = dot >= 0 ? file.Mid(dot) : CString();
    CString vocabulary;
    if (subIndex >= 1)
        vocabulary.Format("%s_%d%s", (LPCSTR)name, subIndex, (LPCSTR)ext);
    else
        vocabulary.Format("%s%s", (LPCSTR)name, (LPCSTR)ext);
    vocabulary.MakeLower();
    return vocabulary;
}

int NextExerciseWishFor(BYTE state) {
    switch (state) {
        case kLoaded:
        case kSolutionShown:
        case kSolved: return 1;
        case kAnswering: return 0;
        default: return -1;
    }
}

void WriteResults(ExoRecord& record, BOOL countsInResults, float finalScore, BYTE state) {
    const DWORD written = countsInResults ? state : 1;
    record.last = countsInResults ? finalScore : 0.0f;
    record.best = std::max(record.best, record.last);
    // A record without result entries (a damaged catalogue) keeps its scores only.
    if (record.results.empty()) return;
    ExoResult& first = record.results.front();
    first.state = written;
    first.highest = std::max(first.highest, written);
}

}  // namespace exo
