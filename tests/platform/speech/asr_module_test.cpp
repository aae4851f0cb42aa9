// The engine as the wrapper drives it: loaded by name, entries by ordinal,
// messages posted to a window, the state word before the results message.
#include "platform/speech/asr_api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/registry/registry.h"
#include "platform/resources/library.h"
#include "platform/ui/display.h"
#include "platform/ui/ui.h"
#include "spoken_fixtures.h"
#include "tests/support/real_time.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

using namespace kestrova::speech;

struct Posted {
    UINT msg;
    WPARAM w;
    LPARAM l;
};
std::vector<Posted>& posted() {
    static std::vector<Posted> p;
    return p;
}
std::vector<std::string> g_texts;
std::vector<WORD> g_scores;
DWORD g_state_at_results = 99;
FnGetState g_get_state = nullptr;

LRESULT sink_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg >= kAsrmError && msg <= kAsrmGain) {
        posted().push_back({msg, w, l});
        if (msg == kAsrmResults) {
            auto* b = reinterpret_cast<const AsrResultBlock*>(l);
            g_texts.clear();
            g_scores.clear();
            const char* t = b->texts;
            for (WORD i = 0; i < b->count; ++i, t += strlen(t) + 1) {
                g_texts.emplace_back(t);
                g_scores.push_back(b->scores[i]);
            }
            g_get_state(static_cast<AsrHandle>(w), &g_state_at_results);
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, w, l);
}

class AsrModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(ui::start_display({"headless"}), nullptr);
        register_asr_engine();
        module_ = LoadLibraryA("ASRAPI.DLL");
        ASSERT_NE(module_, nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = sink_proc;
        wc.lpszClassName = "AsrSink";
        RegisterClassA(&wc);
        hwnd_ = CreateWindowExA(0, "AsrSink", "sink", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
        posted().clear();
        g_get_state = fn<FnGetState>(kOrdGetState);
        // The program folder, registered where the engine looks for it.
        home_.folder().write("prog/ASRAPI.INI",
                             "[Databases]\r\nNbrOfDatabases=1\r\nDBDir1=" + home_.folder().str() +
                                 "db\\\r\nDBDir1Name=QV\r\n");
        std::string voc;
        const auto& q = learner_questions()[0];
        for (size_t i = 0; i < q.answers.size(); ++i)
            voc += "001" + std::to_string(i + 1) + "1\t" + q.answers[i] + "\r\n";
        home_.folder().write("db/DIALOG.voc", voc);
        home_.folder().write("db/Asr.ini", "[User]\r\nName=ANG10001\r\n[Engine]\r\nLanguage=en-US\r\n");
        home_.folder().write("fr/DIALOG.voc", voc);
        home_.folder().write("fr/Asr.ini", "[User]\r\nName=FRA10001\r\n[Engine]\r\nLanguage=fr-FR\r\n");
        registry_reset_for_tests();  // the hive of this test's home
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAsrRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        std::string dir = home_.folder().str() + "prog";
        RegSetValueExA(key, kAsrDirectoryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(dir.c_str()),
                       static_cast<DWORD>(dir.size() + 1));
        RegCloseKey(key);
    }
    void TearDown() override {
        hold_decodes(false);
        set_scripted(false);
        clear_script();
        if (hwnd_) DestroyWindow(hwnd_);
        if (module_) FreeLibrary(module_);
    }
    template <typename F>
    F fn(WORD ordinal) {
        return asr_entry<F>(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)));
    }
    // Pumps the window's messages until one of `msg` arrives or time is up
    // (two minutes unless told: a decode on a loaded machine running the
    // sanitiser tree is slow).
    bool wait_for(UINT msg, int ms = 120000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            for (auto& p : posted())
                if (p.msg == msg) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    struct Listening {
        AsrHandle e = 0, r = 0, v = 0;
    };
    Listening open_and_listen(const char* database, DWORD mode, const std::vector<std::string>& names) {
        Listening l;
        l.e = fn<FnOpenEngine>(kOrdOpenEngine)(database);
        EXPECT_GE(l.e, 200u);
        l.r = fn<FnOpenRecognizer>(kOrdOpenRecognizer)(l.e, "Win32", hwnd_, 0, 0);
        EXPECT_GE(l.r, 200u);
        l.v = fn<FnOpenVocabulary>(kOrdOpenVocabulary)(l.e, "ANG10001", "DIALOG", 0);
        if (l.v < 200) return l;
        AsrActiveEntry entry{l.v, 0};
        EXPECT_EQ(fn<FnActivate>(kOrdActivate)(l.r, &entry, 1, 0), 0u);
        std::string list;
        for (auto& n : names) list += n + '\0';
        list += '\0';
        EXPECT_EQ(fn<FnRestrict>(kOrdRestrict)(l.r, l.v, 0, 0, list.c_str()), 0u);
        BYTE format[16] = {1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x22, 0x56, 0, 0, 2, 0, 16, 0};
        EXPECT_EQ(fn<FnBeginUtterance>(kOrdBeginUtterance)(l.r, format, 0), 0u);
        EXPECT_EQ(fn<FnArm>(kOrdArm)(l.r, mode), 0u);
        EXPECT_EQ(fn<FnStart>(kOrdStart)(l.r, hwnd_, 0), 0u);
        return l;
    }
    void feed(AsrHandle r, const std::vector<int16_t>& s) {
        auto take = fn<FnTakeSamples>(kOrdTakeSamples);
        for (size_t i = 0; i < s.size(); i += 220) {
            size_t n = std::min<size_t>(220, s.size() - i);
            ASSERT_EQ(take(r, s.data() + i, static_cast<DWORD>(n * 2)), 0u);
        }
    }
    void close(const Listening& l) {
        fn<FnHandle>(kOrdStop)(l.r);
        fn<FnHandle>(kOrdCloseRecognizer)(l.r);
        fn<FnHandle>(kOrdCloseEngine)(l.e);
    }

    TempHome home_;
    HMODULE module_ = nullptr;
    HWND hwnd_ = nullptr;
};

TEST_F(AsrModuleTest, EveryOrdinalTheWrapperCallsIsThere) {
    for (WORD o : {3, 4, 9, 12, 15, 21, 22, 24, 29, 31, 35, 36, 37, 39, 40, 41, 44, 45, 48, 50, 53, 55, 57, 58, 59})
        EXPECT_NE(GetProcAddress(module_, MAKEINTRESOURCEA(o)), nullptr) << o;
    EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(1)), nullptr);
}

TEST_F(AsrModuleTest, HandlesAreAbove200AndErrorsBelow) {
    set_scripted(true);
    AsrHandle e = fn<FnOpenEngine>(kOrdOpenEngine)("QV");
    EXPECT_GE(e, 200u);
    EXPECT_NE(FindWindowA(nullptr, kAsrWindowTitle), nullptr);
    set_scripted(false);
    EXPECT_LT(fn<FnOpenEngine>(kOrdOpenEngine)("NOSUCH"), 200u);
    EXPECT_LT(fn<FnOpenRecognizer>(kOrdOpenRecognizer)(12345, "Win32", hwnd_, 0, 0), 200u);
    AsrHandle r = fn<FnOpenRecognizer>(kOrdOpenRecognizer)(e, "Win32", hwnd_, 0, 0);
    ASSERT_GE(r, 200u);
    DWORD v = 0, size = 4;
    DWORD noise = static_cast<DWORD>(-1500);
    EXPECT_EQ(fn<FnSetParameter>(kOrdSetParameter)(r, kParamNoiseFloor, &noise, 4), 0u);
    EXPECT_EQ(fn<FnGetParameter>(kOrdGetParameter)(r, kParamNoiseFloor, &v, &size), 0u);
    EXPECT_EQ(static_cast<int32_t>(v), -1500);
    DWORD too_loud = 1801;
    EXPECT_NE(fn<FnSetParameter>(kOrdSetParameter)(r, kParamNoiseFloor, &too_loud, 4), 0u);
    fn<FnHandle>(kOrdCloseRecognizer)(r);
    fn<FnHandle>(kOrdCloseEngine)(e);
}

TEST_F(AsrModuleTest, RestrictionRefusesUnknownNamesAndEmptyLists) {
    Listening l = open_and_listen("QV", 2, {"00111"});
    ASSERT_GE(l.v, 200u);
    auto restrict = fn<FnRestrict>(kOrdRestrict);
    EXPECT_EQ(restrict(l.r, l.v, 0, 0, "99999\0"), kErrUnknownPhrase);
    EXPECT_EQ(restrict(l.r, l.v, 0, 0, "\0"), kErrBadArgument);
    close(l);
}

TEST_F(AsrModuleTest, LanguageWithoutModelHasNoVocabulary) {
    home_.folder().write("prog/ASRAPI.INI",
                         "[Databases]\r\nNbrOfDatabases=1\r\nDBDir1=" + home_.folder().str() +
                             "fr\\\r\nDBDir1Name=QV\r\n");
    AsrHandle e = fn<FnOpenEngine>(kOrdOpenEngine)("QV");
    ASSERT_GE(e, 200u);
    EXPECT_EQ(fn<FnOpenVocabulary>(kOrdOpenVocabulary)(e, "FRA10001", "DIALOG", 0), 0u);
    EXPECT_EQ(fn<FnNewWordVocabulary>(kOrdNewWordVocabulary)(e, "FRA10001", "Français", "Mots"), 0u);
    fn<FnHandle>(kOrdCloseEngine)(e);
}

TEST_F(AsrModuleTest, ScriptedResultsArriveWithStateFourAlready) {
    set_scripted(true);
    script_outcome({ScriptedOutcome::Kind::results, {{"00121", 7000}, {"00111", 2000}}});
    Listening l = open_and_listen("QV", 2, {"00111", "00121"});
    feed(l.r, std::vector<int16_t>(11025, 0));
    ASSERT_TRUE(wait_for(kAsrmResults));
    EXPECT_EQ(posted().front().msg, kAsrmStatus);
    EXPECT_EQ(LOWORD(posted().front().l), kStatusSpeechBegins);
    EXPECT_EQ(g_texts, (std::vector<std::string>{"00121", "00111"}));
    EXPECT_EQ(g_scores, (std::vector<WORD>{7000, 2000}));
    EXPECT_EQ(g_state_at_results, kStateResults);
    close(l);
}

TEST_F(AsrModuleTest, ScriptedErrorsAndCallFailures) {
    set_scripted(true);
    script_outcome({ScriptedOutcome::Kind::error, {}, 42});
    Listening l = open_and_listen("QV", 2, {"00111"});
    feed(l.r, std::vector<int16_t>(11025, 0));
    ASSERT_TRUE(wait_for(kAsrmError));
    EXPECT_EQ(HIWORD(posted().back().l), 42);
    script_failure({kOrdOpenRecognizer, 1, 2});
    auto open_r = fn<FnOpenRecognizer>(kOrdOpenRecognizer);
    EXPECT_EQ(open_r(l.e, "Win32", hwnd_, 0, 0), 1u);
    EXPECT_EQ(open_r(l.e, "Win32", hwnd_, 0, 0), 1u);
    EXPECT_GE(open_r(l.e, "Win32", hwnd_, 0, 0), 200u);
    close(l);
}

TEST_F(AsrModuleTest, SpokenAnswerIsRecognisedThroughTheEntryPoints) {
    if (!speech_tools_present()) GTEST_SKIP();
    const auto& q = learner_questions()[0];
    Listening l = open_and_listen("QV", 2, {"00111", "00121", "00131", "00141"});
    auto s = spoken(q.answers[1], "en-gb-scotland", 11025);
    feed(l.r, std::vector<int16_t>(5512, 0));
    feed(l.r, s);
    feed(l.r, std::vector<int16_t>(11025, 0));
    ASSERT_TRUE(wait_for(kAsrmResults));
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_EQ(g_texts[0], "00121");
    EXPECT_GT(g_scores[0], 0);  // the level it earns is the accuracy check's business
    EXPECT_EQ(g_state_at_results, kStateResults);
    close(l);
}

// Paced by a step script, the engine hears nothing between the script's
// turns, however long it is given meanwhile, and in a turn it hears every
// block it was handed (the model loaded first, the answer decoded and
// posted) before the turn ends: the program then always finds it the same
// blocks behind, on a fast machine or a loaded one.
TEST_F(AsrModuleTest, PacedByAScriptTheEngineHearsOnlyInItsTurnsAndAllOfItThen) {
    if (!speech_tools_present()) GTEST_SKIP();
    struct Unpace {
        ~Unpace() { pace_hearing(false); }
    } unpace;
    pace_hearing(true);
    const auto& q = learner_questions()[0];
    Listening l = open_and_listen("QV", 2, {"00111", "00121", "00131", "00141"});
    std::vector<int16_t> heard(5512, 0);
    const auto said = spoken(q.answers[1], "en-gb-scotland", 11025);
    heard.insert(heard.end(), said.begin(), said.end());
    heard.resize(heard.size() + 11025, 0);
    feed(l.r, heard);
    const size_t handed = pending_sample_blocks(l.r);
    // Time enough for the engine to hear it all, were it free to.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(pending_sample_blocks(l.r), handed) << "the engine heard blocks outside a turn";
    EXPECT_GT(handed, heard.size() / 220);
    ASSERT_TRUE(hear_now(std::chrono::minutes(2)));
    EXPECT_EQ(pending_sample_blocks(l.r), 0u);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    ASSERT_FALSE(g_texts.empty()) << "no answer posted by the end of the turn";
    EXPECT_EQ(g_texts[0], "00121");
    close(l);
}

// The vocabulary's sentences outside the restriction compete with it: a
// learner who says another sentence of the vocabulary, sharing words with
// the expected one, gets no result, and the expected one is still heard.
TEST_F(AsrModuleTest, AnotherSentenceOfTheVocabularyIsNotTheRestrictedPhrase) {
    if (!speech_tools_present()) GTEST_SKIP();
    home_.folder().write("db/DIALOG.voc", "00111\tTo eat in, please.\r\n00121\tTo take away, please.\r\n");
    struct Case {
        const char* said;
        size_t results;
    } cases[] = {{"To take away, please.", 0}, {"To eat in, please.", 1}};
    for (const auto& c : cases) {
        posted().clear();
        Listening l = open_and_listen("QV", 2, {"00111"});
        feed(l.r, std::vector<int16_t>(5512, 0));
        feed(l.r, spoken(c.said, "en-us", 11025));
        feed(l.r, std::vector<int16_t>(11025, 0));
        ASSERT_TRUE(wait_for(kAsrmResults)) << c.said;
        ASSERT_EQ(g_texts.size(), c.results) << c.said;
        if (c.results) {
            EXPECT_EQ(g_texts[0], "00111");
        }
        close(l);
    }
}

// The engine starts decoding once the speech has been quiet for 200 ms, so
// that the answer is ready when the trailing silence ends. Speech that comes
// back within the trailing silence belongs to the same utterance: the answer
// is the decode of the whole, not of the part heard before the pause.
TEST_F(AsrModuleTest, SpeechAfterAShortPauseIsPartOfTheAnswer) {
    if (!speech_tools_present()) GTEST_SKIP();
    home_.folder().write("db/DIALOG.voc", "00111\tNothing for me\r\n00121\tNothing for me thank you\r\n");
    auto first = spoken("Nothing for me", "en-us", 11025);
    auto second = spoken("thank you", "en-us", 11025);
    ASSERT_GT(first.size(), 8820u);
    ASSERT_GT(second.size(), 4410u);
    // Without the 0.8 s of padding after the first words and the 0.4 s
    // before the others, the voice's own silences make a pause of about
    // 350 ms: longer than the 200 ms that start the decode, shorter than the
    // 500 ms that end the utterance.
    first.resize(first.size() - 8820);
    std::vector<int16_t> both = first;
    both.insert(both.end(), second.begin() + 4410, second.end());

    struct Case {
        const std::vector<int16_t>* said;
        const char* expected;
    } cases[] = {{&first, "00111"}, {&both, "00121"}};
    for (const auto& c : cases) {
        posted().clear();
        Listening l = open_and_listen("QV", 2, {"00111", "00121"});
        feed(l.r, std::vector<int16_t>(5512, 0));
        feed(l.r, *c.said);
        feed(l.r, std::vector<int16_t>(11025, 0));
        ASSERT_TRUE(wait_for(kAsrmResults));
        ASSERT_EQ(g_texts.size(), 1u) << c.expected;
        EXPECT_EQ(g_texts[0], c.expected);
        close(l);
    }
}


// A listening stopped while its utterance is being decoded is over: the
// decode's answer never reaches the listening started after it, which
// hears only what it is handed itself. The decode is held until the new
// listening has started, so the stop meets it on any machine.
TEST_F(AsrModuleTest, AnAnswerDecodedAfterItsListeningStoppedIsDropped) {
    if (!speech_tools_present()) GTEST_SKIP();
    const auto& q = learner_questions()[0];
    const std::vector<std::string> names = {"00111", "00121", "00131", "00141"};
    Listening l = open_and_listen("QV", 2, names);
    const auto said = spoken(q.answers[1], "en-gb-scotland", 11025);
    auto state = [&] {
        DWORD s = 99;
        g_get_state(l.r, &s);
        return s;
    };
    hold_decodes(true);
    feed(l.r, std::vector<int16_t>(5512, 0));
    feed(l.r, said);
    feed(l.r, std::vector<int16_t>(11025, 0));
    const bool decoding = HoldsWithin([&] { return state() == kStateDecoding; }, "the utterance's decoding");
    if (!decoding) hold_decodes(false);
    ASSERT_TRUE(decoding);
    // Stopped mid-decode, then listening again at once, as the wrapper does
    // for the next attempt.
    fn<FnHandle>(kOrdStop)(l.r);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    posted().clear();
    BYTE format[16] = {1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x22, 0x56, 0, 0, 2, 0, 16, 0};
    const DWORD begun = fn<FnBeginUtterance>(kOrdBeginUtterance)(l.r, format, 0);
    const DWORD armed = fn<FnArm>(kOrdArm)(l.r, 2);
    const DWORD started = fn<FnStart>(kOrdStart)(l.r, hwnd_, 0);
    // The stopped decode ends now, into the new listening.
    hold_decodes(false);
    ASSERT_EQ(begun, 0u);
    ASSERT_EQ(armed, 0u);
    ASSERT_EQ(started, 0u);
    ASSERT_TRUE(HoldsWithin([&] { return pending_sample_blocks(l.r) == 0; }, "the stopped decode's end"));
    // Whatever it posted is in the queue by now.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    for (const Posted& p : posted()) EXPECT_NE(p.msg, kAsrmResults) << "the stopped listening's answer came to the new one";
    EXPECT_EQ(state(), kStateListening);
    // The new listening still answers what it hears.
    feed(l.r, std::vector<int16_t>(5512, 0));
    feed(l.r, said);
    feed(l.r, std::vector<int16_t>(11025, 0));
    ASSERT_TRUE(wait_for(kAsrmResults));
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_EQ(g_texts[0], "00121");
    close(l);
}

}  // namespace
}  // namespace kestrova::test
