/*
 * Makes spoken sounds with two command-line tools and caches them on disk. speak builds a key from
 * everything that shapes the result and names the entry by the key's hash. It returns a stored
 * sound only if both the key file and the wave hold up; otherwise it runs espeak-ng, then sox, and
 * stores the outcome.
 */
#include "tools/kit/speech.h"

#include <cstdio>
#include <stdexcept>

#include "tools/kit/output_files.h"
#include "tools/kit/run_tool.h"

namespace kestrova::kit {
namespace {

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string tool_version(const char* tool) {
    auto out = capture_tool({tool, "--version"});
    if (!out)
        throw std::runtime_error(std::string(tool) +
                                 " is needed to make the sample course's speech: run scripts/setup "
                                 "(packages espeak-ng and sox)");
    return first_line(*out);
}

}  // namespace

std::string content_hash(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    // Over a plain pointer: a film's frames are many megabytes, hashed on
    // every build, and an iterator's calls are not free in every tree.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Unsigned bytes keep values from 0x80 up from being sign-extended before the exclusive or.
    // The product wraps modulo 2^64, as the hash requires.
    for (const auto* end = p + bytes.size(); p != end; ++p) {
        h ^= *p;
        h *= 1099511628211ull;
    }
    // Sixteen digits, padded with leading zeros, and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

SpeechMaker::SpeechMaker(std::filesystem::path cache_folder) : cache_(std::move(cache_folder)) {
    versions_ = tool_version("espeak-ng") + "|" + tool_version("sox");
    std::filesystem::create_directories(cache_);
}

Sound SpeechMaker::speak(const std::string& text, const std::string& voice) {
    // The zero bytes separate the parts, so "ab" with "c" and "a" with "bc" give different keys.
    // The last part stands for the sox settings below: change them together, or old entries would
    // still match.
    const std::string key = text + '\0' + voice + '\0' + versions_ + '\0' + "r11025-s16-mono";
    const std::string name = content_hash(key);
    const auto wave_path = cache_ / (name + ".wav");
    const auto key_path = cache_ / (name + ".key");
    // The key file beside each entry guards against a hash collision.
    if (auto stored_key = read_bytes(key_path);
        stored_key && std::string(stored_key->begin(), stored_key->end()) == key) {
        // A missing or unreadable wave falls through and is made again.
        if (auto bytes = read_bytes(wave_path)) {
            if (auto sound = parse_wave(*bytes)) {
                ++reused_;
                return *sound;
            }
        }
    }
    const auto text_path = cache_ / (name + ".txt");
    const auto raw_path = cache_ / (name + ".espeak.wav");
    write_output(text_path, text);
    if (run_tool({"espeak-ng", "-v", voice, "-f", text_path.string(), "-w", raw_path.string()}) != 0)
        throw std::runtime_error("espeak-ng failed on \"" + text + "\" with the voice " + voice);
    const auto converted = cache_ / (name + ".sox.wav");
    if (run_tool({"sox", "-R", raw_path.string(), "-r", "11025", "-b", "16", "-c", "1", "-e", "signed-integer",
                  converted.string()}) != 0)
        throw std::runtime_error("sox failed to convert the speech of \"" + text + "\"");
    auto bytes = read_bytes(converted);
    std::string why;
    auto sound = bytes ? parse_wave(*bytes, &why) : std::nullopt;
    if (!sound) throw std::runtime_error("sox wrote an unusable sound for \"" + text + "\": " + why);
    write_output(wave_path, write_wave(*sound));
    // The key goes last: a new entry interrupted before this point has no matching key and is not
    // reused.
    write_output(key_path, key);
    // With an error code, a failed removal does not throw and lose the finished sound.
    std::error_code ec;
    std::filesystem::remove(text_path, ec);
    std::filesystem::remove(raw_path, ec);
    std::filesystem::remove(converted, ec);
    ++generated_;
    return *sound;
}

}  // namespace kestrova::kit
