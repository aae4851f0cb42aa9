// The program's command line: two named values, six switches, and which
// parameters count as switches.
#include "core/config/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/trace.h"
#include "platform/afx/app.h"

namespace {

// The vector is taken by value, so the program name put in front, where the framework expects it,
// does not reach the caller's list.
PravettoCommandLineInfo parse(std::vector<std::string> args) {
    args.insert(args.begin(), "kestrova");
    kestrova::afx_set_command_line(args);
    PravettoCommandLineInfo info;
    CWinApp app;
    app.ParseCommandLine(info);
    return info;
}

// Brace lists fill these by position: {0, 1, 0, 0, 0} is testReco alone. A new order here must
// also be made in flags_of and in the expected lists.
struct Flags {
    BYTE test, testReco, keepRes, waitIn, waitOut;
};

Flags flags_of(const PravettoCommandLineInfo& i) {
    return {i.m_bTest, i.m_bTestReco, i.m_bKeepResolution, i.m_bWaitIn, i.m_bWaitOut};
}

bool operator==(const Flags& a, const Flags& b) {
    return a.test == b.test && a.testReco == b.testReco && a.keepRes == b.keepRes && a.waitIn == b.waitIn &&
           a.waitOut == b.waitOut;
}

TEST(CommandLine, NoParameters) {
    const auto info = parse({});
    EXPECT_STREQ(info.m_strVersion, "Ver40");
    EXPECT_TRUE(info.m_strLanguageFile.IsEmpty());
    EXPECT_TRUE(flags_of(info) == (Flags{0, 0, 0, 0, 0}));
}

TEST(CommandLine, EverySwitch) {
    struct Case {
        std::vector<std::string> args;
        const char* version;
        const char* language;
        Flags flags;
    };
    // Each row states the version, the language and all five flags, so a switch that disturbs
    // another value fails too. In the last row the path begins with a slash but is no named
    // switch, so it is taken as the version.
    const Case cases[] = {
        {{"/version", "Ver41"}, "Ver41", "", {0, 0, 0, 0, 0}},
        {{"/VERSION", "Ver41"}, "Ver41", "", {0, 0, 0, 0, 0}},
        {{"-version", "Ver41"}, "Ver41", "", {0, 0, 0, 0, 0}},
        {{"/LanFile", "FRA"}, "Ver40", "FRA", {0, 0, 0, 0, 0}},
        {{"-lanfile", "ITA", "ESP"}, "Ver40", "ITA", {0, 0, 0, 0, 0}},  // only the one right after
        {{"/test"}, "Ver40", "", {1, 0, 0, 0, 0}},
        {{"/test_reco"}, "Ver40", "", {0, 1, 0, 0, 0}},
        {{"/keep_res"}, "Ver40", "", {0, 0, 1, 0, 0}},
        {{"/wait_in"}, "Ver40", "", {0, 0, 0, 1, 0}},
        {{"/WAIT_OUT"}, "Ver40", "", {0, 0, 0, 0, 1}},
        // A switch between "version" and its value cancels the value.
        {{"/version", "/test", "Ver41"}, "Ver40", "", {1, 0, 0, 0, 0}},
        {{"/test", "/version"}, "Ver40", "", {1, 0, 0, 0, 0}},  // "version" last: no value
        {{"-unknown", "Ver41"}, "Ver40", "", {0, 0, 0, 0, 0}},
        {{"/version", "/home/x/course"}, "/home/x/course", "", {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // All rows fail on the same lines below; the first two arguments tell which row it was.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const auto info = parse(c.args);
        EXPECT_STREQ(info.m_strVersion, c.version);
        EXPECT_STREQ(info.m_strLanguageFile, c.language);
        EXPECT_TRUE(flags_of(info) == c.flags);
    }
}

TEST(CommandLine, SlashIntroducesOnlyTheNamedSwitches) {
    const PravettoCommandLineInfo info;
    EXPECT_FALSE(info.IsSwitchParam("/home/x/course"));
    EXPECT_FALSE(info.IsSwitchParam("/tmp"));
    EXPECT_FALSE(info.IsSwitchParam("course"));
    EXPECT_TRUE(info.IsSwitchParam("/Trace_Out"));
    // A dash is enough even for an unknown name; a slash needs one of the program's own names, in
    // upper or lower case.
    EXPECT_TRUE(info.IsSwitchParam("-anything"));

    // A path is a plain parameter: the framework takes it as the document.
    const auto parsed = parse({"/home/x/course", "/test"});
    EXPECT_STREQ(parsed.m_strFileName, "/home/x/course");
    EXPECT_EQ(parsed.m_bTest, 1);
}

TEST(CommandLine, TraceSwitchTakesEffectWhileParsing) {
    // The flag is a global that outlives info: cleared here so that only ParseParam can have set
    // it, and again at the end for later tests in the process.
    g_bTraceOut = FALSE;
    PravettoCommandLineInfo info;
    // The name comes without its slash; TRUE marks it as a switch, FALSE says it is not the last
    // parameter.
    info.ParseParam("trace_out", TRUE, FALSE);
    EXPECT_TRUE(g_bTraceOut);  // before the last parameter, before any setting
    g_bTraceOut = FALSE;
}

}  // namespace
