// Speech is made once per text and voice and reused from the cache; the same
// text always gives the same bytes.
#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"
#include "tools/kit/output_files.h"
#include "tools/kit/speech.h"

namespace kestrova::kit {
namespace {

// Checks that speech is made, cached and remade as promised, and that the wave reader and the
// search for speech in a sound hold to their limits. The speech tests work in temporary folders
// and read the maker's generated and reused counts to tell a new sound from a cached one,
// comparing sounds as written wave bytes. The wave tests need no folder: they start from a few
// hand-made samples.
TEST(SpeechTest, SameTextGivesSameBytesInFreshCaches) {
    test::TempFolder a, b;
    // Separate folders keep the second maker from finding the first one's entry, so equal bytes
    // must come from making the sound twice.
    SpeechMaker first(a.path()), second(b.path());
    const Sound one = first.speak("Could I have a cup of tea, please?", "en-gb");
    const Sound two = second.speak("Could I have a cup of tea, please?", "en-gb");
    EXPECT_EQ(write_wave(one), write_wave(two));
    EXPECT_EQ(one.rate, 11025u);
    EXPECT_GT(one.duration_ms(), 1000u);
    EXPECT_EQ(first.generated(), 1);
}

TEST(SpeechTest, CacheIsKeyedByTextAndVoice) {
    test::TempFolder cache;
    {
        SpeechMaker speech(cache.path());
        speech.speak("Hello.", "en-gb");
        speech.speak("Hello.", "en-gb");
        EXPECT_EQ(speech.generated(), 1);
        EXPECT_EQ(speech.reused(), 1);
    }
    // A new maker on the same folder starts its own counts, so zero generated below means the
    // sound came from disk.
    SpeechMaker later(cache.path());  // a rebuild
    const Sound same = later.speak("Hello.", "en-gb");
    EXPECT_EQ(later.generated(), 0);
    const Sound other_voice = later.speak("Hello.", "en-us+f3");
    // Only the punctuation differs from the cached text, yet it counts as a new sound: one for the
    // other voice and one for this make two.
    later.speak("Hello!", "en-gb");
    EXPECT_EQ(later.generated(), 2);
    EXPECT_NE(write_wave(same), write_wave(other_voice));
}

TEST(SpeechTest, DamagedCacheEntryIsMadeAgain) {
    test::TempFolder cache;
    // Declared outside the block so that the sound from before the damage is still there to
    // compare with.
    Sound good;
    {
        SpeechMaker speech(cache.path());
        good = speech.speak("Thank you.", "en-gb");
    }
    // Four bytes replace each cached wave file, too few for a whole header, so the entry is there
    // but unreadable.
    for (const auto& entry : std::filesystem::directory_iterator(cache.path()))
        if (entry.path().extension() == ".wav") write_output(entry.path(), std::string("RIFF"));
    SpeechMaker again(cache.path());
    EXPECT_EQ(write_wave(again.speak("Thank you.", "en-gb")), write_wave(good));
    EXPECT_EQ(again.generated(), 1);
}

TEST(WaveTest, ReadsMonoPcmAndRefusesTheRest) {
    Sound s;
    s.samples = {0, 1000, -1000, 0};
    const auto bytes = write_wave(s);
    // Four samples of two bytes each follow the header.
    ASSERT_EQ(bytes.size(), 44u + 8u);  // the samples start at byte 44
    auto back = parse_wave(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->samples, s.samples);

    struct Case {
        size_t offset;
        uint8_t value;
        const char* why;
    } cases[] = {
        {0, 'X', "not a RIFF"},       {22, 2, "not mono"},  // two channels
        {34, 8, "not mono"},                                 // 8 bits
        {40, 0xFF, "past the end"},                          // data size beyond the file
    };
    for (const auto& c : cases) {
        auto broken = bytes;
        broken[c.offset] = c.value;
        std::string why;
        EXPECT_FALSE(parse_wave(broken, &why)) << c.why;
        // The reason is checked too, so a file refused for some other fault does not pass.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    // The cut falls just before the data size at byte 40.
    EXPECT_FALSE(parse_wave(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40)));
}

TEST(WaveTest, FindsTheSpeechBetweenQuietSamples) {
    Sound s;
    s.samples = {0, 10, -20, 5000, 0, -6000, 3, 0};
    const SpeechSpan span = find_speech(s);
    EXPECT_EQ(span.begin, 3u);
    // The end is one past the last loud sample, index 5; the zero at index 4 lies inside the span,
    // while 10, -20 and 3 count as quiet.
    EXPECT_EQ(span.end, 6u);
    Sound quiet;
    quiet.samples = {0, 1, -1};
    EXPECT_EQ(find_speech(quiet).end, 0u);
}

}  // namespace
}  // namespace kestrova::kit
