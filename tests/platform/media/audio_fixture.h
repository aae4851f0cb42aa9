/*
 * Lets a test drive the audio engine by hand and read back both of its results, messages and
 * samples. SetUp freezes the clock before the display and the engine start; a test then starts a
 * sound, calls advance to let it run, and checks posted_of or output. The helpers before the
 * fixture build wave files byte by byte, so that extra chunks can be inserted and samples compared
 * exactly.
 */
#pragma once
// Headless audio on a frozen clock: the mix runs at 11025 Hz (the rate of
// the fixtures, so samples pass bit for bit) and is written to out.wav; a
// window logs what the devices post to it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/media/audio_engine.h"
#include "platform/media/mmsystem.h"
#include "platform/media/riff_wave.h"
#include "platform/media/software_mixer.h"
#include "platform/ui/display.h"
#include "platform/ui/ui.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {

struct Posted {
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
};

// The static list is one for the whole program and outlives a test, which is why SetUp clears it.
inline std::vector<Posted>& posted() {
    static std::vector<Posted> p;
    return p;
}

inline LRESULT media_log_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg >= MM_MCINOTIFY && msg <= MM_WIM_DATA) posted().push_back(Posted{msg, wparam, lparam});
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// A mono 16-bit wave: `extra` chunks (already framed) go before "data".
inline std::string wave_bytes(const std::vector<int16_t>& samples, uint32_t rate, const std::string& extra = "") {
    // The 44-byte header splits at 36: the RIFF start (12) and the format chunk (24) go before
    // `extra`, the 8-byte data chunk header after it.
    auto header = media::wave_header(media::PcmSpec{rate, 1, 16}, static_cast<uint32_t>(samples.size() * 2));
    std::string out(header.begin(), header.begin() + 36);
    out += extra;
    out.append(header.begin() + 36, header.end());
    out.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
    // The header was made without counting `extra`, so the RIFF size is set again, less the first
    // 8 bytes. Three samples and no extra give 50 bytes and a size of 42.
    uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    std::memcpy(&out[4], &riff, 4);
    return out;
}

// No pad byte follows an odd size; a caller that needs one adds it.
inline std::string chunk(const char* id, size_t size) {
    std::string c(id, 4);
    uint32_t n = static_cast<uint32_t>(size);
    c.append(reinterpret_cast<const char*>(&n), 4);
    c.append(size, 'x');
    return c;
}

// Distinct non-zero values, so a shifted or repeated sample shows.
inline std::vector<int16_t> ramp(size_t n) {
    std::vector<int16_t> v(n);
    // The highest value is 30999, within int16_t, and values repeat only after 30000 samples.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(1000 + (i * 7) % 30000);
    return v;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock::use_manual(1'000'000'000'000LL);
        ASSERT_NE(ui::start_display({"headless"}), nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = media_log_proc;
        wc.lpszClassName = "KsMediaLog";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "KsMediaLog", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        posted().clear();
        media::reset_software_mixer();
        configure(media::AudioSettings{});
    }
    void TearDown() override {
        media::AudioSettings quiet;
        quiet.backend = "headless";
        media::configure_audio(quiet);
        // Messages still queued are delivered while the window exists.
        pump();
        DestroyWindow(window);
        ui::stop_display();
        clock::use_real();
    }
    void configure(media::AudioSettings s) {
        s.backend = "headless";
        s.mix_rate = 11025;
        s.output_file = (folder.path() / "out.wav").string();
        media::configure_audio(s);
    }
    // Moves the clock on in 10 ms steps, as a running program would.
    void advance(uint32_t ms) {
        // Rounds up to a whole step: 25 moves the clock 30 ms.
        for (uint32_t t = 0; t < ms; t += 10) clock::advance_ms(10);
    }
    void pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    // Messages stay queued until pumped, and the log is not emptied here, so counts run from SetUp
    // on.
    std::vector<Posted> posted_of(UINT msg) {
        pump();
        std::vector<Posted> r;
        for (auto& p : posted())
            if (p.msg == msg) r.push_back(p);
        return r;
    }
    // The samples the headless output has written so far.
    std::vector<int16_t> output() {
        std::ifstream in(folder.path() / "out.wav", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        media::WaveLayout layout;
        if (!media::parse_wave(bytes.data(), bytes.size(), layout)) return {};
        std::vector<int16_t> s(layout.data_bytes / 2);
        std::memcpy(s.data(), bytes.data() + layout.data_offset, layout.data_bytes);
        return s;
    }
    std::string write_wave(const std::string& name, const std::vector<int16_t>& samples, uint32_t rate = 11025,
                           const std::string& extra = "") {
        return folder.write(name, wave_bytes(samples, rate, extra)).string();
    }

    TempFolder folder;
    HWND window = nullptr;
};

}  // namespace kestrova::test
