// The framework's command-line record and its parsing by CWinApp.
#include "platform/afx/command_line_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/afx/app.h"

namespace {

// The arguments of one ParseParam call. The text is copied, so a record does not depend on how
// long the caller's pointer lives.
struct Seen {
    std::string param;
    BOOL flag;
    BOOL last;
};

// Notes each call and then passes it to the base class, so a test can check both the calls and the
// fields the framework's rules set from them.
class Recorder : public CCommandLineInfo {
public:
    void ParseParam(LPCSTR p, BOOL flag, BOOL last) override {
        seen.push_back({p, flag, last});
        CCommandLineInfo::ParseParam(p, flag, last);
    }
    std::vector<Seen> seen;
};

// Puts a program name in front, because parsing starts at the second argument, and sets the
// command line before ParseCommandLine reads it. An empty list therefore leaves the program name
// alone and produces no ParseParam call.
void parse(CCommandLineInfo& info, std::vector<std::string> args) {
    args.insert(args.begin(), "kestrova");
    kestrova::afx_set_command_line(args);
    CWinApp app;
    app.ParseCommandLine(info);
}

TEST(CommandLineInfo, SwitchesLoseTheirFirstCharacterAndTheLastIsMarked) {
    Recorder r;
    parse(r, {"/version", "-test", "Ver41", "--x"});
    ASSERT_EQ(r.seen.size(), 4u);
    EXPECT_EQ(r.seen[0].param, "version");
    EXPECT_TRUE(r.seen[0].flag);
    EXPECT_EQ(r.seen[1].param, "test");
    EXPECT_TRUE(r.seen[1].flag);
    EXPECT_EQ(r.seen[2].param, "Ver41");
    EXPECT_FALSE(r.seen[2].flag);
    EXPECT_EQ(r.seen[3].param, "-x");  // only the first '-' goes
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(r.seen[i].last);
    EXPECT_TRUE(r.seen[3].last);
}

TEST(CommandLineInfo, NoParametersKeepTheDefaults) {
    Recorder r;
    parse(r, {});
    EXPECT_TRUE(r.seen.empty());
    EXPECT_EQ(r.m_nShellCommand, CCommandLineInfo::FileNew);
    EXPECT_TRUE(r.m_bShowSplash);
    EXPECT_TRUE(r.m_strFileName.IsEmpty());
}

TEST(CommandLineInfo, FrameworkRules) {
    // One command line and the fields it must leave behind. The loop names a failing case by
    // args[0], so a case needs at least one argument.
    struct Case {
        std::vector<std::string> args;
        int shell;
        const char* file;
        BOOL splash;
        BOOL embedded;
    };
    const Case cases[] = {
        {{"doc.qv"}, CCommandLineInfo::FileOpen, "doc.qv", TRUE, FALSE},
        {{"doc.qv", "other"}, CCommandLineInfo::FileOpen, "doc.qv", TRUE, FALSE},
        {{"/p", "doc.qv"}, CCommandLineInfo::FilePrint, "doc.qv", TRUE, FALSE},
        {{"/P", "doc.qv"}, CCommandLineInfo::FileOpen, "doc.qv", TRUE, FALSE},  // "p" is compared with case
        {{"/dde"}, CCommandLineInfo::FileDDE, "", TRUE, FALSE},                 // splash decided by the last
        {{"/embedding"}, CCommandLineInfo::FileNew, "", FALSE, TRUE},
        {{"/unregserver"}, CCommandLineInfo::AppUnregister, "", TRUE, FALSE},
        {{"/unknown"}, CCommandLineInfo::FileNew, "", TRUE, FALSE},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, since parsing changes only the fields its parameters touch
        // and would otherwise carry results over.
        CCommandLineInfo info;
        parse(info, c.args);
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(info.m_nShellCommand, c.shell);
        EXPECT_STREQ(info.m_strFileName, c.file);
        EXPECT_EQ(info.m_bShowSplash, c.splash);
        EXPECT_EQ(info.m_bRunEmbedded, c.embedded);
    }
}

TEST(CommandLineInfo, PrintToTakesPrinterDriverAndPort) {
    CCommandLineInfo info;
    // The switch selects the command, and the plain parameters after it are taken by position:
    // file, printer, driver, port.
    parse(info, {"/pt", "doc.qv", "Printer", "Driver", "Port"});
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FilePrintTo);
    EXPECT_STREQ(info.m_strPrinterName, "Printer");
    EXPECT_STREQ(info.m_strDriverName, "Driver");
    EXPECT_STREQ(info.m_strPortName, "Port");
}

// Accepts as switches only what begins with '-' and the exact text "/known", so a Unix path is not
// mistaken for one.
class NamedSwitchesOnly : public Recorder {
public:
    BOOL IsSwitchParam(LPCSTR p) const override {
        return p[0] == '-' || std::string(p) == "/known";
    }
};

TEST(CommandLineInfo, TheRecordDecidesWhatIsASwitch) {
    NamedSwitchesOnly r;
    // Both arguments begin with a slash. The path is refused as a switch and keeps its slash,
    // while "/known" is accepted and loses it.
    parse(r, {"/home/x/course", "/known"});
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(r.seen[0].param, "/home/x/course");
    EXPECT_FALSE(r.seen[0].flag);
    EXPECT_EQ(r.seen[1].param, "known");
    EXPECT_TRUE(r.seen[1].flag);
}

TEST(CommandLineInfo, ArgumentsArriveInTheAnsiCodePage) {
    Recorder r;
    // Seven bytes go in and five come out: C3 A9 becomes E9, C3 A8 becomes E8, and the three plain
    // letters stay as they are.
    parse(r, {"\xC3\xA9l\xC3\xA8ve"});  // "élève" in UTF-8
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].param, "\xE9l\xE8ve");
}

}  // namespace
