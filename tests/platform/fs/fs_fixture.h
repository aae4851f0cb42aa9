#pragma once
// A private home (hive and data folder) and a folder mapped as drive T:.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/fs/drive_table.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_folder.h"

namespace kestrova::fs::test {

class FsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char buf[4096];
        cwd_ = ::getcwd(buf, sizeof buf) ? buf : "/";
        kestrova::registry_reset_for_tests();
        set_drive('T', dir.path().string());
    }
    void TearDown() override {
        set_drive('T', "");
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
