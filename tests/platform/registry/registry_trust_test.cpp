// The hive is kept only in a folder no other account can change, and its
// side file is never someone else's file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/platform/registry/registry_fixture.h"
#include "tests/support/accounts.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// Adds a known key to look for and a save to attempt. The two probes tell apart a hive that was
// not read and one that could not be written.
class RegistryTrust : public RegistryTest {
protected:
    // Saves a hive holding Software\Kept and starts over from the disk.
    void save_kept() {
        HKEY key = create(HKEY_CURRENT_USER, "Software\\Kept");
        set_string(key, "v", "mine");
        RegCloseKey(key);
        registry_reset_for_tests();
    }
    // After a reset, this open is what loads the hive, so the state of the folder at that moment
    // decides the answer.
    bool kept_is_seen() {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    // Creating a key that is not there yet forces a save, and the result is that of the save. Once
    // Software\New is on disk the call would only open it, which is why the one row that saves
    // stands last in its table.
    LONG try_save() {
        HKEY key = nullptr;
        LONG r = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                 nullptr);
        if (key) RegCloseKey(key);
        return r;
    }
};

TEST_F(RegistryTrust, ThePlantedSideFileIsRefusedAndLeftAlone) {
    const fs::path victim = home_.folder().path() / "victim";
    std::ofstream(victim) << "keep";
    // Writing through either link would change victim, and opening a fifo for writing can wait
    // forever for a reader. A plain file left over is no obstacle, and the save replaces it.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
        bool saves;
    } cases[] = {
        {"link", [&](const std::string& tmp) { fs::create_symlink(victim, tmp); }, false},
        {"hard link", [&](const std::string& tmp) { ASSERT_EQ(::link(victim.c_str(), tmp.c_str()), 0); }, false},
        {"fifo", [&](const std::string& tmp) { ASSERT_EQ(::mkfifo(tmp.c_str(), 0600), 0); }, false},
        {"left by a save cut short", [&](const std::string& tmp) { std::ofstream(tmp) << "half"; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        save_kept();
        const std::string tmp = hive_path() + ".tmp";
        c.plant(tmp);
        // Both are recorded after plant(), so its own effects, such as the extra link count on
        // victim, are not taken for a change made by the save.
        const std::string before = file_facts(victim.string()), hive = file_facts(hive_path());
        EXPECT_EQ(try_save() == ERROR_SUCCESS, c.saves);
        EXPECT_EQ(file_facts(victim.string()), before);
        if (!c.saves) {
            EXPECT_EQ(file_facts(hive_path()), hive);
        }
        // On a symbolic link this removes the link and not victim. After a successful save there
        // is nothing left to remove, which is not an error.
        fs::remove(tmp);
        registry_reset_for_tests();
        EXPECT_TRUE(kept_is_seen());
    }
}

// A config folder that another account could change: its hive is not read
// (it could remap drive C: or anything else) and nothing is saved there.
TEST_F(RegistryTrust, AConfigFolderOthersCanChangeIsNotUsed) {
    const fs::path config = user_config_folder();
    // Each spoil has a mend that restores the folder, since the rows share it. In the link row the
    // path still leads to the same hive, so only the link itself can be the reason for refusal.
    struct Case {
        const char* what;
        bool needs_root;
        std::function<void()> spoil;
        std::function<void()> mend;
    } cases[] = {
        {"writable by everyone", false, [&] { fs::permissions(config, fs::perms::all); },
         [&] { fs::permissions(config, fs::perms::owner_all); }},
        {"another account's", true, [&] { ASSERT_EQ(::chown(config.c_str(), unused_uid(0), unused_uid(0)), 0); },
         [&] { ASSERT_EQ(::chown(config.c_str(), ::geteuid(), ::getegid()), 0); }},
        {"a link", false,
         [&] {
             fs::rename(config, config.string() + "-real");
             fs::create_directory_symlink(config.string() + "-real", config);
         },
         [&] {
             fs::remove(config);
             fs::rename(config.string() + "-real", config);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Giving the folder to another account needs root, so without it this row is skipped and
        // the others still run.
        if (c.needs_root && !can_switch_accounts()) {
            std::printf("skipped \"%s\": %s\n", c.what, kNeedsRoot);
            continue;
        }
        save_kept();
        ASSERT_TRUE(kept_is_seen());
        // The check above loaded the hive. Without this reset the next one would be answered from
        // memory and never look at the spoiled folder.
        registry_reset_for_tests();
        c.spoil();
        const std::string hive = file_facts(hive_path());
        EXPECT_FALSE(kept_is_seen());
        // The refusal is reported, not silent: the message has to name the folder.
        EXPECT_NE(registry_load_problem().find(config.string()), std::string::npos) << registry_load_problem();
        EXPECT_NE(try_save(), ERROR_SUCCESS);
        EXPECT_EQ(file_facts(hive_path()), hive);
        EXPECT_FALSE(fs::exists(hive_path() + ".tmp"));
        // Drops the result of the refused load, so that the hive is read afresh after mend().
        registry_reset_for_tests();
        c.mend();
        EXPECT_TRUE(kept_is_seen());  // the same hive once the folder is private again
        registry_reset_for_tests();
    }
}

}  // namespace
}  // namespace kestrova::test
