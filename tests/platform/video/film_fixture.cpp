/*
 * Draws films whose frames carry their number as black and white blocks, has ffmpeg encode them,
 * and reads the number back from decoded pixels. make_film hands out copies from a cache in the
 * build tree and calls encode_film when a film is not there yet; encode_film writes raw pictures
 * and sound beside its target and runs ffmpeg through run_program. The writing side and
 * read_film_number both take the layout from block, so the two stay in step.
 */
#include "tests/platform/video/film_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace kestrova::test {

namespace {
// Ten bits tell frames 0 to 1023 apart; frame 1024 would read as 0 again.
constexpr int kBits = 10;

// Block i of a picture w × h: a square in a row across the middle.
RECT block(int w, int h, int i) {
    // The divisor leaves a block's width free at either side: for 320 × 240, bw is 26 and bh 40,
    // so block 0 spans x 26 to 52 and block 9 x 260 to 286, all at y 80 to 120.
    int bw = w / (kBits + 2), bh = h / 6;
    return RECT{(i + 1) * bw, h / 3, (i + 2) * bw, h / 3 + bh};
}
}  // namespace

bool encode_film(const std::string& path, const FilmSpec& s);

// Forks, runs argv[0] as found on PATH and waits for it. The result is -1 when the fork fails or a
// signal ends the child, and 127 when the program cannot be started.
int run_program(const std::vector<std::string>& argv) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // _exit, not exit: the child must not run the exit handlers or flush the stdio buffers it
        // copied from the test process.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool make_film(const std::string& path, const FilmSpec& s) {
    // The encoders are slow (cinepak most): films are kept in the build tree
    // by their description and copied from there.
    std::string key = std::to_string(s.width) + "x" + std::to_string(s.height) + "-" + std::to_string(s.fps) + "-" +
                      std::to_string(s.seconds) + (s.mpeg ? ".mpg" : ".avi");
    std::string cache_dir = std::string(KESTROVA_BINARY_DIR) + "/test-films/";
    std::string cached = cache_dir + key;
    std::error_code ec;
    if (!std::filesystem::exists(cached)) {
        std::filesystem::create_directories(cache_dir, ec);
        // ctest starts a fresh tree's film tests together: one of them
        // encodes while the others wait on its lock, instead of each
        // encoding the same film beside the rest.
        const int lock = ::open((cached + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock >= 0) ::flock(lock, LOCK_EX);
        // Looked for again under the lock: another process may have finished this film while this
        // one waited.
        if (!std::filesystem::exists(cached)) {
            // Encoded under a name of its own and renamed when complete, so a half-written film
            // does not turn up under the cached name.
            std::string part = cached + ".part" + std::to_string(getpid());
            bool made = encode_film(part, s);
            if (made) std::filesystem::rename(part, cached, ec);
            if (!made || ec) {
                if (lock >= 0) ::close(lock);
                return false;
            }
        }
        if (lock >= 0) ::close(lock);  // closing lets the others in
    }
    std::filesystem::copy_file(cached, path, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

bool encode_film(const std::string& path, const FilmSpec& s) {
    std::string raw = path + ".rgb", pcm = path + ".pcm";
    {
        // The stream lives in an inner scope so that it is flushed and closed before ffmpeg reads
        // the file.
        std::ofstream out(raw, std::ios::binary);
        std::vector<uint8_t> px(static_cast<size_t>(s.width) * s.height * 3);
        static const uint8_t colours[3][3] = {{200, 40, 40}, {40, 160, 40}, {40, 40, 200}};
        int frames = s.fps * s.seconds;
        for (int n = 0; n < frames; ++n) {
            // The time picks the segment's colour, changing at 4 and 9 seconds: at 15 frames a
            // second, frame 59 (3933 ms) has the first colour and frame 60 (4000 ms) the second.
            int ms = n * 1000 / s.fps;
            const uint8_t* c = colours[ms < 4000 ? 0 : ms < 9000 ? 1 : 2];
            for (size_t i = 0; i < px.size(); i += 3) px[i] = c[0], px[i + 1] = c[1], px[i + 2] = c[2];
            for (int b = 0; b < kBits; ++b) {
                // Highest bit first: frame 5 turns blocks 7 and 9 white and leaves the others
                // black.
                uint8_t v = (n >> (kBits - 1 - b)) & 1 ? 255 : 0;
                RECT r = block(s.width, s.height, b);
                for (int y = r.top; y < r.bottom; ++y)
                    for (int x = r.left; x < r.right; ++x) {
                        uint8_t* p = &px[(static_cast<size_t>(y) * s.width + x) * 3];
                        p[0] = p[1] = p[2] = v;
                    }
            }
            out.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size()));
        }
    }
    {
        std::ofstream out(pcm, std::ios::binary);
        for (int i = 0; i < 22050 * s.seconds; ++i) {
            auto v = static_cast<int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / 22050));
            out.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    // ffmpeg applies options to the file named after them, so the raw formats stand before their
    // -i and the codecs are added after both inputs.
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-threads", "1", "-f", "rawvideo", "-pix_fmt",
                                     "rgb24", "-s", size, "-r", std::to_string(s.fps), "-i", raw, "-f", "s16le",
                                     "-ar", "22050", "-ac", "1", "-i", pcm, "-fflags", "+bitexact",
                                     "-flags", "+bitexact"};
    // The container is named with -f because the cache's part file does not end in .mpg or .avi.
    if (s.mpeg) {
        for (const char* a : {"-c:v", "mpeg1video", "-b:v", "1500k", "-c:a", "mp2", "-b:a", "128k", "-f", "mpeg"})
            argv.push_back(a);
    } else {
        for (const char* a : {"-c:v", "cinepak", "-c:a", "pcm_s16le", "-f", "avi"}) argv.push_back(a);
    }
    argv.push_back(path);
    int r = run_program(argv);
    unlink(raw.c_str());
    unlink(pcm.c_str());
    return r == 0;
}

// Samples the centre pixel of the blocks, away from edges blurred by coding or scaling. The layout
// is worked out from dest's size, so an enlarged picture reads the same; dest must lie inside the
// pixels, as nothing here checks it.
int read_film_number(const uint32_t* pixels, int pitch, const RECT& dest) {
    int w = dest.right - dest.left, h = dest.bottom - dest.top;
    int n = 0;
    for (int b = 0; b < kBits; ++b) {
        RECT r = block(w, h, b);
        int cx = dest.left + (r.left + r.right) / 2, cy = dest.top + (r.top + r.bottom) / 2;
        uint32_t p = pixels[static_cast<size_t>(cy) * pitch + cx];
        int lum = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
        int g = static_cast<int>((p >> 8) & 0xFF), rr = static_cast<int>(p >> 16 & 0xFF), bb = static_cast<int>(p & 0xFF);
        // Blocks are grey; a coloured pixel is the background showing through.
        if (std::abs(g - rr) > 60 || std::abs(g - bb) > 60) return -1;
        // Takes the bits in the order they were drawn, highest first; 128 is the middle between
        // black and white, which leaves room for coding losses.
        n = n * 2 + (lum >= 128 ? 1 : 0);
    }
    return n;
}

}  // namespace kestrova::test
