// kestrova-monkey: seeded random walks through the real program
// (tests/support/monkey.h).
//
//   kestrova-monkey [--build DIR] [--work DIR] [--fresh] [--seeds 1,4,7-9]
//                   [--seconds S [--first-seed N]] [--actions N]
//                   [--step-limit MS] [--run-limit S]
//                   [--minimise [--budget RUNS]] [--finds DIR]
//                   [--without VERB,...]
//   kestrova-monkey --replay STEPS --seed N [--home DIR] ...
//
// Each run prints its seed and its actions as a step script; a failing run
// is kept (its steps, the home before it, the microphone, the output) and
// its replay command printed. --seconds walks seeds from --first-seed on
// until that much time went by (the soak). --minimise drops actions of a
// failing walk while it still fails the same way. --finds copies each
// failing run (and its minimal steps) into DIR/seed-N-KIND. --without leaves
// the steps of those verbs out of every walk (to walk past a known fault:
// "--without rclick"; "meanwhile" leaves the actions, without it). Exit
// status 0
// when every run passed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/monkey.h"

namespace fs = std::filesystem;
using kestrova::test::Monkey;
using kestrova::test::MonkeyOptions;
using kestrova::test::MonkeyOutcome;

namespace {

// Turns the text of --seeds into the seeds to walk, in the order written and with repeats kept:
// "1,4,7-9" gives 1, 4, 7, 8, 9. A range holds both its ends; one written backwards, such as
// "9-7", gives nothing.
std::vector<uint64_t> ParseSeeds(const std::string& text) {
    std::vector<uint64_t> seeds;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) {
        if (part.empty()) continue;
        const size_t dash = part.find('-');
        if (dash == std::string::npos) {
            seeds.push_back(std::stoull(part));
        } else {
            for (uint64_t s = std::stoull(part.substr(0, dash)); s <= std::stoull(part.substr(dash + 1)); ++s)
                seeds.push_back(s);
        }
    }
    return seeds;
}

std::string Tail(const std::string& text, int lines) {
    size_t at = text.size();
    // One newline more than `lines` is looked for, because the newline that ends the text is the
    // first one met: with "a\nb\nc\n" and lines = 1, `at` goes 6, 5, 3 and "c\n" is returned. A
    // text with too few newlines comes back whole.
    for (int i = 0; i <= lines && at > 0; ++i) {
        at = text.rfind('\n', at - 1);
        if (at == std::string::npos) return text;
    }
    return text.substr(at + 1);
}

void PrintSteps(const char* title, uint64_t seed, const std::vector<std::string>& steps) {
    std::printf("--- %s of seed %llu (a step script) ---\n", title, static_cast<unsigned long long>(seed));
    for (const std::string& s : steps) std::printf("%s\n", s.c_str());
    std::printf("--- end of seed %llu ---\n", static_cast<unsigned long long>(seed));
}

// Copies the known parts of a kept run into another folder, in place of whatever was there. A part
// the run lacks, such as minimal.txt without --minimise, is passed over.
void Keep(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::create_directories(to);
    for (const char* part : {"steps.txt", "minimal.txt", "output.txt", "replay"})
        if (fs::exists(from / part)) fs::copy_file(from / part, to / part, ec);
    for (const char* part : {"home", "mic"})
        if (fs::exists(from / part))
            for (auto it = fs::recursive_directory_iterator(from / part); it != fs::recursive_directory_iterator(); ++it) {
                const fs::path target = to / part / fs::relative(it->path(), from / part);
                // The iterator reaches a folder before what is in it, so folders, empty ones too,
                // are made here. What is neither a folder nor a regular file is left out.
                if (it->is_directory()) fs::create_directories(target);
                else if (it->is_regular_file()) fs::create_directories(target.parent_path()), fs::copy_file(it->path(), target, ec);
            }
}

}  // namespace

int main(int argc, char** argv) {
    MonkeyOptions options;
    options.build = KESTROVA_BINARY_DIR;
    options.work = fs::path(KESTROVA_BINARY_DIR) / "test-tmp" / "monkey";
    std::vector<uint64_t> seeds;
    int actions = 130;
    long seconds = 0;
    uint64_t first_seed = 1;
    bool fresh = false, minimise = false;
    int budget = 60;
    fs::path finds, replay, replay_home;
    uint64_t replay_seed = 0;
    std::vector<std::string> without;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Gives the word after the current option and moves `i`, captured by reference, on to it,
        // so that the loop does not take the value for an option. An option with nothing after it
        // ends the program with status 64.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(64);
            }
            return argv[++i];
        };
        if (a == "--build") options.build = value();
        else if (a == "--work") options.work = value();
        else if (a == "--fresh") fresh = true;
        else if (a == "--seeds") seeds = ParseSeeds(value());
        else if (a == "--seconds") seconds = std::stol(value());
        else if (a == "--first-seed") first_seed = std::stoull(value());
        else if (a == "--actions") actions = std::stoi(value());
        else if (a == "--step-limit") options.step_limit_ms = std::stoi(value());
        else if (a == "--run-limit") options.run_limit_s = std::stoi(value());
        else if (a == "--minimise") minimise = true;
        else if (a == "--budget") budget = std::stoi(value());
        else if (a == "--finds") finds = value();
        else if (a == "--replay") replay = value();
        else if (a == "--seed") replay_seed = std::stoull(value());
        else if (a == "--home") replay_home = value();
        else if (a == "--without") {
            std::stringstream in(value());
            for (std::string v; std::getline(in, v, ',');) without.push_back(v);
        }
        else {
            std::fprintf(stderr, "unknown argument %s (see the head of tests/support/monkey_main.cpp)\n", a.c_str());
            return 64;
        }
    }
    // The folder goes before the Monkey is made on it; without --fresh, walks begin with what
    // earlier runs of this tool left there.
    if (fresh) {
        std::error_code ec;
        fs::remove_all(options.work, ec);
    }
    Monkey monkey(options);
    std::printf("monkey: program %s, work %s, %d actions at most a walk\n", monkey.program().c_str(),
                options.work.c_str(), actions);
    int passed = 0, failed = 0;
    std::vector<std::string> summary;
    // Makes the walk of a seed and takes the --without verbs out afterwards, so the random
    // choices, and with them the remaining steps, are those of the full walk. The result can be
    // shorter than what monkey_steps gave.
    auto walk = [&](uint64_t seed) {
        std::vector<std::string> steps;
        auto left_out = [&](const std::string& verb) {
            return std::find(without.begin(), without.end(), verb) != without.end();
        };
        for (std::string s : kestrova::test::monkey_steps(seed, actions)) {
            // "meanwhile" left out leaves the action, without it.
            const std::string prefix = "meanwhile ";
            if (s.rfind(prefix, 0) == 0 && left_out("meanwhile")) s.erase(0, prefix.size());
            // The verb stands after the prefix if there is one: in "meanwhile rclick 5 5" `at` is
            // 10 and the verb "rclick". A step without arguments has no space, and substr then
            // takes the rest of the line.
            const size_t at = s.rfind(prefix, 0) == 0 ? prefix.size() : 0;
            if (!left_out(s.substr(at, s.find(' ', at) - at))) steps.push_back(s);
        }
        return steps;
    };
    // Runs one walk and books its result. An empty `on_home` means the kept home, which carries
    // over to the walks after it; otherwise run_on works on a copy.
    auto one = [&](uint64_t seed, const std::vector<std::string>& steps, const fs::path& on_home) {
        PrintSteps("actions", seed, steps);
        std::fflush(stdout);
        const auto began = std::chrono::steady_clock::now();
        const std::string label = "seed-" + std::to_string(seed);
        const MonkeyOutcome o = on_home.empty() ? monkey.run(steps, seed, label) : monkey.run_on(steps, seed, on_home, label);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (o.ok) {
            ++passed;
            std::printf("seed %llu: passed (%.1f s)\n", static_cast<unsigned long long>(seed), took);
            std::fflush(stdout);
            return;
        }
        ++failed;
        std::printf("seed %llu: FAILED: %s: %s (%.1f s)\n", static_cast<unsigned long long>(seed), o.kind.c_str(),
                    o.why.c_str(), took);
        std::printf("--- the program's last output ---\n%s--- kept in %s; replay with (MINIMAL=1 for the minimal steps):\n  %s\n",
                    Tail(o.output, 120).c_str(), o.kept.c_str(), monkey.replay_command(o.kept).c_str());
        std::string line = "seed " + std::to_string(seed) + ": " + o.kind + ": " + o.why;
        if (minimise) {
            // The tries start from the home kept with the failure, since the walk may have failed
            // because of what earlier walks left there. A shorter walk counts when it fails with
            // the same o.kind.
            const std::vector<std::string> small = monkey.minimise(steps, seed, o.kept / "home", o.kind, budget);
            // Written before Keep copies the folder below; the stream closes with this block, so
            // minimal.txt is complete by then.
            std::ofstream out(o.kept / "minimal.txt");
            for (const std::string& s : small) out << s << "\n";
            PrintSteps("minimal actions", seed, small);
            line += " (minimal: " + std::to_string(small.size()) + " steps)";
        }
        if (!finds.empty()) {
            // Seed and kind make the folder name: the same find made again replaces the older
            // copy, while another kind of failure of that seed gets its own.
            const fs::path to = finds / ("seed-" + std::to_string(seed) + "-" + o.kind);
            Keep(o.kept, to);
            std::printf("kept for others in %s\n", to.c_str());
        }
        summary.push_back(line);
        std::fflush(stdout);
    };
    // --replay goes before --seconds, and --seconds before --seeds. Replayed steps run as the file
    // has them, without passing through `walk`, so --actions and --without do not touch them.
    if (!replay.empty()) {
        std::vector<std::string> steps;
        std::ifstream in(replay);
        for (std::string s; std::getline(in, s);) steps.push_back(s);
        one(replay_seed, steps, replay_home);
    } else if (seconds > 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // The time is looked at between walks, so the last one runs on past the limit to its end,
        // with its minimising tries if it fails.
        for (uint64_t seed = first_seed; std::chrono::steady_clock::now() < until; ++seed)
            one(seed, walk(seed), {});
    } else {
        if (seeds.empty()) seeds = {1, 2, 3};
        for (uint64_t seed : seeds) one(seed, walk(seed), {});
    }
    for (const std::string& s : summary) std::printf("failed: %s\n", s.c_str());
    std::printf("monkey: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
