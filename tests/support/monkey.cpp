/*
 * Makes random walks through the program from a seed, runs each in a child process and decides
 * from its output, exit status and the files left behind whether it failed. A walk is a list of
 * text steps that goes to the child in a file, beside a folder of spoken answers made from the
 * same seed. Monkey::run works on one home that carries over from walk to walk, while
 * Monkey::run_on leaves the given home alone and works on a copy, which lets Monkey::minimise
 * repeat a failure with fewer steps. Both first save the home as it was and then share
 * Monkey::run_in, which compares the journal's size before and after. The record checks set
 * KESTROVA_HOME and the registry names for the whole test process.
 */
#include "tests/support/monkey.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

#include "app/register.h"
#include "core/course/course_summary.h"
#include "core/storage/storage_stack.h"
#include "platform/base/exception_owner.h"
#include "platform/fs/file.h"
#include "platform/fs/archive.h"
#include "platform/registry/app_profile.h"
#include "platform/registry/registry.h"
#include "tests/platform/speech/spoken_fixtures.h"
#include "tests/support/program_driver.h"
#include "tools/kit/kit_build.h"

namespace kestrova::test {

namespace fs = std::filesystem;

namespace {

// Frame commands a student reaches through the task bar, the home screen,
// the options' tabs and the exercise screen (the commands the frame routes,
// the context help and printing among them). The close is the walk's own
// last step, so the exit command is not here.
constexpr unsigned kCommands[] = {
    3784, 3785, 3786, 3787, 3789, 3790, 3791, 3792, 3793, 3794, 3795, 3796, 3797,  // task bar, home
    3798, 3799, 3800, 3801, 3802, 3803, 3804, 3805, 3806, 3807, 3808,              // exercise tabs
    3810, 3811, 3812, 3902, 5010, 5026, 50, 51, 52,                                // screens
    10285, 10286, 10366, 1291, 1292, 1433,                                          // tabs, buttons
    57669, 57607,                                                                   // context help, print
};

// Keys: letters, Enter, Escape, Tab, Backspace, Space, the arrows, Page Up
// and Down, Home, End, F1.
constexpr unsigned kKeys[] = {13, 27, 9, 8, 32, 37, 38, 39, 40, 33, 34, 36, 35, 112};

// The pick is a remainder by the list's length, so adding or removing a name changes which one a
// seed gets.
const char* const kNames[] = {"Anna", "Boris", "Chen", "Dita"};

// Places of the sample's 640x480 page worth more than a random point: the
// task bar's row, the home screen's buttons, the exercises' buttons.
struct Spot {
    int x, y;
};
// With the shift of up to 6 pixels that point() adds, x stays within 26 to 614 and y within 126 to
// 466, so a new spot needs that margin to remain on the 640x480 page.
constexpr Spot kSpots[] = {{32, 460},  {96, 460},  {160, 460}, {224, 460}, {288, 460}, {352, 460},
                           {416, 460}, {480, 460}, {544, 460}, {608, 460}, {392, 388}, {516, 132},
                           {320, 326}, {127, 413}, {607, 421}, {510, 399}, {462, 376}, {606, 420}};

// Gives "x y", the form the mouse steps put after their verb; a drag takes two of them.
std::string point(MonkeyRandom& r) {
    if (r.chance(35)) {
        const Spot& s = kSpots[r.next() % std::size(kSpots)];
        return std::to_string(s.x + r.between(-6, 6)) + " " + std::to_string(s.y + r.between(-6, 6));
    }
    return std::to_string(r.between(0, 639)) + " " + std::to_string(r.between(0, 479));
}

// One step as text. The branches draw different numbers of values from the same stream, so
// changing a bound, a range or a branch changes every later step of an existing seed as well.
std::string action(MonkeyRandom& r) {
    // The bounds below are cumulative: "button" takes 15 to 28, which is 14 picks in 100, and a
    // pick of 57 passes the "key" test at 56 and becomes a "type".
    const int pick = r.between(1, 100);
    if (pick <= 14) return "click " + point(r);
    if (pick <= 28) return "button " + std::to_string(r.between(0, 60));
    if (pick <= 33) return "rclick " + point(r);
    if (pick <= 37) return "dclick " + point(r);
    if (pick <= 42) return "drag " + point(r) + " " + point(r);
    if (pick <= 46) return "move " + point(r);
    if (pick <= 48) return (r.chance(50) ? "down " : "up ") + point(r);
    // Letters go as their capital's code, 65 to 90, which is also their virtual key code.
    if (pick <= 56) return "key " + std::to_string(r.chance(40) ? r.between('A', 'Z') : kKeys[r.next() % std::size(kKeys)]);
    if (pick <= 58) {
        std::string word;
        for (int i = r.between(1, 8); i > 0; --i) word += static_cast<char>(r.between('a', 'z'));
        return "type " + word;
    }
    if (pick <= 72) return "command " + std::to_string(kCommands[r.next() % std::size(kCommands)]);
    if (pick <= 86) return "advance " + std::to_string(r.chance(70) ? r.between(10, 600) : r.between(600, 5000));
    // A spoken answer: time for a recording to take the microphone's next
    // file and for the answer to come.
    return "advance " + std::to_string(r.between(2500, 6000)) + "  # say";
}

// Finds the first mark in the order of this list, not in the order of the output, and gives back
// the whole line that holds it. `*line` is left alone when there is none.
bool under_sanitiser(const std::string& output, std::string* line) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                             "ERROR: UndefinedBehaviorSanitizer", "WARNING: ThreadSanitizer"}) {
        const size_t at = output.find(mark);
        if (at == std::string::npos) continue;
        const size_t end = output.find('\n', at);
        // Either newline may be missing, when the mark is on the first or the last line; the
        // output's own ends then stand in. In "a\nx runtime error: y\nb" the mark is at 4, begin
        // is 1 and end is 20, so the line is the 18 characters from 2.
        const size_t begin = output.rfind('\n', at);
        *line = output.substr(begin == std::string::npos ? 0 : begin + 1,
                              (end == std::string::npos ? output.size() : end) -
                                  (begin == std::string::npos ? 0 : begin + 1));
        return true;
    }
    return false;
}

// One step to a line; the same file serves the run itself and a later replay.
void write_steps(const fs::path& file, const std::vector<std::string>& steps) {
    std::ofstream out(file);
    for (const std::string& s : steps) out << s << "\n";
}

// Folders and plain files only: a home holds the single-instance socket
// while a program runs (and may keep it after a crash).
void copy_folder(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // Cleared first so that the result is a copy and not a merge: a file that is gone from `from`
    // must not linger in `to`.
    fs::remove_all(to, ec);
    fs::create_directories(to);
    // A missing source gives an empty folder, not an error.
    if (!fs::exists(from)) return;
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path target = to / fs::relative(it->path(), from);
        // The status of the entry itself, not of what it points to, so a symbolic link counts as
        // neither folder nor plain file and is left out, as a socket is.
        const fs::file_status st = it->symlink_status();
        if (fs::is_directory(st)) {
            fs::create_directories(target);
        } else if (fs::is_regular_file(st)) {
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
            // A file that cannot be copied stops everything with both paths named, since a run
            // from half a home would prove nothing.
            if (ec) throw fs::filesystem_error("cannot copy", it->path(), target, ec);
        }
    }
}

// A mono 16-bit PCM file in memory: 44 bytes of header, then the samples as they lie in memory,
// which takes a little-endian machine. One second at 11025 Hz has 22050 bytes of samples.
std::string wav_of(const std::vector<int16_t>& samples, uint32_t rate) {
    auto le32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto le16 = [](std::string& s, uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::string w = "RIFF";
    // The RIFF size counts what follows its own field: 36 more header bytes and the samples, so
    // 22086 for 22050 bytes of sound.
    le32(w, 36 + bytes);
    w += "WAVEfmt ";
    le32(w, 16);
    // The format tag, 1 for PCM; the next 1 is the channel count.
    le16(w, 1);
    le16(w, 1);
    le32(w, rate);
    // Bytes per second, then bytes per sample frame, then bits per sample; all three follow from
    // one channel of 16 bits and must change together.
    le32(w, rate * 2);
    le16(w, 2);
    le16(w, 16);
    w += "data";
    le32(w, bytes);
    w.append(reinterpret_cast<const char*>(samples.data()), bytes);
    return w;
}

}  // namespace

// The first four steps are a fixed head (seed, name, Enter, wait) that minimise() keeps by count,
// so a step added to the head has to be counted there too.
std::vector<std::string> monkey_steps(uint64_t seed, int actions) {
    MonkeyRandom r(seed);
    std::vector<std::string> steps;
    steps.push_back("# monkey seed " + std::to_string(seed));
    steps.push_back(std::string("name ") + kNames[r.next() % std::size(kNames)]);
    steps.push_back("key 13");
    // run_in() looks for "ok advance 3000" in the output to tell that a walk got past the name, so
    // this number and that text change together.
    steps.push_back("advance 3000");
    // The close comes at a random moment: anywhere from a quarter of the
    // walk to its end, often straight after an action that opens something.
    const int count = actions <= 1 ? actions : r.between(std::max(1, actions / 4), actions);
    // Now and then a few actions in a row act without waiting for a waiting
    // dialog's worker ("meanwhile"): one that opens a course holds its
    // switch, and those after it come while its box is up. Drawn from a
    // stream of their own, so that a seed's actions stay what they were.
    MonkeyRandom during(seed ^ 0x5EEDC0DEULL);
    // How many of the coming steps still get the "meanwhile" prefix.
    int meanwhile = 0;
    for (int i = 0; i < count; ++i) {
        // A new stretch is drawn for only when the last one is used up. If 3 is drawn at i = 5,
        // steps 5, 6 and 7 get the prefix and the next draw is at i = 8.
        if (meanwhile == 0 && during.chance(8)) meanwhile = during.between(2, 4);
        const std::string a = action(r);
        steps.push_back(meanwhile > 0 ? "meanwhile " + a : a);
        if (meanwhile > 0) --meanwhile;
    }
    steps.push_back("close");
    return steps;
}

// File names with the text to be spoken in each. They depend on the seed alone, so a replay or a
// shortened walk hears the same answers whatever its steps are. The seed is altered first to give
// a stream apart from the one the steps use.
std::vector<std::pair<std::string, std::string>> monkey_answers(uint64_t seed) {
    // Words and sentences of the sample course, and some it never asks.
    static const char* const kRight[] = {"platform", "ticket", "train", "A cup of tea,", "Good morning",
                                         "Where is the station?"};
    static const char* const kWrong[] = {"banana", "elephant", "seven", "purple window"};
    MonkeyRandom r(seed ^ 0xA5A5A5A5ULL);
    std::vector<std::pair<std::string, std::string>> answers;
    const int n = r.between(4, 10);
    for (int i = 0; i < n; ++i) {
        const bool right = r.chance(65);
        const std::string text = right ? kRight[r.next() % std::size(kRight)] : kWrong[r.next() % std::size(kWrong)];
        char name[32];
        // The two-digit index in front makes the order by name the order drawn, as in
        // "03-wrong.wav" for i = 3. The word after it tells which list the text came from, not
        // what the program should make of it.
        std::snprintf(name, sizeof name, "%02d-%s.wav", i, right ? "right" : "wrong");
        answers.emplace_back(name, text);
    }
    return answers;
}

// Program, courses and home are each set up only when they are not there yet. A work folder used
// before therefore goes on with the home that earlier walks left, and with the program it was
// first given.
Monkey::Monkey(MonkeyOptions options) : options_(std::move(options)) {
    fs::create_directories(options_.work);
    // Made absolute because the paths go into the child's environment and into the replay script,
    // which may be started from another folder.
    options_.work = fs::absolute(options_.work);
    options_.build = fs::absolute(options_.build);
    // The program folder and the course root copied once (the program makes
    // lock files beside the files it opens), the program itself linked.
    const fs::path program = options_.work / "program";
    if (!fs::exists(program / "kestrova")) {
        copy_folder(options_.build / "bundle", program);
        std::error_code ec;
        // The folder copy has already put a program here, and a hard link cannot be made over an
        // existing file.
        fs::remove(program / "kestrova", ec);
        fs::create_hard_link(options_.build / "bundle" / "kestrova", program / "kestrova", ec);
        // A hard link needs both names on one file system; elsewhere a plain copy does.
        if (ec) fs::copy_file(options_.build / "bundle" / "kestrova", program / "kestrova", ec);
    }
    const fs::path courses = options_.work / "courses";
    if (!fs::exists(courses)) {
        copy_folder(options_.build / "courses", courses);
        for (const auto& e : fs::recursive_directory_iterator(courses)) {
            const std::string name = e.path().filename().string();
            // Drops lock files that came along with the copied courses. The length test asks for
            // at least one character between the dot and ".lock": ".a.lock" has 7 and goes,
            // ".lock" itself stays.
            if (name.size() > 6 && name[0] == '.' && name.ends_with(".lock")) fs::remove(e.path());
        }
    }
    home_ = options_.work / "home";
    if (!fs::exists(home_)) kit::seed_hive(home_, courses);
    fs::create_directories(options_.work / "runs");
}

// Rebuilds the folder from nothing, so that no answer of an earlier run is left among those of
// this seed.
void Monkey::make_mic(uint64_t seed, const fs::path& mic) {
    std::error_code ec;
    fs::remove_all(mic, ec);
    fs::create_directories(mic);
    if (!speech_tools_present()) return;  // the floor alone: answers are silence
    for (const auto& [name, text] : monkey_answers(seed)) {
        // The rate asked for here and the one written in the header have to agree, or the answer
        // would play at the wrong speed and pitch.
        const std::vector<int16_t> samples = spoken(text, "en-gb-scotland", 11025);
        if (!samples.empty()) std::ofstream(mic / name, std::ios::binary) << wav_of(samples, 11025);
    }
}

// The quotes keep a path with spaces in one piece for the shell.
std::string Monkey::replay_command(const fs::path& kept) const { return "sh '" + (kept / "replay").string() + "'"; }

namespace {
// A kept run's own replay: the home it started from copied afresh, the
// same microphone and steps; the program is the monkey's unless named.
void write_replay(const fs::path& folder, const fs::path& program) {
    std::ofstream out(folder / "replay");
    // The script finds its files from its own place, so a kept folder can be moved; only the
    // default program path is fixed. Each replay starts from a new copy of "home", which leaves
    // that one fit for the next. With MINIMAL set, minimal.txt is used if it lies beside the
    // script, otherwise steps.txt.
    out << "#!/bin/sh\n"
           "# Replays this walk exactly: sh replay [PROGRAM] (a built kestrova; the monkey's own by default).\n"
           "here=$(cd \"$(dirname \"$0\")\" && pwd)\n"
           "program=${1:-'" << program.string() << "'}\n"
           "steps=$here/steps.txt; [ -n \"${MINIMAL:-}\" ] && [ -f \"$here/minimal.txt\" ] && steps=$here/minimal.txt\n"
           "rm -rf \"$here/replay-home\" && cp -a \"$here/home\" \"$here/replay-home\" && mkdir -p \"$here/shots\"\n"
           "KESTROVA_HOME=\"$here/replay-home\" KESTROVA_MIC=\"$here/mic\" KESTROVA_BACKEND=headless \\\n"
           "  KESTROVA_STEPS=\"$steps\" KESTROVA_SHOTS=\"$here/shots\" \"$program\"\n"
           "echo \"exit status $?\"\n";
}
}  // namespace

// Runs on the monkey's own home, which keeps the changes for the next walk whether this one passes
// or fails. A folder left by an earlier run of the same label is replaced.
MonkeyOutcome Monkey::run(const std::vector<std::string>& steps, uint64_t seed, const std::string& label) {
    const fs::path folder = options_.work / "runs" / label;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    // The home as it was before the run, for a replay of a failure.
    copy_folder(home_, folder / "home");
    MonkeyOutcome outcome = run_in(steps, seed, home_, folder);
    // Only a failure keeps its folder; after a pass the outcome's `kept` names a folder that is
    // gone.
    if (outcome.ok) fs::remove_all(folder, ec);
    return outcome;
}

// Leaves `home` as it is and takes two copies: "home" stays untouched for a replay, "home-run" is
// what the program writes to and goes away whatever the outcome.
MonkeyOutcome Monkey::run_on(const std::vector<std::string>& steps, uint64_t seed, const fs::path& home,
                             const std::string& label) {
    const fs::path folder = options_.work / "runs" / label;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    copy_folder(home, folder / "home");
    copy_folder(home, folder / "home-run");
    MonkeyOutcome outcome = run_in(steps, seed, folder / "home-run", folder);
    fs::remove_all(folder / "home-run", ec);
    if (outcome.ok) fs::remove_all(folder, ec);
    return outcome;
}

// Runs the child and returns the first failure found. The order of the tests matters: a
// sanitiser's report also ends the program with a signal or an exit status, and a child killed for
// time can look like one that crashed, so the more telling cause is asked for first. The home's
// records are read last, once the child has ended.
MonkeyOutcome Monkey::run_in(const std::vector<std::string>& steps, uint64_t seed, const fs::path& home,
                             const fs::path& folder) {
    MonkeyOutcome o;
    o.kept = folder;
    write_steps(folder / "steps.txt", steps);
    write_replay(folder, program());
    make_mic(seed, folder / "mic");
    fs::create_directories(folder / "shots");
    std::string problem;
    // Taken before the child starts, because the home may already hold the journals of earlier
    // walks.
    const long long before = journal_bytes(home / "data", &problem);
    // The last argument is the step limit in whole seconds, rounded down but at least 1: 2500 ms
    // gives 2 and 400 ms gives 1. The message passed here is the text searched for below to tell a
    // hang from another failed step.
    const ChildRun child = run_program_child(
        program(),
        {"KESTROVA_HOME=" + home.string(), "KESTROVA_BACKEND=headless", "KESTROVA_MIC=" + (folder / "mic").string(),
         "KESTROVA_STEPS=" + (folder / "steps.txt").string(), "KESTROVA_SHOTS=" + (folder / "shots").string(),
         "KESTROVA_STEP_LIMIT_MS=" + std::to_string(options_.step_limit_ms)},
        {"KESTROVA_ASR"}, folder / "output.txt", options_.run_limit_s, "no answer within the step limit", {},
        std::max(1, options_.step_limit_ms / 1000));
    o.output = child.output;
    // Adds the verdict to an outcome that already has its output and folder, so a caller can
    // return it straight away.
    auto fail = [&](const std::string& kind, const std::string& why) {
        o.ok = false;
        o.kind = kind;
        o.why = why;
        return o;
    };
    std::string line;
    if (under_sanitiser(o.output, &line)) {
        // The report's first frames of our own code.
        const size_t at = o.output.find(line);
        // Reading starts at the report's own line, so that what was printed earlier cannot supply
        // frames.
        std::istringstream in(o.output.substr(at));
        int frames = 0;
        std::string where;
        for (std::string l; std::getline(in, l) && frames < 4;) {
            const size_t in_at = l.find(" in ");
            // A frame line counts when it has a function name and a source path under /work/. From
            // "    #1 0x55 in Foo::Bar(int) /work/a.cpp:10" the name kept is "Foo::Bar". Up to
            // four are joined, innermost first.
            if (l.find("    #") != 0 || in_at == std::string::npos || l.find("/work/") == std::string::npos) continue;
            std::string f = l.substr(in_at + 4);
            f = f.substr(0, f.find('('));
            // Operators and lambda thunks say little about the place, so they are passed over
            // without using up one of the four.
            if (f.find("operator") != std::string::npos || f.find("_FUN") != std::string::npos) continue;
            where += (frames ? " <- " : "") + f;
            ++frames;
        }
        // Keeps the kind of error and drops the address, which differs from run to run: "ERROR:
        // AddressSanitizer: heap-use-after-free on address ..." becomes "AddressSanitizer:
        // heap-use-after-free". A "runtime error:" line has no such prefix and is taken whole.
        const size_t colon = line.find("ERROR: ");
        const std::string what = colon == std::string::npos ? line : line.substr(colon + 7, line.find(" on ") - colon - 7);
        return fail("sanitiser", what + (where.empty() ? "" : " in " + where));
    }
    if (child.killed) {
        const size_t at = o.output.find("=== ");
        return fail("hang", at == std::string::npos ? "killed" : o.output.substr(at, o.output.find('\n', at) - at));
    }
    if (WIFSIGNALED(child.status)) {
        // Where it crashed: the same walk again under gdb, from the home
        // as it was before (kept beside the run when there is one).
        std::string where;
        if (trace_crashes_ && fs::exists(folder / "home")) {
            // The trace gets a copy of its own, since running on the saved home would spoil it for
            // a replay.
            const fs::path again = folder / "crash-home";
            copy_folder(folder / "home", again);
            const fs::path gdb_out = folder / "crash-stack.txt";
            const ChildRun traced = run_program_child(
                "/usr/bin/gdb",
                {"KESTROVA_HOME=" + again.string(), "KESTROVA_BACKEND=headless",
                 "KESTROVA_MIC=" + (folder / "mic").string(), "KESTROVA_STEPS=" + (folder / "steps.txt").string(),
                 "KESTROVA_SHOTS=" + (folder / "shots").string(),
                 "KESTROVA_STEP_LIMIT_MS=" + std::to_string(options_.step_limit_ms)},
                {"KESTROVA_ASR"}, gdb_out, options_.run_limit_s, "",
                {"-batch", "-nx", "-ex", "set pagination off", "-ex", "set print frame-arguments none", "-ex", "run", "-ex", "bt 25", "-ex",
                 "thread apply all bt 8", "--args", program().string()});
            std::error_code ec;
            fs::remove_all(again, ec);
            // The crashing thread's first frames of our own code.
            std::istringstream in(traced.output);
            int frames = 0;
            // Lines starting with "#" count only after gdb has reported the signal; what the
            // program printed before that is not a stack.
            bool after_signal = false;
            for (std::string l; std::getline(in, l) && frames < 4;) {
                if (l.find("received signal") != std::string::npos) after_signal = true;
                if (after_signal && l.rfind("#", 0) == 0 && l.find("/work/") != std::string::npos) {
                    // "#N  0xADDR in NAME(ARGS) at FILE:LINE" or "#0  NAME(ARGS) at ...".
                    std::string f = l.substr(std::min(l.size(), l.find_first_of(' ') + 1));
                    f.erase(0, f.find_first_not_of(' '));
                    // The address is cut off only when the frame starts with one. The innermost
                    // frame may have none, and an " in " later in its line is then not a
                    // separator.
                    if (const size_t in_at = f.find(" in "); f.rfind("0x", 0) == 0 && in_at != std::string::npos)
                        f = f.substr(in_at + 4);
                    f = f.substr(0, f.find('('));
                    if (f.empty() || f.find("operator") != std::string::npos || f.find("_FUN") != std::string::npos)
                        continue;
                    where += (frames ? " <- " : "") + f;
                    ++frames;
                }
            }
        }
        return fail("crash", std::string("signal ") + strsignal(WTERMSIG(child.status)) +
                                 (where.empty() ? "" : " in " + where));
    }
    const int code = WIFEXITED(child.status) ? WEXITSTATUS(child.status) : -1;
    if (code == 2) {
        // A failed step: a hang is one; a program that ended by itself (a
        // box or the name dialog cancelled) ended the walk early, which is
        // the student's right.
        if (o.output.find("no answer within the step limit") != std::string::npos) return fail("hang", "a step got no answer");
        // An early end is no failure in itself, but it goes on to the record checks below: what
        // was written must still read back.
        if (o.output.find("FAILED the program ended before the script did") == std::string::npos)
            return fail("step", "a step failed");
    } else if (code != 0) {
        return fail("exit", "exit status " + std::to_string(code));
    }
    const long long after = journal_bytes(home / "data", &problem);
    if (after < 0) return fail("records", problem);
    // Walks add to the journal, so a smaller total means that records kept by earlier walks were
    // lost.
    if (after < before) return fail("records", "the journal shrank: " + std::to_string(before) + " to " + std::to_string(after) + " bytes");
    // The run got past the name (its course start is journalled two seconds
    // in, committed at the latest by the close), unless journalling was
    // turned off on the options screen or the program ended early.
    const bool reached_home = o.output.find("ok advance 3000") != std::string::npos;
    const bool ended_early = o.output.find("FAILED the program ended before the script did") != std::string::npos;
    // The same size as before is suspicious only for a walk that had time to write something and
    // ran to its close.
    if (reached_home && !ended_early && after == before) {
        // Points this process at the run's home before its profile is read; the reset comes first
        // so that settings read for another home do not answer.
        setenv("KESTROVA_HOME", home.c_str(), 1);
        registry_reset_for_tests();
        set_registry_key("Talvesk");
        set_profile_app_name("Kestrova");
        // A missing entry reads as 0, so an unchanged journal is a failure only where the setting
        // is plainly 2.
        if (profile_get_int("Ver40\\PRO", "TrackingMode", 0) == 2)
            return fail("records", "the journal holds nothing of this run");
    }
    const std::string settings = settings_problem(home);
    if (!settings.empty()) return fail("records", settings);
    return o;
}

// Returns the shortest walk found within `budget` runs that still fails with `kind`, or the given
// steps if nothing could be dropped. `home` must be the home the failure started from, and must
// not lie under runs/minimise, which every try clears before it copies.
std::vector<std::string> Monkey::minimise(const std::vector<std::string>& steps, uint64_t seed, const fs::path& home,
                                          const std::string& kind, int budget) {
    // The head (seed comment, name, Enter, wait) and the close stay.
    const size_t head = std::min<size_t>(4, steps.size());
    std::vector<std::string> body(steps.begin() + static_cast<long>(head), steps.end());
    const bool closed = !body.empty() && body.back() == "close";
    if (closed) body.pop_back();
    auto whole = [&](const std::vector<std::string>& b) {
        std::vector<std::string> s(steps.begin(), steps.begin() + static_cast<long>(head));
        s.insert(s.end(), b.begin(), b.end());
        if (closed) s.push_back("close");
        return s;
    };
    int tries = 0;
    // A failure of another kind counts as a pass, or the search could drift to a different fault.
    // Crash traces are off meanwhile, because each would run the walk a second time under gdb.
    auto fails = [&](const std::vector<std::string>& b) {
        ++tries;
        trace_crashes_ = false;
        const MonkeyOutcome o = run_on(whole(b), seed, home, "minimise");
        trace_crashes_ = true;
        std::printf("  minimise try %d: %zu actions: %s\n", tries, b.size(), o.ok ? "passes" : o.kind.c_str());
        std::fflush(stdout);
        return !o.ok && o.kind == kind;
    };
    // Delta debugging: drop chunks of halving size while the run still
    // fails the same way.
    size_t chunk = std::max<size_t>(1, body.size() / 2);
    // With 8 actions the chunks start at 4. A pass over the body that drops nothing halves them to
    // 2, then 1; a pass that drops something is repeated at the same size, because steps that were
    // needed before may now be free to go.
    while (tries < budget && !body.empty()) {
        bool dropped = false;
        for (size_t at = 0; at < body.size() && tries < budget;) {
            std::vector<std::string> without = body;
            without.erase(without.begin() + static_cast<long>(at),
                          without.begin() + static_cast<long>(std::min(body.size(), at + chunk)));
            if (fails(without)) {
                // `at` stays where it is: the steps after the dropped chunk have moved down into
                // its place and are tried next.
                body = std::move(without);
                dropped = true;
            } else {
                at += chunk;
            }
        }
        // No single step can be left out any more, so further passes would repeat the same runs.
        if (chunk == 1 && !dropped) break;
        if (!dropped) chunk = std::max<size_t>(1, chunk / 2);
    }
    return whole(body);
}

// Adds up the journal streams of every course.fup under Tracking: in each file a storage per
// course, in it a storage "Suivi", in that one per day, and in the day a stream also called
// "Suivi". Gives 0 when there is no Tracking folder and -1, with `*problem` filled, when something
// there cannot be read. `problem` must not be null.
long long journal_bytes(const fs::path& writable, std::string* problem) {
    long long total = 0;
    const fs::path tracking = writable / "Tracking";
    if (!fs::exists(tracking)) return 0;
    for (const auto& e : fs::recursive_directory_iterator(tracking)) {
        if (!e.is_regular_file() || e.path().filename() != "course.fup") continue;
        StorageStack root;
        if (!root.OpenFile(CString(e.path().string().c_str()), FALSE, FALSE, FALSE)) {
            *problem = "the tracking file " + e.path().string() + " does not open";
            return -1;
        }
        std::set<CString> courses, streams;
        if (!root.EnumElements(courses, streams)) {
            *problem = "the tracking file " + e.path().string() + " cannot be listed";
            return -1;
        }
        for (const CString& course : courses) {
            StorageStack c, suivi;
            if (!c.OpenStorageOf(root, course, FALSE, FALSE)) {
                *problem = "course " + std::string(course.GetString()) + " of " + e.path().string() + " does not open";
                return -1;
            }
            // A course without this storage has no journal and adds nothing; it is not an error,
            // unlike a course that does not open.
            if (!suivi.OpenStorageOf(c, "Suivi", FALSE, FALSE)) continue;
            std::set<CString> days, dayStreams;
            suivi.EnumElements(days, dayStreams);
            for (const CString& day : days) {
                StorageStack d;
                if (!d.OpenStorageOf(suivi, day, FALSE, FALSE)) {
                    *problem = "day " + std::string(day.GetString()) + " of " + e.path().string() + " does not open";
                    return -1;
                }
                std::set<CString> none, journal;
                d.EnumElements(none, journal);
                // The same holds for a day without its stream.
                if (!journal.count("Suivi")) continue;
                CStream stream;
                try {
                    stream.OpenStream(d.GetTop(), "Suivi", FALSE);
                    total += static_cast<long long>(stream.GetLength());
                    stream.Close();
                } catch (CException* x) {
                    const CaughtException owned(x);
                    *problem = "the journal of " + std::string(day.GetString()) + " in " + e.path().string() +
                               " does not read";
                    return -1;
                }
            }
        }
    }
    return total;
}

// Says what is wrong with the settings and the course list in `home`, or "" when both read back.
// KESTROVA_HOME and the registry names stay set to this home afterwards, so a caller that goes on
// to another home must set them again.
std::string settings_problem(const fs::path& home) {
    setenv("KESTROVA_HOME", home.c_str(), 1);
    registry_reset_for_tests();
    set_registry_key("Talvesk");
    set_profile_app_name("Kestrova");
    (void)profile_get_string("Ver40\\MAIN", "Language", "");
    // Asked after the profile read above, whose value is thrown away: it is made so that the hive
    // has been loaded by now.
    if (const std::string p = registry_load_problem(); !p.empty()) return "the hive does not read back: " + p;
    const fs::path list = home / "data" / "Serie.SER";
    // A home without a course list is in order.
    if (!fs::exists(list)) return "";
    // Reading objects back goes by the class names in the file, so the classes must be registered
    // before ReadObject. The static makes that happen once per process, however many homes are
    // checked.
    static const bool registered = [] {
        app::RegisterApplicationClasses();
        return true;
    }();
    (void)registered;
    CFile file;
    if (!file.Open(CString(list.string().c_str()), CFile::modeRead | CFile::shareDenyWrite))
        return "\"Serie.SER\" does not open";
    try {
        // Told apart from a damaged list, since reading the count from an empty file would end in
        // the exception below.
        if (file.GetLength() == 0) return "\"Serie.SER\" is empty";
        CArchive ar(&file, CArchive::load, 4096);
        const DWORD_PTR count = ar.ReadCount();
        std::vector<CObject*> read;
        for (DWORD_PTR i = 0; i < count; ++i) read.push_back(ar.ReadObject(RUNTIME_CLASS(CResumeCours)));
        ar.Close();
        // The archive hands the objects over to its reader; they were read just to prove that they
        // can be.
        for (CObject* o : read) delete o;
        // Compared after the archive is closed. It reads ahead in blocks of up to 4096 bytes, and
        // closing, as in MFC, sets the file back to the end of what was really used.
        if (file.GetPosition() != file.GetLength()) return "\"Serie.SER\" has bytes after its list";
    } catch (CException* x) {
        const CaughtException owned(x);
        return "\"Serie.SER\" does not read back whole";
    }
    return "";
}

}  // namespace kestrova::test
