// The decoder on spoken sentences: the right phrase wins, other sentences
// fall into the phone loop, and the same samples give the same answer.
#include "platform/speech/sphinx_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/speech/resampler.h"
#include "platform/speech/score_scale.h"
#include "spoken_fixtures.h"

namespace kestrova::test {
namespace {

using speech::Hypothesis;
using speech::SphinxDecoder;

std::vector<int16_t> at_16k(const std::vector<int16_t>& s11) {
    speech::Resampler r(11025, 16000);
    std::vector<int16_t> out;
    r.push(s11.data(), s11.size(), out);
    return out;
}

class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!speech::model_installed(speech::english_model()) || !speech_tools_present())
            GTEST_SKIP() << "speech model or espeak-ng/sox missing";
    }
};

TEST_F(DecoderTest, SameSamplesSameAnswerAndRightPhraseWins) {
    SphinxDecoder d(speech::english_model());
    ASSERT_TRUE(d.ok()) << d.error();
    const auto& q = learner_questions()[0];
    ASSERT_TRUE(d.set_phrases(q.answers)) << d.error();
    auto pcm = at_16k(spoken(q.answers[2], "en-us", 11025));
    ASSERT_FALSE(pcm.empty());
    Hypothesis a = d.decode(reinterpret_cast<const short*>(pcm.data()), pcm.size());
    Hypothesis b = d.decode(reinterpret_cast<const short*>(pcm.data()), pcm.size());
    EXPECT_EQ(a.phrase, 2);
    EXPECT_EQ(a.phrase, b.phrase);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_DOUBLE_EQ(a.goodness, b.goodness);
}

// The near miss that shares "to" and "please" with the answer: with the
// other sentence as a competitor it is told apart; the answer itself wins
// with its words laid out in order over the frames, the same every time.
TEST_F(DecoderTest, CompetitorThatFitsBetterAndTheWordsOfTheBestPath) {
    SphinxDecoder d(speech::english_model());
    ASSERT_TRUE(d.ok()) << d.error();
    ASSERT_TRUE(d.set_phrases({"To eat in, please."}, {"To take away, please.", "A zzqxv word."})) << d.error();
    auto decode = [&](const char* text) {
        auto pcm = at_16k(spoken(text, "en-us", 11025));
        EXPECT_FALSE(pcm.empty());
        return d.decode(reinterpret_cast<const short*>(pcm.data()), pcm.size());
    };
    Hypothesis miss = decode("To take away, please.");
    EXPECT_EQ(miss.competitor, 0);
    // Either the phrase alone falls into the loop or it fits clearly worse.
    EXPECT_TRUE(miss.rejected || speech::competitor_beats_phrase(miss)) << miss.margin;

    Hypothesis a = decode("To eat in, please.");
    Hypothesis b = decode("To eat in, please.");
    EXPECT_EQ(a.phrase, 0);
    EXPECT_FALSE(a.rejected);
    EXPECT_FALSE(speech::competitor_beats_phrase(a)) << a.competitor << " " << a.margin;
    ASSERT_EQ(a.words.size(), 4u);
    const char* words[] = {"to", "eat", "in", "please"};
    int last = -1;
    for (size_t i = 0; i < a.words.size(); ++i) {
        EXPECT_EQ(a.words[i].word, words[i]);
        EXPECT_GT(a.words[i].first_frame, last);
        EXPECT_GE(a.words[i].last_frame, a.words[i].first_frame);
        EXPECT_LT(a.words[i].last_frame, a.frames);
        last = a.words[i].last_frame;
        EXPECT_LT(a.words[i].reference, 0.0);  // the loop's score over the word's frames was shared out
        EXPECT_DOUBLE_EQ(a.words[i].goodness(), b.words[i].goodness());
    }
    EXPECT_DOUBLE_EQ(speech::utterance_goodness(a), speech::utterance_goodness(b));
}

TEST_F(DecoderTest, UnknownWordIsNamed) {
    SphinxDecoder d(speech::english_model());
    ASSERT_TRUE(d.ok());
    EXPECT_FALSE(d.set_phrases({"a zzqxv please"}));
    EXPECT_NE(d.error().find("zzqxv"), std::string::npos);
    ASSERT_TRUE(d.add_pronunciations({{"zzqxv", "Z AH K S"}}));
    EXPECT_TRUE(d.set_phrases({"a zzqxv please"}));
}

// Prints the goodness of every sentence against every question for the
// calibration voices: the data behind docs/speech-calibration.md.
TEST_F(DecoderTest, DISABLED_CalibrationTable) {
    SphinxDecoder d(speech::english_model());
    ASSERT_TRUE(d.ok());
    const char* voices_env = std::getenv("KESTROVA_CAL_VOICES");
    std::vector<std::string> voices = calibration_voices();
    if (voices_env && std::string(voices_env) == "check") voices = check_voices();
    const auto& qs = learner_questions();
    size_t q_count = std::getenv("KESTROVA_CAL_ONEQ") ? 1 : qs.size();
    for (size_t qi = 0; qi < q_count; ++qi) {
        ASSERT_TRUE(d.set_phrases(qs[qi].answers)) << d.error();
        for (const auto& voice : voices)
            for (size_t si = 0; si < qs.size(); ++si)
                for (size_t ai = 0; ai < qs[si].answers.size(); ++ai) {
                    auto pcm = at_16k(spoken(qs[si].answers[ai], voice, 11025));
                    auto t0 = std::chrono::steady_clock::now();
                    Hypothesis h = d.decode(reinterpret_cast<const short*>(pcm.data()), pcm.size());
                    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                    std::printf("CAL\t%s\t%zu\t%s\t%d\t%d\t%.2f\t%d\t%.0f\n", voice.c_str(), qi,
                                si == qi ? "own" : "other", si == qi ? int(ai) : -1, h.phrase, h.goodness,
                                h.frames, ms);
                }
    }
}

}  // namespace
}  // namespace kestrova::test
