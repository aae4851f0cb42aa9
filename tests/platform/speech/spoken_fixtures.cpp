/*
 * Turns a sentence and a voice spec into 16-bit samples by running espeak-ng and sox through the
 * shell, and supplies the tables of sentences and voice specs the tests loop over. The central
 * path parses the spec, builds an espeak-ng data folder if the voice carries an accent, renders a
 * WAV into a cache below the build tree and reads it back. The cached WAV holds the speech without
 * noise; the floor is mixed in after each read, from a seed derived from the cache key. Failures
 * on this path mostly come back as an empty vector, so callers must check for one.
 */
#include "spoken_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "platform/base/byte_order.h"
#include "platform/media/riff_wave.h"

namespace kestrova::test {

// The table is a function-local static, so references to its entries stay valid while tests run.
const std::vector<LearnerQuestion>& learner_questions() {
    static const std::vector<LearnerQuestion> q = {
        {"drinks",
         {"I would like a cup of tea", "A glass of water, please", "I'll have an orange juice",
          "Nothing for me, thank you"}},
        {"origin",
         {"I come from France", "I live in London", "I am from a small town in Spain",
          "My family lives near the sea"}},
        {"day",
         {"I get up at seven o'clock", "We are going to the cinema tonight", "I usually take the bus to work",
          "The train leaves in ten minutes"}},
        {"shop",
         {"How much does this shirt cost?", "Do you have it in a larger size?", "I'm just looking, thanks",
          "Can I pay by credit card?"}},
        {"way",
         {"Turn left at the traffic lights", "The station is straight ahead", "Is there a bank near here?",
          "It takes about five minutes on foot"}},
        {"free time",
         {"It's raining again today", "I enjoy playing tennis at the weekend", "My favourite season is summer",
          "I read a lot of books"}},
    };
    return q;
}

// Each entry is a spec for parse_voice. The whole string also goes into the cache key and the
// noise seed, so even swapping "/s" and "/p" in an entry gives it a new WAV and a different noise
// floor.
const std::vector<std::string>& calibration_voices() {
    // The first eight chose the loop costs; all of them chose the word
    // score, the competitor margin and the score curve
    // (docs/speech-calibration.md). None is a voice or variant of the
    // held-out set.
    static const std::vector<std::string> v = {
        "en-us", "en", "en-us+m3", "en-gb-x-rp+f2", "en-gb-x-gbclan", "en-gb-x-gbcwmd+m2", "en-us+f1", "en+m5",
        "en-us/s130", "en/s190/p30", "en-us+m3/p75/n-50", "en-gb-x-rp/s160", "en-gb-x-rp+f2/s200/p60",
        "en-gb-x-gbclan+m4/n-52", "en+f2/s150", "en-us+m1/p20", "en-gb+f5/s175/n-48", "en-gb-x-gbcwmd+f1/p65",
        "en-us+m6/s145", "en+m2/s210/p50", "en-us+f5/s165/p85", "en-gb-x-rp+m5/s125", "en-us+klatt3", "en+croak/s170"};
    return v;
}
const std::vector<std::string>& check_voices() {
    static const std::vector<std::string> v = {"en-gb-scotland", "en-us+f3", "en+m7", "en-029", "en-us-nyc+f4"};
    return v;
}

const std::vector<std::string>& learner_voices() {
    // Made after the constants were set and never used to choose one: a
    // speaker of each first language on two of the calibration set's base
    // voices, with variants, speeds, pitches and floors of their own.
    static const std::vector<std::string> v = {
        "en~fr",          "en-us~fr+f2/s150",   "en-us~es+m3",         "en-gb-x-rp~es+f1/s140/p60",
        "en~de+m1",       "en-us~de/s170/n-50", "en-gb-x-gbclan~it+f5", "en-us~it+m2/s145",
        "en~ru+m6/p40",   "en-us~ru+f1/s160",   "en-us~ja+f2/s140/p70", "en~ja+m3/s130",
        "en-us~zh+m5/s150", "en-gb-x-rp~zh+f2/n-50", "en-us~pt+m1/s175", "en-gb-x-gbcwmd~pt+f5",
        "en~hi+m2/s165",  "en-us~hi+klatt3/p45"};
    return v;
}

bool speech_tools_present() {
    // The shell's status is 0 only when both lookups succeed, because "&&" stops at the first tool
    // not found.
    return std::system("command -v espeak-ng >/dev/null 2>&1 && command -v sox >/dev/null 2>&1") == 0;
}

// The rate is written only on success. A caller that starts it at 0, as spoken() does, can
// therefore tell a failed read by the rate alone.
std::vector<int16_t> read_wav_samples(const std::string& path, uint32_t* rate) {
    std::ifstream f(path, std::ios::binary);
    const std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    media::WaveRules rules;
    rules.accept_format = [](const media::WaveChunks& c) {
        return c.format_tag == WAVE_FORMAT_PCM && c.channels == 1 && c.bits == 16;
    };
    media::WaveChunks chunks;
    if (media::scan_wave(reinterpret_cast<const uint8_t*>(b.data()), b.size(), rules, chunks) != media::WaveFault::none)
        return {};
    ByteReader data(b.data() + chunks.data_offset, static_cast<size_t>(chunks.data_bytes));
    // Two bytes make one sample; the division drops an odd byte at the end of the data.
    std::vector<int16_t> s(data.size() / 2);
    for (int16_t& v : s) v = data.i16();
    if (rate) *rate = chunks.rate;
    return s;
}

void add_noise_floor(std::vector<int16_t>& samples, double dbfs, uint32_t seed) {
    // Uniform white noise whose RMS is the asked level.
    double amplitude = 32768.0 * std::pow(10.0, dbfs / 20.0) * std::sqrt(3.0);
    // Seed 0 is replaced by 1, so those two seeds give the same noise.
    uint32_t x = seed ? seed : 1;
    for (auto& s : samples) {
        // A linear congruential generator that relies on unsigned 32-bit wraparound.
        x = x * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 16777215, are scaled to the range from -1 up to but not including
        // 1. The low bits of such a generator repeat after short periods, so they are shifted out.
        double u = (static_cast<double>(x >> 8) / 16777216.0) * 2.0 - 1.0;
        // Uniform noise between -A and A has an RMS of A divided by the root of 3, hence that
        // factor in the amplitude: -60 dBFS gives 32768 * 0.001 * 1.732, about 56.8. The sum is
        // clamped because a loud sample such as 32760 plus 50 would otherwise wrap to -32726.
        long v = std::lround(s + amplitude * u);
        s = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
}

namespace {
std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A file that can't be opened reads as an empty string, which spoken() takes to mean an unknown
// accent.
std::string read_text(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// espeak-ng's own data folder, as it reports it.
std::filesystem::path espeak_data() {
    // espeak-ng is asked once per process, and the answer is kept even when it is the empty path.
    static const std::filesystem::path dir = [] {
        std::string out;
        if (FILE* p = ::popen("espeak-ng --version 2>/dev/null", "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p)) out += buf;
            ::pclose(p);
        }
        const std::string mark = "Data at: ";
        size_t at = out.find(mark);
        if (at == std::string::npos) return std::filesystem::path();
        // Everything after the mark is taken as the path, less trailing newlines and spaces, so
        // the path has to be the last thing printed.
        std::string d = out.substr(at + mark.size());
        while (!d.empty() && (d.back() == '\n' || d.back() == ' ')) d.pop_back();
        return std::filesystem::path(d);
    }();
    return dir;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A learner voice, "<base>~<accent>": the base voice's settings with the
// accent's sound replacements (tests/platform/speech/accents) after them.
struct LearnerVoice {
    std::string base, accent, variant;
};
// "en-us~es+m3" splits into base "en-us", accent "es" and variant "+m3", the plus kept so it can
// be appended to a voice name as it is. Without a tilde the result is false and out is untouched.
bool learner_voice(const std::string& voice, LearnerVoice& out) {
    size_t tilde = voice.find('~');
    if (tilde == std::string::npos) return false;
    out.base = voice.substr(0, tilde);
    std::string rest = voice.substr(tilde + 1);
    size_t plus = rest.find('+');
    out.accent = rest.substr(0, plus);
    out.variant = plus == std::string::npos ? std::string() : rest.substr(plus);
    return true;
}
std::filesystem::path accent_file(const std::string& accent) {
    return std::filesystem::path(KESTROVA_SOURCE_DIR) / "tests" / "platform" / "speech" / "accents" / accent;
}

// A data folder for espeak-ng that is its own plus the learner voice,
// named by what it holds so that test programs running at once share it.
// Empty when the base voice or the accent is unknown.
std::filesystem::path learner_data(const LearnerVoice& v, const std::string& accent) {
    namespace fs = std::filesystem;
    const fs::path data = espeak_data();
    std::error_code ec;
    if (data.empty() || !fs::is_directory(data / "lang", ec)) return {};
    fs::path base_file;
    // The specs spell voices in lower case, so both names are lowered before comparing and a file
    // name with capitals still matches.
    for (auto it = fs::recursive_directory_iterator(data / "lang", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && lower(it->path().filename().string()) == lower(v.base)) base_file = it->path();
    if (base_file.empty() || accent.empty()) return {};
    std::string voice = "name learner\n";
    std::string base = read_text(base_file);
    // Copies the base voice line by line without its own name lines, since the new name is already
    // written. A last line lacking a newline gets one, so the accent text starts on a fresh line.
    for (size_t at = 0; at < base.size();) {
        size_t end = std::min(base.find('\n', at), base.size());
        std::string line = base.substr(at, end - at);
        if (line.rfind("name", 0) != 0) voice += line + "\n";
        at = end + 1;
    }
    voice += accent;  // "//" lines are comments to espeak-ng too
    // The key covers the data path and the full voice text, so editing an accent file leads to a
    // new folder instead of a stale one.
    const std::string key = std::to_string(std::hash<std::string>{}(data.string() + "|" + voice));
    const fs::path root = fs::path(KESTROVA_BINARY_DIR) / "test-data" / "espeak" / key;
    if (fs::exists(root / "espeak-ng-data" / "voices" / "learner" / "voice", ec)) return root;
    // The folder is built under a name holding the process id, and anything left there by an
    // earlier process with the same id is cleared first.
    const fs::path mine = root.string() + "." + std::to_string(::getpid());
    fs::remove_all(mine, ec);
    fs::create_directories(mine / "espeak-ng-data" / "voices" / "learner", ec);
    // Everything but "voices" is linked whole. That one must be a real directory so the learner
    // voice can sit beside the links to the stock entries.
    for (const auto& e : fs::directory_iterator(data, ec))
        if (e.path().filename() != "voices") fs::create_symlink(e.path(), mine / "espeak-ng-data" / e.path().filename(), ec);
    for (const auto& e : fs::directory_iterator(data / "voices", ec))
        fs::create_symlink(e.path(), mine / "espeak-ng-data" / "voices" / e.path().filename(), ec);
    // The temporary stream closes at the end of this statement, so the voice is fully written
    // before the rename publishes the folder in one step.
    std::ofstream(mine / "espeak-ng-data" / "voices" / "learner" / "voice", std::ios::binary) << voice;
    fs::rename(mine, root, ec);
    if (ec) fs::remove_all(mine, ec);  // another program made it first
    return root;
}
}  // namespace

VoiceSpec parse_voice(const std::string& spec) {
    VoiceSpec v;
    size_t slash = spec.find('/');
    v.voice = spec.substr(0, slash);
    // Each pass takes the text between two slashes: "en-us+m3/s150/n-50" sets speed 150 and floor
    // -50 and leaves the pitch at its default. Fields with no value or an unknown letter are
    // skipped.
    while (slash != std::string::npos) {
        size_t next = spec.find('/', slash + 1);
        std::string field = spec.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
        if (field.size() > 1) {
            const int value = std::atoi(field.c_str() + 1);
            if (field[0] == 's') v.speed = value;
            if (field[0] == 'p') v.pitch = value;
            if (field[0] == 'n') v.floor_dbfs = value;
        }
        slash = next;
    }
    return v;
}

std::vector<int16_t> spoken(const std::string& text, const std::string& voice_spec, uint32_t rate) {
    namespace fs = std::filesystem;
    const VoiceSpec v = parse_voice(voice_spec);
    fs::path dir = fs::path(KESTROVA_BINARY_DIR) / "test-data" / "spoken";
    fs::create_directories(dir);
    LearnerVoice learner;
    const bool is_learner = learner_voice(v.voice, learner);
    const std::string accent = is_learner ? read_text(accent_file(learner.accent)) : std::string();
    if (is_learner && accent.empty()) return {};
    // The key also seeds the noise floor: a voice's samples stay as they are.
    std::string identity = text + "|" + voice_spec + "|" + std::to_string(rate);
    // The accent's text is part of the identity, so changing its file makes new samples even
    // though the spec reads the same.
    if (is_learner) identity += "|" + accent;
    size_t key = std::hash<std::string>{}(identity);
    // "r": made by the repeatable conversion (sox dithers at random unless
    // told otherwise, and every fresh cache would hear other sentences).
    fs::path wav = dir / ("r" + std::to_string(key) + ".wav");
    if (!fs::exists(wav)) {
        std::string voice_arg = v.voice, path_option;
        if (is_learner) {
            const fs::path root = learner_data(learner, accent);
            if (root.empty()) return {};
            voice_arg = "learner/voice" + learner.variant;
            path_option = " --path=" + shell_quote(root.string());
        }
        // Private names until the final rename: several test programs fill
        // the cache at once.
        const std::string mine = std::to_string(key) + "." + std::to_string(::getpid());
        fs::path raw = dir / (mine + ".espeak.wav");
        const std::string part = (dir / (mine + ".part.wav")).string();
        std::string options;
        // Speed 0 and a negative pitch mean not given, so "/p0" is passed on as a real pitch while
        // "/s0" leaves the default speed.
        if (v.speed) options += " -s " + std::to_string(v.speed);
        if (v.pitch >= 0) options += " -p " + std::to_string(v.pitch);
        // The steps are chained with "&&", so the move to the cached name happens only after both
        // tools succeed, and another process never finds a half-written WAV there. The pad adds
        // 0.4 s of silence before and 0.8 s after, 4410 and 8820 samples at 11025 Hz.
        std::string cmd = "espeak-ng" + path_option + " -v " + shell_quote(voice_arg) + options + " -w " +
                          shell_quote(raw.string()) + " " + shell_quote(text) + " && sox -R " + shell_quote(raw.string()) + " -r " +
                          std::to_string(rate) + " -b 16 -c 1 " + shell_quote(part) + " pad 0.4 0.8 && mv " +
                          shell_quote(part) + " " + shell_quote(wav.string());
        const bool made = std::system(cmd.c_str()) == 0;
        // Both private files are removed whether or not the chain succeeded; after a success the
        // second has already been moved away.
        std::error_code ec;
        fs::remove(raw, ec);
        fs::remove(part, ec);
        if (!made) return {};
    }
    // Stays 0 if the WAV can't be read, so the comparison below catches that as well as a wrong
    // rate.
    uint32_t got = 0;
    std::vector<int16_t> s = read_wav_samples(wav.string(), &got);
    if (got != rate) return {};
    add_noise_floor(s, v.floor_dbfs, static_cast<uint32_t>(key));
    return s;
}

}  // namespace kestrova::test
