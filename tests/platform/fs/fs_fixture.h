#pragma once
// A private home (hive and data folder), the registry's drive table installed
// as start-up installs it, and a folder mapped as drive T:.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/fs/drive_table.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_drives.h"
#include "tests/support/temp_folder.h"

namespace kestrova::fs::test {

class FsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char buf[4096];
        cwd_ = ::getcwd(buf, sizeof buf) ? buf : "/";
        kestrova::registry_reset_for_tests();
        SetDriveHost(&kestrova::registry_drive_host());
        set_drive('T', dir.path().string());
    }
    void TearDown() override {
        set_drive('T', "");
        SetDriveHost(nullptr);
        if (::chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << cwd_;
        kestrova::registry_reset_for_tests();
    }
    std::string at(const std::string& relative) const { return dir.path().string() + "/" + relative; }

    kestrova::test::TempHome home;
    kestrova::test::TempFolder dir;

private:
    std::string cwd_;
};

}  // namespace kestrova::fs::test
