/*
 * Checks that application settings are stored in the registry under a path built from the registry
 * key and application name, with the section as subkeys and the entry as a value. Both names are
 * process-wide state that must be set before values can be stored. Tests write through the profile
 * calls and read back either through them or through the plain registry calls, which shows the
 * stored layout and types.
 */
#include "platform/registry/app_profile.h"

#include <gtest/gtest.h>

#include "tests/platform/registry/registry_fixture.h"

namespace kestrova::test {
namespace {

// Clears both names after each test, since they outlive the fixture object; the first test relies
// on no registry key being set.
class AppProfileTest : public RegistryTest {
protected:
    ~AppProfileTest() override {
        set_registry_key(nullptr);
        set_profile_app_name(nullptr);
    }
};

// The application name alone is not enough: without the registry key, reads fall back to the
// caller's default and writes report failure.
TEST_F(AppProfileTest, WithoutARegistryKeyReadsGiveDefaultsAndWritesFail) {
    set_profile_app_name("Kestrova");
    EXPECT_EQ(profile_get_int("Ver40\\MAIN", "Volume", 42), 42u);
    EXPECT_EQ(profile_get_string("Ver40\\MAIN", "StudentLang", "ANG"), "ANG");
    EXPECT_FALSE(profile_write_int("Ver40\\MAIN", "Volume", 1));
    EXPECT_FALSE(profile_write_string("Ver40\\MAIN", "StudentLang", "FRA"));
}

TEST_F(AppProfileTest, ValuesLiveUnderCompanyAndApp) {
    set_registry_key("Talvesk");
    set_profile_app_name("Kestrova");
    EXPECT_EQ(profile_app_key_path(), "Software\\Talvesk\\Kestrova");
    ASSERT_TRUE(profile_write_int("Ver40\\MAIN", "Volume", -5));
    ASSERT_TRUE(profile_write_string("Ver40\\MAIN", "StudentLang", "FRA"));
    // The zero and 0xFF bytes show that binary data is kept by length and not cut like a string.
    const BYTE bytes[] = {0, 1, 0xFF};
    ASSERT_TRUE(profile_write_binary("Ver40\\PRO", "Blob", bytes, sizeof bytes));

    // Sections and entries are found whatever their case.
    EXPECT_EQ(profile_get_int("ver40\\main", "VOLUME", 0), static_cast<UINT>(-5));
    EXPECT_EQ(profile_get_string("VER40\\Main", "studentlang", nullptr), "FRA");
    std::vector<BYTE> back;
    EXPECT_TRUE(profile_get_binary("Ver40\\PRO", "Blob", back));
    EXPECT_EQ(back, std::vector<BYTE>(bytes, bytes + 3));

    // And they are where the registry calls look for them.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Talvesk\\Kestrova\\Ver40\\MAIN", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD type = 0;
    // The stored string includes its terminating NUL, hence four bytes for three letters.
    EXPECT_EQ(query(key, "StudentLang", &type), std::string("FRA", 4));
    EXPECT_EQ(type, REG_SZ);
    // -5 is kept as the DWORD 0xFFFFFFFB, whose lowest byte comes first.
    EXPECT_EQ(query(key, "Volume", &type), std::string("\xFB\xFF\xFF\xFF", 4));
    EXPECT_EQ(type, REG_DWORD);
    RegCloseKey(key);
}

// Stored types are not converted: the string "12" is not read as a number, nor the number 12 as a
// string. A null default for a string gives an empty one.
TEST_F(AppProfileTest, WrongTypesAndMissingEntriesGiveDefaults) {
    set_registry_key("Talvesk");
    set_profile_app_name("Kestrova");
    ASSERT_TRUE(profile_write_string("MAIN", "Number", "12"));
    ASSERT_TRUE(profile_write_int("MAIN", "Text", 12));
    EXPECT_EQ(profile_get_int("MAIN", "Number", 7), 7u);
    EXPECT_EQ(profile_get_string("MAIN", "Text", "dflt"), "dflt");
    EXPECT_EQ(profile_get_string("MAIN", "Missing", nullptr), "");
    // Starts with one byte in it to show that a failed read empties the vector.
    std::vector<BYTE> data{1};
    EXPECT_FALSE(profile_get_binary("MAIN", "Number", data));
    EXPECT_TRUE(data.empty());
}

TEST_F(AppProfileTest, ReadingNeverCreatesKeys) {
    set_registry_key("Talvesk");
    set_profile_app_name("Kestrova");
    EXPECT_EQ(profile_get_int("Ver40\\MAIN", "Volume", 3), 3u);
    HKEY key = nullptr;
    // Looks at the key above the application and section, so it would notice if any level of the
    // path had been created by the read.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Talvesk", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// Deleting entry A must leave B alone; a null entry then removes the section with what is left in
// it. The default "gone" tells a deleted entry from a stored one.
TEST_F(AppProfileTest, NullValueDeletesEntryNullEntryDeletesSection) {
    set_registry_key("Talvesk");
    set_profile_app_name("Kestrova");
    ASSERT_TRUE(profile_write_string("NAVIGATIONS", "A", "1"));
    ASSERT_TRUE(profile_write_string("NAVIGATIONS", "B", "2"));
    EXPECT_TRUE(profile_write_string("NAVIGATIONS", "A", nullptr));
    EXPECT_EQ(profile_get_string("NAVIGATIONS", "A", "gone"), "gone");
    EXPECT_EQ(profile_get_string("NAVIGATIONS", "B", "gone"), "2");
    EXPECT_TRUE(profile_write_string("NAVIGATIONS", nullptr, nullptr));
    EXPECT_EQ(profile_get_string("NAVIGATIONS", "B", "gone"), "gone");
}

}  // namespace
}  // namespace kestrova::test
