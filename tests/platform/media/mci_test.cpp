/*
 * Drives MCI wave playback through command strings and command messages, and checks replies, error
 * codes, notifications and the samples heard. A test writes a wave, opens it under an alias or its
 * own path, plays it and lets the frozen clock move; position, mode and notifications must then
 * agree with the time passed. Notifications go to the fixture's window, and their counts build up
 * over a test.
 */
#include <gtest/gtest.h>

#include "audio_fixture.h"

namespace kestrova::test {
namespace {

using MciTest = AudioTest;

// A failure becomes "error " and its number, so a comparison with "" also proves success. `error`
// is set on success too, to 0.
std::string cmd(const std::string& text, HWND callback = nullptr, MCIERROR* error = nullptr) {
    char ret[128] = "";
    MCIERROR e = mciSendStringA(text.c_str(), ret, sizeof ret, callback);
    if (error) *error = e;
    return e ? "error " + std::to_string(e) : std::string(ret);
}

// The range is 5512 samples, about 500 ms at 11025 Hz: still playing after 400 ms, over after 600.
// The end is exclusive: the position rests at 8268, but that sample is not played.
TEST_F(MciTest, PlayFromToInSamplesEndsAtTheLastSampleAndNotifiesOnce) {
    auto samples = ramp(11025);
    std::string path = write_wave("a.wav", samples);
    EXPECT_EQ(cmd("open \"" + path + "\" type waveaudio alias s wait"), "1");
    EXPECT_EQ(cmd("set s time format samples wait"), "");
    EXPECT_EQ(cmd("status s length"), "11025");
    EXPECT_EQ(cmd("play s from 2756 to 8268 notify", window), "");
    EXPECT_EQ(cmd("status s mode"), "playing");
    advance(400);
    EXPECT_TRUE(posted_of(MM_MCINOTIFY).empty());
    advance(200);
    EXPECT_EQ(cmd("status s position"), "8268");
    EXPECT_EQ(cmd("status s mode"), "stopped");
    auto notes = posted_of(MM_MCINOTIFY);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].wparam, WPARAM{MCI_NOTIFY_SUCCESSFUL});
    advance(300);
    EXPECT_EQ(posted_of(MM_MCINOTIFY).size(), 1u);
    std::vector<int16_t> expected(samples.begin() + 2756, samples.begin() + 8268);
    // Exact equality also means that no silence around the range is written.
    EXPECT_EQ(output(), expected);
    EXPECT_EQ(cmd("close s wait"), "");
}

// A thread that reads a device right after the clock moved, before the
// thread that moved it has brought the sound up to it (the first of the
// clock's listeners runs before the engine's), reads the clock's present:
// the position the clock says and the end when the clock reaches it, never
// the last step's, so that a program on the manual clock sees a sound end
// at the same moment however its threads are timed.
TEST_F(MciTest, AReadRightAfterTheClockMovesFollowsTheClockNotTheLastPump) {
    std::string path = write_wave("a.wav", ramp(11025));
    // Searching back from 0 matches only a reply that begins with "error".
    ASSERT_EQ(cmd("open \"" + path + "\" type waveaudio alias s wait").rfind("error", 0), std::string::npos);
    EXPECT_EQ(cmd("set s time format samples wait"), "");
    struct Read {
        std::string position, mode;
    };
    std::vector<Read> reads;
    bool reading = false;
    // The listener refers to locals, so it is removed before they go; `reading` limits it to the
    // steps of the loop below.
    const int early = clock::add_advance_listener([&] {
        if (reading) reads.push_back({cmd("status s position"), cmd("status s mode")});
    });
    EXPECT_EQ(cmd("play s from 0 to 2205"), "");  // 200 ms
    reading = true;
    for (int i = 0; i < 5; ++i) clock::advance_ms(50);
    reading = false;
    clock::remove_advance_listener(early);
    // Each 50 ms is 551.25 samples, rounded down in the total: 551, 1102, 1653. At 200 ms it is
    // exactly 2205, the end, so the mode changes on that step and both values then stay.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"551", "playing"}, {"1102", "playing"}, {"1653", "playing"}, {"2205", "stopped"}, {"2205", "stopped"}};
    ASSERT_EQ(reads.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reads[i].position, expected[i].first) << "after " << 50 * (i + 1) << " ms";
        EXPECT_EQ(reads[i].mode, expected[i].second) << "after " << 50 * (i + 1) << " ms";
    }
    EXPECT_EQ(cmd("close s wait"), "");
}

// Without an alias the path itself names the device until it is closed. Nothing here advances the
// clock, so the waited play must move it: 1102 samples last 99.95 ms, hence the bound of 99.
TEST_F(MciTest, APathIsADeviceTypedByItsExtensionAndWaitBlocksUntilTheEnd) {
    std::string path = write_wave("Good1.wav", ramp(1102));
    EXPECT_NE(cmd("open \"" + path + "\" WAIT"), "error");
    uint64_t before = clock::monotonic_ms();
    EXPECT_EQ(cmd("Play \"" + path + "\" WAIT"), "");
    EXPECT_GE(clock::monotonic_ms() - before, 99u);
    EXPECT_EQ(output(), ramp(1102));
    EXPECT_EQ(cmd("Stop \"" + path + "\" WAIT"), "");
    EXPECT_EQ(cmd("Close \"" + path + "\" WAIT"), "");
    MCIERROR e;
    cmd("play \"" + path + "\"", nullptr, &e);
    EXPECT_EQ(e, MCIERR_INVALID_DEVICE_NAME);
}

// A stray, doubled or unclosed quote makes the name itself invalid, which is told apart from a
// well-formed name whose file is missing or whose extension is unknown.
TEST_F(MciTest, BrokenOrRefusedNamesGiveCleanErrors) {
    std::string path = write_wave("b.wav", ramp(100));
    struct Case {
        std::string command;
        MCIERROR error;
    } cases[] = {
        {"open \"" + folder.str() + "x\"y.wav\" wait", MCIERR_INVALID_DEVICE_NAME},
        {"open \"" + path + "\"\" wait", MCIERR_INVALID_DEVICE_NAME},
        {"open \"" + path, MCIERR_INVALID_DEVICE_NAME},
        {"open " + folder.str() + "a\"b.wav", MCIERR_INVALID_DEVICE_NAME},
        {"open \"" + folder.str() + "missing.wav\"", MCIERR_FILE_NOT_FOUND},
        {"open \"" + folder.str() + "intro1.mid\"", MCIERR_FILE_NOT_FOUND},  // the sequencer's file is missing
        {"open \"" + folder.str() + "x.xyz\"", MCIERR_EXTENSION_NOT_FOUND},
        {"fly \"" + path + "\"", MCIERR_INVALID_DEVICE_NAME},
        {"", MCIERR_MISSING_COMMAND_STRING},
    };
    for (const Case& c : cases) {
        MCIERROR e = 0;
        cmd(c.command, nullptr, &e);
        EXPECT_EQ(e, c.error) << c.command;
    }
    // The same stray quote is refused when the name comes in a structure, with no command string
    // to parse.
    MCI_OPEN_PARMSA p{};
    std::string quoted = folder.str() + "x\"y.wav";
    p.lpstrElementName = quoted.c_str();
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&p)),
              MCIERROR{MCIERR_INVALID_DEVICE_NAME});
    char text[128];
    EXPECT_TRUE(mciGetErrorStringA(MCIERR_DEVICE_NOT_INSTALLED, text, sizeof text));
    EXPECT_GT(std::strlen(text), 0u);
}

// The second play supersedes the first one's notification, and stop aborts the second's. The 2000
// ms afterwards run well past the one-second sound, so a late success message would show as a
// third.
TEST_F(MciTest, StopAbortsAPendingNotifyAndANewPlaySupersedesIt) {
    std::string path = write_wave("c.wav", ramp(11025));
    cmd("open \"" + path + "\" alias c");
    cmd("play c notify", window);
    cmd("play c from 0 notify", window);
    advance(50);
    cmd("stop c");
    advance(2000);
    auto notes = posted_of(MM_MCINOTIFY);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].wparam, WPARAM{MCI_NOTIFY_SUPERSEDED});
    EXPECT_EQ(notes[1].wparam, WPARAM{MCI_NOTIFY_ABORTED});
    cmd("close c");
}

TEST_F(MciTest, TheCommandInterfaceKeepsPositionsInTheTimeFormat) {
    std::string path = write_wave("d.wav", ramp(11025));
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = "waveaudio";
    open.lpstrElementName = path.c_str();
    ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                              reinterpret_cast<DWORD_PTR>(&open)), 0u);
    MCI_STATUS_PARMS st{};
    st.dwItem = MCI_STATUS_LENGTH;
    mciSendCommandA(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&st));
    EXPECT_EQ(st.dwReturn, 1000u);  // milliseconds until told otherwise
    // The fields are callback, from and to: 20000 ms lies past the length of 1000 ms.
    MCI_PLAY_PARMS play{0, 0, 20000};
    EXPECT_EQ(mciSendCommandA(open.wDeviceID, MCI_PLAY, MCI_FROM | MCI_TO, reinterpret_cast<DWORD_PTR>(&play)),
              MCIERROR{MCIERR_OUTOFRANGE});
    EXPECT_EQ(mciSendCommandA(open.wDeviceID, MCI_CLOSE, MCI_WAIT, 0), 0u);
    // The device number is no longer valid after the first close.
    EXPECT_EQ(mciSendCommandA(open.wDeviceID, MCI_CLOSE, MCI_WAIT, 0), MCIERROR{MCIERR_INVALID_DEVICE_ID});
}

}  // namespace
}  // namespace kestrova::test
