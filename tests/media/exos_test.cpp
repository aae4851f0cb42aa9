/*
 * Checks the feedback sound lists that CExos builds from a folder: which files are taken, which
 * one is picked and when the playing sound changes. The fixture tests write their wave files
 * before LoadSoundLists scans the folder, then judge playback by GetCurrentSound. The random
 * choice also depends on the manual clock and the runtime generator, which live outside the
 * object.
 */
#include "media/exos.h"

#include <gtest/gtest.h>

#include "platform/base/crt_rand.h"
#include "platform/media/mci_devices.h"
#include "platform/resources/library.h"
#include "platform/resources/resource.h"
#include "tests/platform/media/audio_fixture.h"

namespace kestrova::test {
namespace {

class ExosTest : public AudioTest {
protected:
    CString Folder() { return CString(folder.str().c_str()); }
};

// The file names come from the program's string table.
TEST(ExosNamesTest, ProgramStringsNameTheSoundFiles) {
    const struct {
        UINT id;
        const char* text;
    } names[] = {{4, "GOOD"}, {5, "BAD"}, {6, "PENDU"}, {7, "WAIT"}, {8, "WAV"}, {9, "INTRO"}};
    for (const auto& n : names) {
        char text[32] = {};
        // LoadString returns 0 for a missing id, so a lost string is reported apart from a wrong
        // text.
        EXPECT_GT(LoadString(GetModuleHandle(nullptr), n.id, text, sizeof text), 0) << n.id;
        EXPECT_STREQ(text, n.text) << n.id;
    }
}

TEST_F(ExosTest, ListsStopAtTheFirstGapAndMidiIntroWinsOverWave) {
    for (const char* name : {"GOOD1.WAV", "GOOD2.WAV", "GOOD4.WAV", "INTRO1.MID", "INTRO1.WAV", "BAD1.WAV"})
        write_wave(name, ramp(10));
    CExos exos;
    exos.LoadSoundLists(Folder());
    // GOOD3.WAV is missing, so the list ends at 2 entries although GOOD4.WAV exists.
    EXPECT_EQ(exos.GetGoodList().GetSize(), 2);
    EXPECT_EQ(exos.GetBadList().GetSize(), 1);
    EXPECT_EQ(exos.GetHangmanList().GetSize(), 0);
    ASSERT_EQ(exos.GetIntroList().GetSize(), 1);
    EXPECT_TRUE(exos.GetIntroList()[0].Right(3) == "MID");
    EXPECT_FALSE(exos.IsIntroWave());
    exos.PlayIntroMusic();  // MIDI intro: the music is the intro sound's business
    EXPECT_TRUE(exos.GetCurrentSound().IsEmpty());
    exos.PlayIntroSound();  // no synthesiser: skipped silently
}

TEST_F(ExosTest, TheFeedbackChosenFollowsTheRuntimeGeneratorSeededWithTheTime) {
    for (const char* name : {"GOOD1.WAV", "GOOD2.WAV", "GOOD3.WAV", "GOOD4.WAV", "GOOD5.WAV"}) write_wave(name, ramp(10));
    CExos exos;
    exos.LoadSoundLists(Folder());
    for (int64_t seconds : {1'000'000LL, 1'000'001LL, 1'234'567LL, 1'700'000'000LL}) {
        clock::use_manual(seconds * 1'000'000);
        exos.PlayGoodSound();
        // Repeats the draw PlayGoodSound has to make: seed with the clock's whole seconds, then
        // take the first number modulo the five files.
        crt_srand(static_cast<unsigned>(seconds));
        int expected = crt_rand() % 5;
        EXPECT_EQ(exos.GetCurrentSound(), exos.GetGoodList()[expected]) << seconds;
        EXPECT_NE(media::mci_find_device(static_cast<LPCSTR>(exos.GetCurrentSound())), 0u);
    }
    // The name is copied before the stop, so the device can still be looked up by it afterwards.
    CString last = exos.GetCurrentSound();
    exos.StopSound();
    EXPECT_EQ(media::mci_find_device(static_cast<LPCSTR>(last)), 0u);
    exos.StopSound();
}

TEST_F(ExosTest, ASwitchedOffFeedbackLeavesThePlayingSoundAlone) {
    write_wave("GOOD1.WAV", ramp(11025));
    write_wave("BAD1.WAV", ramp(11025));
    CExos exos;
    exos.LoadSoundLists(Folder());
    exos.PlayBadSound();
    CString bad = exos.GetCurrentSound();
    struct GoodOff : ExosSettingsHost {
        BOOL GetProfileBool(LPCSTR, LPCSTR key, BOOL def) override { return CString(key) == "Good" ? FALSE : def; }
    } settings;
    SetExosSettingsHost(&settings);
    exos.PlayGoodSound();
    // The host is a local object passed by pointer, so it is detached before it goes out of scope.
    SetExosSettingsHost(nullptr);
    EXPECT_EQ(exos.GetCurrentSound(), bad);
    exos.StopSound();
}

}  // namespace
}  // namespace kestrova::test
