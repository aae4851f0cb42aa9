// The whole program, run as the user runs it (build/bundle/kestrova,
// headless, the sample course, the real speech engine) under a step script
// in a home of its own: start-up to the home screen's first frame with each
// start-up step's share, home -> credits -> Back per switch, and the resident
// memory at home after the demo's tour. Times are the program's own (its
// start-up marks, its step timer), so process start and the bench's reading
// of the report stay out.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/kit/kit_build.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild(KESTROVA_BINARY_DIR);

// Runs the program once on a fresh home with the steps; its report lines.
std::vector<std::string> run_program(const std::vector<std::string>& steps) {
    const fs::path work = kBuild / "bench-app";
    fs::remove_all(work);
    fs::create_directories(work);
    kestrova::kit::seed_hive(work / "home", kBuild / "courses");
    {
        std::ofstream out(work / "steps.txt");
        for (const std::string& s : steps) out << s << "\n";
    }
    const std::string command = "KESTROVA_HOME='" + (work / "home").string() +
                                "' KESTROVA_BACKEND=headless KESTROVA_STEPS='" + (work / "steps.txt").string() +
                                "' KESTROVA_SHOTS='" + work.string() + "' '" + (kBuild / "bundle/kestrova").string() +
                                "' > '" + (work / "report.txt").string() + "' 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    std::vector<std::string> lines;
    std::ifstream in(work / "report.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

double number_after(const std::string& line, const std::string& prefix) {
    return std::strtod(line.c_str() + prefix.size(), nullptr);
}

void BM_StartupToHomeFirstFrame(benchmark::State& state) {
    std::map<int, double> shares;
    int runs = 0;
    for (auto _ : state) {
        const auto lines = run_program({"startup", "name Anna", "key 13", "close"});
        double first = 0;
        for (const std::string& l : lines) {
            if (l.rfind("startup first-frame ", 0) == 0) first = number_after(l, "startup first-frame ");
            if (l.rfind("startup step ", 0) == 0) {
                std::istringstream in(l.substr(13));
                int step = 0;
                double ms = 0;
                in >> step >> ms;
                if (step <= 32) shares[step] += ms;
            }
        }
        if (first == 0) state.SkipWithError("the program did not report its start-up");
        state.SetIterationTime(first / 1000.0);
        ++runs;
    }
    // Each step's share of the time to the first frame (ms, mean).
    for (const auto& [step, ms] : shares)
        if (ms / runs >= 0.5) state.counters["step" + std::to_string(step) + "_ms"] = ms / runs;
}
BENCHMARK(BM_StartupToHomeFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Home -> credits and credits -> Back, each until the program is idle again
// (the new screen laid out, drawn and presented).
void BM_HomeCreditsBack(benchmark::State& state) {
    std::vector<double> credits, back;
    for (auto _ : state) {
        std::vector<std::string> steps{"name Anna", "key 13"};
        for (int i = 0; i < 10; ++i) {
            steps.push_back("time click 392 388");
            steps.push_back("time click 32 460");
        }
        steps.push_back("close");
        const auto lines = run_program(steps);
        bool toCredits = true;
        double total = 0;
        int n = 0;
        for (const std::string& l : lines)
            if (l.rfind("took ", 0) == 0) {
                const double ms = number_after(l, "took ");
                (toCredits ? credits : back).push_back(ms);
                toCredits = !toCredits;
                total += ms;
                ++n;
            }
        if (n == 0) state.SkipWithError("no switch was timed");
        state.SetIterationTime(total / std::max(n, 1) / 1000.0);
    }
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return v.empty() ? 0 : s / static_cast<double>(v.size());
    };
    state.counters["to_credits_ms"] = mean(credits);
    state.counters["back_ms"] = mean(back);
}
BENCHMARK(BM_HomeCreditsBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Resident memory at home after the tour (name, home, credits, Back,
// credits, Home).
void BM_ResidentMemoryAfterTheTour(benchmark::State& state) {
    double kb = 0;
    for (auto _ : state) {
        const auto lines = run_program({"name Anna", "key 13", "click 392 388", "advance 2000", "click 32 460",
                                        "click 392 388", "click 96 460", "rss", "close"});
        for (const std::string& l : lines)
            if (l.rfind("rss ", 0) == 0) kb = number_after(l, "rss ");
        if (kb == 0) state.SkipWithError("no memory figure");
        state.SetIterationTime(0.001);
    }
    state.counters["rss_MB"] = kb / 1024.0;
}
BENCHMARK(BM_ResidentMemoryAfterTheTour)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
