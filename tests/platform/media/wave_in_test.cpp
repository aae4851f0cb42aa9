/*
 * Drives the Windows waveIn calls against a microphone fed from wave files and checks which
 * samples arrive and in which buffers. A test configures the microphone, opens the device, queues
 * prepared buffers, starts it and lets time pass with advance(); returned buffers are announced to
 * the fixture's window by MM_WIM_DATA. What is heard depends on mark_as_recording(): a marked
 * input gets a low floor for the lead-in, then a file, then floor again, while an unmarked one
 * gets the floor or the folder's room sound. At 11025 Hz a time becomes ms * 11025 / 1000 samples,
 * rounded down, so 500 ms is 5512.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "audio_fixture.h"
#include "platform/media/capture.h"
#include "platform/media/headless_mic.h"

namespace kestrova::test {
namespace {

// One 16-bit channel makes a 2-byte block, so the bytes per second are rate * 2, or 22050 at 11025
// Hz. The device refuses a format whose block size disagrees with its channels and bits.
WAVEFORMATEX mono16(DWORD rate) { return WAVEFORMATEX{WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0}; }

// Starts each test with a single-file microphone; tests that need a folder call configure() again
// with their own settings.
class WaveInTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        speech = ramp(2205);  // 200 ms
        media::AudioSettings s;
        s.microphone = write_wave("said.wav", speech);
        s.lead_in_ms = 100;
        configure(s);
    }
    // Records `ms` into one large buffer and returns what came back.
    std::vector<int16_t> capture(bool recording, uint32_t ms) {
        HWAVEIN hwi = nullptr;
        WAVEFORMATEX fmt = mono16(11025);
        EXPECT_EQ(waveInOpen(&hwi, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW), 0u);
        // Two seconds of room, while callers ask for 500 ms at most, so the buffer never fills and
        // it is waveInStop that hands it back partly filled.
        std::vector<int16_t> buffer(11025 * 2);
        WAVEHDR hdr{};
        hdr.lpData = reinterpret_cast<LPSTR>(buffer.data());
        hdr.dwBufferLength = static_cast<DWORD>(buffer.size() * 2);
        waveInPrepareHeader(hwi, &hdr, sizeof hdr);
        waveInAddBuffer(hwi, &hdr, sizeof hdr);
        // The mark needs the open handle, and it comes before the start so that the lead-in is
        // counted from the first captured sample.
        if (recording) media::mark_as_recording(hwi);
        waveInStart(hwi);
        advance(ms);
        waveInStop(hwi);
        // The device has one opener at a time, so a capture left open would make the next one
        // fail. The header and buffer also belong to this call and must be given back before it
        // returns.
        EXPECT_EQ(waveInClose(hwi), 0u);
        auto data = posted_of(MM_WIM_DATA);
        EXPECT_FALSE(data.empty());
        // Bytes to 16-bit samples; the untouched rest of the two seconds is cut off so that
        // callers can check the length.
        buffer.resize(hdr.dwBytesRecorded / 2);
        return buffer;
    }
    std::vector<int16_t> speech;
};

// Tests the half-open range [from, to). The floor is quiet but never exactly zero, so a zero
// sample fails just as a loud one does. An empty range passes, and `to` must not exceed the
// vector's size.
bool is_floor(const std::vector<int16_t>& v, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (v[i] == 0 || std::abs(v[i]) > media::kFloorPeak) return false;
    return true;
}

TEST_F(WaveInTest, ARecordingGetsTheFilesSamplesWithTheFloorAroundThem) {
    auto got = capture(true, 500);
    ASSERT_EQ(got.size(), 5512u);
    const size_t lead = 1102;  // 100 ms
    EXPECT_TRUE(is_floor(got, 0, lead));
    EXPECT_TRUE(std::equal(speech.begin(), speech.end(), got.begin() + lead));
    EXPECT_TRUE(is_floor(got, lead + speech.size(), got.size()));
}

// The 300 ms measurement is as long as the lead-in and the speech together, so a file wrongly
// given to it would show up in the samples. The recording after it must still find that file
// unused.
TEST_F(WaveInTest, AMeasurementBeforeTheRecordingGetsTheFloorAndLeavesTheFile) {
    auto measured = capture(false, 300);
    EXPECT_TRUE(is_floor(measured, 0, measured.size()));
    auto got = capture(true, 400);
    EXPECT_TRUE(std::equal(speech.begin(), speech.end(), got.begin() + 1102));
}

// A folder's "room.wav" is what a capture that is not a recording hears,
// from its start and over again; the recordings still take the other files.
TEST_F(WaveInTest, TheRoomOfAFolderIsHeardOutsideRecordings) {
    const std::vector<int16_t> room = ramp(1102);  // 100 ms
    const std::vector<int16_t> said = ramp(2205);
    media::AudioSettings s;
    write_wave("mic/room.wav", room);
    write_wave("mic/said.wav", said);
    s.microphone = (folder.path() / "mic").string();
    s.lead_in_ms = 100;
    configure(s);
    auto measured = capture(false, 300);
    ASSERT_EQ(measured.size(), 3307u);
    // 3307 samples are three passes of the 1102-sample room and one sample more, so the loop is
    // checked across its seams.
    for (size_t i = 0; i < measured.size(); ++i) ASSERT_EQ(measured[i], room[i % room.size()]) << i;
    // The first measurement stopped one sample into its fourth pass; a capture that resumed there
    // would begin with room[1] instead of room[0].
    auto again = capture(false, 100);
    EXPECT_TRUE(std::equal(room.begin(), room.end(), again.begin())) << "every measurement hears it from its start";
    auto got = capture(true, 400);
    EXPECT_TRUE(is_floor(got, 0, 1102));
    EXPECT_TRUE(std::equal(said.begin(), said.end(), got.begin() + 1102)) << "the room is never a recording's file";
}

// A listening that goes on from answer to answer marks its running input
// as a recording again for each answer: the folder's next file is heard
// there after the lead-in, as a student says the next answer; a capture
// marked once hears one file, whatever its length.
TEST_F(WaveInTest, ARunningRecordingMarkedAgainHearsTheNextFile) {
    const std::vector<int16_t> first = ramp(2205), second = ramp(1500), third = ramp(1800);
    write_wave("mic/1.wav", first);
    write_wave("mic/2.wav", second);
    write_wave("mic/3.wav", third);
    media::AudioSettings s;
    s.microphone = (folder.path() / "mic").string();
    s.lead_in_ms = 100;
    configure(s);
    HWAVEIN hwi = nullptr;
    WAVEFORMATEX fmt = mono16(11025);
    ASSERT_EQ(waveInOpen(&hwi, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW), 0u);
    // One two-second buffer spans both answers, 900 ms in all, so their positions can be checked
    // as offsets into a single run of samples.
    std::vector<int16_t> buffer(11025 * 2);
    WAVEHDR hdr{};
    hdr.lpData = reinterpret_cast<LPSTR>(buffer.data());
    hdr.dwBufferLength = static_cast<DWORD>(buffer.size() * 2);
    waveInPrepareHeader(hwi, &hdr, sizeof hdr);
    waveInAddBuffer(hwi, &hdr, sizeof hdr);
    ASSERT_EQ(media::mark_as_recording(hwi), 0u);
    waveInStart(hwi);
    advance(500);  // the first answer, then floor
    // Marked without stopping the input: the new lead-in is counted from this moment, at sample
    // 5512, so the second file begins at 5512 + 1102 = 6614.
    ASSERT_EQ(media::mark_as_recording(hwi), 0u);
    advance(400);  // the second
    waveInReset(hwi);
    EXPECT_EQ(waveInClose(hwi), 0u);
    std::vector<int16_t> got(buffer.begin(), buffer.begin() + hdr.dwBytesRecorded / 2);
    const size_t lead = 1102, again = 5512;  // 100 ms; 500 ms
    ASSERT_EQ(got.size(), 9922u);
    EXPECT_TRUE(is_floor(got, 0, lead));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), got.begin() + lead));
    // Floor runs from the end of the first file, 1102 + 2205 = 3307, through the second lead-in up
    // to 6614.
    EXPECT_TRUE(is_floor(got, lead + first.size(), again + lead));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), got.begin() + again + lead));
    EXPECT_TRUE(is_floor(got, again + lead + second.size(), got.size()));
    // The third file is left for the next recording.
    auto next = capture(true, 300);
    EXPECT_TRUE(std::equal(third.begin(), third.end(), next.begin() + lead));
}

// Opens with CALLBACK_NULL, so no message tells of a returned buffer and the header's WHDR_DONE
// flag is checked instead.
TEST_F(WaveInTest, TheDeviceIsTakenByOneOpenerAndBuffersMustComeBackFirst) {
    HWAVEIN a = nullptr, b = nullptr;
    WAVEFORMATEX fmt = mono16(11025);
    ASSERT_EQ(waveInOpen(&a, 0, &fmt, 0, 0, CALLBACK_NULL), 0u);
    EXPECT_EQ(waveInOpen(&b, 0, &fmt, 0, 0, CALLBACK_NULL), MMRESULT{MMSYSERR_ALLOCATED});
    // A format query opens nothing and needs no handle pointer, yet it too answers that the device
    // is taken while `a` is open.
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &fmt, 0, 0, WAVE_FORMAT_QUERY), MMRESULT{MMSYSERR_ALLOCATED});
    std::vector<int16_t> buffer(4410);
    WAVEHDR hdr{};
    hdr.lpData = reinterpret_cast<LPSTR>(buffer.data());
    hdr.dwBufferLength = 8820;
    EXPECT_EQ(waveInAddBuffer(a, &hdr, sizeof hdr), MMRESULT{WAVERR_UNPREPARED});
    waveInPrepareHeader(a, &hdr, sizeof hdr);
    waveInAddBuffer(a, &hdr, sizeof hdr);
    EXPECT_EQ(waveInUnprepareHeader(a, &hdr, sizeof hdr), MMRESULT{WAVERR_STILLPLAYING});
    EXPECT_EQ(waveInClose(a), MMRESULT{WAVERR_STILLPLAYING});
    // Reset gives back the queued buffer although the input was never started; only then can the
    // header be unprepared and the device closed.
    waveInReset(a);
    EXPECT_TRUE(hdr.dwFlags & WHDR_DONE);
    EXPECT_EQ(waveInUnprepareHeader(a, &hdr, sizeof hdr), 0u);
    EXPECT_EQ(waveInClose(a), 0u);
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &fmt, 0, 0, WAVE_FORMAT_QUERY), 0u);
    WAVEFORMATEX bad = fmt;
    // One channel of 16 bits needs a block of 2 bytes, so 3 contradicts the other fields.
    bad.nBlockAlign = 3;
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &bad, 0, 0, WAVE_FORMAT_QUERY), MMRESULT{WAVERR_BADFORMAT});
}

// Asks for stereo at 22050 Hz, where a frame is 4 bytes, and follows two buffers through the
// queue.
TEST_F(WaveInTest, FullBuffersComeBackInOrderConvertedToTheFormatAsked) {
    HWAVEIN hwi = nullptr;
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 2, 22050, 22050 * 4, 4, 16, 0};
    ASSERT_EQ(waveInOpen(&hwi, 0, &fmt, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW), 0u);
    std::vector<int16_t> a(2 * 2205), b(2 * 2205);
    WAVEHDR ha{}, hb{};
    ha.lpData = reinterpret_cast<LPSTR>(a.data());
    hb.lpData = reinterpret_cast<LPSTR>(b.data());
    ha.dwBufferLength = hb.dwBufferLength = 2205 * 4;  // 100 ms each
    for (WAVEHDR* h : {&ha, &hb}) {
        waveInPrepareHeader(hwi, h, sizeof *h);
        waveInAddBuffer(hwi, h, sizeof *h);
    }
    waveInStart(hwi);
    // Both 100 ms buffers are full after 200 ms; the last 50 ms find no buffer queued and must not
    // produce a third message.
    advance(250);
    auto data = posted_of(MM_WIM_DATA);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].lparam, reinterpret_cast<LPARAM>(&ha));
    EXPECT_EQ(data[1].lparam, reinterpret_cast<LPARAM>(&hb));
    EXPECT_EQ(ha.dwBytesRecorded, 2205u * 4);
    // Left and right of each frame carry the same sample.
    for (size_t i = 0; i < a.size(); i += 2) EXPECT_EQ(a[i], a[i + 1]);
    waveInReset(hwi);
    waveInClose(hwi);
}

}  // namespace
}  // namespace kestrova::test
