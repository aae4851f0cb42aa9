// scripts/check-layers on small platform trees: a tree that keeps the order
// passes, and each way of pointing up the order is refused with its place.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

// One run of the script: its exit code, or -1 when it could not be started or did not exit
// normally, and its standard output and error mixed together.
struct CheckResult {
    int status;
    std::string output;
};

// Runs the script through the shell and reads its output to the end before asking for the exit
// code.
CheckResult CheckLayers(const TempFolder& tree, const std::string& options = "") {
    // The tree's path is quoted as one shell word, while the options stay unquoted so that the
    // shell splits them. The pipe carries standard output alone, hence the redirection that brings
    // error messages into it as well.
    const std::string command = "/usr/bin/python3 " KESTROVA_SOURCE_DIR "/scripts/check-layers " + options + " '" +
                                tree.path().string() + "' 2>&1";
    // The tests expect 0 or 1, so a run that never starts fails a passing case and a refusal
    // alike.
    CheckResult run{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    // Draining the pipe before pclose matters: closing it early could end a script that is still
    // writing, and its exit code would then not be the check's verdict.
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    // pclose gives a wait status, not an exit code: an exit with 1 usually arrives as 256 and has
    // to be unpacked.
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// One way of pointing up a line: the file written over an ordered tree, and
// the place the check must report.
struct Refusal {
    // Names the case in a failure message; the check never sees it.
    const char* what;
    // Relative to the tree's root. A path the ordered tree already has is replaced, which is how a
    // case changes a CMakeLists.txt or layers.txt.
    const char* file;
    std::string text;
    // Searched for as a part of the output, so other lines may stand around it.
    const char* reported;
};

// Declared ahead because the helper below calls it before its definition.
void WriteOrderedTree(const TempFolder& tree);

// Each refusal on a fresh ordered tree: the check fails and names the place.
void ExpectEachRefused(const std::vector<Refusal>& cases) {
    for (const Refusal& c : cases) {
        TempFolder tree;
        WriteOrderedTree(tree);
        tree.write(c.file, c.text);
        const CheckResult run = CheckLayers(tree);
        // Python also exits with 1 on an uncaught exception, so the status alone does not prove a
        // refusal; the reported place must be found too.
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.reported), std::string::npos) << c.what << "\n" << run.output;
    }
}

// The system's floors, lowest first: four, the second of two folders of one
// library, which use each other.
const char kSystemLine[] = "# lowest first\ncore/config\ndisplay/widgets display/text  # one library\nlessons\napp\n";

// Three platform areas, lowest first, each including and linking only those
// below, and the system's four floors over them.
void WriteOrderedTree(const TempFolder& tree) {
    // Some included headers, such as platform/fs/f.h, are never written: the order is judged by
    // the path in the include line. display_kit spans two folders that include each other, which
    // is allowed because they share one line of layers.txt. The comment in the lessons'
    // CMakeLists.txt names kestrova, a target above it, and must not count as a link.
    const std::pair<const char*, std::string> files[] = {
        {"platform/layers.txt", "# lowest first\nbase\nfs\nui\n"},
        {"platform/base/CMakeLists.txt", "kestrova_area(platform_base)\n"},
        {"platform/base/a.h", "#pragma once\n#include <string>\n#include \"platform/base/b.h\"\n"},
        {"platform/fs/CMakeLists.txt", "kestrova_area(platform_fs DEPS platform_base)\n"},
        {"platform/fs/f.cpp", "#include \"platform/fs/f.h\"\n#include \"platform/base/a.h\"\n"},
        {"platform/ui/CMakeLists.txt", "kestrova_area(platform_ui DEPS platform_base platform_fs)\n"},
        {"platform/ui/u.h", "#include \"platform/fs/f.h\"\n"},
        {"layers.txt", kSystemLine},
        {"core/config/CMakeLists.txt", "kestrova_area(core_config DEPS platform_base)\n"},
        {"core/config/c.h", "#pragma once\n#include \"platform/ui/u.h\"\n"},
        {"display/widgets/CMakeLists.txt", "kestrova_area(display_kit FOLDERS display/text DEPS core_config)\n"},
        {"display/widgets/w.cpp", "#include \"display/text/t.h\"\n#include \"core/config/c.h\"\n"},
        {"display/text/t.h", "#include \"display/widgets/w.h\"\n"},
        {"lessons/CMakeLists.txt", "# unlike kestrova, the lessons link only what lies below\nkestrova_area(lessons DEPS display_kit)\n"},
        {"lessons/l.cpp", "#include \"display/text/t.h\"\n#include \"lessons/l.h\"\n"},
        {"app/CMakeLists.txt", "add_executable(kestrova main.cpp)\ntarget_link_libraries(kestrova PRIVATE lessons)\n"},
        {"app/main.cpp", "#include \"lessons/l.h\"\n#include \"platform/base/a.h\"\n"},
    };
    for (const auto& [path, text] : files) tree.write(path, text);
}

TEST(CheckLayers, AnOrderedTreePasses) {
    TempFolder tree;
    WriteOrderedTree(tree);
    const CheckResult run = CheckLayers(tree);
    EXPECT_EQ(run.status, 0) << run.output;
    // Error output is merged in, so even a warning would fail this.
    EXPECT_EQ(run.output, "");
}

TEST(CheckLayers, RefusesWhatPointsUpTheOrder) {
    ExpectEachRefused({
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
    });
}

TEST(CheckLayers, CommentsNamingALibraryAreNoLink) {
    TempFolder tree;
    WriteOrderedTree(tree);
    // platform_ui lies above base, so reading the comment as a link would make this tree fail.
    tree.write("platform/base/CMakeLists.txt", "# unlike platform_ui, base links nothing\nkestrova_area(platform_base)\n");
    const CheckResult run = CheckLayers(tree);
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(CheckLayers, RefusesWhatPointsUpTheSystemsLine) {
    ExpectEachRefused({
        {"an include of a higher floor", "core/config/d.cpp", "#include \"display/widgets/w.h\"\n",
         "core/config/d.cpp:1: core/config includes display/widgets"},
        {"an include of the top, from a folder sharing a floor", "display/text/u.h", "\n#include \"app/app.h\"\n",
         "display/text/u.h:2: display/text includes app"},
        {"a link to a higher floor", "display/widgets/CMakeLists.txt", "kestrova_area(display_kit DEPS core_config lessons)\n",
         "display/widgets/CMakeLists.txt:1: display/widgets links lessons (lessons)"},
        {"a link to the program", "lessons/CMakeLists.txt", "kestrova_area(lessons DEPS kestrova)\n",
         "lessons/CMakeLists.txt:1: lessons links kestrova (app)"},
        {"an area missing from the line", "tracking/t.h", "#pragma once\n", "tracking: not listed in layers.txt"},
        {"a stale allowance", "layers.txt", std::string(kSystemLine) + "allow lessons/l.cpp app\n",
         "layers.txt:6: allow lessons/l.cpp app: lessons/l.cpp no longer reaches app; remove the line"},
    });
}

// The platform part is in order here; media alone, lying outside platform, makes the top
// layers.txt necessary.
TEST(CheckLayers, SystemAreasNeedTheirLine) {
    TempFolder tree;
    tree.write("platform/layers.txt", "base\n");
    tree.write("platform/base/a.h", "#pragma once\n");
    tree.write("media/m.h", "#pragma once\n");
    const CheckResult run = CheckLayers(tree);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("layers.txt: missing"), std::string::npos) << run.output;
}

// An allowed exception passes the check, and the listing still shows it.
TEST(CheckLayers, AllowedExceptionsPassAndAreListed) {
    TempFolder tree;
    WriteOrderedTree(tree);
    // An allowance names one file and the one floor it may reach.
    tree.write("layers.txt", std::string(kSystemLine) + "allow core/config/d.cpp lessons\n");
    tree.write("core/config/d.cpp", "#include \"lessons/l.h\"\n");
    const CheckResult run = CheckLayers(tree);
    EXPECT_EQ(run.status, 0) << run.output;
    const CheckResult listed = CheckLayers(tree, "--list");
    EXPECT_EQ(listed.status, 0) << listed.output;
    // The whole output is compared, so the listing must hold this exception and nothing else.
    EXPECT_EQ(listed.output, "core/config/d.cpp:1: core/config includes lessons, which lies above it\n");
    // Written only after the listing, which would otherwise have a second entry. It sits in the
    // same folder as the allowed file, yet the allowance for d.cpp must not cover it.
    tree.write("core/config/e.cpp", "#include \"app/x.h\"\n");
    const CheckResult other = CheckLayers(tree);
    EXPECT_EQ(other.status, 1) << other.output;
    EXPECT_NE(other.output.find("core/config/e.cpp:1: core/config includes app"), std::string::npos) << other.output;
}

}  // namespace
}  // namespace kestrova::test
