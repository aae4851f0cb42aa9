// The clean-up of a recorded utterance: where the speech is, the level it is
// brought to, and the wave file header.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/reco_owner.h"
#include "media/reco_wrapper.h"

namespace {

// Floor of +-20, a loud burst of `loud` samples at `at`.
std::vector<short> Burst(size_t total, size_t at, size_t loud, short level = 8000) {
    std::vector<short> s(total);
    for (size_t i = 0; i < total; ++i) s[i] = static_cast<short>(i % 2 ? 20 : -20);
    for (size_t i = at; i < at + loud && i < total; ++i) s[i] = static_cast<short>(i % 2 ? level : -level);
    return s;
}

TEST(RecoFindSpeech, FindsTheBurstWithTheMarginEachSide) {
    auto s = Burst(11025, 2200, 2200);  // windows of 220: the burst is windows 10..19
    LONG start = 0, length = 0;
    ASSERT_TRUE(CRecoOwner::FindSpeech(s.data(), static_cast<DWORD>(s.size()), 100, 0, start, length));
    EXPECT_EQ(start, 2200 - 1102);
    // The end steps back from the last sample (11024) by whole windows and
    // stops at 4424, the first window ending there holds 195 loud samples.
    EXPECT_EQ(start + length - 1, 4424 + 1102);
}

TEST(RecoFindSpeech, NothingToTellApartChangesNothing) {
    std::vector<short> flat(4410, 300);
    LONG start = -7, length = -7;
    EXPECT_FALSE(CRecoOwner::FindSpeech(flat.data(), 4410, 100, 11025, start, length));
    EXPECT_EQ(start, -7);
    EXPECT_EQ(length, -7);
    EXPECT_FALSE(CRecoOwner::FindSpeech(flat.data(), 0, 100, 11025, start, length));
}

TEST(RecoNormalize, LoudestPartComesToSeventyPercent) {
    auto s = Burst(10000, 1000, 5000, 1000);
    CRecoOwner::Normalize(s.data(), 10000, 70, 4, 2);
    // Gain between 22936/1000 and 65534/1000, halved twice: (22.936+65.534)/2
    // is too much (all 5000 samples pass), then the upper quarter likewise.
    const double low = 22936.0 / 1000, high = 65534.0 / 1000;
    double mid = (low + high) / 2, h = mid;  // first round: too many over
    mid = (low + h) / 2;                      // second round: still too many
    h = mid;
    const double gain = (low + h) / 2;
    EXPECT_EQ(s[1001], static_cast<short>(1000 * gain));
    EXPECT_EQ(s[1000], static_cast<short>(-1000 * gain));
    EXPECT_EQ(s[1], static_cast<short>(20 * gain));
}

TEST(RecoNormalize, SamplesPastTheLimitSaturate) {
    // Zero tolerance: the gain is target / peak, and nothing clips.
    std::vector<short> s = {100, -100, 32767, -32768};
    CRecoOwner::Normalize(s.data(), 4, 70, 0, 2);
    EXPECT_EQ(s[2], static_cast<short>(32767 * (22936.0 / 32768)));
    // A quiet recording with a few spikes: the spikes clip at full scale.
    std::vector<short> q(2000, 0);
    for (size_t i = 0; i < q.size(); ++i) q[i] = static_cast<short>(i % 2 ? 500 : -500);
    q[7] = 20000;
    q[8] = -20000;
    CRecoOwner::Normalize(q.data(), 2000, 70, 4, 2);
    EXPECT_EQ(q[7], 32767);
    EXPECT_EQ(q[8], -32767);
}

TEST(RecoWaveHeader, IsTheFortyFourBytesOfMono11025) {
    BYTE h[44];
    CReco2::WriteWaveHeader(h, 1000);
    const BYTE expected[44] = {'R', 'I', 'F', 'F', 0x0C, 0x04, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                               16,  0,   0,   0,   1,    0,    1, 0, 0x11, 0x2B, 0, 0, 0x22, 0x56, 0, 0,
                               2,   0,   16,  0,   'd',  'a',  't', 'a', 0xE8, 0x03, 0, 0};
    EXPECT_EQ(std::memcmp(h, expected, 44), 0);
}

}  // namespace
