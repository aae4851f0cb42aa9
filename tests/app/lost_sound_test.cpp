// The machine's sound going away while the program listens (its sound
// server stopped): the listening ends at once, the student is told once
// that the sound cannot be used (not an error number), and the screen goes
// home as after any listening that cannot go on; a box closes with Alt+F4.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lessons/register_lessons.h"
#include "media/reco_front.h"
#include "media/reco_wrapper.h"
#include "platform/media/audio_engine.h"
#include "platform/registry/app_profile.h"
#include "platform/speech/asr_api.h"
#include "tests/support/program_driver.h"
#include "tests/support/virtual_display.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

bool Listens() {
    CReco2* wrapper = g_pReco ? g_pReco->GetWrapper() : nullptr;
    return wrapper && wrapper->IsRunning();
}

TEST(LostSound, TheListeningEndsAndTheStudentIsToldOnceThatTheSoundCannotBeUsed) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    // The scripted engine, which hears nothing and listens on.
    setenv("KESTROVA_ASR", "scripted", 1);
    lessons::RegisterLessonClasses();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\MAIN", "RecoEnable", 1); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    // Heard nothing, for every utterance the screen begins.
    speech::ScriptedOutcome quiet;
    quiet.kind = speech::ScriptedOutcome::Kind::silence;
    for (int i = 0; i < 10; ++i) speech::script_outcome(quiet);
    run.probe().post_command(3812);
    ASSERT_EQ(run.top_screen(), "CDialogue");
    for (int t = 0; t < 30000 && !Listens(); t += 100) ASSERT_TRUE(run.probe().advance(100));
    ASSERT_TRUE(Listens()) << "the screen never listened";
    ASSERT_EQ(ids_without_new_student(run), std::vector<UINT>{});

    media::lose_audio_devices();
    for (int t = 0; t < 3000 && Listens(); t += 100) ASSERT_TRUE(run.probe().advance(100));
    ASSERT_FALSE(Listens()) << "the listening went on without a microphone";
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(ids_without_new_student(run), std::vector<UINT>{4780});
    // Nothing is left waiting: the home screen takes the next command.
    run.probe().post_command(3794);
    EXPECT_EQ(run.top_screen(), "CDialogueStatistiques");
    EXPECT_EQ(ids_without_new_student(run), std::vector<UINT>{4780});
    EXPECT_EQ(run.close(), 0);
}

struct Listening {
    const char* name;
    std::vector<std::string> steps;  // from the home screen to its listening
    bool sdl;                        // the real window on an X server of its own
};

void PrintTo(const Listening& l, std::ostream* os) { *os << l.name; }

const Listening kListenings[] = {
    {"Dialogue", {"command 3812", "screen CDialogue", "advance 8000"}, false},
    // The word order listens without a break from one answer to the next.
    {"WordOrder", {"command 3791", "command 3799", "screen CExercice", "advance 4000"}, false},
    // Alt+F4 through SDL's keyboard.
    {"DialogueUnderSdl", {"command 3812", "screen CDialogue", "advance 8000"}, true},
};

class LostSoundBox : public ::testing::TestWithParam<Listening> {};

// The program as a child, its boxes real: the sound goes while the screen
// listens, and Alt+F4 at the box closes it as the box's close does; the
// screen goes home, which takes the next command.
TEST_P(LostSoundBox, AltF4ClosesTheBoxAndTheScreenGoesHome) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (GetParam().sdl && !VirtualDisplay::installed())
        GTEST_SKIP() << "Xvfb is not installed (scripts/packages/ui.txt)";
    ProgramOptions options;
    options.one_course = true;
    ProgramRun run(options);
    std::vector<std::string> steps{"name Anna", "key 13"};
    steps.insert(steps.end(), GetParam().steps.begin(), GetParam().steps.end());
    for (const char* s : {"nosound", "advance 1000", "key alt+0x73", "screen CPravettoView", "command 3794",
                          "screen CDialogueStatistiques", "close"})
        steps.push_back(s);
    if (!GetParam().sdl) {
        std::string report;
        EXPECT_EQ(run.run_real_program(steps, &report), 0) << report;
        EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
        return;
    }
    VirtualDisplay server;
    ASSERT_TRUE(server.start(800, 600, (run.root() / "xvfb.log").string())) << server.failure();
    const fs::path script = run.root() / "sdl.steps";
    {
        std::ofstream out(script);
        for (const std::string& s : steps) out << s << "\n";
    }
    fs::create_directories(run.root() / "shots");
    // libdbus, which SDL opens on the X server's desktop, keeps one buffer
    // it never frees: the leak checker of a sanitiser build is told so.
    const fs::path suppressions = run.root() / "lsan.supp";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string leaks = std::string(lsan && *lsan ? lsan + std::string(":") : "") +
                              "suppressions=" + suppressions.string() + ":print_suppressions=0";
    const ChildRun sdl = run_program_child(
        run.program() / "kestrova",
        {"KESTROVA_HOME=" + run.home().string(), "KESTROVA_BACKEND=sdl", "SDL_VIDEODRIVER=x11",
         "DISPLAY=" + server.name(), "KESTROVA_STEPS=" + script.string(),
         "KESTROVA_SHOTS=" + (run.root() / "shots").string(), "LSAN_OPTIONS=" + leaks},
        {"KESTROVA_MIC", "WAYLAND_DISPLAY"}, run.root() / "sdl.out", 280);
    ASSERT_FALSE(sdl.killed) << sdl.output;
    EXPECT_TRUE(WIFEXITED(sdl.status) && WEXITSTATUS(sdl.status) == 0) << sdl.output;
    EXPECT_NE(sdl.output.find("display sdl\n"), std::string::npos) << sdl.output;
    EXPECT_EQ(sdl.output.find("FAILED"), std::string::npos) << sdl.output;
}

INSTANTIATE_TEST_SUITE_P(Screens, LostSoundBox, ::testing::ValuesIn(kListenings),
                         [](const ::testing::TestParamInfo<Listening>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
