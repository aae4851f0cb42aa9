// The engine's locator: the registry's "directory" points at the program
// folder while the engine is loaded, and gets its own value back after.
#include "reco_fixture.h"

namespace kestrova::test {
namespace {

// A missing key and a missing value give different marker texts, so a test can tell a deleted
// value from an empty one.
std::string Value(LPCSTR name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, speech::kAsrRegistryKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return "<no key>";
    char buffer[512] = {};
    // One byte is held back from the query, so the zeroed buffer ends the text even without a
    // stored terminator.
    DWORD type = 0, size = sizeof buffer - 1;
    LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? std::string(buffer) : "<none>";
}

// Creates the key if needed, so values can be planted before any load.
void SetValue(LPCSTR name, const std::string& v) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, speech::kAsrRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), static_cast<DWORD>(v.size() + 1));
    RegCloseKey(key);
}

using RecoLocator = RecoTest;

TEST_F(RecoLocator, DirectoryIsOursWhileLoadedAndTheUsersAfter) {
    SetValue("directory", "C:\\Theirs\\");
    ASSERT_TRUE(LoadAsrEngine("C:\\Ours\\"));
    EXPECT_FALSE(LoadAsrEngine("C:\\Ours\\"));  // already loaded
    EXPECT_TRUE(IsAsrEngineLoaded());
    EXPECT_NE(AsrApi().openEngine, nullptr);
    EXPECT_EQ(Value("directory"), "C:\\Ours\\");
    EXPECT_EQ(Value("directory.backup"), "C:\\Theirs\\");
    UnloadAsrEngine();
    EXPECT_EQ(AsrApi().openEngine, nullptr);
    EXPECT_EQ(Value("directory"), "C:\\Theirs\\");
    // A backup left here would be kept by the next load, as the test below shows, and an outdated
    // folder restored.
    EXPECT_EQ(Value("directory.backup"), "<none>");
}

TEST_F(RecoLocator, ABackupLeftByACrashIsTheOneRestored) {
    SetValue("directory", "C:\\Ours\\");  // a run that never unloaded
    SetValue("directory.backup", "C:\\Theirs\\");
    ASSERT_TRUE(LoadAsrEngine("C:\\Ours2\\"));
    EXPECT_EQ(Value("directory.backup"), "C:\\Theirs\\");
    UnloadAsrEngine();
    EXPECT_EQ(Value("directory"), "C:\\Theirs\\");
}

}  // namespace
}  // namespace kestrova::test
