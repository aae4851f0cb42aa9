/*
 * Gives a registry test a temporary home folder, an unloaded registry and short helpers that check
 * their own calls. A test that calls registry_reset_for_tests() halfway makes its next read come
 * from the hive file.
 */
#pragma once
// A fresh KESTROVA_HOME and an empty registry for each test.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry/registry.h"
#include "platform/fs/user_folders.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {

class RegistryTest : public ::testing::Test {
protected:
    // home_ is constructed before this body and destroyed after the destructor's, so both resets
    // run while the temporary home exists.
    RegistryTest() { registry_reset_for_tests(); }
    ~RegistryTest() override { registry_reset_for_tests(); }

    std::string hive_path() const { return user_config_folder() + "/registry.hive"; }

    // Uses EXPECT because ASSERT works only in functions returning void. The caller closes the
    // handle.
    static HKEY create(HKEY root, const char* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS)
            << path;
        return key;
    }
    // The NUL is stored too: "abc" writes 4 bytes.
    static void set_string(HKEY key, const char* name, const std::string& text) {
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
    }
    static void set_dword(HKEY key, const char* name, DWORD v) {
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v), ERROR_SUCCESS);
    }
    // The value's bytes, or "<error N>" when it cannot be read.
    static std::string query(HKEY key, const char* name, DWORD* type = nullptr) {
        DWORD size = 0, t = 0;
        LONG r = RegQueryValueExA(key, name, nullptr, &t, nullptr, &size);
        if (r != ERROR_SUCCESS) return "<error " + std::to_string(r) + ">";
        // With size 0, data() is still non-null, so the second call remains a read and not another
        // size query.
        std::string data(size, '\0');
        r = RegQueryValueExA(key, name, nullptr, &t, reinterpret_cast<BYTE*>(data.data()), &size);
        if (r != ERROR_SUCCESS) return "<error " + std::to_string(r) + ">";
        if (type) *type = t;
        return data.substr(0, size);
    }

    TempHome home_;
};

}  // namespace kestrova::test
