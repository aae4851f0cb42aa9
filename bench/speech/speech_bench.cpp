// The engine as the wrapper drives it, on the real decoder: how long after
// the trailing silence ends the results message arrives, and what share of
// one core listening costs (samples in 20 ms blocks, as the wave input hands
// them). Files live in a folder of the build tree.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/registry/registry.h"
#include "platform/resources/library.h"
#include "platform/speech/asr_api.h"
#include "platform/speech/resampler.h"
#include "platform/speech/sphinx_decoder.h"
#include "platform/ui/display.h"
#include "platform/ui/message.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "tests/platform/speech/spoken_fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrova::speech;
using Clock = std::chrono::steady_clock;

bool g_results = false;
LRESULT sink(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kAsrmResults) g_results = true;
    return DefWindowProcA(h, m, w, l);
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// One engine, recognizer and dialogue vocabulary for the whole run.
struct Engine {
    HMODULE module = nullptr;
    HWND window = nullptr;
    AsrHandle e = 0, r = 0, v = 0;
    bool ok = false;
    template <typename F>
    F fn(WORD o) {
        return asr_entry<F>(GetProcAddress(module, MAKEINTRESOURCEA(o)));
    }

    Engine() {
        if (!model_installed(english_model()) || !kestrova::test::speech_tools_present()) return;
        fs::path home = fs::path(KESTROVA_BINARY_DIR) / "bench-tmp" / ("speech-" + std::to_string(getpid()));
        setenv("KESTROVA_HOME", home.c_str(), 1);
        kestrova::ui::start_display({"headless"});
        kestrova::registry_reset_for_tests();
        const auto& q = kestrova::test::learner_questions()[0];
        std::string voc;
        for (size_t i = 0; i < q.answers.size(); ++i) voc += "001" + std::to_string(i + 1) + "1\t" + q.answers[i] + "\n";
        write(home / "db" / "DIALOG.voc", voc);
        write(home / "db" / "Asr.ini", "[User]\r\nName=ANG10001\r\n");
        write(home / "prog" / "ASRAPI.INI",
              "[Databases]\r\nNbrOfDatabases=1\r\nDBDir1=" + (home / "db").string() + "/\r\nDBDir1Name=QV\r\n");
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAsrRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        std::string dir = (home / "prog").string();
        RegSetValueExA(key, kAsrDirectoryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(dir.c_str()),
                       static_cast<DWORD>(dir.size() + 1));
        RegCloseKey(key);
        register_asr_engine();
        module = LoadLibraryA(kAsrModuleName);
        WNDCLASSA wc{};
        wc.lpfnWndProc = sink;
        wc.lpszClassName = "BenchSink";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "BenchSink", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        e = fn<FnOpenEngine>(kOrdOpenEngine)("QV");
        r = e >= 200 ? fn<FnOpenRecognizer>(kOrdOpenRecognizer)(e, "Win32", window, 0, 0) : 0;
        v = r >= 200 ? fn<FnOpenVocabulary>(kOrdOpenVocabulary)(e, "ANG10001", "DIALOG", 0) : 0;
        if (v < 200) return;
        AsrActiveEntry entry{v, 0};
        fn<FnActivate>(kOrdActivate)(r, &entry, 1, 0);
        restrict_to(kAllFour);
        ok = true;
    }
    // The whole question (no competitors), or its second answer alone (the
    // other three compete with it).
    static constexpr const char* kAllFour = "00111\0" "00121\0" "00131\0" "00141\0";
    static constexpr const char* kSecondOnly = "00121\0";
    void restrict_to(const char* names) { fn<FnRestrict>(kOrdRestrict)(r, v, 0, 0, names); }
    void start() {
        BYTE format[16] = {1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x22, 0x56, 0, 0, 2, 0, 16, 0};
        fn<FnBeginUtterance>(kOrdBeginUtterance)(r, format, 0);
        fn<FnArm>(kOrdArm)(r, 2);
        fn<FnStart>(kOrdStart)(r, window, 0);
        g_results = false;
    }
    void stop() { fn<FnHandle>(kOrdStop)(r); }
    DWORD state() {
        DWORD s = 0;
        fn<FnGetState>(kOrdGetState)(r, &s);
        return s;
    }
    // Hands one block and waits until the engine has heard it.
    void take(const int16_t* s, size_t n) {
        fn<FnTakeSamples>(kOrdTakeSamples)(r, s, static_cast<DWORD>(n * 2));
        while (pending_sample_blocks(r) != 0) std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    void pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
};

Engine& engine() {
    static Engine e;
    return e;
}

// From the block that completes the trailing silence to the results message,
// the blocks handed at the pace a wave input records them (the engine may
// work while the trailing silence runs out, as it would live). Argument 0:
// the second answer against the whole question; 1: against itself alone,
// the others competing; 2: the first answer said against the second alone.
void BM_ResultLatency(benchmark::State& state) {
    Engine& en = engine();
    if (!en.ok) return state.SkipWithError("speech model or espeak-ng/sox missing");
    const int mode = static_cast<int>(state.range(0));
    en.restrict_to(mode == 0 ? Engine::kAllFour : Engine::kSecondOnly);
    auto said = kestrova::test::spoken(kestrova::test::learner_questions()[0].answers[mode == 2 ? 0 : 1], "en-us",
                                       11025);
    said.insert(said.end(), 11025, 0);
    kestrova::test::add_noise_floor(said, -60.0, 7);
    auto listen = [&] {
        en.start();
        Clock::time_point ended{};
        const auto t0 = Clock::now();
        for (size_t i = 0; i < said.size() && ended == Clock::time_point{}; i += 220) {
            std::this_thread::sleep_until(t0 + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(static_cast<double>(i) / 11025.0)));
            auto handed = Clock::now();
            en.take(said.data() + i, std::min<size_t>(220, said.size() - i));
            DWORD s = en.state();
            if (s == kStateDecoding || s == kStateResults) ended = handed;
        }
        while (!g_results) {
            en.pump();
            std::this_thread::yield();
        }
        double seconds = std::chrono::duration<double>(Clock::now() - ended).count();
        en.stop();
        return seconds;
    };
    // The first listening also waits for the decoder to load its model.
    listen();
    for (auto _ : state) state.SetIterationTime(listen());
}
BENCHMARK(BM_ResultLatency)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The decode of a 2 s answer (the whole sentence, resampled to 16 kHz) on
// the decoder alone. Argument 0: the phrase alone, as the grammar was before
// competitors; 1: the phrase with the rest of its question competing; 2: a
// near miss said against it, so that the phrase is searched alone as well.
void BM_DecodeTwoSecondAnswer(benchmark::State& state) {
    if (!model_installed(english_model()) || !kestrova::test::speech_tools_present())
        return state.SkipWithError("speech model or espeak-ng/sox missing");
    static SphinxDecoder d(english_model());
    const auto& q = kestrova::test::learner_questions()[2];
    const int mode = static_cast<int>(state.range(0));
    std::vector<std::string> others(q.answers.begin() + 1, q.answers.end());
    d.set_phrases({q.answers[0]}, mode == 0 ? std::vector<std::string>{} : others);
    auto s11 = kestrova::test::spoken(q.answers[mode == 2 ? 2 : 0], "en-us", 11025);
    std::vector<int16_t> s16;
    Resampler(11025, 16000).push(s11.data(), s11.size(), s16);
    for (auto _ : state) benchmark::DoNotOptimize(d.decode(reinterpret_cast<const short*>(s16.data()), s16.size()));
    state.counters["seconds_of_sound"] = static_cast<double>(s16.size()) / 16000.0;
}
BENCHMARK(BM_DecodeTwoSecondAnswer)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(10);

// Listening to the room (no speech): process time per second of samples.
void BM_ListeningRealTimeFactor(benchmark::State& state) {
    Engine& en = engine();
    if (!en.ok) return state.SkipWithError("speech model or espeak-ng/sox missing");
    std::vector<int16_t> room(11025 * 10, 0);
    kestrova::test::add_noise_floor(room, -60.0, 11);
    double cpu = 0, audio = 0;
    for (auto _ : state) {
        en.start();
        std::clock_t c0 = std::clock();
        for (size_t i = 0; i < room.size(); i += 220) en.take(room.data() + i, 220);
        cpu += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        audio += 10.0;
        en.stop();
    }
    // Includes this thread's own handing over; the engine's thread is
    // the rest of the process time.
    state.counters["real_time_factor"] = cpu / audio;
}
BENCHMARK(BM_ListeningRealTimeFactor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
