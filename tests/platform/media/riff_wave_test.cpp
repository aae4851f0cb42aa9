/*
 * Checks how wave files are taken apart: which chunk walks pass under three sets of rules, what
 * layout the players get, and whether a written header reads back. Small string builders put the
 * files together, so a case can differ from a plain file in one known place. scan_wave names the
 * fault it met under the given rules, while parse_wave only accepts or refuses, and also turns
 * down formats that cannot be played.
 */
#include "platform/media/riff_wave.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/media/audio_fixture.h"

namespace kestrova::media {
namespace {

using test::chunk;
using test::wave_bytes;

// The walk the course sounds use (see media/son.cpp).
WaveRules course_rules() {
    WaveRules r;
    r.format_first = true;
    r.max_format_bytes = 565;
    // The limit itself passes: a chunk of 550 bytes is skipped, one of 552 refused.
    r.max_skipped_chunk = 550;
    r.pad_odd_chunks = false;
    return r;
}

WaveRules strict_rules() {
    WaveRules r;
    // Data that claims more than the file holds is a fault here; by default it is cut to what is
    // there.
    r.cut_long_data = false;
    return r;
}

WaveFault scan(const std::string& bytes, const WaveRules& rules, WaveChunks* out = nullptr) {
    WaveChunks c;
    const WaveFault f = scan_wave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rules, c);
    if (out) *out = c;
    return f;
}

// A format chunk of `body` bytes (16 of fields, the rest padding) for mono 16-bit at 11025 Hz.
std::string format_chunk(uint32_t body) {
    // Leaves out the 12-byte RIFF start and takes the format chunk: id (4), size (4), fields (16).
    std::string h = wave_bytes({}, 11025).substr(12, 24);
    std::string c = h.substr(0, 4);
    c.append(reinterpret_cast<const char*>(&body), 4);
    c += h.substr(8, 16);
    // `body` must be at least 16, or the unsigned difference wraps to a huge count; the
    // short-format case patches the size byte afterwards instead.
    c.append(body - 16, '\0');
    return c;
}

std::string riff(const std::string& chunks) {
    std::string out = "RIFF....WAVE" + chunks;
    const uint32_t n = static_cast<uint32_t>(out.size() - 8);
    std::memcpy(&out[4], &n, 4);
    return out;
}

TEST(RiffWaveTest, EachReadersRulesDecideTheSameChunkWalk) {
    const std::string samples(20, '\x01');
    // The size is 0x14, for the 20 sample bytes; the explicit length of 4 keeps the zero bytes,
    // where a plain literal would end.
    const std::string data = chunk("data", 0).substr(0, 4) + std::string("\x14\0\0\0", 4) + samples;
    // A pad byte the two sides disagree on shifts the walk by one. Read without pads, the padded
    // file yields a zero byte and "dat" as id and 0x1461 = 5217 as size, over 550. Read with pads,
    // the unpadded file loses its "d" and yields the size 0x01000000, past the end.
    const std::string odd = chunk("LIST", 7);
    struct Case {
        const char* what;
        std::string bytes;
        WaveFault players, course, strict;
    } cases[] = {
        {"plain", riff(format_chunk(16) + data), WaveFault::none, WaveFault::none, WaveFault::none},
        {"a chunk before the format", riff(chunk("LIST", 4) + format_chunk(16) + data), WaveFault::none,
         WaveFault::bad_format_chunk, WaveFault::none},
        {"format of 564 bytes", riff(format_chunk(564) + data), WaveFault::none, WaveFault::none, WaveFault::none},
        {"format of 566 bytes", riff(format_chunk(566) + data), WaveFault::none, WaveFault::chunk_too_long,
         WaveFault::none},
        {"a skipped chunk of 550 bytes", riff(format_chunk(16) + chunk("LIST", 550) + data), WaveFault::none,
         WaveFault::none, WaveFault::none},
        {"a skipped chunk of 552 bytes", riff(format_chunk(16) + chunk("LIST", 552) + data), WaveFault::none,
         WaveFault::chunk_too_long, WaveFault::none},
        // Course sounds were always read without the pad byte after an odd chunk.
        {"odd chunk, padded", riff(format_chunk(16) + odd + std::string(1, '\0') + data), WaveFault::none,
         WaveFault::chunk_too_long, WaveFault::none},
        {"odd chunk, not padded", riff(format_chunk(16) + odd + data), WaveFault::past_end, WaveFault::none,
         WaveFault::past_end},
        {"data claims more than there is", riff(format_chunk(16) + data.substr(0, 18)), WaveFault::none,
         WaveFault::none, WaveFault::past_end},
        {"samples first", riff(data + format_chunk(16)), WaveFault::data_before_format,
         WaveFault::bad_format_chunk, WaveFault::data_before_format},
        {"short format", riff(format_chunk(16).replace(4, 1, "\x0F") + data), WaveFault::bad_format_chunk,
         WaveFault::bad_format_chunk, WaveFault::bad_format_chunk},
        {"a skipped chunk past the end", riff(format_chunk(16) + chunk("LIST", 4).replace(4, 1, "\x40")),
         WaveFault::past_end, WaveFault::past_end, WaveFault::past_end},
        {"no data", riff(format_chunk(16)), WaveFault::no_data, WaveFault::no_data, WaveFault::no_data},
        {"not a wave", "RIFF\x04\0\0\0AVI ", WaveFault::not_riff, WaveFault::not_riff, WaveFault::not_riff},
        {"empty", "", WaveFault::not_riff, WaveFault::not_riff, WaveFault::not_riff},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scan(c.bytes, WaveRules{}), c.players) << c.what;
        EXPECT_EQ(scan(c.bytes, course_rules()), c.course) << c.what;
        EXPECT_EQ(scan(c.bytes, strict_rules()), c.strict) << c.what;
    }
}

TEST(RiffWaveTest, TheLayoutCutsTheDataToWholeFramesAndRefusesWhatThePlayersCannotPlay) {
    std::string bytes = wave_bytes({1, 2, 3}, 11025);
    WaveLayout layout;
    // One byte less leaves 49: 44 of headers and 5 of data, cut to two whole 2-byte frames.
    ASSERT_TRUE(parse_wave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 1, layout));
    EXPECT_EQ(layout.data_offset, 44u);
    EXPECT_EQ(layout.data_bytes, 4u);  // the third sample lost a byte
    EXPECT_EQ(layout.spec, (PcmSpec{11025, 1, 16}));

    // The format tag is at 20, channels at 22, rate at 24 and bits at 34. The rate 11025 is
    // 0x2B11, so clearing byte 25 leaves 0x11, which is 17.
    struct Case {
        size_t at;
        uint8_t value;
        const char* what;
    } refused[] = {{20, 3, "not PCM"}, {22, 3, "three channels"}, {34, 12, "12 bits"}, {25, 0, "a rate of 17 Hz"}};
    for (const Case& c : refused) {
        std::string broken = bytes;
        broken[c.at] = static_cast<char>(c.value);
        EXPECT_FALSE(parse_wave(reinterpret_cast<const uint8_t*>(broken.data()), broken.size(), layout)) << c.what;
    }
    // Every format chunk before the samples must be playable, not just the last.
    std::string stereo24 = format_chunk(16);
    stereo24[8 + 14] = 24;
    // Byte 36 starts the data chunk. The second format is playable, so the refusal comes from the
    // first.
    const std::string two = riff(stereo24 + format_chunk(16) + bytes.substr(36));
    EXPECT_FALSE(parse_wave(reinterpret_cast<const uint8_t*>(two.data()), two.size(), layout));
}

TEST(RiffWaveTest, TheHeaderWrittenIsReadBack) {
    const auto header = wave_header(PcmSpec{22050, 2, 8}, 10);
    ASSERT_EQ(header.size(), kWaveHeaderBytes);
    std::string bytes(header.begin(), header.end());
    bytes += std::string(10, '\x80');
    WaveLayout layout;
    ASSERT_TRUE(parse_wave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), layout));
    EXPECT_EQ(layout.spec, (PcmSpec{22050, 2, 8}));
    EXPECT_EQ(layout.data_bytes, 10u);
    // The RIFF size field holds 36 + 10 and leaves out the first 8 bytes; together they make 54,
    // the whole file.
    EXPECT_EQ(riff_image_size(header.data()), 8u + 36u + 10u);
}

}  // namespace
}  // namespace kestrova::media
