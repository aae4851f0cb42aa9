/*
 * Checks two ways of tracing: formatted lines written to a file, and debug streams that pass
 * messages to a library loaded as "Trace.dll". The file tests open a real file in a temporary
 * folder and read it back while it is still open. The library tests register a set of recording
 * functions under the library's name and compare what arrives. Both ways rest on global pointers
 * and switches, so each fixture puts them back when it ends.
 */
#include "core/config/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/resources/library.h"
#include "tests/support/temp_folder.h"

namespace {

using kestrova::test::TempFolder;

class TraceFileTest : public ::testing::Test {
protected:
    TraceFileTest() {
        g_pTraceFile = std::fopen((folder_.str() + "TRACE.OUT").c_str(), "a");
        EXPECT_NE(g_pTraceFile, nullptr);
    }
    ~TraceFileTest() override {
        // This body runs before folder_ is destroyed, so the file is closed before its folder
        // goes. The null pointer left behind is what SwitchWithoutAFileIsHarmless asserts.
        if (g_pTraceFile) std::fclose(g_pTraceFile);
        g_pTraceFile = nullptr;
        g_bTraceOut = FALSE;
    }
    // Read while the file is still open: each call must have flushed.
    std::string written() const { return folder_.read("TRACE.OUT"); }

    TempFolder folder_;
};

TEST_F(TraceFileTest, NothingIsWrittenWithoutTheSwitch) {
    g_bTraceOut = FALSE;
    TracePrintf("Flags: test:%d\n", 1);
    EXPECT_EQ(written(), "");
    g_bTraceOut = TRUE;
    TracePrintf("Flags: test:%d\n", 1);
    // One line, not two: the call made while the switch was off was dropped, not held back for
    // later.
    EXPECT_EQ(written(), "Flags: test:1\n");
}

TEST_F(TraceFileTest, AFormatWithoutLineFeedContinuesTheLine) {
    g_bTraceOut = TRUE;
    TracePrintf("sndPlaySound(%s): ", "tone.wav");
    EXPECT_EQ(written(), "sndPlaySound(tone.wav): ");
    TracePrintf("%d\n", 1);
    TracePrintf("next\n");
    EXPECT_EQ(written(), "sndPlaySound(tone.wav): 1\nnext\n");
}

TEST(Trace, SwitchWithoutAFileIsHarmless) {
    g_bTraceOut = TRUE;
    ASSERT_EQ(g_pTraceFile, nullptr);
    TracePrintf("nowhere %s\n", "to go");
    DebugTrace("ignored %d", 3);
    g_bTraceOut = FALSE;
}

// A stand-in for "Trace.dll" that records what it is called with.
struct FakeTraceLibrary {
    // Static because the registered entry points are plain functions without an object. The
    // constructor clears both lists so that no test sees an earlier one's calls.
    static inline std::vector<int> inits;
    static inline std::vector<std::tuple<int, std::string, int, std::string>> messages;

    static void init(int arg) { inits.push_back(arg); }
    static void close() {}
    static void message(int kind, const char* file, int line, const char* text) {
        messages.emplace_back(kind, file, line, text);
    }
    static void show() {}

    // Takes functions of differing signatures. The step through void (*)() keeps compilers from
    // warning about a cast between unlike function types.
    static FARPROC proc(auto f) { return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f)); }

    explicit FakeTraceLibrary(bool with_show_list) {
        inits.clear();
        messages.clear();
        kestrova::ProcsByName procs = {{"TraceInit", proc(&init)},
                                       {"TraceClose", proc(&close)},
                                       {"TraceMessage", proc(&message)}};
        if (with_show_list) procs.emplace_back("TraceShowTraceList", proc(&show));
        kestrova::register_builtin_module("Trace.dll", procs);
    }
    ~FakeTraceLibrary() {
        // Unbinding comes before the module is unregistered, so no pointer into it stays in the
        // globals and the next test binds afresh.
        kestrova::trace_unbind_for_tests();
        kestrova::unregister_builtin_module("Trace.dll");
    }
};

TEST(TraceDebugStream, SilentWithoutTheLibrary) {
    kestrova::trace_unbind_for_tests();
    CTraceDebugStream& stream = kestrova::trace_streams().level0;
    EXPECT_EQ(stream.GetLevel(), 0u);
    CTraceDebugStream fresh(1);
    fresh.Output("dropped");
    EXPECT_EQ(g_hTraceDll, nullptr);
    EXPECT_EQ(g_pfnTraceMessage, nullptr);
}

TEST(TraceDebugStream, ALibraryWithoutTraceShowTraceListIsFreedAndGetsNothing) {
    FakeTraceLibrary library(false);
    CTraceDebugStream stream(2);
    stream.Output("hello");
    EXPECT_TRUE(FakeTraceLibrary::inits.empty());
    EXPECT_TRUE(FakeTraceLibrary::messages.empty());
    EXPECT_EQ(g_hTraceDll, nullptr);
    EXPECT_EQ(g_pfnTraceInit, nullptr);
    EXPECT_EQ(g_pfnTraceMessage, nullptr);
    EXPECT_EQ(GetModuleHandleA("Trace.dll"), nullptr);  // the failed load holds no reference
}

TEST(TraceDebugStream, ABoundLibraryGetsEachLevelsKindAndLine) {
    FakeTraceLibrary library(true);
    // Built in the order 2, 1, 0, so the binding cannot depend on level 0 coming first.
    CTraceDebugStream level2(2), level1(1), level0(0);
    // Bound once, by the first stream, and initialised with 0.
    EXPECT_EQ(FakeTraceLibrary::inits, std::vector<int>{0});
    EXPECT_NE(g_hTraceDll, nullptr);
    level0.Output("zero");
    level1.Output("one");
    level2.Output("two");
    using M = std::tuple<int, std::string, int, std::string>;
    // The kind is not the level: levels 0, 1 and 2 arrive as kinds 1, 2 and 0, each with a fixed
    // line number of its own.
    EXPECT_EQ(FakeTraceLibrary::messages,
              (std::vector<M>{{1, "Trace", 122, "zero"}, {2, "Trace", 118, "one"}, {0, "Trace", 126, "two"}}));
}

}  // namespace
