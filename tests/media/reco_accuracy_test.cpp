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
#include <string>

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

// Pass marks in tenths of a percent. The levels repeat exactly from run to
// run, so the marks leave room only for another build's arithmetic:
// docs/speech-calibration.md gives the rates they stand below.
constexpr int kOwnPassMark = 955;
constexpr int kOtherPassMark = 960;
constexpr int kNearMissPassMark = 900;
constexpr int kLearnerParts = 3;
constexpr int kLearnerOwnPassMark = 970;
constexpr int kLearnerOtherPassMark = 970;

// All five held-out voices: with fewer, a single extra miss would cross the
// 95% line, so the check would say more about one voice than about the
// recogniser. KESTROVA_ACCURACY_VOICES=quick runs three of them.
std::vector<std::string> AccuracyVoices() {
    if (!kMeasureRates) return {check_voices().front()};
    if (const char* v = std::getenv("KESTROVA_ACCURACY_VOICES"); v && std::string(v) == "quick")
        return {"en-gb-scotland", "en-us+f3", "en+m7"};
    return check_voices();
}

// Words two sentences share ("to", "please"): a wrong answer that shares
// wording with the expected one is the near miss a learner makes.
std::string SharedWords(const std::string& a, const std::string& b) {
    const auto wa = speech::dictionary_words(a), wb = speech::dictionary_words(b);
    std::vector<std::string> shared;
    for (const auto& w : wa)
        if (std::find(wb.begin(), wb.end(), w) != wb.end() && std::find(shared.begin(), shared.end(), w) == shared.end())
            shared.push_back(w);
    std::string out;
    for (const auto& w : shared) out += (out.empty() ? "" : " ") + w;
    return out;
}

// What one set of voices gave: own phrases accepted, other sentences kept
// below level 4, and the near misses among the others.
struct Rates {
    int ownTotal = 0, ownAccepted = 0, otherTotal = 0, otherBelow = 0, nearTotal = 0, nearBelow = 0;
};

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
    //
    // While the engine works (blocks not heard yet, or decoding) the clock
    // waits in real time. When nothing moves for kStallLimit of real time
    // (its state, the blocks it has not heard, what it told the owner), the
    // listening ends and `stalled` says where it stopped.
    int Listen(WORD& phrase) {
        owner.events.clear();
        owner.errors.clear();
        stalled.clear();
        if (!reco->StartDialogueRecognition(nullptr, 4, "")) return -1;
        struct Progress {
            DWORD state;
            size_t pending;
            size_t events;
            bool operator==(const Progress&) const = default;
        };
        const Progress moved{~DWORD{0}, 0, 0};  // no engine state: the clock just moved
        Progress last = moved;
        auto since = std::chrono::steady_clock::now();
        for (uint32_t t = 0; t < 10000 && !ResultsArrived() && owner.errors.empty();) {
            Pump();
            DWORD state = 0;
            AsrApi().getState(reco->GetRecognizer(), &state);
            const size_t pending = speech::pending_sample_blocks(reco->GetRecognizer());
            if ((state == speech::kStateListening || state == speech::kStateSpeech) && pending == 0) {
                clock::advance_ms(10);
                // Every buffer the wave input filled is posted before the
                // next step: the device never runs out of buffers.
                media::audio_pump();
                t += 10;
                last = moved;
                continue;
            }
            const Progress now{state, pending, owner.events.size()};
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > kStallLimit) {
                stalled = "the recogniser stopped moving after " + std::to_string(t) + " ms of listening: state " +
                          std::to_string(state) + ", " + std::to_string(pending) + " sample blocks not heard, " +
                          std::to_string(owner.events.size()) + " notifications, no result";
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        Pump();
        reco->FinReco();
        for (DWORD e : owner.errors) std::printf("ERROR\t%08x\n", e);
        phrase = 0;
        return ResultsArrived() ? reco->GetResult(phrase) : 0;
    }
    // Every answer part of the course said by each voice against each
    // answer part of its question; prints a line per listening and the
    // near-miss table.
    Rates MeasureVoices(const std::vector<std::string>& voices);
    static constexpr auto kStallLimit = std::chrono::minutes(2);
    std::string sample;
    std::string stalled;
};

Rates RecoAccuracy::MeasureVoices(const std::vector<std::string>& voices) {
    Rates r;
    // Near misses: said sentence and expected one, the voices that were
    // accepted anyway out of those that said it.
    struct NearMiss {
        std::string said, expected, shared;
        int accepted = 0, heard = 0;
    };
    std::vector<NearMiss> nearMisses;
    auto nearMiss = [&](const std::string& said, const std::string& expected) -> NearMiss* {
        for (auto& n : nearMisses)
            if (n.said == said && n.expected == expected) return &n;
        std::string shared = SharedWords(said, expected);
        if (shared.empty()) return nullptr;
        nearMisses.push_back({said, expected, shared});
        return &nearMisses.back();
    };
    CBaseCours& course = *this->course;
    const WORD lessons = kMeasureRates ? course.GetLessonCount() : std::min<WORD>(course.GetLessonCount(), 2);
    for (const auto& voice : voices) {
        int vo = 0, voa = 0, vt = 0, vtb = 0;
        for (WORD l = 1; l <= lessons; ++l) {
            std::vector<std::pair<WORD, WORD>> parts;
            for (WORD a = 1; a <= course.GetAnswerCount(l); ++a)
                for (WORD p = 1; p <= course.GetPartCount(l, a); ++p) parts.emplace_back(a, p);
            for (auto [a, p] : parts) {
                EXPECT_TRUE(reco->PrepareQuestion(l));
                EXPECT_TRUE(reco->PrepareAnswerPart(a, p));
                for (auto [sa, sp] : parts) {
                    Say(static_cast<LPCSTR>(course.GetPartText(l, sa, sp)), voice);
                    WORD phrase = 0;
                    const int level = Listen(phrase);
                    EXPECT_TRUE(stalled.empty()) << stalled;
                    EXPECT_GE(level, 0) << "the listening did not start";
                    EXPECT_TRUE(owner.errors.empty()) << "engine error " << std::hex << owner.errors[0];
                    if (!stalled.empty() || level < 0 || !owner.errors.empty()) return {};
                    const bool own = sa == a && sp == p;
                    const bool accepted = phrase == 1 && level >= 4;
                    std::printf("ACC\t%s\t%u\t%u%u\t%u%u\t%s\t%u\t%d\n", voice.c_str(), l, a, p, sa, sp,
                                own ? "own" : "other", phrase, level);
                    (own ? vo : vt) += 1;
                    if (own && accepted) ++voa;
                    if (!own && !accepted) ++vtb;
                    if (!own)
                        if (NearMiss* n = nearMiss(static_cast<LPCSTR>(course.GetPartText(l, sa, sp)),
                                                   static_cast<LPCSTR>(course.GetPartText(l, a, p)))) {
                            ++n->heard;
                            n->accepted += accepted ? 1 : 0;
                        }
                }
            }
        }
        std::printf("VOICE\t%s\town %d/%d\tother below %d/%d\n", voice.c_str(), voa, vo, vtb, vt);
        r.ownTotal += vo;
        r.ownAccepted += voa;
        r.otherTotal += vt;
        r.otherBelow += vtb;
    }
    std::printf("TOTAL\town %d/%d\tother below %d/%d\n", r.ownAccepted, r.ownTotal, r.otherBelow, r.otherTotal);
    std::printf("NEAR MISS\tsaid\texpected\tshared words\taccepted\n");
    for (const auto& n : nearMisses) {
        std::printf("NEAR MISS\t%s\t%s\t%s\t%d/%d\n", n.said.c_str(), n.expected.c_str(), n.shared.c_str(),
                    n.accepted, n.heard);
        r.nearTotal += n.heard;
        r.nearBelow += n.heard - n.accepted;
    }
    std::printf("NEAR MISS\tall pairs\tbelow level 4 %d/%d\n", r.nearBelow, r.nearTotal);
    return r;
}

TEST_F(RecoAccuracy, HeldOutVoicesReachTheirOwnPhraseAndNotTheOthers) {
    if (!Ready()) GTEST_SKIP() << "speech model, espeak-ng/sox or the built sample course missing";
    OpenSampleCourse();
    const Rates r = MeasureVoices(AccuracyVoices());
    ASSERT_GT(r.ownTotal, 0);
    if (!kMeasureRates) return;
    EXPECT_GE(r.ownAccepted * 1000, r.ownTotal * kOwnPassMark);
    EXPECT_GE(r.otherBelow * 1000, r.otherTotal * kOtherPassMark);
    EXPECT_GE(r.nearBelow * 1000, r.nearTotal * kNearMissPassMark);
}

// The learner voices in three parts of six, which ctest runs side by side;
// each part is asserted on its own.
class RecoAccuracyLearners : public RecoAccuracy, public ::testing::WithParamInterface<int> {};

TEST_P(RecoAccuracyLearners, ReachTheirOwnPhraseAndNotTheOthers) {
    if (!kMeasureRates) GTEST_SKIP() << "the sanitiser build checks one held-out voice only";
    if (!Ready()) GTEST_SKIP() << "speech model, espeak-ng/sox or the built sample course missing";
    OpenSampleCourse();
    const auto& all = learner_voices();
    std::vector<std::string> part;
    for (size_t i = static_cast<size_t>(GetParam()); i < all.size(); i += kLearnerParts) part.push_back(all[i]);
    const Rates r = MeasureVoices(part);
    ASSERT_GT(r.ownTotal, 0);
    EXPECT_GE(r.ownAccepted * 1000, r.ownTotal * kLearnerOwnPassMark);
    EXPECT_GE(r.otherBelow * 1000, r.otherTotal * kLearnerOtherPassMark);
    EXPECT_GE(r.nearBelow * 1000, r.nearTotal * kNearMissPassMark);
}
INSTANTIATE_TEST_SUITE_P(Parts, RecoAccuracyLearners, ::testing::Range(0, kLearnerParts));

}  // namespace
}  // namespace kestrova::test
