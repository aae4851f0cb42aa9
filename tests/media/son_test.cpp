/*
 * Checks how a CSon plays a wave file, whole or in part, from memory or through an MCI device, and
 * how a word is cut out of a longer recording by byte range. The tests write wave files from ramp
 * samples and mostly compare the captured output with the matching slice. Parts are given as
 * fractions of the sound. A play that does not wait is followed by advancing the time and asking
 * GetPosition, which gives -1 once it is over.
 */
#include "media/son.h"

#include <gtest/gtest.h>

#include <memory>

#include "media/word_sound.h"
#include "platform/base/exceptions.h"
#include "tests/platform/media/audio_fixture.h"

namespace kestrova::test {
namespace {

using SonTest = AudioTest;

TEST_F(SonTest, APartInMemoryPlaysItsSamplesUnderAHeaderThatIsPutBackAfter) {
    auto samples = ramp(11025);
    CString path = write_wave("s.wav", samples).c_str();
    CSon son(path, 0, CSon::kOrdinary);
    ASSERT_TRUE(son.LoadSamples());
    int before = son.GetSample(2755);
    EXPECT_EQ(before, samples[2755]);
    ASSERT_TRUE(son.Play(11025, 0.25, 0.75, TRUE));
    // A quarter of 11025 samples is 2756.25 and a half is 5512.5; both are cut down to whole
    // samples.
    EXPECT_EQ(son.m_nSegmentStart, 2756u);
    EXPECT_EQ(son.m_nSegmentLength, 5512u);
    // The 44-byte header sits straight before the segment's first sample and covers samples 2734
    // to 2755. GetSample must still give the covered value.
    EXPECT_EQ(std::memcmp(son.m_pImage.get() + 2756 * 2, "RIFF", 4), 0);
    EXPECT_EQ(son.GetSample(2755), before);
    EXPECT_EQ(output(), std::vector<int16_t>(samples.begin() + 2756, samples.begin() + 8268));
    ASSERT_TRUE(son.Play(11025, 0.0, 1.0, TRUE));
    EXPECT_EQ(son.GetSample(2755), before);
    // Read from the raw image, to show that the bytes under the earlier header are back once
    // another part has played.
    EXPECT_EQ(son.m_pImage[44 + 2755 * 2], static_cast<BYTE>(samples[2755] & 0xFF));
    EXPECT_FALSE(son.Play(0, 0.5, 0.5, FALSE));
    EXPECT_FALSE(son.Play(0, 0.75, 0.25, FALSE));
}

TEST_F(SonTest, ChunksBeforeTheDataAreSkippedUpTo550BytesAndTheDataIsFoundWhereItIs) {
    auto samples = ramp(100);
    CString ok = write_wave("list400.wav", samples, 11025, chunk("LIST", 400)).c_str();
    CString big = write_wave("list600.wav", samples, 11025, chunk("LIST", 600)).c_str();
    CSon son(ok, 0, CSon::kOrdinary);
    EXPECT_EQ(son.m_nSamples, 100u);
    // The LIST chunk takes its 400 bytes plus 8 for its id and size.
    EXPECT_EQ(son.GetDataOffset(), 44u + 408u);
    EXPECT_EQ(son.GetSample(0), samples[0]);
    EXPECT_EQ(son.GetSample(99), samples[99]);
    EXPECT_EQ(son.GetSample(100), 0);
    bool refused = false;
    try {
        CSon refusedSon(big, 0, CSon::kOrdinary);
    } catch (CFileException* e) {
        refused = true;
        e->Delete();
    }
    EXPECT_TRUE(refused);
    // Unlike the oversized chunk, a missing file does not throw: the object is left with no flags
    // and refuses to play.
    CSon missing(CString(folder.str().c_str()) + "none.wav", 0, CSon::kOrdinary);
    EXPECT_EQ(missing.m_wFlags, 0);
    EXPECT_FALSE(missing.Play(0, 0.0, 1.0, FALSE));
}

TEST_F(SonTest, AFilePlayThroughMciReportsItsPositionUntilTheEnd) {
    auto samples = ramp(11025);
    CString path = write_wave("m.wav", samples).c_str();
    CSon son(path, 0, CSon::kOrdinary);
    ASSERT_TRUE(son.Play(0, 0.5, 1.0, FALSE));
    // The second half lasts 500 ms, so 200 ms in the position is near 0.5 + 0.2 = 0.7, and 400 ms
    // more passes the end.
    advance(200);
    double p = son.GetPosition();
    EXPECT_GT(p, 0.6);
    EXPECT_LT(p, 0.8);
    advance(400);
    EXPECT_EQ(son.GetPosition(), -1.0);
    EXPECT_FALSE(son.m_wFlags & CSon::kPlaying);
    EXPECT_EQ(output(), std::vector<int16_t>(samples.begin() + 5512, samples.end()));
}

// A device that stops short of the segment's end (here stopped by another
// caller of the device) still ends the play: its position never reaches
// the end, and the callers polling for -1 would wait for ever.
TEST_F(SonTest, AnMciDeviceThatStopsShortOfTheEndEndsThePlay) {
    auto samples = ramp(11025);
    CString path = write_wave("short.wav", samples).c_str();
    CSon son(path, 0, CSon::kOrdinary);
    ASSERT_TRUE(son.Play(0, 0.0, 1.0, FALSE));
    ASSERT_NE(son.m_wDeviceID, 0u);
    advance(200);
    const double p = son.GetPosition();
    EXPECT_GT(p, 0.0);
    EXPECT_LT(p, 1.0);
    // Sent straight to the device, past the CSon; the 2000 ms that follow outlast the one-second
    // sound.
    ASSERT_EQ(mciSendCommandA(son.m_wDeviceID, MCI_STOP, MCI_WAIT, 0), 0u);
    advance(2000);
    EXPECT_EQ(son.GetPosition(), -1.0);
    EXPECT_FALSE(son.m_wFlags & CSon::kPlaying);
    EXPECT_EQ(son.m_wDeviceID, 0u);
}

TEST_F(SonTest, AWordsByteRangeCountsFromTheFilesFirstByte) {
    auto samples = ramp(1000);
    std::string extra = chunk("LIST", 10);
    CString path = write_wave("Tout.wav", samples, 11025, extra).c_str();
    const DWORD data = 44 + 18;
    std::unique_ptr<CSon> word(CreateWordSoundFromRange(path, data + 2 * 100, data + 2 * 300));
    ASSERT_TRUE(word);
    // Bytes 200 to 600 of the data, at two bytes a sample, are samples 100 to 299: the end is
    // exclusive.
    EXPECT_EQ(word->m_nRangeStart, 100u);
    EXPECT_EQ(word->m_nRangeLength, 200u);
    EXPECT_EQ(word->GetSample(0), samples[100]);
    ASSERT_TRUE(word->Play(0, 0.0, 1.0, TRUE));
    EXPECT_EQ(output(), std::vector<int16_t>(samples.begin() + 100, samples.begin() + 300));
    EXPECT_EQ(CreateWordSoundFromRange(path, data + 20, data + 20), nullptr);
    EXPECT_EQ(PlayWordRange(path, data + 20, data + 20, 0), 0);
    // Both ends lie outside the data, the start in the header, and are drawn in to the 1000
    // samples there are.
    std::unique_ptr<CSon> clipped(CreateWordSoundFromRange(path, 0, 1'000'000));
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->m_nRangeLength, 1000u);
    EXPECT_EQ(PlayWordRange(path, data, data + 2 * 50, 1), 1);
}

}  // namespace
}  // namespace kestrova::test
