/*
 * Checks which folders are chosen for the user's configuration, data and runtime files, and that
 * they are created private. KESTROVA_HOME comes first, then absolute XDG variables, then defaults
 * under HOME. Environment variables belong to the whole process, so the tests set them through
 * ScopedEnv, which puts the earlier values back at the end of the test.
 */
#include "platform/fs/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied because setenv may invalidate the pointer from getenv. If the
    // variable was unset, old_ stays empty and the destructor unsets it again instead of leaving
    // an empty value.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// If stat fails, the expectation reports the path and the zeroed struct gives mode 0.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(UserFolders, KestrovaHomeHoldsAllThreeCreatedPrivate) {
    TempFolder root;
    std::string home = root.str() + "home";  // missing: created too
    ScopedEnv env("KESTROVA_HOME", home);
    ScopedEnv xdg("XDG_CONFIG_HOME", root.str() + "ignored");
    mode_t old_mask = umask(0);  // a permissive umask must not widen the folders
    struct Case {
        std::string (*folder)();
        std::string expected;
    } cases[] = {
        {user_config_folder, home + "/config"},
        {user_data_folder, home + "/data"},
        {user_runtime_folder, home + "/run"},
    };
    for (const Case& c : cases) {
        // This call creates the folder, so it must come before the mode is read.
        EXPECT_EQ(c.folder(), c.expected);
        EXPECT_EQ(mode_of(c.expected), 0700u) << c.expected;
    }
    // The umask is shared by the whole process, so it is put back as soon as the folders exist.
    umask(old_mask);
    EXPECT_EQ(mode_of(home), 0700u);
    EXPECT_FALSE(fs::exists(root.str() + "ignored"));
}

TEST(UserFolders, EnvironmentIsReadOnEveryCall) {
    TempFolder a, b;
    ScopedEnv env("KESTROVA_HOME", a.str());  // a trailing slash is not doubled
    EXPECT_EQ(user_config_folder(), a.str() + "config");
    // Changed inside the scope of env, whose destructor still restores the value from before the
    // test. A result cached from the first call would fail the next check.
    setenv("KESTROVA_HOME", b.path().c_str(), 1);
    EXPECT_EQ(user_config_folder(), b.str() + "config");
}

TEST(UserFolders, XdgFoldersWithoutKestrovaHome) {
    TempFolder root;
    ScopedEnv home_env("KESTROVA_HOME", std::nullopt);
    ScopedEnv config("XDG_CONFIG_HOME", root.str() + "cfg");
    ScopedEnv data("XDG_DATA_HOME", root.str() + "share");
    ScopedEnv runtime("XDG_RUNTIME_DIR", root.str() + "rt");
    EXPECT_EQ(user_config_folder(), root.str() + "cfg/kestrova");
    EXPECT_EQ(user_data_folder(), root.str() + "share/kestrova");
    EXPECT_EQ(user_runtime_folder(), root.str() + "rt/kestrova");
    EXPECT_EQ(mode_of(root.str() + "cfg/kestrova"), 0700u);
}

TEST(UserFolders, DefaultsUnderHomeAndRelativeXdgIgnored) {
    TempFolder root;
    ScopedEnv home_env("KESTROVA_HOME", std::nullopt);
    ScopedEnv home("HOME", root.path().string());
    ScopedEnv config("XDG_CONFIG_HOME", "relative/cfg");  // not absolute: ignored
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(user_config_folder(), root.str() + ".config/kestrova");
    EXPECT_EQ(user_data_folder(), root.str() + ".local/share/kestrova");
    // Without XDG_RUNTIME_DIR the runtime folder is placed inside the data folder.
    EXPECT_EQ(user_runtime_folder(), root.str() + ".local/share/kestrova/run");
    // Parents that had to be created are private too, not just the last folder.
    EXPECT_EQ(mode_of(root.str() + ".config"), 0700u);
    EXPECT_EQ(mode_of(root.str() + ".local/share/kestrova/run"), 0700u);
    EXPECT_FALSE(fs::exists("relative"));
}

}  // namespace
}  // namespace kestrova::test
