// The whole program, run as the user runs it (build/bundle/kestrova,
// headless, the sample course, the real speech engine) under a step script
// in a home of its own: start-up to the home screen's first frame with each
// start-up step's share, home -> credits -> Back per switch, the resident
// memory at the name box and at home after the demo's tour, headless and
// under SDL; closing, headless and under SDL, and the course switch. Times are the program's own (its
// start-up marks, its step timer), so process start and the bench's reading
// of the report stay out.
#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/app_profile.h"
#include "tools/kit/kit_build.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild(KESTROVA_BINARY_DIR);

// When the last run_program's process had ended, on the steady clock.
std::chrono::steady_clock::time_point g_ended;
// Whether a fresh home plays the synchronous intro sound at start-up.
bool g_intro = true;

// Runs the program once on a fresh home with the steps; its report lines.
// `environment` goes before the command ("NAME=value ...").
// `again`: on the home the last run left, as a student's later start is.
std::vector<std::string> run_program(const std::vector<std::string>& steps, const std::string& environment = "",
                                     bool again = false) {
    const fs::path work = kBuild / "bench-app";
    if (!again) {
        fs::remove_all(work);
        fs::create_directories(work);
        kestrova::kit::seed_hive(work / "home", kBuild / "courses");
        if (!g_intro) kestrova::profile_write_int("Ver40\\MAIN", "IntroEnable", 0);
    }
    {
        std::ofstream out(work / "steps.txt");
        for (const std::string& s : steps) out << s << "\n";
    }
    const std::string command = "KESTROVA_HOME='" + (work / "home").string() + "' KESTROVA_BACKEND=headless " +
                                environment + " KESTROVA_STEPS='" + (work / "steps.txt").string() +
                                "' KESTROVA_SHOTS='" + work.string() + "' '" + (kBuild / "bundle/kestrova").string() +
                                "' > '" + (work / "report.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    g_ended = std::chrono::steady_clock::now();
    if (status != 0) return {};
    std::vector<std::string> lines;
    std::ifstream in(work / "report.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

double number_after(const std::string& line, const std::string& prefix) {
    return std::strtod(line.c_str() + prefix.size(), nullptr);
}

// state.range(0): 0 the first start on a fresh home, 1 a later start of
// the same student on the home the first one left; state.range(1): 1 with
// the synchronous intro sound of step 22, 0 without it (the figure the
// aim is for; the sound's own length is step 22's share with it).
void BM_StartupToHomeFirstFrame(benchmark::State& state) {
    std::map<int, double> shares;
    int runs = 0;
    g_intro = state.range(1) != 0;
    for (auto _ : state) {
        const bool again = state.range(0) != 0;
        if (again) {
            state.PauseTiming();
            run_program({"name Anna", "key 13", "close"});
            state.ResumeTiming();
        }
        const auto lines = run_program({"startup", "name Anna", "key 13", "close"}, "", again);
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
    g_intro = true;
    // Each step's share of the time to the first frame (ms, mean).
    for (const auto& [step, ms] : shares)
        state.counters["step" + std::to_string(step) + "_ms"] = ms / runs;
}
BENCHMARK(BM_StartupToHomeFirstFrame)->Args({0, 0})->Args({1, 0})->Args({0, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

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
BENCHMARK(BM_HomeCreditsBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// Whether the SDL figures can be measured: on the display $DISPLAY names
// (run the bench under Xvfb for them). Without one the benchmark says so
// and is skipped.
bool has_display(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return true;
    state.SkipWithError("no DISPLAY: run under Xvfb for the SDL figures");
    for (auto _ : state) {
    }
    return false;
}

constexpr const char* kSdl = "KESTROVA_BACKEND=sdl";

// The program's resident memory (VmRSS) where its steps say "rss".
void ResidentMemory(benchmark::State& state, const std::vector<std::string>& steps, const std::string& environment) {
    double kb = 0;
    for (auto _ : state) {
        kb = 0;
        for (const std::string& l : run_program(steps, environment))
            if (l.rfind("rss ", 0) == 0) kb = number_after(l, "rss ");
        if (kb == 0) state.SkipWithError("no memory figure");
        state.SetIterationTime(0.001);
    }
    state.counters["rss_MB"] = kb / 1024.0;
}

// At the name box: start-up has shown the home screen and asks for the new
// student's name. Under SDL the window's own surface and the X libraries
// come on top; a GL driver (and its shader compiler) must not.
const std::vector<std::string> kAtTheNameBox{"startup", "rss", "close"};
void BM_ResidentMemoryAtTheNameBoxHeadless(benchmark::State& state) { ResidentMemory(state, kAtTheNameBox, ""); }
void BM_ResidentMemoryAtTheNameBoxSdl(benchmark::State& state) {
    if (has_display(state)) ResidentMemory(state, kAtTheNameBox, kSdl);
}
BENCHMARK(BM_ResidentMemoryAtTheNameBoxHeadless)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ResidentMemoryAtTheNameBoxSdl)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// At home after the tour (name, home, credits, Back, credits, Home).
const std::vector<std::string> kAfterTheTour{"name Anna", "key 13", "click 392 388", "advance 2000", "click 32 460",
                                             "click 392 388", "click 96 460", "rss", "close"};
void BM_ResidentMemoryAfterTheTour(benchmark::State& state) { ResidentMemory(state, kAfterTheTour, ""); }
void BM_ResidentMemoryAfterTheTourSdl(benchmark::State& state) {
    if (has_display(state)) ResidentMemory(state, kAfterTheTour, kSdl);
}
BENCHMARK(BM_ResidentMemoryAfterTheTour)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ResidentMemoryAfterTheTourSdl)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// From the close command to the process's end (the step script says when
// it asked, the bench sees the end), with each shut-down step's share.
void Closing(benchmark::State& state, const std::vector<std::string>& steps, const std::string& environment) {
    std::map<int, double> shares;
    int runs = 0;
    for (auto _ : state) {
        const auto lines = run_program(steps, environment);
        long long asked = 0;
        for (const std::string& l : lines) {
            if (l.rfind("close asked at ", 0) == 0) asked = std::atoll(l.c_str() + 15);
            if (l.rfind("shutdown step ", 0) == 0) {
                std::istringstream in(l.substr(14));
                int step = 0;
                double ms = 0;
                in >> step >> ms;
                shares[step] += ms;
            }
        }
        if (asked == 0) {
            state.SkipWithError("the program did not say when the close was asked");
            break;
        }
        const long long ended =
            std::chrono::duration_cast<std::chrono::nanoseconds>(g_ended.time_since_epoch()).count();
        state.SetIterationTime(static_cast<double>(ended - asked) / 1e9);
        ++runs;
    }
    for (const auto& [step, ms] : shares)
        if (runs) state.counters["step" + std::to_string(step) + "_ms"] = ms / runs;
}

void BM_ClosingHeadless(benchmark::State& state) { Closing(state, {"name Anna", "key 13", "close"}, ""); }
BENCHMARK(BM_ClosingHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// Under SDL (on $DISPLAY, as above). A step script's sound keeps the
// program clock's pace whatever the display, so the window's own closing
// is what this adds to the headless figure.
void BM_ClosingSdl(benchmark::State& state) {
    if (has_display(state)) Closing(state, {"name Anna", "key 13", "close"}, kSdl);
}
BENCHMARK(BM_ClosingSdl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// From the course choice's open command to the other course's home screen,
// real time, the waiting dialog and its animation included. The sample
// root's second course is the choice screen's second place to press.
void BM_CourseSwitch(benchmark::State& state) {
    for (auto _ : state) {
        const auto lines = run_program({"name Anna", "key 13", "command 3786", "screen CVueXCours", "button 2",
                                        "time until CVueXCours", "time command 10462", "time until CPravettoView",
                                        "close"});
        std::vector<double> took;
        bool home = false;
        for (const std::string& l : lines) {
            if (l.rfind("took ", 0) == 0) took.push_back(number_after(l, "took "));
            if (l == "ok until CPravettoView") home = true;
        }
        if (!home || took.size() != 3) {
            state.SkipWithError("the other course's home screen did not come");
            break;
        }
        state.SetIterationTime((took[1] + took[2]) / 1000.0);
    }
}
BENCHMARK(BM_CourseSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
