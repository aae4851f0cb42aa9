// End to end through the real decoder: every answer part of the sample
// course, spoken by voices the score curve was not fitted on, with the
// microphone's noise floor, through the headless wave input, the wrapper
// and the engine. Against a question's answer part, the part itself must
// reach the default acceptance level (4) and the question's other parts
// must stay below it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/speech/sphinx_decoder.h"
#include "reco_fixture.h"
#include "tests/platform/speech/spoken_fixtures.h"

namespace kestrova::test {
namespace {

namespace stdfs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitisers a listening costs ten times as long: the whole
// measurement would take half an hour. The rates are asserted by the
// optimised build; here one voice goes through the first questions so that
// the same path is still checked for memory faults.
constexpr bool kMeasureRates = false;
#else
constexpr bool kMeasureRates = true;
#endif

// All five held-out voices: with fewer, a single extra miss would cross the
// 95% line, so the check would say more about one voice than about the
// recogniser. KESTROVA_ACCURACY_VOICES=quick runs three of them.
std::vector<std::string> AccuracyVoices() {
    if (!kMeasureRates) return {check_voices().front()};
    if (const char* v = std::getenv("KESTROVA_ACCURACY_VOICES"); v && std::string(v) == "quick")
        return {"en-gb-scotland", "en-us+f3", "en+m7"};
    return check_voices();
}

class RecoAccuracy : public RecoTest {
protected:
    void SetUp() override {
        Prepare(false);
        sample = std::string(KESTROVA_BINARY_DIR) + "/courses/ANG10001/cours.qv";
    }
    bool Ready() {
        return speech::model_installed(speech::english_model()) && speech_tools_present() && stdfs::exists(sample);
    }
    // The sample course with a recognition database of its answer parts.
    void OpenSampleCourse() {
        home.folder().write("course/.keep", "");
        stdfs::copy_file(sample, Native(courseDir + "cours.qv"));
        course = std::make_unique<CBaseCours>(9);
        ASSERT_NE(LoadCourseFileWithRetry(*course, CString((courseDir + "cours.qv").c_str()), 1), 0u);
        std::vector<speech::Phrase> dialog;
        for (WORD l = 1; l <= course->GetLessonCount(); ++l)
            for (WORD a = 1; a <= course->GetAnswerCount(l); ++a)
                for (WORD p = 1; p <= course->GetPartCount(l, a); ++p)
                    dialog.push_back({static_cast<LPCSTR>(course->GetVocabularyPath(l, a, p, 0)),
                                      static_cast<LPCSTR>(course->GetPartText(l, a, p))});
        auto bytes = speech::packed_course_database(static_cast<LPCSTR>(course->GetCourseId()), "en-US",
                                                    {{"DIALOG", dialog}});
        ASSERT_FALSE(bytes.empty());
        home.folder().write("course/ASR32.RES", std::string(bytes.begin(), bytes.end()));
        reco = std::make_unique<CReco2>();
        ASSERT_TRUE(reco->Init(&owner));
        ASSERT_TRUE(reco->InitDatabases(course.get(), nullptr))
            << "status " << reco->GetStatus() << ", kind " << int(course->GetRecoKind()) << ", id "
            << static_cast<LPCSTR>(course->GetCourseId()) << ", errors " << owner.errors.size()
            << (owner.errors.empty() ? 0u : owner.errors[0]);
    }
    // The microphone says the text next.
    void Say(const std::string& text, const std::string& voice) {
        auto samples = spoken(text, voice, 11025);
        ASSERT_FALSE(samples.empty());
        std::string wav(44, '\0');
        CReco2::WriteWaveHeader(reinterpret_cast<BYTE*>(wav.data()), static_cast<DWORD>(samples.size() * 2));
        wav.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
        media::AudioSettings audio = media::current_audio_settings();
        audio.microphone = home.folder().write("said.wav", wav).string();
        audio.lead_in_ms = 1000;
        media::configure_audio(audio);
    }
    // One listening: the level of the result (0 for none). The clock moves
    // only while the engine listens and has heard every sample it was
    // given, so neither the cut nor the result depends on how fast this
    // machine is.
    int Listen(WORD& phrase) {
        owner.events.clear();
        owner.errors.clear();
        if (!reco->StartDialogueRecognition(nullptr, 4, "")) return -1;
        for (uint32_t t = 0; t < 10000 && !ResultsArrived() && owner.errors.empty();) {
            Pump();
            DWORD state = 0;
            AsrApi().getState(reco->GetRecognizer(), &state);
            if ((state == speech::kStateListening || state == speech::kStateSpeech) &&
                speech::pending_sample_blocks(reco->GetRecognizer()) == 0) {
                clock::advance_ms(10);
                // Every buffer the wave input filled is posted before the
                // next step: the device never runs out of buffers.
                media::audio_pump();
                t += 10;
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
        Pump();
        reco->FinReco();
        for (DWORD e : owner.errors) std::printf("ERROR\t%08x\n", e);
        phrase = 0;
        return ResultsArrived() ? reco->GetResult(phrase) : 0;
    }
    std::string sample;
};

TEST_F(RecoAccuracy, HeldOutVoicesReachTheirOwnPhraseAndNotTheOthers) {
    if (!Ready()) GTEST_SKIP() << "speech model, espeak-ng/sox or the built sample course missing";
    OpenSampleCourse();
    int ownTotal = 0, ownAccepted = 0, otherTotal = 0, otherBelow = 0;
    const WORD lessons = kMeasureRates ? course->GetLessonCount() : std::min<WORD>(course->GetLessonCount(), 2);
    for (const auto& voice : AccuracyVoices()) {
        int vo = 0, voa = 0, vt = 0, vtb = 0;
        for (WORD l = 1; l <= lessons; ++l) {
            std::vector<std::pair<WORD, WORD>> parts;
            for (WORD a = 1; a <= course->GetAnswerCount(l); ++a)
                for (WORD p = 1; p <= course->GetPartCount(l, a); ++p) parts.emplace_back(a, p);
            for (auto [a, p] : parts) {
                ASSERT_TRUE(reco->PrepareQuestion(l));
                ASSERT_TRUE(reco->PrepareAnswerPart(a, p));
                for (auto [sa, sp] : parts) {
                    Say(static_cast<LPCSTR>(course->GetPartText(l, sa, sp)), voice);
                    WORD phrase = 0;
                    const int level = Listen(phrase);
                    ASSERT_GE(level, 0) << "the listening did not start";
                    ASSERT_TRUE(owner.errors.empty()) << "engine error " << std::hex << owner.errors[0];
                    const bool own = sa == a && sp == p;
                    const bool accepted = phrase == 1 && level >= 4;
                    std::printf("ACC\t%s\t%u\t%u%u\t%u%u\t%s\t%u\t%d\n", voice.c_str(), l, a, p, sa, sp,
                                own ? "own" : "other", phrase, level);
                    (own ? vo : vt) += 1;
                    if (own && accepted) ++voa;
                    if (!own && !accepted) ++vtb;
                }
            }
        }
        std::printf("VOICE\t%s\town %d/%d\tother below %d/%d\n", voice.c_str(), voa, vo, vtb, vt);
        ownTotal += vo;
        ownAccepted += voa;
        otherTotal += vt;
        otherBelow += vtb;
    }
    std::printf("TOTAL\town %d/%d\tother below %d/%d\n", ownAccepted, ownTotal, otherBelow, otherTotal);
    ASSERT_GT(ownTotal, 0);
    if (!kMeasureRates) return;
    EXPECT_GE(ownAccepted * 100, ownTotal * 95);
    EXPECT_GE(otherBelow * 100, otherTotal * 90);
}

}  // namespace
}  // namespace kestrova::test
