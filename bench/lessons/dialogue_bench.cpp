// The spoken dialogue in the running program (headless, the sample course,
// the scripted speech engine): a question switch (Page Down: the question
// asked, its texts laid out and its sound started) and a heard part (from
// the clock step in which the engine's result arrives to the part
// recoloured, the recording trimmed, written and copied and the next part
// armed). Wall time from the post or the clock step until the program is
// idle again, so the probe's polling (0.2 ms) is inside the figures.
//
// Built twice: bench_dialogue on the sample's ANG10001 (15 lessons) and
// bench_dialogue_60 on a 60-lesson course the bench writes with the kit
// before start-up (the sample's dialogues four times over, the other files
// of the sample's folder kept), so that the layout of a long course is in
// the question switch.
#ifndef KESTROVA_BENCH_LESSONS
#define KESTROVA_BENCH_LESSONS 15
#endif
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/app.h"
#include "app/main_frame.h"
#include "core/course/course_file.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "platform/speech/asr_api.h"
#include "tests/support/program_driver.h"
#include "tools/kit/course_folder.h"
#include "tools/kit/course_source.h"
#include "tools/kit/dialogue_files.h"
#include "tools/kit/lesson_strips.h"
#include "tools/kit/speech.h"

namespace {

using kestrova::test::ProgramRun;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// ANG10001 with its lessons repeated up to `lessons` (whole dialogues, the
// copies' ids and follow-ups renamed), written over the run's course folder.
void WriteLongCourse(ProgramRun& r, int lessons) {
    using namespace kestrova::kit;
    const fs::path source(KESTROVA_SOURCE_DIR "/sample/courses/ANG10001.json");
    const CourseSourceFile sample = load_course_source(source);
    CourseSourceFile course = sample;
    for (int copy = 1; static_cast<int>(course.lessons.size()) < lessons; ++copy) {
        const std::string suffix = "-" + std::to_string(copy);
        const int firstDialogue = static_cast<int>(course.dialogues.size());
        for (const SourceDialogue& d : sample.dialogues) course.dialogues.push_back({d.name + suffix, d.picture});
        for (SourceLesson l : sample.lessons) {
            if (static_cast<int>(course.lessons.size()) >= lessons) break;
            l.id += suffix;
            l.dialogue += firstDialogue;
            for (SourceAnswer& a : l.answers)
                if (a.next != "end") a.next += suffix;
            course.lessons.push_back(std::move(l));
        }
    }
    // A follow-up cut off by the lesson limit ends the dialogue.
    for (SourceLesson& l : course.lessons)
        for (SourceAnswer& a : l.answers)
            if (a.next != "end" && course.lesson_number(a.next) == 0) a.next = "end";
    const fs::path out = r.root() / "long";
    SpeechMaker speech(fs::path(KESTROVA_BINARY_DIR) / "kit-cache/speech");
    write_course_folder(course, out, speech);
    write_lesson_strips(course, out);
    write_dialogue_files(course, out, true);
    fs::copy(out / course.folder, r.courses() / course.folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// The one program run of the process, on question 1 of the dialogue.
struct Dialogue {
    Dialogue() {
        setenv("KESTROVA_ASR", "scripted", 1);
        kestrova::lessons::RegisterLessonClasses();
        kestrova::test::ProgramOptions options;
        options.one_course = true;
        if (KESTROVA_BENCH_LESSONS > 15)
            options.prepare = [](ProgramRun& r) {
                try {
                    WriteLongCourse(r, KESTROVA_BENCH_LESSONS);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "the long course could not be written: %s\n", e.what());
                }
            };
        run = std::make_unique<ProgramRun>(options);
        if (!run->start() || !run->enter_name("Anna")) return;
        run->probe().post_command(3812);
        auto* frame = dynamic_cast<CMainFrame*>(CWnd::FromHandle(run->probe().main_window()));
        screen = frame ? dynamic_cast<CDialogue*>(frame->GetTopScreen()) : nullptr;
        CPravettoApp* app = GetPravettoApp();
        lessons = app && app->CurrentCourseFile ? app->CurrentCourseFile->GetLessonCount() : 0;
    }
    ~Dialogue() {
        if (run) run->close();
    }
    // Clock steps until `done`, at most `limit` ms.
    template <class Done>
    bool AdvanceUntil(Done done, int limit = 20000) {
        for (int t = 0; t < limit; t += 10) {
            if (done()) return true;
            if (!run->probe().advance(10)) return false;
        }
        return done();
    }
    bool Listening() {
        const auto& f = screen->Flow();
        return f.m_step == kestrova::lessons::kStepAnswer && !f.m_answerClosed;
    }
    std::unique_ptr<ProgramRun> run;
    CDialogue* screen = nullptr;
    int lessons = 0;
};

Dialogue& Shared() {
    static Dialogue d;
    return d;
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void BM_QuestionSwitch(benchmark::State& state) {
    Dialogue& d = Shared();
    if (!d.screen) {
        state.SkipWithError("the dialogue did not open");
        return;
    }
    if (d.lessons != KESTROVA_BENCH_LESSONS) {
        state.SkipWithError("the course has another number of lessons");
        return;
    }
    state.counters["lessons"] = d.lessons;
    // Between questions 1 and 2 (both answered; a question without
    // answers would end the dialogue): Page Down, then Page Up.
    for (auto _ : state) {
        auto& flow = d.screen->Flow();
        const WORD before = flow.m_question;
        const auto start = Clock::now();
        d.run->probe().post_command(before == 1 ? 1052 : 1053);
        state.SetIterationTime(Seconds(start));
        if (flow.m_question == before) {
            state.SkipWithError("the question did not change");
            return;
        }
        // Let the question sound end untimed.
        d.AdvanceUntil([&] { return d.Listening(); });
    }
}
BENCHMARK(BM_QuestionSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HeardPartToRecolouredParts(benchmark::State& state) {
    Dialogue& d = Shared();
    if (!d.screen) {
        state.SkipWithError("the dialogue did not open");
        return;
    }
    for (auto _ : state) {
        // Back to question 1 once its answer is complete (the course's
        // dialogue would otherwise end and leave the screen).
        for (int i = 0; i < 8 && d.screen->Flow().m_question != 1; ++i) d.run->probe().post_command(1053);
        if (!d.AdvanceUntil([&] { return d.Listening(); })) {
            const auto& f = d.screen->Flow();
            std::fprintf(stderr, "step %u closed %d pause %u question %u screen %s\n", f.m_step, f.m_answerClosed,
                         f.m_pause, f.m_question, d.run->top_screen().c_str());
            state.SkipWithError("the dialogue does not listen");
            return;
        }
        const auto& flow = d.screen->Flow();
        const WORD question = flow.m_question, part = flow.m_part;
        const WORD answer = flow.m_answer ? flow.m_answer : 1;
        char name[16];
        std::snprintf(name, sizeof name, "%03u%u%u", question, answer, part);
        kestrova::speech::ScriptedOutcome said;
        said.results = {{name, 59999}};
        kestrova::speech::script_outcome(said);
        // Untimed up to the step before the result, then the step it comes in.
        double took = 0;
        for (int t = 0; t < 5000; t += 10) {
            const auto start = Clock::now();
            if (!d.run->probe().advance(10)) break;
            took = Seconds(start);
            if (flow.m_part != part || flow.m_question != question || flow.m_answerClosed) break;
        }
        state.SetIterationTime(took);
    }
}
BENCHMARK(BM_HeardPartToRecolouredParts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
