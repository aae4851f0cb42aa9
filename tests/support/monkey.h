#pragma once
// The monkey: seeded random walks of a student's actions through the real
// program (build/bundle/kestrova as a child process, headless, manual clock),
// on a home of its own that is kept from one run to the next so that saved
// records, history and the course list carry over. Each run's actions are a
// step script (app/program_probe.h), printed and saved, so that a
// failure replays exactly:
//   KESTROVA_HOME=<home before the run> KESTROVA_MIC=<mic> KESTROVA_BACKEND=headless
//   KESTROVA_STEPS=<steps.txt> <program folder>/kestrova
// After each run: no crash, no hang (every step answered within its limit,
// the program ended after its close), no sanitiser report; the tracking file
// reads back and its journal grew by the run's events, the hive and
// "Serie.SER" read back whole.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrova::test {

// Our own generator, the same on every machine and library: a 64-bit
// linear congruential step (Knuth's MMIX constants), its high bits taken.
class MonkeyRandom {
public:
    explicit MonkeyRandom(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    uint32_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state_ >> 33);
    }
    // Uniform in [lo, hi].
    int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
    bool chance(int percent) { return between(1, 100) <= percent; }

private:
    uint64_t state_;
};

// The walk of a seed: the student's name and Enter, a short wait, up to
// `actions` random actions (now and then a few in a row as "meanwhile"
// steps, which act during a course switch they start), then a close. The
// first line is a comment naming the seed.
std::vector<std::string> monkey_steps(uint64_t seed, int actions);

// What the microphone folder of a seed holds: right and wrong spoken
// answers for the sample course, in the seed's order (file name, text).
std::vector<std::pair<std::string, std::string>> monkey_answers(uint64_t seed);

struct MonkeyOptions {
    std::filesystem::path build;  // the build tree (bundle, courses, kit)
    std::filesystem::path work;   // the monkey's own folder (made)
    // A step's limit (the probe's) and the whole run's, in real time.
    int step_limit_ms = 60000;
    int run_limit_s = 600;
};

struct MonkeyOutcome {
    bool ok = true;
    std::string kind;  // "crash", "hang", "sanitiser", "exit", "step", "records"
    std::string why;
    std::string output;                 // the program's own
    std::filesystem::path kept;         // where the failing run was kept
};

class Monkey {
public:
    explicit Monkey(MonkeyOptions options);

    // One run of these steps on the kept home (the microphone made from
    // `seed`). A failing run is kept with the home as it was before it.
    MonkeyOutcome run(const std::vector<std::string>& steps, uint64_t seed, const std::string& label);
    // The same on a copy of `home` (the home stays as it was).
    MonkeyOutcome run_on(const std::vector<std::string>& steps, uint64_t seed, const std::filesystem::path& home,
                         const std::string& label);

    // Drops steps while the run still fails the same way (the first three
    // and the close stay); at most `budget` runs. Each try starts from
    // `home`.
    std::vector<std::string> minimise(const std::vector<std::string>& steps, uint64_t seed,
                                      const std::filesystem::path& home, const std::string& kind, int budget);

    const std::filesystem::path& home() const { return home_; }
    std::filesystem::path program() const { return options_.work / "program" / "kestrova"; }
    // The command line that replays a kept run.
    std::string replay_command(const std::filesystem::path& kept) const;

private:
    MonkeyOutcome run_in(const std::vector<std::string>& steps, uint64_t seed, const std::filesystem::path& home,
                         const std::filesystem::path& folder);
    bool trace_crashes_ = true;
    void make_mic(uint64_t seed, const std::filesystem::path& mic);

    MonkeyOptions options_;
    std::filesystem::path home_;
};

// The whole journal, in bytes, of every tracking file below a writable
// folder; -1 when a tracking file does not read back.
long long journal_bytes(const std::filesystem::path& writable, std::string* problem);
// "" when the hive under the home and "Serie.SER" read back whole.
std::string settings_problem(const std::filesystem::path& home);

}  // namespace kestrova::test
