// The options screen and the course choice in the whole program (the
// sample course, headless, under a step script), timed by the program's own
// step timer until it is idle again: a tab switch on the options screen, a
// page of six courses built with its title fit, and the switch to the
// sample's second course behind the waiting dialog (engine reopened, home
// shown).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "display/screens/sprite.h"
#include "platform/afx/wnd.h"
#include "reference/course_choice_screen.h"
#include "reference/register_options.h"
#include "tests/support/program_driver.h"
#include "tools/kit/kit_build.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild(KESTROVA_BINARY_DIR);

// A course root of seven courses: the sample's two and five copies of the
// second one's course file and pictures.
fs::path SevenCourseRoot(const fs::path& work) {
    const fs::path root = work / "courses";
    fs::copy(kBuild / "courses", root, fs::copy_options::recursive);
    for (int n = 3; n <= 7; ++n) {
        const fs::path to = root / ("ANG1000" + std::to_string(n));
        fs::create_directories(to / "IMAGE");
        fs::copy_file(root / "ANG10002" / "cours.qv", to / "cours.qv");
        for (const char* p : {"L06Home.bmp", "L10Home.bmp"}) fs::copy_file(root / "ANG10002" / "IMAGE" / p, to / "IMAGE" / p);
    }
    return root;
}

std::vector<double> TimedSteps(const std::vector<std::string>& steps, bool sevenCourses) {
    const fs::path work = kBuild / "bench-options";
    fs::remove_all(work);
    fs::create_directories(work);
    kestrova::kit::seed_hive(work / "home", sevenCourses ? SevenCourseRoot(work) : kBuild / "courses");
    {
        std::ofstream out(work / "steps.txt");
        for (const std::string& s : steps) out << s << "\n";
    }
    const std::string command = "KESTROVA_HOME='" + (work / "home").string() +
                                "' KESTROVA_BACKEND=headless KESTROVA_STEPS='" + (work / "steps.txt").string() +
                                "' KESTROVA_SHOTS='" + work.string() + "' '" + (kBuild / "bundle/kestrova").string() +
                                "' > '" + (work / "report.txt").string() + "' 2>&1";
    std::vector<double> took;
    if (std::system(command.c_str()) != 0) return took;
    std::ifstream in(work / "report.txt");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("took ", 0) == 0) took.push_back(std::strtod(line.c_str() + 5, nullptr));
    return took;
}

void Report(benchmark::State& state, const std::vector<double>& took) {
    if (took.empty()) {
        state.SkipWithError("no step was timed");
        return;
    }
    double total = 0;
    for (double ms : took) total += ms;
    state.SetIterationTime(total / static_cast<double>(took.size()) / 1000.0);
}

// Recognition, audio and video, dialogues, and round again.
void BM_OptionsTabSwitch(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> steps{"name Anna", "key 13", "command 3795", "screen CVueOptions"};
        for (int i = 0; i < 4; ++i)
            for (const char* tab : {"10285", "10286", "10287"}) steps.push_back(std::string("time command ") + tab);
        steps.push_back("command 10366");
        steps.push_back("close");
        Report(state, TimedSteps(steps, false));
    }
}
BENCHMARK(BM_OptionsTabSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// On seven courses, Page Up from the page of one: the page of six built
// again (pictures, title windows; the title font fits the list once).
void BM_CourseChoicePageOfSix(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> steps{"name Anna", "key 13", "command 3786", "screen CVueXCours"};
        for (int i = 0; i < 5; ++i) {
            steps.push_back("command 51");
            steps.push_back("time command 50");
        }
        steps.push_back("close");
        Report(state, TimedSteps(steps, true));
    }
}
BENCHMARK(BM_CourseChoicePageOfSix)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The second sample course chosen and opened, from the open command to
// the home screen, in this process (the program driver of the tests): the
// waiting dialog's worker runs in real time while the program's clock moves
// in steps of 10 ms. One run: the program runs once per process.
void BM_CourseSwitch(benchmark::State& state) {
    for (auto _ : state) {
        kestrova::reference::RegisterOptionsClasses();
        kestrova::test::ProgramRun run;
        if (!run.start() || !run.enter_name("Anna")) {
            state.SkipWithError("the program did not start");
            break;
        }
        run.probe().post_command(3786);
        auto* frame = dynamic_cast<CMainFrame*>(CWnd::FromHandle(run.probe().main_window()));
        auto* choice = frame ? dynamic_cast<CVueXCours*>(frame->GetTopScreen()) : nullptr;
        if (!choice || choice->m_nTotal != 2) {
            state.SkipWithError("no course choice of two courses");
            break;
        }
        CSprite* other = choice->FindSprite(1281 + static_cast<UINT>(1 - choice->m_nCurrent));
        CRect r;
        other->GetRect(&r, FALSE);
        CPoint p = r.CenterPoint();
        choice->ClientToScreen(&p);
        run.probe().click(p.x, p.y);
        const auto began = std::chrono::steady_clock::now();
        run.probe().post_command(10462);
        for (int i = 0; i < 3000 && run.top_screen() != "CPravettoView"; ++i) run.probe().advance(10);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (run.top_screen() != "CPravettoView") state.SkipWithError("home never came");
        state.SetIterationTime(seconds);
        run.close();
    }
}
BENCHMARK(BM_CourseSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
