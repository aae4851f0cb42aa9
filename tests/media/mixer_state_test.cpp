/*
 * Checks that CMixer saves the user's mixer controls to a file, switches to the program's own
 * levels, and later puts the user's values back. The tests set up and read the controls through
 * the Windows mixer calls, and build the expected archive bytes by hand to compare with the file.
 * A save has to come before its restore, because a successful restore deletes the file.
 */
#include "media/mixer_state.h"

#include "core/config/file_utils.h"

#include <gtest/gtest.h>

#include "platform/media/software_mixer.h"
#include "tests/platform/media/audio_fixture.h"

namespace kestrova::test {
namespace {

using MixerStateTest = AudioTest;

DWORD get(DWORD id, DWORD items = 0, DWORD item = 0) {
    // There is room for two values, so items may be at most 2 and item 0 or 1. A plain control
    // uses items 0 and its value lands in v[0].
    DWORD v[2] = {};
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = id;
    d.cChannels = 1;
    d.cMultipleItems = items;
    d.cbDetails = 4;
    d.paDetails = v;
    EXPECT_EQ(mixerGetControlDetailsA(nullptr, &d, MIXER_OBJECTF_MIXER), 0u);
    return v[item];
}
void set(DWORD id, std::vector<DWORD> v, DWORD items = 0) {
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = id;
    d.cChannels = 1;
    d.cMultipleItems = items;
    // This is the size of one DWORD value, not of the whole array; with several items, v must hold
    // one value for each.
    d.cbDetails = 4;
    d.paDetails = v.data();
    ASSERT_EQ(mixerSetControlDetails(nullptr, &d, MIXER_OBJECTF_MIXER), 0u);
}

// Appends the raw bytes in memory order, low byte first on Windows, so 13 becomes 0D 00.
void u16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
void u32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// One element as the archive writes it: class tag, values, mixer, id, kind, items.
void element(std::string& s, bool first, std::vector<uint32_t> values, uint32_t id, uint32_t kind, uint32_t items) {
    // The MFC archive spells out a class once: a new-class tag, the schema number, the name's
    // length (13 letters) and the name. Later objects refer back to it with 0x8000 plus its index,
    // here 1.
    if (first) {
        u16(s, 0xFFFF);
        u16(s, 1);
        u16(s, 13);
        s += "CElementMixer";
    } else {
        u16(s, 0x8001);
    }
    u16(s, static_cast<uint16_t>(values.size()));
    for (uint32_t v : values) u32(s, v);
    u32(s, 0);
    u32(s, id);
    u32(s, kind);
    u32(s, items);
}

TEST_F(MixerStateTest, SaveWritesEveryControlByteForByteAndAppliesTheProgramsLevels) {
    set(1, {30000});                // loudspeaker master
    set(2, {1});                    // muted
    set(10, {1, 0}, 2);             // recording from the line input
    set(12, {20000});               // microphone recording volume
    CString path = CString(folder.str().c_str()) + "MIXER.SER";
    CMixer mixer;
    ASSERT_TRUE(mixer.SaveUserSettings(path));

    std::string expected;
    // The element count comes first; 13 controls follow in id order, with those the test did not
    // set at 65535 for volumes and 0 for plain mutes.
    u16(expected, 13);
    element(expected, true, {30000}, 1, 4, 0);
    element(expected, false, {1}, 2, 1, 0);
    element(expected, false, {65535}, 3, 4, 0);
    element(expected, false, {0}, 4, 1, 0);
    element(expected, false, {65535}, 5, 4, 0);
    element(expected, false, {0}, 6, 1, 0);
    element(expected, false, {65535}, 7, 4, 0);
    element(expected, false, {0}, 8, 1, 0);
    element(expected, false, {65535}, 9, 4, 0);
    element(expected, false, {1, 0}, 10, 1, 2);
    element(expected, false, {65535}, 11, 4, 0);
    element(expected, false, {20000}, 12, 4, 0);
    element(expected, false, {1}, 13, 1, 0);
    EXPECT_EQ(folder.read("MIXER.SER"), expected);

    // Volume 8: loudspeakers and wave output at 0.8, microphone at 0.9, the
    // microphone the only recording source; a plain mute is left alone.
    EXPECT_EQ(get(1), 52428u);
    EXPECT_EQ(get(3), 52428u);
    // 0.9 * 65535 is 58981.5, and the fraction is dropped.
    EXPECT_EQ(get(12), 58981u);
    EXPECT_EQ(get(10, 2, 0), 0u);
    EXPECT_EQ(get(10, 2, 1), 1u);
    EXPECT_EQ(get(2), 1u);

    ASSERT_TRUE(mixer.RestoreUserSettings(path));
    EXPECT_EQ(get(1), 30000u);
    EXPECT_EQ(get(3), 65535u);
    EXPECT_EQ(get(12), 20000u);
    EXPECT_EQ(get(10, 2, 0), 1u);
    // The file marks settings still to be restored, so it is gone after a success and a second
    // restore returns FALSE.
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(mixer.RestoreUserSettings(path));
}

TEST_F(MixerStateTest, AFileLeftByARunThatDidNotEndIsKeptAndRestored) {
    CString path = CString(folder.str().c_str()) + "MIXER.SER";
    set(1, {1000});
    CMixer mixer;
    ASSERT_TRUE(mixer.SaveUserSettings(path));
    std::string first = folder.read("MIXER.SER");
    // The program dies here; the next run starts over our own levels.
    ASSERT_TRUE(mixer.SaveUserSettings(path));
    // A second save that rewrote the file would record the program's 52428 as the user's level and
    // lose the 1000.
    EXPECT_EQ(folder.read("MIXER.SER"), first);
    ASSERT_TRUE(mixer.RestoreUserSettings(path));
    EXPECT_EQ(get(1), 1000u);
}

TEST_F(MixerStateTest, ABrokenFileIsNeitherRestoredNorKept) {
    CString path = CString(folder.str().c_str()) + "MIXER.SER";
    std::string broken;
    // A 16-bit count of 0xFFFF tells the archive that the real count follows in 32 bits.
    u16(broken, 0xFFFF);
    u32(broken, 0x7FFFFFFF);  // a count the file does not hold
    folder.write("MIXER.SER", broken);
    CMixer mixer;
    EXPECT_FALSE(mixer.RestoreUserSettings(path));
    ASSERT_TRUE(mixer.SaveUserSettings(path));
    EXPECT_NE(folder.read("MIXER.SER"), broken);
}

// A switch of several items is saved with a value per item and put back
// item by item; the program's levels turn every item off meanwhile.
TEST_F(MixerStateTest, ASwitchOfSeveralItemsIsSavedAndRestoredItemByItem) {
    media::set_software_mixer_mute_items(2);
    set(2, {1, 0}, 2);  // the speakers' mute: its first item on
    CString path = CString(folder.str().c_str()) + "MIXER.SER";
    CMixer mixer;
    ASSERT_TRUE(mixer.SaveUserSettings(path));
    std::string second;
    // Control 2 is not the first element in the file, so its bytes start with the short class
    // reference.
    element(second, false, {1, 0}, 2, 1, 2);
    EXPECT_NE(folder.read("MIXER.SER").find(second), std::string::npos) << "the switch's items were not saved";
    EXPECT_EQ(get(2, 2, 0), 0u);
    EXPECT_EQ(get(2, 2, 1), 0u);
    ASSERT_TRUE(mixer.RestoreUserSettings(path));
    EXPECT_EQ(get(2, 2, 0), 1u);
    EXPECT_EQ(get(2, 2, 1), 0u);
    // The item count is set outside the CMixer object, so it is put back for tests that expect a
    // plain mute.
    media::set_software_mixer_mute_items(0);
}

TEST_F(MixerStateTest, OutputAndRecordVolumesAreTheGainsOfThePaths) {
    CMixer mixer;
    EXPECT_TRUE(mixer.Init());
    EXPECT_TRUE(mixer.m_bMicrophoneSelected);
    EXPECT_TRUE(mixer.SetOutputVolume(5));
    std::string path = write_wave("v.wav", std::vector<int16_t>(1102, 10000));
    ASSERT_TRUE(sndPlaySoundA(path.c_str(), SND_NODEFAULT));
    auto out = output();
    ASSERT_GT(out.size(), 600u);
    // Step 5 gives 32767 of 65535 on both the loudspeaker and the wave control, and the two gains
    // multiply: 10000 comes out near 2500.
    EXPECT_NEAR(out[500], 10000 * (32767 / 65535.0) * (32767 / 65535.0), 1.0);
    mixer.SetRecordVolume(40000);
    // The record volume is a raw value from 0 to 65535, unlike the output volume's small steps, so
    // 40000 reads back unchanged.
    EXPECT_EQ(mixer.GetRecordVolume(), 40000u);
    EXPECT_FLOAT_EQ(media::recording_gain(), 40000.f / 65535.f);
}

}  // namespace
}  // namespace kestrova::test
