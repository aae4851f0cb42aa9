// Listening through the scripted engine on the headless wave input: results
// and levels, the recording kept and saved, and every engine error and
// timeout the wrapper handles.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/media/capture.h"
#include "reco_fixture.h"
#include "tests/support/kept_recording.h"

namespace kestrova::test {
namespace {

using speech::ScriptedOutcome;
using Kind = ScriptedOutcome::Kind;

ScriptedOutcome Results(std::vector<std::pair<std::string, WORD>> r, uint32_t speech = 200, uint32_t after = 600) {
    ScriptedOutcome o;
    o.kind = Kind::results;
    o.results = std::move(r);
    o.speech_after_ms = speech;
    o.result_after_ms = after;
    return o;
}

class RecoListening : public RecoTest {
protected:
    void SetUp() override {
        RecoTest::SetUp();
        OpenCourse(SmallCourse({0, 0, 1500, 0, 0}));
    }
    // A dialogue answer part heard with the scripted outcome: the level.
    int Answer(WORD answer, WORD part, ScriptedOutcome o, WORD& phrase, WORD acceptLevel = 4) {
        speech::script_outcome(std::move(o));
        EXPECT_TRUE(reco->PrepareAnswerPart(answer, part));
        EXPECT_TRUE(reco->StartDialogueRecognition(nullptr, acceptLevel, (data + "answer.wav").c_str()));
        EXPECT_TRUE(RunUntil([&] { return ResultsArrived(); }, 3000));
        reco->FinReco();
        return reco->GetResult(phrase);
    }
    std::vector<BYTE> ReadFile(const std::string& windows) {
        std::ifstream in(Native(windows), std::ios::binary);
        return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(RecoListening, LevelsFollowTheBoundsAndTheBoostOfTheAnsweredSentence) {
    struct Case {
        WORD answer, part, score;
        std::string said;
        int level;
        WORD phrase;
    } cases[] = {
        {0, 1, 461, "00121", 2, 2},  // a score on a bound takes that bound's level
        {0, 1, 462, "00121", 3, 2},
        {0, 1, 9700, "00111", 7, 1},
        {0, 1, 1, "00131", 1, 3},
        {0, 1, 5000, "99999", 0, 0},  // not an expected phrase: nothing recognised
        // Answer 2 part 2 is sentence 3, of weight 1500: 3000 is boosted to
        // 3630 (level 4). The weight is that of the sentence said, not of
        // answer 1 (the phrase number) part 2.
        {2, 2, 3000, "00122", 4, 1},
    };
    for (const auto& c : cases) {
        owner.events.clear();
        WORD phrase = 77;
        EXPECT_EQ(Answer(c.answer, c.part, Results({{c.said, c.score}}), phrase), c.level) << c.score;
        EXPECT_EQ(phrase, c.phrase) << c.score;
    }
    owner.events.clear();
    WORD phrase = 0;
    EXPECT_EQ(Answer(0, 1, Results({{"00111", 9000}}), phrase, 1), 1);  // acceptance level 1
    EXPECT_TRUE(owner.errors.empty());
}

TEST_F(RecoListening, TheBoostNeverLiftsAMiddlingScoreToSeven) {
    // Sentence 3 weighs 1500: 8500 boosted passes 9616, yet its own level
    // is 6, so 7 is allowed; 8000 (level 5) boosted stays at 6.
    for (auto [score, level] : {std::pair<WORD, int>{8500, 7}, {8000, 6}, {59999, 7}}) {
        owner.events.clear();
        WORD phrase = 0;
        EXPECT_EQ(Answer(2, 2, Results({{"00122", score}}), phrase), level) << score;
    }
}

TEST_F(RecoListening, ThePronunciationRecordingIsTrimmedNormalisedAndSaved) {
    // The student says a 500 ms tone after the microphone's 300 ms floor.
    std::vector<int16_t> tone(5512);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(6000 * std::sin(i * 0.3));
    MicrophoneSays(tone);

    speech::script_outcome(Results({{"00121", 7000}}, 400, 1500));
    ASSERT_TRUE(reco->PreparePhrase(2, TRUE));
    const std::string path = data + "phrase.wav";
    ASSERT_TRUE(reco->StartPronunciationRecognition(nullptr, path.c_str()));
    ASSERT_TRUE(RunUntil([&] { return ResultsArrived(); }, 3000));
    EXPECT_FALSE(reco->IsRunning());  // one phrase: the result ends the listening
    EXPECT_EQ(owner.blinks, 1);
    auto bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 44u);
    BYTE header[44];
    const DWORD count = static_cast<DWORD>((bytes.size() - 44) / 2);
    CReco2::WriteWaveHeader(header, count * 2);
    EXPECT_EQ(std::memcmp(bytes.data(), header, 44), 0);
    // The tone and 100 ms each side, to within a 20 ms window.
    EXPECT_NEAR(static_cast<int>(count), 5512 + 2 * 1102, 220);
    int peak = 0;
    for (DWORD i = 0; i < count; ++i) {
        int16_t s;
        std::memcpy(&s, bytes.data() + 44 + 2 * i, 2);
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    EXPECT_GE(peak, 22936);
    WORD phrase = 0;
    EXPECT_EQ(reco->GetResult(phrase), 5);
    // The recording is gone: the level is 0 without its file.
    std::filesystem::remove(Native(path));
    EXPECT_EQ(reco->GetResult(phrase), 0);
}

TEST_F(RecoListening, ExerciseTextNeedsTheLevelsThreshold) {
    ASSERT_TRUE(reco->LoadExerciseVocabulary("type2.005"));
    // An exercise listening starts only with no vocabulary active.
    EXPECT_TRUE(reco->StartExerciseRecognition(TRUE) == FALSE);
    reco->StopExerciseRecognition();
    speech::script_outcome(Results({{"SINGLE", 9000}, {"2", 2999}}));
    ASSERT_TRUE(reco->StartExerciseRecognition(TRUE));
    ASSERT_TRUE(RunUntil([&] { return ResultsArrived(); }, 3000));
    EXPECT_EQ(reco->GetAcceptedText(1), CString("2"));
    EXPECT_EQ(reco->GetAcceptedText(2), CString(""));
    EXPECT_EQ(reco->GetAcceptedText(8), CString(""));
    EXPECT_TRUE(reco->StopExerciseRecognition());
}

TEST_F(RecoListening, BuffersThatArriveWhileBusyAreNotLostToTheListening) {
    // Continuous exercise listening with three results whose state word
    // never says "results": each makes the wrapper wait 500 ms, 25 buffers,
    // in its own loop. Buffers dropped there would leave none after the
    // third; they wait, and are heard after each loop.
    ASSERT_TRUE(reco->LoadExerciseVocabulary("type2.005"));
    // An exercise listening starts only with no vocabulary active.
    EXPECT_TRUE(reco->StartExerciseRecognition(TRUE) == FALSE);
    reco->StopExerciseRecognition();
    for (int i = 0; i < 3; ++i) {
        ScriptedOutcome stuck = Results({{"1", 5000}});
        stuck.kind = Kind::stuck;
        speech::script_outcome(stuck);
    }
    speech::script_outcome(Results({{"3", 6000}}));
    ASSERT_TRUE(reco->StartExerciseRecognition(FALSE));
    ASSERT_TRUE(RunUntil([&] { return reco->GetAcceptedText(1) == "3"; }, 6000));
    EXPECT_TRUE(reco->IsRunning());
    reco->StopExerciseRecognition();
}

TEST_F(RecoListening, AnUtteranceLongerThanTheRingStopsWithCategoryThree) {
    // Speech begins 100 ms in, so the kept utterance starts at the ring's
    // first sample; it must still be caught before it overwrites itself.
    speech::script_outcome(Results({{"00111", 7000}}, 100, 20000));
    ASSERT_TRUE(reco->PrepareAnswerPart(1, 1));
    ASSERT_TRUE(reco->StartDialogueRecognition(nullptr, 4, (data + "long.wav").c_str()));
    ASSERT_TRUE(RunUntil([&] { return !owner.errors.empty(); }, 7000));
    EXPECT_EQ(Category(owner.errors[0]), kRecoErrTooLong);
    EXPECT_FALSE(reco->IsRunning());
    EXPECT_EQ(owner.events.back(), kRecoErrTooLong);
}

// The answer ends 1.7 s into the listening, and its decode takes 6 s more
// (a loaded machine): longer than the ring holds, counted from the speech's
// start, yet the answer was short. It is taken, and its recording ends with
// the answer, not with the wait for the decode.
TEST_F(RecoListening, ASlowDecodeNeverMakesAShortAnswerTooLong) {
    ScriptedOutcome slow = Results({{"00111", 7000}}, 200, 1700);
    slow.decode_ms = 6000;
    speech::script_outcome(slow);
    ASSERT_TRUE(reco->PrepareAnswerPart(1, 1));
    const std::string path = data + "slow.wav";
    ASSERT_TRUE(reco->StartDialogueRecognition(nullptr, 4, path.c_str()));
    ASSERT_TRUE(RunUntil([&] { return ResultsArrived() || !owner.errors.empty(); }, 12000));
    ASSERT_TRUE(owner.errors.empty()) << "category " << int(Category(owner.errors[0]));
    reco->FinReco();
    WORD phrase = 0;
    EXPECT_EQ(reco->GetResult(phrase), 5);
    EXPECT_EQ(phrase, 1);
    const auto bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 44u);
    // The answer, the trim's margins and the few blocks heard before the
    // engine's word came: far from the 7.7 s the listening lasted.
    EXPECT_LT((bytes.size() - 44) / 2, 2500u * 11025 / 1000) << "samples saved";
}

// The engine hears nothing while the first samples are handed on (its
// thread gets no time on a loaded machine), then catches up, so its word
// that speech began comes when the samples handed on are past it: by a
// second, or by more than the ring holds. The answer, speech heard 300 ms
// into it, is taken, not too long, and kept whole from before its start.
TEST_F(RecoListening, AnEngineBehindTheSamplesStillKeepsTheWholeAnswer) {
    const std::vector<int16_t> said = LoudUnlikeItself(16538);
    MicrophoneSays(said);
    for (const int late_ms : {0, 1000, 6000}) {
        SCOPED_TRACE("the engine hears from " + std::to_string(late_ms) + " ms on");
        owner.events.clear();
        owner.errors.clear();
        speech::script_outcome(Results({{"00111", 7000}}, 600, 1900));
        ASSERT_TRUE(reco->PrepareAnswerPart(1, 1));
        const std::string path = data + "late.wav";
        struct LetGo {
            ~LetGo() { speech::hold_hearing(false); }
        } let_go;
        speech::hold_hearing(true);
        ASSERT_TRUE(reco->StartDialogueRecognition(nullptr, 4, path.c_str()));
        for (int t = 0; t < late_ms; t += 10) {
            clock::advance_ms(10);
            media::audio_pump();
            Pump();
        }
        EXPECT_GE(speech::pending_sample_blocks(reco->GetRecognizer()), size_t(late_ms / 20));
        speech::hold_hearing(false);
        ASSERT_TRUE(RunUntil([&] { return ResultsArrived() || !owner.errors.empty(); }, 3000));
        ASSERT_TRUE(owner.errors.empty()) << "category " << int(Category(owner.errors[0]));
        reco->FinReco();
        const auto bytes = ReadFile(path);
        ASSERT_GT(bytes.size(), 44u);
        std::vector<int16_t> kept((bytes.size() - 44) / 2);
        std::memcpy(kept.data(), bytes.data() + 44, kept.size() * 2);
        size_t at = 0;
        EXPECT_EQ(HoldsWhole(kept, said, &at), "");
        EXPECT_GT(at, 0u);
    }
}

// A screen ends a listening (its pause, its leave) more than the ring's 5 s
// after it started, before the engine called the answer too long: with no
// word of speech from the engine, or with the engine held behind the
// samples once it heard speech begin. What is kept is the ring's worth that
// came last, not what is left past a whole ring (2 s of the 7).
TEST_F(RecoListening, AListeningEndedPastTheRingKeepsTheRingsWorth) {
    MicrophoneSays(LoudUnlikeItself(11025 * 9));
    struct Stopped {
        const char* name;
        uint32_t speech_ms;  // when the engine hears speech begin
    };
    for (const Stopped c : {Stopped{"no speech heard", 30000}, Stopped{"the engine held after speech began", 300}}) {
        SCOPED_TRACE(c.name);
        owner.errors.clear();
        const int blinks = owner.blinks;
        speech::script_outcome(Results({{"00111", 7000}}, c.speech_ms, 30000));
        ASSERT_TRUE(reco->PrepareAnswerPart(1, 1));
        const std::string path = data + "stopped.wav";
        struct LetGo {
            ~LetGo() { speech::hold_hearing(false); }
        } let_go;
        ASSERT_TRUE(reco->StartDialogueRecognition(nullptr, 4, path.c_str()));
        int spent = 0;
        const bool held = c.speech_ms < 1000;
        if (held) {
            ASSERT_TRUE(RunUntil([&] { return owner.blinks > blinks; }, 2000));
            speech::hold_hearing(true);
        }
        for (; spent < 7000; spent += 10) {
            clock::advance_ms(10);
            media::audio_pump();
            Pump();
            // An engine that hears, and says nothing: left behind on a loaded
            // machine it would take none of its outcome, which the next case
            // would then be given.
            if (!held) AwaitEngine();
        }
        ASSERT_TRUE(owner.errors.empty()) << "category " << int(Category(owner.errors[0]));
        ASSERT_TRUE(reco->IsRunning());
        reco->FinReco();
        const auto bytes = ReadFile(path);
        ASSERT_GT(bytes.size(), 44u);
        const size_t kept = (bytes.size() - 44) / 2;
        EXPECT_LE(kept, size_t(CReco2::kRingSamples));
        EXPECT_GE(kept, size_t(CReco2::kRingSamples) - 11025 / 5) << "samples saved";
    }
}

TEST_F(RecoListening, EngineErrorsAndRefusals) {
    // An error posted while listening: category 20 with the engine's number.
    ScriptedOutcome error;
    error.kind = Kind::error;
    error.error = 42;
    speech::script_outcome(error);
    ASSERT_TRUE(reco->PrepareAnswerPart(1, 1));
    ASSERT_TRUE(reco->StartDialogueRecognition(nullptr, 4, ""));
    ASSERT_TRUE(RunUntil([&] { return !owner.errors.empty(); }, 3000));
    EXPECT_EQ(owner.errors[0], (DWORD{kRecoErrEngine} << 24) | 42u);
    // Starting again while running: category 10.
    owner.errors.clear();
    EXPECT_FALSE(reco->StartPronunciationRecognition(nullptr, ""));
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(Category(owner.errors[0]), kRecoErrRunning);
    reco->FinReco();
    // The engine refusing to begin an utterance: category 20, nothing left
    // open (the next start works).
    owner.errors.clear();
    speech::script_failure({speech::kOrdBeginUtterance, speech::kErrWrongState, 1});
    EXPECT_FALSE(reco->StartPronunciationRecognition(nullptr, ""));
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(Category(owner.errors[0]), kRecoErrEngine);
    EXPECT_EQ((owner.errors[0] >> 16) & 0xFF, speech::kErrWrongState);
    EXPECT_FALSE(reco->IsRunning());
    speech::script_outcome(Results({{"00111", 7000}}));
    EXPECT_TRUE(reco->StartPronunciationRecognition(nullptr, ""));
    reco->FinReco();
}

TEST_F(RecoListening, SilenceNeverEndsTheListeningByItself) {
    ScriptedOutcome quiet;
    quiet.kind = Kind::silence;
    speech::script_outcome(quiet);
    ASSERT_TRUE(reco->PrepareAnswerPart(1, 1));
    ASSERT_TRUE(reco->StartDialogueRecognition(nullptr, 4, (data + "quiet.wav").c_str()));
    EXPECT_FALSE(RunUntil([&] { return ResultsArrived(); }, 2000));
    EXPECT_TRUE(reco->IsRunning());
    reco->FinReco();
    EXPECT_FALSE(reco->IsRunning());
    WORD phrase = 5;
    EXPECT_EQ(reco->GetResult(phrase), 0);
    EXPECT_EQ(phrase, 0);
}

TEST_F(RecoListening, AnInputThatLosesItsDeviceEndsTheListeningAndIsReportedOnceAsAWaveInputFailure) {
    ScriptedOutcome quiet;
    quiet.kind = Kind::silence;
    speech::script_outcome(quiet);
    ASSERT_TRUE(reco->PrepareAnswerPart(1, 1));
    ASSERT_TRUE(reco->StartDialogueRecognition(nullptr, 4, (data + "lost.wav").c_str()));
    ASSERT_FALSE(RunUntil([&] { return !owner.errors.empty(); }, 500));
    media::lose_audio_devices();
    ASSERT_TRUE(RunUntil([&] { return !reco->IsRunning(); }, 1000)) << "the listening went on without a device";
    // One report for the fifty buffers that came back, a failure of the
    // wave input (busy is only an input held by another); the view hears of
    // it once.
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(Category(owner.errors[0]), kRecoErrWaveIn);
    EXPECT_EQ((owner.errors[0] >> 16) & 0xFF, DWORD{MMSYSERR_NODRIVER});
    EXPECT_EQ(owner.events, std::vector<int>{kRecoErrWaveIn});
    // The next listening cannot start, and says so the same way.
    owner.errors.clear();
    speech::script_outcome(quiet);
    EXPECT_FALSE(reco->StartPronunciationRecognition(nullptr, ""));
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(Category(owner.errors[0]), kRecoErrWaveIn);
    EXPECT_FALSE(reco->IsRunning());
    // ... and leaves the input free.
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16, 0};
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &fmt, 0, 0, WAVE_FORMAT_QUERY), 0u);
}

CReco2* g_loseWhileBusy = nullptr;

TEST_F(RecoListening, AnInputLostWhileTheWrapperWaitsInItsOwnLoopEndsTheListeningAfterIt) {
    // Results whose state word never says so: the wrapper waits for them in
    // its own loop, where the buffers coming back are not handled.
    ScriptedOutcome stuck = Results({{"00111", 7000}});
    stuck.kind = Kind::stuck;
    speech::script_outcome(stuck);
    ASSERT_TRUE(reco->PrepareAnswerPart(1, 1));
    ASSERT_TRUE(reco->StartDialogueRecognition(nullptr, 4, ""));
    g_loseWhileBusy = reco.get();
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
        if (g_loseWhileBusy && g_loseWhileBusy->IsBusy()) {
            g_loseWhileBusy = nullptr;
            media::lose_audio_devices();
        }
    });
    const bool ended = RunUntil([&] { return !g_loseWhileBusy && !reco->IsRunning(); }, 3000);
    KillTimer(nullptr, timer);
    ASSERT_EQ(g_loseWhileBusy, nullptr) << "the wrapper never waited in its own loop";
    g_loseWhileBusy = nullptr;
    ASSERT_TRUE(ended) << "the listening went on without a device";
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(Category(owner.errors[0]), kRecoErrWaveIn);
}

TEST_F(RecoListening, ABusyWaveInputIsRetriedThenReportedAsBusy) {
    HWAVEIN other = nullptr;
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16, 0};
    ASSERT_EQ(waveInOpen(&other, WAVE_MAPPER, &fmt, 0, 0, CALLBACK_NULL), 0u);
    ASSERT_TRUE(reco->PrepareAnswerPart(1, 1));
    const uint64_t before = clock::monotonic_ms();
    EXPECT_FALSE(reco->StartDialogueRecognition(nullptr, 4, ""));
    EXPECT_GE(clock::monotonic_ms() - before, 19u * 500);
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(Category(owner.errors[0]), kRecoErrWaveBusy);
    waveInClose(other);
}

TEST_F(RecoListening, ARecognizerNotReadyIsAwaitedThenReopenedThenReloaded) {
    struct Case {
        int notReady;
        bool opens;
        int openEngineCalls;
    } cases[] = {{3, true, 1}, {4, true, 2}, {5, true, 3}, {6, false, 3}};
    for (const auto& c : cases) {
        speech::clear_script();
        speech::script_failure({speech::kOrdOpenRecognizer, 1, c.notReady});
        owner.errors.clear();
        EXPECT_EQ(reco->OpenEngine("QV", "Win32"), c.opens ? TRUE : FALSE) << c.notReady;
        auto log = speech::scripted_call_log();
        EXPECT_EQ(std::count(log.begin(), log.end(), speech::kOrdOpenEngine), c.openEngineCalls) << c.notReady;
        EXPECT_EQ(reco->GetStatus(), c.opens ? 0 : CReco2::kEngineFailed);
    }
    // The engine itself refusing to open: category 20, status 20.
    speech::clear_script();
    speech::script_failure({speech::kOrdOpenEngine, speech::kErrNoDatabase, 1});
    owner.errors.clear();
    EXPECT_FALSE(reco->OpenEngine("QV", "Win32"));
    ASSERT_FALSE(owner.errors.empty());
    EXPECT_EQ(owner.errors[0] >> 16, (DWORD{kRecoErrEngine} << 8) | speech::kErrNoDatabase);
}

}  // namespace
}  // namespace kestrova::test
