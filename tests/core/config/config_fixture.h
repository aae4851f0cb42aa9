#pragma once
// A program folder, a per-user registry and an application object with the
// program's profile, for the settings and configuration tests.
#include <gtest/gtest.h>

#include <string>

#include "core/config/course_config.h"
#include "core/config/settings.h"
#include "platform/afx/app.h"
#include "platform/fs/windows_path.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {

class ConfigTest : public ::testing::Test {
protected:
    ConfigTest() {
        registry_reset_for_tests();
        app_.SetRegistryKey("Talvesk");
        app_.m_pszHelpFilePath = strdup((folder("prog") + "ANG.HLP").c_str());
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Talvesk\\Kestrova\\Ver40", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        RegCloseKey(key);
        g_Parametres = CParametres();
        write("prog/Configur.cfg", "");
        g_CourseConfig.Load(folder("prog").c_str());  // empties what an earlier test left
    }
    ~ConfigTest() override {
        g_Parametres = CParametres();
        registry_reset_for_tests();
    }

    // A folder below the test's home in the program's path form, with "\".
    std::string folder(const std::string& relative) {
        std::filesystem::create_directories(home_.folder().path() / relative);
        return fs::to_windows_path((home_.folder().path() / relative).string()) + "\\";
    }
    void write(const std::string& relative, const std::string& text) { home_.folder().write(relative, text); }

    void put_int(const char* section, const char* key, int value) {
        ASSERT_TRUE(app_.WriteProfileInt((std::string("Ver40\\") + section).c_str(), key, value));
    }
    void put_string(const char* section, const char* key, const char* value) {
        ASSERT_TRUE(app_.WriteProfileString((std::string("Ver40\\") + section).c_str(), key, value));
    }

    void load() { g_Parametres.LoadSettings("Ver40", 0, 0, 0, 0); }

    TempHome home_;
    CWinApp app_{"Kestrova"};
};

}  // namespace kestrova::test
