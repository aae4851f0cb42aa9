// The spoken dialogue in the running program (headless, the sample course)
// with the real decoder: a voice kept apart from the calibration says "A cup
// of tea," ($KESTROVA_MIC, one file serving every recording) to question 1.
// Measured: from the end of the trailing silence to the part recoloured (the
// result decoded and posted, the recording trimmed, written and copied, the
// next part armed).
//
// The program clock moves in 10 ms steps; after each step the bench waits
// (real time) until the decoder has heard every block it was given, so the
// figure never includes a backlog that a real microphone would not build.
// The timed step is the one in which the part changes: it starts with the
// clock step that hands the decoder the block completing the trailing
// silence, so the figure is that block's listening, the decoder's last
// work, the posted result and the program's handling of it, up to the
// program being idle again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "app/main_frame.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "media/reco_front.h"
#include "media/reco_wrapper.h"
#include "platform/afx/wnd.h"
#include "platform/speech/asr_api.h"
#include "platform/speech/sphinx_decoder.h"
#include "tests/platform/speech/spoken_fixtures.h"
#include "tests/support/program_driver.h"

namespace {

using kestrova::test::ProgramRun;
using Clock = std::chrono::steady_clock;

bool WriteSaid(const std::filesystem::path& file, const std::string& text) {
    const std::vector<int16_t> samples = kestrova::test::spoken(text, "en-gb-scotland", 11025);
    if (samples.empty()) return false;
    std::string wav(44, '\0');
    CReco2::WriteWaveHeader(reinterpret_cast<BYTE*>(wav.data()), static_cast<DWORD>(samples.size() * 2));
    wav.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
    std::ofstream(file, std::ios::binary) << wav;
    return true;
}

struct Dialogue {
    Dialogue() {
        if (!kestrova::test::speech_tools_present() ||
            !kestrova::speech::model_installed(kestrova::speech::english_model())) {
            missing = "espeak-ng, sox or the speech model missing";
            return;
        }
        unsetenv("KESTROVA_ASR");
        kestrova::lessons::RegisterLessonClasses();
        kestrova::test::ProgramOptions options;
        options.one_course = true;
        options.prepare = [this](ProgramRun& r) {
            const auto said = r.root() / "said.wav";
            if (WriteSaid(said, "A cup of tea,")) setenv("KESTROVA_MIC", said.c_str(), 1);
            else missing = "the voice could not be made";
        };
        run = std::make_unique<ProgramRun>(options);
        if (!missing.empty() || !run->start() || !run->enter_name("Anna")) return;
        run->probe().post_command(3812);
        auto* frame = dynamic_cast<CMainFrame*>(CWnd::FromHandle(run->probe().main_window()));
        screen = frame ? dynamic_cast<CDialogue*>(frame->GetTopScreen()) : nullptr;
    }
    ~Dialogue() {
        if (run) run->close();
    }
    // One clock step, then a turn in which the decoder hears every block
    // (the probe paces it), and the program idle again.
    bool Step() {
        if (!run->probe().advance(10)) return false;
        kestrova::speech::hear_now(std::chrono::seconds(20));
        return run->probe().wait_idle();
    }
    bool Listening() {
        const auto& f = screen->Flow();
        return f.m_step == kestrova::lessons::kStepAnswer && !f.m_answerClosed;
    }
    std::string missing;
    std::unique_ptr<ProgramRun> run;
    CDialogue* screen = nullptr;
};

Dialogue& Shared() {
    static Dialogue d;
    return d;
}

void BM_TrailingSilenceToRecolouredParts(benchmark::State& state) {
    Dialogue& d = Shared();
    if (!d.missing.empty()) {
        state.SkipWithError(d.missing.c_str());
        return;
    }
    if (!d.screen) {
        state.SkipWithError("the dialogue did not open");
        return;
    }
    for (auto _ : state) {
        auto& flow = d.screen->Flow();
        // Question 1 asked afresh (Page Down, Page Up): its sound, then a
        // new recording of the same sentence.
        d.run->probe().post_command(1052);
        d.run->probe().post_command(1053);
        bool listening = false;
        for (int t = 0; t < 20000 && !(listening = flow.m_question == 1 && flow.m_part == 1 && d.Listening()); t += 10)
            if (!d.run->probe().advance(10)) break;
        if (!listening) {
            state.SkipWithError("the dialogue does not listen to question 1");
            return;
        }
        double took = -1;
        for (int t = 0; t < 15000; t += 10) {
            const auto start = Clock::now();
            if (!d.Step()) break;
            if (flow.m_part != 1 || flow.m_question != 1) {
                took = std::chrono::duration<double>(Clock::now() - start).count();
                break;
            }
        }
        if (took < 0 || flow.m_answer != 2) {
            state.SkipWithError("\"A cup of tea,\" was not taken as answer 2");
            return;
        }
        state.SetIterationTime(took);
    }
}
BENCHMARK(BM_TrailingSilenceToRecolouredParts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
