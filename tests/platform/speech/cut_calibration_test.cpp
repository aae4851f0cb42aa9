// The data behind the score curve (docs/speech-calibration.md): the sample
// course's answer parts spoken by the calibration voices, cut by the
// engine's own voice detection as the wave input delivers them, decoded
// against a grammar of one answer part: the part itself and every other
// part of the same question. Prints one line per decode.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/speech/resampler.h"
#include "platform/speech/sphinx_decoder.h"
#include "platform/speech/voice_activity.h"
#include "sample_answers.h"
#include "spoken_fixtures.h"

namespace kestrova::test {
namespace {

// The samples as the headless microphone gives them (a second of floor
// first, then the spoken file, then floor), cut as the engine cuts them.
std::vector<int16_t> cut_like_the_engine(const std::vector<int16_t>& spoken11k, uint32_t seed) {
    std::vector<int16_t> stream(11025, 0);
    stream.insert(stream.end(), spoken11k.begin(), spoken11k.end());
    stream.insert(stream.end(), 11025, 0);
    std::vector<int16_t> floor(stream.size(), 0);
    add_noise_floor(floor, -60.0, seed);
    for (size_t i = 0; i < 11025; ++i) stream[i] = floor[i];
    for (size_t i = 11025 + spoken11k.size(); i < stream.size(); ++i) stream[i] = floor[i];
    speech::Resampler r(11025, 16000);
    speech::VoiceActivity vad;
    vad.reset(0, 500);
    std::vector<int16_t> s16;
    for (size_t i = 0; i < stream.size(); i += 220) {
        std::vector<int16_t> out;
        r.push(stream.data() + i, std::min<size_t>(220, stream.size() - i), out);
        s16.insert(s16.end(), out.begin(), out.end());
    }
    size_t at = 0;
    while (at < s16.size()) {
        size_t used = 0;
        auto e = vad.feed(s16.data() + at, s16.size() - at, &used);
        at += used;
        if (e == speech::VoiceActivity::Event::ends) return vad.utterance();
    }
    return {};
}

TEST(CutCalibration, DISABLED_SampleCourseTable) {
    if (!speech::model_installed(speech::english_model()) || !speech_tools_present()) GTEST_SKIP();
    speech::SphinxDecoder d(speech::english_model());
    ASSERT_TRUE(d.ok()) << d.error();
    std::vector<std::string> voices = calibration_voices();
    // KESTROVA_CAL_VOICES: "check" or "learners" for the held-out voices, or
    // a comma list.
    if (const char* v = std::getenv("KESTROVA_CAL_VOICES"); v && *v) {
        if (std::string(v) == "check") {
            voices = check_voices();
        } else if (std::string(v) == "learners") {
            voices = learner_voices();
        } else {
            voices.clear();
            std::string list = v;
            for (size_t at = 0; at <= list.size();) {
                size_t comma = std::min(list.find(',', at), list.size());
                if (comma > at) voices.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        }
    }
    speech::LoopPenalties loop;
    if (const char* e = std::getenv("KESTROVA_CAL_LOOP_ENTRY")) loop.entry = std::atof(e);
    if (const char* p = std::getenv("KESTROVA_CAL_LOOP_PHONE")) loop.per_phone = std::atof(p);
    const auto questions = sample_course_questions();
    ASSERT_FALSE(questions.empty());
    // The vocabulary the engine is given: every answer part of the course.
    std::vector<std::string> vocabulary;
    for (const auto& q : questions)
        for (const auto& p : q.parts) vocabulary.push_back(p.text);
    auto words_text = [](const speech::Hypothesis& h) {
        std::string out;
        for (const auto& w : h.words) {
            char buf[96];
            std::snprintf(buf, sizeof buf, " %s:%d:%.2f", w.word.c_str(), w.frames(), w.goodness());
            out += buf;
        }
        return out;
    };
    for (const auto& voice : voices)
        for (size_t qi = 0; qi < questions.size(); ++qi) {
            const auto& q = questions[qi];
            for (size_t said = 0; said < q.parts.size(); ++said) {
                auto cut = cut_like_the_engine(spoken(q.parts[said].text, voice, 11025),
                                               static_cast<uint32_t>(qi * 100 + said + 1));
                for (size_t expected = 0; expected < q.parts.size(); ++expected) {
                    const std::vector<std::string> phrase = {q.parts[expected].text};
                    const auto competitors = speech::choose_competitors(phrase, vocabulary);
                    ASSERT_TRUE(d.set_phrases(phrase, competitors, loop)) << d.error();
                    auto t0 = std::chrono::steady_clock::now();
                    speech::Hypothesis h =
                        cut.empty() ? speech::Hypothesis{} : d.decode(reinterpret_cast<const short*>(cut.data()), cut.size());
                    double ms =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                    std::printf("CUT\t%s\t%zu\t%zu\t%zu\t%s\t%d\t%d\t%d\t%.2f\t%d\t%.0f\t%s\t%.2f\n", voice.c_str(), qi,
                                said, expected, said == expected ? "own" : "other", h.phrase, h.rejected ? 1 : 0,
                                h.competitor, h.goodness, h.frames, ms, words_text(h).c_str(), h.margin);
                }
            }
        }
}

}  // namespace
}  // namespace kestrova::test
