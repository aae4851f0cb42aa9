// What the engine hears of the microphone: every sample the capture gave,
// once and in order, however long the thread that hands the samples on is
// busy and however loaded the machine. The real capture path: SDL's capture
// (its disk driver, which reads a recording at the pace of a sound card and
// delivers it whether or not anyone takes it), the wave input's buffers,
// their window messages to the wrapper, the engine.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/speech/scripted_engine.h"
#include "reco_fixture.h"
#include "tests/support/real_time.h"

namespace kestrova::test {
namespace {

namespace stdfs = std::filesystem;

// Whether this process holds `path` open.
bool held_open(const stdfs::path& path) {
    std::error_code ec;
    for (const auto& fd : stdfs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code link_ec;
        if (stdfs::read_symlink(fd.path(), link_ec) == path) return true;
    }
    return false;
}

// `seconds` of samples no stretch of which repeats another, none of them 0.
std::vector<int16_t> unlike_itself(int seconds) {
    std::vector<int16_t> v(static_cast<size_t>(seconds) * 11025);
    uint32_t x = 12345;
    for (int16_t& s : v) {
        x = x * 1103515245u + 12345u;
        s = static_cast<int16_t>(static_cast<int32_t>(x >> 16) - 32768);
        if (s == 0) s = 1;
    }
    return v;
}

// Where `said` starts in what the engine heard, and how much of it follows
// there as it was said.
size_t heard_as_said(const std::vector<int16_t>& heard, const std::vector<int16_t>& said, size_t* at) {
    const auto first = std::search(heard.begin(), heard.end(), said.begin(), said.begin() + 64);
    *at = static_cast<size_t>(first - heard.begin());
    size_t same = 0;
    while (*at + same < heard.size() && same < said.size() && heard[*at + same] == said[same]) ++same;
    return same;
}

class RecoCaptureOrder : public RecoTest {
protected:
    void SetUp() override {
        RecoTest::SetUp();
        said = unlike_itself(3);
        recording = home.folder().write("said.raw", std::string(reinterpret_cast<const char*>(said.data()),
                                                                said.size() * 2));
        recording = stdfs::canonical(recording);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", recording.c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", (home.folder().path() / "played.raw").c_str(), 1);
        media::AudioSettings audio;
        audio.backend = "sdl";
        audio.mix_rate = 11025;
        media::configure_audio(audio);
        OpenCourse();
    }
    void TearDown() override {
        RecoTest::TearDown();
        for (const char* v : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIOFILE"}) unsetenv(v);
    }
    std::vector<int16_t> said;
    stdfs::path recording;
};

// The thread that takes the buffers is busy (drawing, say) for the whole
// recording, three times as long as the input's buffers hold, while every
// core of the machine is taken too: once it takes them again, the engine
// hears the recording whole.
TEST_F(RecoCaptureOrder, ABusyThreadOnABusyMachineLosesNoSampleOfTheRecording) {
    ASSERT_TRUE(reco->PrepareAnswerPart(1, 1));
    ASSERT_TRUE(reco->StartDialogueRecognition(nullptr, 4, ""));
    ASSERT_TRUE(HoldsWithin([&] { return held_open(recording); }, "the capture to open the recording"));
    std::atomic<bool> loaded{true};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&loaded] {
            while (loaded) {
            }
        });
    // The capture has read the whole recording (and closed it) while no
    // buffer came back.
    const bool read = HoldsWithin([&] { return !held_open(recording); }, "the capture to read the recording to its end");
    loaded = false;
    for (std::thread& t : load) t.join();
    ASSERT_TRUE(read);
    ASSERT_TRUE(HoldsWithin(
        [&] {
            Pump();
            return speech::scripted_samples_heard().size() >= said.size() + 11025;
        },
        "the engine to hear the recording"))
        << "the engine heard " << speech::scripted_samples_heard().size() << " samples";
    reco->FinReco();
    size_t at = 0;
    const std::vector<int16_t> heard = speech::scripted_samples_heard();
    EXPECT_EQ(heard_as_said(heard, said, &at), said.size()) << "the recording starts at sample " << at << " of "
                                                       << heard.size() << " heard";
}

// The wrapper's own loops on the headless microphone.
class RecoOwnLoop : public RecoTest {};

// A result whose state word is late makes the wrapper wait half a second in
// its own loop, in the middle of the answer, while the listening goes on:
// what the input gives meanwhile is heard after the loop, in order.
TEST_F(RecoOwnLoop, WhatComesWhileTheWrapperWaitsInItIsHeardAfterItInOrder) {
    OpenCourse(SmallCourse());
    const std::vector<int16_t> said = unlike_itself(2);
    MicrophoneSays(said);
    // Speech 200 ms into the listening, the result 400 ms later, 300 ms
    // into the answer (the microphone's lead-in is 300 ms).
    speech::ScriptedOutcome late;
    late.kind = speech::ScriptedOutcome::Kind::stuck;
    late.results = {{"00111", 7000}};
    speech::script_outcome(late);
    ASSERT_TRUE(reco->PrepareAnswerPart(1, 1));
    ASSERT_TRUE(reco->StartDialogueRecognition(nullptr, 4, ""));
    const size_t through = said.size() + 11025;  // the lead-in, the answer and the floor after it
    ASSERT_TRUE(RunUntil([&] { return speech::scripted_samples_heard().size() >= through; }, 8000))
        << "the engine heard " << speech::scripted_samples_heard().size() << " samples";
    EXPECT_TRUE(ResultsArrived());
    const std::vector<WORD> calls = speech::scripted_call_log();
    EXPECT_GE(std::count(calls.begin(), calls.end(), speech::kOrdGetState), 10)
        << "the wrapper never waited in its own loop for the results' state";
    reco->FinReco();
    size_t at = 0;
    const std::vector<int16_t> heard = speech::scripted_samples_heard();
    EXPECT_EQ(heard_as_said(heard, said, &at), said.size()) << "the answer starts at sample " << at << " of "
                                                             << heard.size() << " heard";
}

}  // namespace
}  // namespace kestrova::test
