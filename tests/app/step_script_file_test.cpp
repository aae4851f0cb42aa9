// A step script the program cannot play as written, through the real
// program: a file that cannot be read, or a line that is not UTF-8 text or
// would type what the program cannot take. The program ends at once with a
// message that names the file (and the line) and a status that is not 0,
// rather than starting unscripted at the name box until it is killed, or
// typing other characters than the script says; it leaves the home as it
// found it. What it can take is typed
// in its code page: a name with an accent is stored as the student wrote it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/program_driver.h"
#include "tests/support/virtual_display.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

fs::path WriteScript(ProgramRun& r, const std::string& text) {
    const fs::path file = r.root() / "script.steps";
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Unreadable {
    const char* name;
    std::function<fs::path(ProgramRun&)> make;  // the file KESTROVA_STEPS names
    std::string why;                            // what follows "cannot be read: "; empty: any reason
};

const Unreadable kUnreadable[] = {
    {"NotThere", [](ProgramRun& r) { return r.root() / "not-there.steps"; }, ""},
    {"AFolder",
     [](ProgramRun& r) {
         fs::create_directories(r.root() / "a-folder.steps");
         return r.root() / "a-folder.steps";
     },
     ""},
    // A 1252 byte where UTF-8 was written: its line, even a comment's.
    {"TypedTextNotUtf8", [](ProgramRun& r) { return WriteScript(r, "name Anna\ntype caf\xE9\nclose\n"); },
     "line 2: not UTF-8 text"},
    {"CommentNotUtf8", [](ProgramRun& r) { return WriteScript(r, "# caf\xE9\nname Anna\nclose\n"); },
     "line 1: not UTF-8 text"},
    {"CutSequence", [](ProgramRun& r) { return WriteScript(r, "name Anna\r\nclick 1 2\xC3\r\nclose\r\n"); },
     "line 2: not UTF-8 text"},
    // Characters code page 1252 has no place for.
    {"NameOutsideCodePage", [](ProgramRun& r) { return WriteScript(r, "name \xE4\xB8\xAD\nclose\n"); },
     "line 1: \"name\" types characters of code page 1252 only, and U+4E2D is not one"},
    {"TimedTypeOutsideCodePage",
     [](ProgramRun& r) { return WriteScript(r, "name Anna\n\nmeanwhile time type \xC3\xA9t\xC3\xA9 \xC5\x81\xC3\xB3" "d\xC5\xBA\n"); },
     "line 3: \"type\" types characters of code page 1252 only, and U+0141 is not one"},
};

void PrintTo(const Unreadable& u, std::ostream* os) { *os << u.name; }

// Every path under the home with its bytes (a folder's: none), to tell
// whether a run wrote anything there.
std::vector<std::pair<std::string, std::string>> HomeAsItStands(const fs::path& home) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        entries.emplace_back(fs::relative(entry.path(), home).string(),
                             entry.is_regular_file() ? ReadAll(entry.path()) : std::string("(folder)"));
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : entries) names.push_back(name);
    return names;
}

class UnreadableSteps : public ::testing::TestWithParam<Unreadable> {};

TEST_P(UnreadableSteps, EndTheProgramAtOnceNamingTheFile) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    const fs::path steps = GetParam().make(run);
    const auto before = HomeAsItStands(run.home());
    // A program that starts unscripted waits at the name box: the limit
    // ends it, and the test fails.
    const ChildRun child =
        run_program_child(run.program() / "kestrova",
                          {"KESTROVA_HOME=" + run.home().string(), "KESTROVA_BACKEND=headless", "KESTROVA_STEPS=" + steps.string()},
                          {"KESTROVA_MIC"}, run.root() / "program.out", 120);
    ASSERT_FALSE(child.killed) << child.output;
    ASSERT_TRUE(WIFEXITED(child.status)) << child.output;
    EXPECT_NE(WEXITSTATUS(child.status), 0) << child.output;
    EXPECT_NE(child.output.find("the step script " + steps.string() + " cannot be read: " + GetParam().why),
              std::string::npos)
        << child.output;
    EXPECT_EQ(child.output.find("display "), std::string::npos) << child.output;
    // Nothing started, so nothing was written: the home is as it was.
    const auto after = HomeAsItStands(run.home());
    EXPECT_EQ(Names(after), Names(before));
    EXPECT_TRUE(after == before) << "a file in the home changed";
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableSteps, ::testing::ValuesIn(kUnreadable),
                         [](const ::testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.name); });

// A name with characters beyond ASCII, given by `name` or typed into the
// name box by `type`, in memory and in a real window: the list holds it in
// code page 1252, as a student's own keyboard enters it.
struct Typed {
    const char* name;
    std::string script;
};

void PrintTo(const Typed& t, std::ostream* os) { *os << t.name; }

const Typed kTyped[] = {
    // The second Enter answers the new-student question.
    {"Name", "\xEF\xBB\xBFname \xC3\x89lodie\nkey 13\nclose\n"},
    {"Type", "asked\ntype \xC3\x89lodie\nkey 13\nkey 13\nclose\n"},
};

class TypedName : public ::testing::TestWithParam<std::tuple<Typed, std::string>> {};

TEST_P(TypedName, IsStoredInTheCodePage) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const auto& [typed, backend] = GetParam();
    const bool sdl = backend == "sdl";
    if (sdl && !VirtualDisplay::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/packages/ui.txt)";
    ProgramRun run;  // its folders; the program runs as a child
    VirtualDisplay server;
    std::vector<std::string> env{"KESTROVA_HOME=" + run.home().string(), "KESTROVA_BACKEND=" + backend,
                                 "KESTROVA_STEPS=" + WriteScript(run, typed.script).string()};
    if (sdl) {
        ASSERT_TRUE(server.start(800, 600, (run.root() / "xvfb.log").string())) << server.failure();
        env.insert(env.end(), {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.name(),
                               sdl_leak_options(run.root().string())});
    }
    const ChildRun child = run_program_child(run.program() / "kestrova", env, {"KESTROVA_MIC", "WAYLAND_DISPLAY"},
                                             run.root() / "typed.out", 120);
    ASSERT_FALSE(child.killed) << child.output;
    EXPECT_EQ(child.output.find("FAILED"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("ok close"), std::string::npos) << child.output;
    EXPECT_EQ(ReadAll(run.writable() / "Tracking" / "LISTE.TXT"), "[Eleve]\r\n\xC9lodie=LODIE00\r\n")
        << child.output;
}

INSTANTIATE_TEST_SUITE_P(Steps, TypedName,
                         ::testing::Combine(::testing::ValuesIn(kTyped),
                                            ::testing::Values(std::string("headless"), std::string("sdl"))),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

}  // namespace
}  // namespace kestrova::test
