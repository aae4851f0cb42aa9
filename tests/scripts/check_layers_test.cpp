// scripts/check-layers on small platform trees: a tree that keeps the order
// passes, and each way of pointing up the order is refused with its place.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

struct CheckResult {
    int status;
    std::string output;
};

CheckResult CheckLayers(const TempFolder& tree) {
    const std::string command = "/usr/bin/python3 " KESTROVA_SOURCE_DIR "/scripts/check-layers '" +
                                tree.path().string() + "' 2>&1";
    CheckResult run{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Three areas, lowest first, each including and linking only those below.
void WriteOrderedTree(const TempFolder& tree) {
    tree.write("platform/layers.txt", "# lowest first\nbase\nfs\nui\n");
    tree.write("platform/base/CMakeLists.txt", "kestrova_area(platform_base)\n");
    tree.write("platform/base/a.h", "#pragma once\n#include <string>\n#include \"platform/base/b.h\"\n");
    tree.write("platform/fs/CMakeLists.txt", "kestrova_area(platform_fs DEPS platform_base)\n");
    tree.write("platform/fs/f.cpp", "#include \"platform/fs/f.h\"\n#include \"platform/base/a.h\"\n");
    tree.write("platform/ui/CMakeLists.txt", "kestrova_area(platform_ui DEPS platform_base platform_fs)\n");
    tree.write("platform/ui/u.h", "#include \"platform/fs/f.h\"\n");
}

TEST(CheckLayers, AnOrderedTreePasses) {
    TempFolder tree;
    WriteOrderedTree(tree);
    const CheckResult run = CheckLayers(tree);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
}

TEST(CheckLayers, RefusesWhatPointsUpTheOrder) {
    struct Case {
        const char* what;
        const char* file;
        const char* text;
        const char* reported;
    };
    const std::vector<Case> cases = {
        {"an include of a higher area", "platform/base/c.cpp", "#include \"platform/fs/f.h\"\n",
         "platform/base/c.cpp:1: platform/base includes platform/fs"},
        {"an include two areas up, in a header", "platform/base/d.h", "\n  #  include \"platform/ui/u.h\"\n",
         "platform/base/d.h:2: platform/base includes platform/ui"},
        {"a link to a higher area", "platform/fs/CMakeLists.txt", "kestrova_area(platform_fs DEPS platform_ui)\n",
         "platform/fs/CMakeLists.txt:1: platform_fs links platform_ui"},
        {"a system header", "platform/ui/v.cpp", "#include \"core/config/settings.h\"\n",
         "platform/ui/v.cpp:1: platform/ui includes a system header"},
        {"an area missing from the order", "platform/extra/x.h", "#pragma once\n",
         "platform/extra: not listed in platform/layers.txt"},
    };
    for (const Case& c : cases) {
        TempFolder tree;
        WriteOrderedTree(tree);
        tree.write(c.file, c.text);
        const CheckResult run = CheckLayers(tree);
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.reported), std::string::npos) << c.what << "\n" << run.output;
    }
}

TEST(CheckLayers, CommentsNamingALibraryAreNoLink) {
    TempFolder tree;
    WriteOrderedTree(tree);
    tree.write("platform/base/CMakeLists.txt", "# unlike platform_ui, base links nothing\nkestrova_area(platform_base)\n");
    const CheckResult run = CheckLayers(tree);
    EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
}  // namespace kestrova::test
