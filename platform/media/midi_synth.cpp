/*
 * Turns a MIDI file into a buffer of 16-bit mono PCM by running a FluidSynth player against a
 * synthesiser and collecting the blocks it renders. The input file and then the soundfont are
 * checked before FluidSynth objects are made, so those failures need no teardown. Settings, synth
 * and player sit in small owning wrappers, built in that order and destroyed in reverse, since
 * each later object uses the one before it. Apart from the process-wide log silencing, no state is
 * kept between calls.
 */
#include "platform/media/midi_synth.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <fluidsynth.h>

namespace kestrova::media {

namespace {

bool regular_file(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// FluidSynth writes its messages to the terminal; the program has none.
void quiet_log(int, const char*, void*) {}

// The log functions are global to FluidSynth, so they are replaced once per process, even if two
// renders start together.
void silence_fluidsynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) fluid_set_log_function(level, quiet_log, nullptr);
    });
}

struct Settings {
    fluid_settings_t* p = new_fluid_settings();
    ~Settings() {
        if (p) delete_fluid_settings(p);
    }
};
// Null settings give a null synth, so one check of p covers both failures.
struct Synth {
    fluid_synth_t* p;
    explicit Synth(fluid_settings_t* s) : p(s ? new_fluid_synth(s) : nullptr) {}
    ~Synth() {
        if (p) delete_fluid_synth(p);
    }
};
struct Player {
    fluid_player_t* p;
    explicit Player(fluid_synth_t* s) : p(s ? new_fluid_player(s) : nullptr) {}
    ~Player() {
        if (p) delete_fluid_player(p);
    }
};

}  // namespace

// An override that is unset or names no regular file falls through to the system list instead of
// failing.
std::string midi_soundfont() {
    if (const char* own = std::getenv("KESTROVA_SOUNDFONT"); own && regular_file(own)) return own;
    for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                             "/usr/share/sounds/sf2/TimGM6mb.sf2"})
        if (regular_file(path)) return path;
    return std::string();
}

MCIERROR render_midi_file(const std::string& native_path, std::vector<uint8_t>& samples, PcmSpec& spec) {
    samples.clear();
    if (!regular_file(native_path)) return MCIERR_FILE_NOT_FOUND;
    if (fluid_is_midifile(native_path.c_str()) == 0) return MCIERR_INVALID_FILE;
    const std::string soundfont = midi_soundfont();
    if (soundfont.empty()) return MCIERR_DEVICE_NOT_INSTALLED;
    silence_fluidsynth();
    Settings settings;
    if (!settings.p) return MCIERR_OUT_OF_MEMORY;
    // Settings must be in place before the synth is created, because it reads its rate at
    // creation.
    fluid_settings_setnum(settings.p, "synth.sample-rate", kMidiRate);
    // Rendered faster than real time: the player follows the samples made,
    // not the system clock.
    fluid_settings_setstr(settings.p, "player.timing-source", "sample");
    fluid_settings_setint(settings.p, "synth.lock-memory", 0);
    fluid_settings_setint(settings.p, "synth.reverb.active", 0);
    fluid_settings_setint(settings.p, "synth.chorus.active", 0);
    Synth synth(settings.p);
    if (!synth.p) return MCIERR_OUT_OF_MEMORY;
    if (fluid_synth_sfload(synth.p, soundfont.c_str(), 1) == FLUID_FAILED) return MCIERR_DEVICE_NOT_INSTALLED;
    Player player(synth.p);
    if (!player.p || fluid_player_add(player.p, native_path.c_str()) != FLUID_OK) return MCIERR_INVALID_FILE;
    if (fluid_player_play(player.p) != FLUID_OK) return MCIERR_INVALID_FILE;

    constexpr int kBlock = 512;
    int16_t left[kBlock], right[kBlock];
    const uint64_t limit = uint64_t{kMidiRate} * kMidiMaxSeconds;
    // After the last event the notes' release: a quarter of a second more.
    const uint64_t tail = kMidiRate / 4;
    uint64_t frames = 0, after_end = 0;
    std::vector<int16_t> mono;
    // The tail is 5512 frames, so 11 more blocks (5632 frames) follow once the player stops.
    while (frames < limit && after_end < tail) {
        if (fluid_player_get_status(player.p) != FLUID_PLAYER_PLAYING) after_end += kBlock;
        if (fluid_synth_write_s16(synth.p, kBlock, left, 0, 1, right, 0, 1) != FLUID_OK) break;
        // The sum is taken in int: 30000 + 30000 would not fit 16 bits, but its half does.
        for (int i = 0; i < kBlock; ++i) mono.push_back(static_cast<int16_t>((int{left[i]} + int{right[i]}) / 2));
        frames += kBlock;
    }
    spec = PcmSpec{kMidiRate, 1, 16};
    samples.resize(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) {
        // Low byte first: -2 becomes 0xFFFE and is stored as FE, FF.
        const auto v = static_cast<uint16_t>(mono[i]);
        samples[2 * i] = static_cast<uint8_t>(v & 0xFF);
        samples[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return 0;
}

}  // namespace kestrova::media
