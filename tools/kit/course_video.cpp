/*
 * Builds the films of a course, with their sound, subtitles and questions, from a JSON
 * description. The segments drive the work: frames_of and sound_of use the same start times, in
 * milliseconds, to paint raw RGB frames and to lay speech on a track, and film passes both to
 * ffmpeg or takes the finished result from the cache. The segment list must not be empty and its
 * starts must ascend. Files are written as the work goes on, so a fault late in the description
 * leaves the earlier ones on disk.
 */
#include "tools/kit/course_video.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tools/kit/ini_writer.h"
#include "tools/kit/output_files.h"
#include "tools/kit/run_tool.h"

namespace kestrova::kit {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Blocks per frame number: ten bits show 0 to 1023. At 25 frames a second that lasts about 41
// seconds, after which the row starts again from 0.
constexpr int kBits = 10;
constexpr uint32_t kSoundRate = 22050;

struct Segment {
    uint32_t start = 0;
    uint8_t colour[3] = {0, 0, 0};
    std::string text, translation;
};

// The segment a time falls in.
const Segment& segment_at(const std::vector<Segment>& segments, uint32_t ms) {
    // Stops at the last segment whose start is not after ms: with starts 0, 2000 and 5000, a time
    // of 2000 gives the second. The result refers into the vector, and frames_of compares its
    // address.
    size_t i = 0;
    while (i + 1 < segments.size() && segments[i + 1].start <= ms) ++i;
    return segments[i];
}

std::string frames_of(const FilmLayout& f, uint32_t length_ms, const std::vector<Segment>& segments) {
    const size_t frame_bytes = static_cast<size_t>(f.width) * f.height * 3;
    // Rounded down: 2050 ms at 15 frames a second gives 30 frames. The product is taken in 64 bits
    // because it can pass 32.
    const int frames = static_cast<int>(uint64_t{length_ms} * f.fps / 1000);
    std::string out;
    out.reserve(frame_bytes * frames);
    std::string px(frame_bytes, '\0');
    // The segment's colour is painted when the segment changes, the blocks
    // row by row on every frame (they cover the same pixels each time): a
    // film is many megabytes of frames, made on every build.
    const Segment* painted = nullptr;
    for (int n = 0; n < frames; ++n) {
        const Segment& s = segment_at(segments, static_cast<uint32_t>(uint64_t{static_cast<uint32_t>(n)} * 1000 / f.fps));
        if (&s != painted) {
            for (size_t i = 0; i < px.size(); i += 3)
                for (int c = 0; c < 3; ++c) px[i + c] = static_cast<char>(s.colour[c]);
            painted = &s;
        }
        for (int b = 0; b < kBits; ++b) {
            // The leftmost block holds bit 9, so frame 5 (binary 0000000101) has blocks 7 and 9
            // white. Black and white have three equal bytes a pixel, which lets memset paint a
            // whole run.
            const int v = (n >> (kBits - 1 - b)) & 1 ? 255 : 0;
            const BlockRect r = film_block(f.width, f.height, b);
            for (int y = r.top; y < r.bottom; ++y)
                std::memset(&px[(static_cast<size_t>(y) * f.width + r.left) * 3], v,
                            static_cast<size_t>(r.right - r.left) * 3);
        }
        out += px;
    }
    return out;
}

// The voice saying each subtitle from its segment's start (cut at the
// next), 16-bit mono at 22050 Hz.
std::string sound_of(uint32_t length_ms, const std::vector<Segment>& segments, SpeechMaker& speech,
                     const std::string& voice) {
    std::vector<int16_t> track(static_cast<size_t>(uint64_t{length_ms} * kSoundRate / 1000), 0);
    for (size_t i = 0; i < segments.size(); ++i) {
        Sound said = speech.speak(segments[i].text, voice);
        size_t at = static_cast<size_t>(uint64_t{segments[i].start} * kSoundRate / 1000);
        // A sentence longer than its segment is cut here, the last one at the end of the track; a
        // shorter one leaves the zeros of the track, silence. In the loop, k * 11025 / 22050 is k
        // / 2, which takes samples 0, 0, 1, 1 and so on.
        size_t end = i + 1 < segments.size() ? static_cast<size_t>(uint64_t{segments[i + 1].start} * kSoundRate / 1000)
                                             : track.size();
        // The speech is at 11025 Hz: each sample twice.
        for (size_t k = 0; k < said.samples.size() * 2 && at + k < end; ++k)
            track[at + k] = said.samples[k * said.rate / kSoundRate];
    }
    // The samples go out in the machine's own byte order, while film declares them to ffmpeg as
    // s16le, so this relies on a little-endian host.
    return std::string(reinterpret_cast<const char*>(track.data()), track.size() * 2);
}

// Only the first line of the output is kept. film asks for it before it looks in the cache, so
// ffmpeg must be installed even when the films are already there.
std::string tool_version() {
    auto out = capture_tool({"ffmpeg", "-version"});
    if (!out) throw std::runtime_error("the ffmpeg tool cannot be run (it codes the sample films)");
    return out->substr(0, out->find('\n'));
}

std::vector<uint8_t> film(const FilmLayout& f, const std::string& frames, const std::string& sound,
                          const fs::path& cache) {
    const std::string size = std::to_string(f.width) + "x" + std::to_string(f.height);
    // The container is named with -f because ffmpeg writes to a ".part" file, whose extension does
    // not tell it the format.
    std::vector<std::string> coding = f.mpeg ? std::vector<std::string>{"-c:v", "mpeg1video", "-b:v", "1500k", "-g",
                                                                        "12", "-c:a", "mp2", "-b:a", "128k", "-f",
                                                                        "mpeg"}
                                             : std::vector<std::string>{"-c:v", "cinepak", "-c:a", "pcm_s16le", "-f",
                                                                        "avi"};
    std::string key = tool_version() + "\n" + size + "@" + std::to_string(f.fps) + "\n";
    for (const auto& a : coding) key += a + " ";
    // Frames and sound enter as hashes, which keeps the key short. A change in either, or in size,
    // rate, coding or tool version, gives a new name, so a cached film is not updated in place.
    const std::string hash = content_hash(key + content_hash(frames) + content_hash(sound));
    const fs::path cached = cache / (hash + (f.mpeg ? ".mpg" : ".avi"));
    if (auto bytes = read_bytes(cached)) return *bytes;
    fs::create_directories(cache);
    const fs::path raw = cache / (hash + ".rgb"), pcm = cache / (hash + ".pcm"), part = cache / (hash + ".part");
    write_output(raw, frames);
    write_output(pcm, sound);
    // Raw frames and samples have no header, so size, rate, pixel format and channel count must
    // stand before the -i they describe. One thread, the bitexact flags and the dropped metadata
    // keep the result the same from run to run.
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-threads", "1", "-f", "rawvideo", "-pix_fmt",
                                     "rgb24", "-s", size, "-r", std::to_string(f.fps), "-i", raw.string(), "-f",
                                     "s16le", "-ar", std::to_string(kSoundRate), "-ac", "1", "-i", pcm.string(),
                                     "-threads", "1", "-fflags", "+bitexact", "-flags", "+bitexact", "-map_metadata",
                                     "-1"};
    argv.insert(argv.end(), coding.begin(), coding.end());
    argv.push_back(part.string());
    int status = run_tool(argv);
    // The raw inputs go whether or not the coding worked: a single 320 × 240 frame takes 230400
    // bytes.
    fs::remove(raw);
    fs::remove(pcm);
    if (status != 0) {
        fs::remove(part);
        throw std::runtime_error("the ffmpeg tool could not code the sample film " + cached.filename().string());
    }
    // The film gets its cache name only once it is complete, so an interrupted run leaves no
    // cut-off file that a later build would take for a finished one.
    fs::rename(part, cached);
    auto bytes = read_bytes(cached);
    if (!bytes) throw std::runtime_error("cannot read the sample film " + cached.string());
    return *bytes;
}

// Segment lines begin with 0x7F and the start in decimal; the text follows.
std::string subtitles(const std::vector<Segment>& segments, bool translation) {
    std::string out;
    // A start of 2500 becomes 0x7F, "2500" and a line end, then the text on its own line. An
    // absent translation gives an empty line, so both subtitle files hold the same segments.
    for (const Segment& s : segments) {
        out += "\x7f" + std::to_string(s.start) + "\r\n";
        out += to_1252(translation ? s.translation : s.text) + "\r\n";
    }
    return out;
}

}  // namespace

BlockRect film_block(int w, int h, int i) {
    // Dividing by two more than the block count leaves margins. At 320 × 240, bw is 26 and bh is
    // 40: block 0 spans columns 26 to 52, block 9 spans 260 to 286, in rows 80 to 120. The right
    // and bottom edges are exclusive.
    int bw = w / (kBits + 2), bh = h / 6;
    return BlockRect{(i + 1) * bw, h / 3, (i + 2) * bw, h / 3 + bh};
}

void write_course_video(const fs::path& source, const fs::path& root, SpeechMaker& speech, const fs::path& cache) {
    json j;
    {
        std::ifstream in(source);
        if (!in) throw std::runtime_error("cannot read " + source.string());
        try {
            j = json::parse(in);
        } catch (const json::exception& e) {
            throw std::runtime_error(source.string() + ": " + e.what());
        }
    }
    try {
        const std::string course = j.at("course_folder").get<std::string>();
        const std::string folder = j.at("video_folder").get<std::string>();
        const uint32_t length = j.at("length_ms").get<uint32_t>();
        std::vector<Segment> segments;
        for (const auto& s : j.at("segments")) {
            Segment seg;
            seg.start = s.at("start").get<uint32_t>();
            auto c = s.at("colour").get<std::vector<int>>();
            for (int k = 0; k < 3; ++k) seg.colour[k] = static_cast<uint8_t>(c.at(k));
            seg.text = s.at("text").get<std::string>();
            seg.translation = s.value("translation", "");
            segments.push_back(seg);
        }
        // segment_at falls back to the first segment whatever its start, so the times from 0 on
        // have to belong to it.
        if (segments.empty() || segments[0].start != 0) throw std::runtime_error("the first segment starts at 0");
        const fs::path course_dir = root / course;
        write_output(course_dir / "video.ini", "[MAIN]\r\nVIDEO=" + course + "\\" + folder + "\r\n");
        const fs::path films = course_dir / folder;
        const std::string sound = sound_of(length, segments, speech, j.at("voice").get<std::string>());
        for (const FilmLayout& f : {FilmLayout{320, 240, 15, false}, FilmLayout{352, 240, 25, true}})
            write_output(films / (f.mpeg ? "001.mpg" : "001.avi"), film(f, frames_of(f, length, segments), sound, cache));
        write_output(films / "001.txt", subtitles(segments, false));
        write_output(films / ("001" + j.value("translation_language", "FRA") + ".txt"), subtitles(segments, true));
        // Question videos of the dialogues, VIDEO\nnn.AVI: made as the film
        // is, one segment, the question spoken from the start.
        for (const auto& q : j.value("question_videos", json::array())) {
            Segment seg;
            auto c = q.at("colour").get<std::vector<int>>();
            for (int k = 0; k < 3; ++k) seg.colour[k] = static_cast<uint8_t>(c.at(k));
            seg.text = q.at("text").get<std::string>();
            // seg.start keeps its default 0, so this one segment covers the whole length.
            const std::vector<Segment> one = {seg};
            const uint32_t q_length = q.at("length_ms").get<uint32_t>();
            const FilmLayout layout{320, 240, 15, false};
            char name[24];
            // 24 bytes hold any int: 6 + 11 + 4 characters and the terminator make 22.
            std::snprintf(name, sizeof name, "VIDEO/%03d.AVI", q.at("lesson").get<int>());
            write_output(course_dir / name,
                         film(layout, frames_of(layout, q_length, one),
                              sound_of(q_length, one, speech, j.at("voice").get<std::string>()), cache));
        }
        // The questions on the film: [Type8] TEXT, GOOD1.. (at most 6) and
        // BAD1.. (at most 7), one file a question numbered from 1.
        int number = 0;
        for (const auto& x : j.value("exercises", json::array())) {
            IniWriter ini;
            ini.section("Type8");
            ini.key("TEXT", x.at("text").get<std::string>());
            const auto good = x.at("good").get<std::vector<std::string>>();
            const auto bad = x.at("bad").get<std::vector<std::string>>();
            if (good.empty() || good.size() > 6 || bad.size() > 7)
                throw std::runtime_error("a film question has 1 to 6 good and at most 7 bad answers");
            for (size_t i = 0; i < good.size(); ++i) ini.key("GOOD" + std::to_string(i + 1), good[i]);
            for (size_t i = 0; i < bad.size(); ++i) ini.key("BAD" + std::to_string(i + 1), bad[i]);
            char name[24];
            std::snprintf(name, sizeof name, "type8.%03d", ++number);
            write_output(films / "Exercice" / name, ini.bytes());
        }
    } catch (const json::exception& e) {
        // Only JSON faults get the path of the source here; the runtime errors thrown above pass
        // through with their own text.
        throw std::runtime_error(source.string() + ": " + e.what());
    }
}

}  // namespace kestrova::kit
