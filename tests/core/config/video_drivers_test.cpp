// The video devices listed from the machine's registry keys.
#include "core/config/video_drivers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/support/temp_folder.h"

namespace {

class VideoDrivers : public ::testing::Test {
protected:
    // The home member is built before this body and destroyed after the destructor's, so both
    // resets run while the temporary home is in place.
    VideoDrivers() { kestrova::registry_reset_for_tests(); }
    ~VideoDrivers() override { kestrova::registry_reset_for_tests(); }

    // Creates the key if needed and stores one string value; the size passed counts the closing
    // null. A failed ASSERT leaves only this helper, not the calling test.
    void put(const std::string& path, const char* value, const char* text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  0);
        RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(strlen(text) + 1));
        RegCloseKey(key);
    }
    static std::vector<std::string> list(const CStringArray& names) {
        std::vector<std::string> out;
        for (INT_PTR i = 0; i < names.GetSize(); ++i) out.emplace_back(names[i].GetString());
        return out;
    }
    kestrova::test::TempHome home;
};

class ListBox : public IVideoDriverList {
public:
    void ResetContent() override { items.clear(); }
    int AddString(const CStringW& text) override {
        items.push_back(text.str());
        return static_cast<int>(items.size()) - 1;
    }
    // Starts with an entry so that a listing that forgot ResetContent would show it.
    std::vector<std::u16string> items{u"stale"};
};

TEST_F(VideoDrivers, NothingInstalledGivesNothing) {
    CStringArray names;
    names.Add("stale");
    EnumVideoDrivers(nullptr, &names);
    EXPECT_TRUE(names.IsEmpty());
}

TEST_F(VideoDrivers, SeededDevicesAreListedWithoutAListBox) {
    ASSERT_TRUE(SeedVideoDeviceKeys());
    CStringArray names;
    EnumVideoDrivers(nullptr, &names);
    // The array receives device names, while the list box below receives the friendly names of the
    // same devices. The second call reuses the filled array.
    EXPECT_EQ(list(names), (std::vector<std::string>{"ActiveMovie", "MPEGVIDEO"}));

    ListBox box;
    EnumVideoDrivers(&box, &names);
    EXPECT_EQ(box.items, (std::vector<std::u16string>{u"ActiveMovie video", u"MPEG video"}));
}

TEST_F(VideoDrivers, MediaResourcesRules) {
    const std::string mci = kMciMediaResourcesKey;
    put(mci + "\\mpegvideo2", "FriendlyName", "Player with ActiveMovie inside");
    put(mci + "\\MPEGVideo1", "FriendlyName", "Other MPEG");
    put(mci + "\\MPEGVIDEO3", "FriendlyName", "Not a name we look for");
    put(mci + "\\AVIVideo", "FriendlyName", "AVI");
    put(mci + "\\MPEGVideo", "Other", "no friendly name");
    CStringArray names;
    EnumVideoDrivers(nullptr, &names);
    // MPEGVideo1 comes first although mpegvideo2 was created before it. The latter is reported as
    // ActiveMovie, after its friendly name. MPEGVIDEO3 and AVIVideo are left out despite having
    // friendly names, and MPEGVideo is left out for lack of one.
    EXPECT_EQ(list(names), (std::vector<std::string>{"MPEGVideo1", "ActiveMovie"}));
}

TEST_F(VideoDrivers, DriverListWhenTheMediaResourcesGiveNothing) {
    put(kMci32Key, "AVIVideo", "mciavi32.dll");
    put(kMci32Key, "MPEGVideo", "mcimpeg.dll");
    put(kMci32Key, "ActiveMovie", "MCIQTZ32.DLL extra");
    ListBox box;
    CStringArray names;
    EnumVideoDrivers(&box, &names);
    // The value's data decides: mciavi32.dll is passed over, and MCIQTZ32.DLL counts in capitals
    // and with more text after it. With no friendly names here, the box gets the value names too.
    EXPECT_EQ(list(names), (std::vector<std::string>{"MPEGVideo", "ActiveMovie"}));
    EXPECT_EQ(box.items, (std::vector<std::u16string>{u"MPEGVideo", u"ActiveMovie"}));
}

TEST_F(VideoDrivers, SeedingKeepsWhatIsThere) {
    put(std::string(kMciMediaResourcesKey) + "\\MPEGVIDEO", "FriendlyName", "Mine");
    ASSERT_TRUE(SeedVideoDeviceKeys());
    ListBox box;
    CStringArray names;
    EnumVideoDrivers(&box, &names);
    // ActiveMovie is listed first, so index 1 is the MPEGVIDEO entry, whose own friendly name must
    // survive the seeding.
    EXPECT_EQ(box.items[1], u"Mine");
}

}  // namespace
