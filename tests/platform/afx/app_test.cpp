// The application object: names, profile calls and handles.
#include "platform/afx/app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/registry/registry.h"
#include "platform/resources/library.h"
#include "tests/support/temp_folder.h"

namespace {

class AppProfile : public ::testing::Test {
protected:
    // The member home is built before this body runs and destroyed after the destructor's body, so
    // both resets happen while the temporary home stands. Resetting at both ends keeps values from
    // passing between tests.
    AppProfile() { kestrova::registry_reset_for_tests(); }
    ~AppProfile() override { kestrova::registry_reset_for_tests(); }
    kestrova::test::TempHome home;
};

TEST_F(AppProfile, ReadsGiveDefaultsAndWritesFailBeforeSetRegistryKey) {
    CWinApp app("Kestrova");
    // With no registry key set, a read hands back the caller's default and a write reports
    // failure.
    EXPECT_EQ(app.GetProfileInt("MAIN", "Volume", 8), 8u);
    EXPECT_STREQ(app.GetProfileString("MAIN", "Path", "none"), "none");
    EXPECT_FALSE(app.WriteProfileInt("MAIN", "Volume", 3));
}

TEST_F(AppProfile, ValuesLiveUnderCompanyAndProfileName) {
    CWinApp app("Kestrova");
    app.SetRegistryKey("Talvesk");
    EXPECT_STREQ(app.m_pszRegistryKey, "Talvesk");
    EXPECT_STREQ(app.m_pszProfileName, "Kestrova");
    // The section is written once with a trailing backslash and once without, and both must land
    // in the same key. The raw registry calls below then spell key and value in other cases, since
    // registry names ignore case.
    ASSERT_TRUE(app.WriteProfileInt("Ver40\\MAIN\\", "Volume", 3));
    ASSERT_TRUE(app.WriteProfileString("Ver40\\MAIN", "Path", "C:\\Dico"));

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\talvesk\\kestrova\\ver40\\main", 0, KEY_READ, &key), 0);
    DWORD type = 0, value = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueExA(key, "VOLUME", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size), 0);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 3u);
    RegCloseKey(key);

    // Reading through the application object must ignore case too, both in the section and in the
    // value name.
    EXPECT_EQ(app.GetProfileInt("VER40\\main", "volume", 8), 3u);
    EXPECT_STREQ(app.GetProfileString("Ver40\\MAIN", "PATH"), "C:\\Dico");
}

TEST_F(AppProfile, ProfileNameReplacedTheFrameworkWayIsUsed) {
    CWinApp app("Something");
    app.SetRegistryKey("Talvesk");
    // The name is a malloc-family string owned by the application object, so a replacement frees
    // the old one and comes from strdup. A literal or a new[] buffer would not match that
    // ownership.
    std::free(const_cast<char*>(app.m_pszProfileName));
    app.m_pszProfileName = strdup("Kestrova");
    ASSERT_TRUE(app.WriteProfileInt("S", "V", 1));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Talvesk\\Kestrova\\S", 0, KEY_READ, &key), 0);
    RegCloseKey(key);
}

TEST_F(AppProfile, BinaryValuesComeBackAsANewCopy) {
    CWinApp app("Kestrova");
    app.SetRegistryKey("Talvesk");
    BYTE data[] = {0, 1, 2, 255};
    ASSERT_TRUE(app.WriteProfileBinary("S", "Blob", data, sizeof data));
    BYTE* out = nullptr;
    UINT bytes = 0;
    // The buffer belongs to the caller afterwards and is released with delete[].
    ASSERT_TRUE(app.GetProfileBinary("S", "blob", &out, &bytes));
    ASSERT_EQ(bytes, sizeof data);
    EXPECT_EQ(std::memcmp(out, data, sizeof data), 0);
    delete[] out;
    // At this call out still holds the pointer just deleted. The failing read has to overwrite it
    // with null and set the size to 0, so a caller never sees a stale buffer.
    EXPECT_FALSE(app.GetProfileBinary("S", "missing", &out, &bytes));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(bytes, 0u);
}

TEST(App, NamesComeFromTheProgramFile) {
    CWinApp app;
    char* argv[] = {const_cast<char*>("prog")};
    // The argument says "prog" while the expected name is that of the test executable, which shows
    // the names are not taken from argv[0].
    kestrova::afx_win_init(1, argv);
    ASSERT_NE(app.m_pszExeName, nullptr);
    EXPECT_STREQ(app.m_pszExeName, "test_platform_afx");
    ASSERT_NE(app.m_pszHelpFilePath, nullptr);
    const std::string help = app.m_pszHelpFilePath;
    EXPECT_NE(help.find("test_platform_afx.HLP"), std::string::npos) << help;
    ASSERT_NE(app.m_pszAppName, nullptr);
    EXPECT_STRNE(app.m_pszAppName, "");
    EXPECT_EQ(AfxGetInstanceHandle(), GetModuleHandleA(nullptr));
}

TEST(App, TheLastAppIsTheOneAndGoesWithItsObject) {
    {
        // The inner scope ends the object's life, so the check after it sees that the destructor
        // withdrew the application and left no dangling pointer.
        CWinApp app("A");
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_STREQ(AfxGetApp()->m_pszAppName, "A");
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(App, ResourceHandleIsTheProgramUntilSet) {
    const HINSTANCE program = GetModuleHandleA(nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), program);
    // The handle is only stored and compared, so it need not name a loaded module.
    HINSTANCE fake = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x1234));
    AfxSetResourceHandle(fake);
    EXPECT_EQ(AfxGetResourceHandle(), fake);
    // Null is not kept as a handle but brings back the program's own. It also undoes the global
    // setting for the tests that follow.
    AfxSetResourceHandle(nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), program);
}

}  // namespace
