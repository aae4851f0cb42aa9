/*
 * Runs the program for tests in two ways: as a child process fed a step script, or inside the test
 * process on a thread that the test steers through a probe. The ProgramRun constructor lays out
 * private copies of program, courses and home; start() then brings up the thread, and close() or
 * the destructor ends and joins it. ChildProgram owns one child process and kills it if it still
 * runs when the object goes; run_program_child adds time limits and stack dumps. Test thread and
 * program thread share the probe, the flags around it and the list of message boxes.
 */
#include "tests/support/program_driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <stdexcept>
#include <unistd.h>
#include <utility>
#include <cerrno>

#include "app/app.h"
#include "app/main_frame.h"
#include "app/register.h"
#include "display/widgets/wait_dialog.h"
#include "platform/afx/afx.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/fs/drive_table.h"
#include "platform/registry/app_profile.h"
#include "platform/registry/registry.h"
#include "platform/speech/asr_api.h"
#include "platform/ui/display.h"
#include "platform/ui/display_mode.h"
#include "reference/register_reference.h"
#include "tools/kit/kit_build.h"
#include "tracking/tracking_register.h"

namespace kestrova::test {

namespace fs = std::filesystem;

namespace {

bool g_ran = false;

// Other tests of the run open files of the shared folders in place: their
// lock files (".<name>.lock") come and go while this copies, and are never
// copied; a file gone before it could be copied is left out.
bool passing_lock(const fs::path& p) {
    const std::string name = p.filename().string();
    // More than 6 characters means that at least one stands between the dot and ".lock": ".a.lock"
    // has 7 and passes, "..lock" has 6 and does not.
    return name.size() > 6 && name[0] == '.' && name.ends_with(".lock");
}

void copy_file_if_there(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("cannot copy", from, to, ec);
}

// The program itself is linked, not copied: it is the largest file of the
// folder (with its debug sections) and nothing writes to it.
void link_or_copy_program(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // A hard link cannot be made over an existing name, so the old target goes first. Linking also
    // fails across file systems, and then the file is copied. A link shares its contents with the
    // bundle's file, so writing into it in place would change the bundle too.
    fs::remove(to, ec);
    fs::create_hard_link(from, to, ec);
    if (ec) copy_file_if_there(from, to);
}

// `program_name`, when given, names the program file at the top of `from`.
void copy_tree(const fs::path& from, const fs::path& to, const std::string& program_name = {}) {
    fs::create_directories(to);
    std::error_code ec;
    // The error-code forms keep a listing error from throwing in mid-loop: a failed increment ends
    // the loop, and the check after it throws. An entry that vanished counts as no folder here and
    // is then passed over by copy_file_if_there.
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (passing_lock(it->path())) continue;
        const fs::path target = to / fs::relative(it->path(), from);
        std::error_code kind;
        if (it->is_directory(kind))
            fs::create_directories(target);
        else if (!program_name.empty() && it.depth() == 0 && it->path().filename() == program_name)
            link_or_copy_program(it->path(), target);
        else
            copy_file_if_there(it->path(), target);
    }
    if (ec) throw fs::filesystem_error("cannot list", from, ec);
}

}  // namespace

bool ProgramRun::ran_in_this_process() { return g_ran; }

namespace {
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

// Starts the program with this process's environment, less the names in `unset_env` and with those
// in `set_env` replaced. It returns once the exec has succeeded or failed; after a failure
// failure_ holds the reason and there is no child to wait for.
ChildProgram::ChildProgram(const fs::path& program, const std::vector<std::string>& set_env,
                           const std::vector<std::string>& unset_env, const fs::path& output,
                           const std::vector<std::string>& arguments) {
    std::vector<std::string> env;
    auto named = [](const std::string& entry, const std::string& name) {
        // The '=' must follow the name at once, so that dropping KESTROVA_MIC would leave a
        // variable such as KESTROVA_MICRO alone.
        return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
    };
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool drop = false;
        for (const std::string& u : unset_env) drop = drop || named(entry, u);
        for (const std::string& s : set_env) drop = drop || named(entry, s.substr(0, s.find('=')));
        if (!drop) env.push_back(entry);
    }
    env.insert(env.end(), set_env.begin(), set_env.end());
    std::vector<char*> envp;
    // These pointers lead into the strings of `env`, which must not grow or change from here until
    // the exec; the same holds for `args` and `path` below.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    std::vector<std::string> args = arguments;
    std::vector<char*> argv{path.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = output.string();
    // Everything the child needs is made before the fork: between it and
    // the exec the child makes only system calls.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        failure_ = "no pipe: " + std::string(std::strerror(errno));
        return;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        int error = 0;
        // Linux sends this signal when the thread that forked ends, so that thread must live as
        // long as the child is wanted. A parent that died before the prctl would send nothing,
        // which the getppid comparison catches.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) error = ESRCH;
        // Both descriptors close at the exec, but the copies dup2 makes on 0, 1 and 2 do not: the
        // program reads from /dev/null and writes stdout and stderr into the one output file.
        const int fd = error ? -1 : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int none = fd < 0 ? -1 : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (!error && (fd < 0 || none < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0 || ::dup2(none, 0) < 0))
            error = errno;
        if (!error) {
            ::execve(path.c_str(), argv.data(), envp.data());
            error = errno;
        }
        // Reached when the exec or a step before it failed. The child leaves by _exit, so that it
        // neither flushes the parent's copied stdio buffers nor runs its exit handlers.
        ssize_t written = ::write(report[1], &error, sizeof error);
        (void)written;
        ::_exit(127);
    }
    // Saved at once, because the close that follows may change errno.
    const int fork_error = errno;
    ::close(report[1]);
    if (pid < 0) {
        failure_ = "no fork: " + std::string(std::strerror(fork_error));
        ::close(report[0]);
        return;
    }
    pid_ = pid;
    // The pipe closes at the exec; a number on it is the child's failure.
    int error = 0;
    ssize_t got;
    // Blocks until the child has passed its exec or given up. Zero bytes mean that the exec closed
    // the pipe, so the program is running; a read cut off by a signal is repeated.
    do got = ::read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == sizeof error) {
        failure_ = std::string(std::strerror(error));
        ::waitpid(pid_, &status_, 0);
        // The failed child has been waited for, and with pid_ at -1 ended() answers true and
        // kill() and signal() leave the number alone.
        reaped_ = true;
        pid_ = -1;
    }
}

ChildProgram::~ChildProgram() { kill(); }

ChildProgram::ChildProgram(ChildProgram&& other) noexcept { *this = std::move(other); }

// Ends this object's own child before taking over the other's. The other is left with pid_ -1, so
// its destructor cannot kill the child that moved.
ChildProgram& ChildProgram::operator=(ChildProgram&& other) noexcept {
    if (this != &other) {
        kill();
        pid_ = std::exchange(other.pid_, -1);
        status_ = other.status_;
        reaped_ = std::exchange(other.reaped_, false);
        failure_ = std::move(other.failure_);
    }
    return *this;
}

// Looks without blocking and collects the exit status the first time the child is found ended.
// After that waitpid is not called again, since the system may give the number to another process.
// signal() and kill() ask here first for the same reason; until it is collected, an ended child
// keeps its number.
bool ChildProgram::ended() {
    if (pid_ <= 0) return true;
    if (!reaped_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
}

// The child is looked at before the clock, so a limit of 0 still gives one look.
bool ChildProgram::wait_end(int limit_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!ended()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool ChildProgram::signal(int number) { return !ended() && ::kill(pid_, number) == 0; }

void ChildProgram::kill() {
    if (ended()) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    reaped_ = true;
}

// Runs the program to its end or kills it for one of three reasons: `limit_s` ran out,
// `hang_marker` appeared in its output, or it still ran `close_limit_s` after the output said "ok
// close". An empty marker and a close limit of 0 or less turn those two checks off. If the program
// cannot be started, the output holds the reason.
ChildRun run_program_child(const fs::path& program, const std::vector<std::string>& set_env,
                           const std::vector<std::string>& unset_env, const fs::path& output, int limit_s,
                           const std::string& hang_marker, const std::vector<std::string>& arguments,
                           int close_limit_s) {
    ChildRun result;
    ChildProgram child(program, set_env, unset_env, output, arguments);
    if (!child.started()) {
        result.output = "the program could not be started: " + child.failure() + "\n";
        return result;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
    int status = 0;
    std::string why;
    size_t looked = 0;
    std::optional<std::chrono::steady_clock::time_point> closed_at;
    for (int turn = 0;; ++turn) {
        if (child.ended()) {
            status = child.status();
            break;
        }
        if (std::chrono::steady_clock::now() >= until) {
            why = "the program did not end within " + std::to_string(limit_s) + " s";
        } else if (closed_at && std::chrono::steady_clock::now() >= *closed_at) {
            // closed_at is set the first time "ok close" is seen and not moved afterwards, so
            // later output does not lengthen the limit.
            why = "the program did not end within " + std::to_string(close_limit_s) + " s of its close";
        } else if ((!hang_marker.empty() || close_limit_s > 0) && turn % 25 == 0) {
            // The step script said a step got no answer (and printed the
            // stacks itself): nothing more will come.
            const std::string text = read_text(output);
            // Goes back 64 characters, so that a marker half written at the last look is found
            // whole now: after a look at 1000 characters the next search starts at 936. The file
            // is read on every 25th turn of 20 ms, about twice a second.
            const size_t from = looked > 64 ? looked - 64 : 0;
            if (!hang_marker.empty() && text.find(hang_marker, from) != std::string::npos) why = "a step got no answer";
            if (close_limit_s > 0 && !closed_at && text.find("\nok close", from) != std::string::npos)
                closed_at = std::chrono::steady_clock::now() + std::chrono::seconds(close_limit_s);
            looked = text.size();
        }
        if (!why.empty()) {
            // The stacks need a living process, so they are taken before the kill. They are
            // appended after it, when the child can no longer write into the same file, and the
            // temporary stream closes before the output is read below.
            const std::string stacks = thread_stacks(child.pid());
            child.kill();
            status = child.status();
            std::ofstream(output, std::ios::app) << "\n=== " << why << "; killed. Every thread's stack:\n"
                                                 << stacks << "=== end of the stacks\n";
            result.killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.status = status;
    result.output = read_text(output);
    return result;
}

// The run's own copy of the program folder: the program makes lock files
// beside the files it opens, which other tests copying the shared bundle
// would meet half made.
ChildProgram ProgramRun::start_real_program(const std::vector<std::string>& steps,
                                           const std::string& report_name) const {
    // The report name also names the script, so children started under different names do not
    // overwrite each other's files. The inner block closes the script before the program reads it.
    const fs::path script = folder_.path() / (report_name + ".steps");
    {
        std::ofstream out(script);
        for (const std::string& s : steps) out << s << "\n";
    }
    fs::create_directories(folder_.path() / "shots");
    return ChildProgram(program() / "kestrova",
                        {"KESTROVA_HOME=" + home().string(), "KESTROVA_BACKEND=headless",
                         "KESTROVA_STEPS=" + script.string(), "KESTROVA_SHOTS=" + (folder_.path() / "shots").string()},
                        {"KESTROVA_MIC"}, folder_.path() / report_name);
}

int ProgramRun::run_real_program(const std::vector<std::string>& steps, std::string* report) const {
    const fs::path script = folder_.path() / "steps.txt";
    {
        std::ofstream out(script);
        for (const std::string& s : steps) out << s << "\n";
    }
    fs::create_directories(folder_.path() / "shots");
    const fs::path output = folder_.path() / "steps.out";
    std::vector<std::string> env{"KESTROVA_HOME=" + home().string(), "KESTROVA_BACKEND=headless",
                                 "KESTROVA_STEPS=" + script.string(),
                                 "KESTROVA_SHOTS=" + (folder_.path() / "shots").string()};
    if (!options_.display_mode.empty()) env.push_back("KESTROVA_DISPLAY_MODE=" + options_.display_mode);
    const ChildRun child = run_program_child(program() / "kestrova", env, {"KESTROVA_MIC"}, output, 280);
    if (report) *report = child.output;
    if (child.killed) std::fprintf(stderr, "%s", child.output.c_str());
    // Gives the exit status, or -1 when the program was killed here or ended by a signal.
    return !child.killed && WIFEXITED(child.status) ? WEXITSTATUS(child.status) : -1;
}

// Sets up what the program will find, then runs `prepare` on the calling thread, before start()
// makes the program's own. One run per process, because registry, clock, drives and environment
// are shared by the whole process.
ProgramRun::ProgramRun(ProgramOptions options) : options_(std::move(options)) {
    if (g_ran) throw std::logic_error("one program run per test process");
    g_ran = true;
    const fs::path build(KESTROVA_BINARY_DIR);
    copy_tree(build / "bundle", program(), "kestrova");
    if (options_.one_course) {
        fs::create_directories(courses());
        for (const auto& entry : fs::directory_iterator(build / "courses")) {
            const std::string name = entry.path().filename().string();
            // With one_course, the one course folder and the loose files beside it are copied;
            // other folders, names starting with ".kit" and lock files stay behind.
            if (entry.is_directory() && name != "ANG10001") continue;
            if (name.rfind(".kit", 0) == 0 || passing_lock(entry.path())) continue;
            if (entry.is_directory())
                copy_tree(entry.path(), courses() / name);
            else
                copy_file_if_there(entry.path(), courses() / name);
        }
    } else {
        copy_tree(build / "courses", courses());
    }
    fs::create_directories(root() / "mic");
    if (const char* h = std::getenv("KESTROVA_HOME")) previous_home_ = h;
    kit::seed_hive(home(), courses());
    setenv("KESTROVA_HOME", home().c_str(), 1);
    setenv("KESTROVA_MIC", (root() / "mic").c_str(), 1);
    setenv("KESTROVA_BACKEND", "headless", 1);
    registry_reset_for_tests();
    // Drive K stands for this run's copy of the program folder, and the program file named next
    // lies on it, so both must change together.
    kestrova::fs::set_drive('K', program().string());
    CPravettoApp::SetProgramFileForTests("K:\\kestrova");
    clock::use_manual(1'700'000'000'000'000LL);
    set_message_box_hook([this](const MessageBoxRequest& request) {
        {
            // Held for the push alone and let go before the answer is worked out, so that
            // options_.answer may itself call boxes() or box_ids().
            std::lock_guard g(boxes_lock_);
            boxes_.push_back(request);
        }
        return options_.answer ? options_.answer(request) : default_message_box_answer(request.type);
    });
    if (options_.prepare) {
        options_.prepare(*this);
        // Whatever the preparation wrote (or a child program) is read afresh.
        registry_reset_for_tests();
    }
}

// Closes a program that still runs and joins its thread, as a std::thread destroyed while joinable
// ends the process. The message box hook holds `this` and may be called until the thread is over,
// so it is taken away after the join.
ProgramRun::~ProgramRun() {
    if (thread_.joinable()) {
        if (!ended_) close();
        if (thread_.joinable()) thread_.join();
    }
    set_message_box_hook(nullptr);
    if (previous_home_.empty())
        unsetenv("KESTROVA_HOME");
    else
        setenv("KESTROVA_HOME", previous_home_.c_str(), 1);
}

void ProgramRun::program_thread() {
    ui::DisplayMode mode;
    // "640x480x8" sets width 640, height 480 and 8 bits per pixel. Numbers that the text lacks
    // keep the defaults of ui::DisplayMode.
    if (!options_.display_mode.empty())
        std::sscanf(options_.display_mode.c_str(), "%dx%dx%d", &mode.width, &mode.height, &mode.bits_per_pixel);
    ui::set_start_display_mode(mode);
    display::ScreenSurface::instance().set_format({mode.width, mode.height, mode.bits_per_pixel});
    display::SystemPalette::instance().reset();
    app::InstallPlatformHosts();
    std::string display_failure;
    if (!ui::start_display(options_.display, &display_failure))
        std::fprintf(stderr, "the program's display did not start: %s\n", display_failure.c_str());
    speech::register_asr_engine();
    app::RegisterApplicationClasses();
    tracking::RegisterTrackingClasses();
    reference::RegisterReferenceClasses();
    probe_ = std::make_unique<app::ProgramProbe>();
    // Set after the probe exists, because start() uses probe_ as soon as it sees this flag.
    probe_ready_ = true;
    std::vector<std::string> arguments{"kestrova"};
    arguments.insert(arguments.end(), options_.arguments.begin(), options_.arguments.end());
    std::vector<char*> argv;
    // Taken once `arguments` is complete, since adding to the vector could move its strings. The
    // closing null is not part of the count given to AfxWinMain.
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    {
        // The inner block destroys the application object before ended_ is set.
        CPravettoApp application;
        exit_code_ = AfxWinMain(static_cast<int>(arguments.size()), argv.data());
    }
    // Ended before the probe says so: a wait it wakes sees the run over.
    ended_ = true;
    probe_->mark_ended();
    // This still runs after ended_ is true. Whoever needs the thread to be finished, not just the
    // program, must join it, as wait_end() does.
    afx::delete_temporary_windows();
    ui::stop_display();
}

// Returns true once the program has put up its start-up question; false if it ended first or made
// no probe within two minutes.
bool ProgramRun::start() {
    thread_ = std::thread([this] { program_thread(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!probe_ready_ && !ended_) {
        if (std::chrono::steady_clock::now() >= until) {
            app::ProgramProbe::dump_threads(stderr, "the program thread never made its probe");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (ended_) return false;
    // Idle is not enough: start-up pumps messages on its way to the name
    // dialog, and under load a test's keys would land before it is up.
    probe_->await_startup_question();
    return !ended_;
}

// Waits for idle, types the name and presses Enter; the first of these that fails skips the rest
// and gives false.
bool ProgramRun::enter_name(const std::string& name) {
    return probe_->wait_idle() && probe_->type_text(name) && probe_->press_key(VK_RETURN);
}

// Moves program time on in steps of `step_ms` until `done` holds, within two limits: `program_ms`
// of program time and `patience_ms` of real time. `done` is asked before each step, so a condition
// that holds already costs no time.
bool ProgramRun::advance_until(const std::function<bool()>& done, int program_ms, unsigned step_ms, int patience_ms) {
    using steady = std::chrono::steady_clock;
    const auto deadline = steady::now() + std::chrono::milliseconds(patience_ms);
    const auto step = std::chrono::milliseconds(step_ms);
    auto last_step = steady::now();
    long long spent = 0;
    auto give_up = [&](const char* why) {
        // A program that has ended is no hang, so it gives false without a dump of the threads.
        if (ended_) return false;
        char text[200];
        std::snprintf(text, sizeof text, "advance_until gave up: %s (top screen %s, %lld ms of program time spent)",
                      why, probe_->top_screen().c_str(), spent);
        app::ProgramProbe::dump_threads(stderr, text);
        return false;
    };
    while (!done()) {
        if (ended_) return false;
        if (steady::now() >= deadline) return give_up("its patience of real time ran out");
        // While a wait dialog runs, steps are made no faster than real time and are not added to
        // `spent`, so here the patience is the limit that counts. Between steps the program is
        // just waited for until idle.
        if (WaitDialogsRunning() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const bool due = steady::now() - last_step >= step;
            if (!(due ? probe_->advance(step_ms) : probe_->wait_idle())) return false;
            if (due) last_step = steady::now();
            continue;
        }
        // Checked before a step, so the last one may go past the limit: with program_ms 100 and
        // step_ms 40, steps are made at 0, 40 and 80, and it gives up at 120.
        if (spent >= program_ms) return give_up("what it waited for never held");
        if (!probe_->advance(step_ms)) return false;
        spent += step_ms;
        last_step = steady::now();
    }
    return true;
}

CVueBase* ProgramRun::top_view() {
    // Gives null when the main window is missing or no CMainFrame, since dynamic_cast passes a
    // null pointer through.
    auto* frame = dynamic_cast<CMainFrame*>(CWnd::FromHandle(probe_->main_window()));
    return frame ? frame->GetTopScreen() : nullptr;
}

int ProgramRun::close() {
    if (!ended_) probe_->close_program();
    return wait_end();
}

int ProgramRun::wait_end() {
    // A program that does not end says where it stands (once), then is
    // waited for still: the test's own time limit ends a real hang.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!ended_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!ended_) app::ProgramProbe::dump_threads(stderr, "the program did not end within two minutes of its close");
    // After the join the exit code is final and may be read here. A second call finds nothing to
    // join and gives the same code.
    if (thread_.joinable()) thread_.join();
    return exit_code_;
}

bool ProgramRun::ended() const { return ended_; }

// Hands out a copy made under the lock, so a test can go through it while the program thread adds
// more boxes.
std::vector<MessageBoxRequest> ProgramRun::boxes() const {
    std::lock_guard g(boxes_lock_);
    return boxes_;
}

std::vector<UINT> ProgramRun::box_ids() const {
    std::vector<UINT> ids;
    for (const MessageBoxRequest& r : boxes()) ids.push_back(r.text_id);
    return ids;
}

// Counts boxes, not places: a box whose text has the part twice counts once. An empty part matches
// every box.
int ProgramRun::boxes_saying(const std::string& part) const {
    int n = 0;
    for (const MessageBoxRequest& r : boxes())
        if (r.text.find(part) != std::string::npos) ++n;
    return n;
}

// Registry key and application name are settings of the whole process, so they are set before each
// access; the two writers below use the same ones and thus reach the same place. Section "Options"
// is looked up as "Ver40\Options", and a missing value gives "".
std::string ProgramRun::setting(const std::string& section, const std::string& key) {
    set_registry_key("Talvesk");
    set_profile_app_name("Kestrova");
    return profile_get_string(("Ver40\\" + section).c_str(), key.c_str(), "");
}

void ProgramRun::write_setting(const std::string& section, const std::string& key, const std::string& value) {
    set_registry_key("Talvesk");
    set_profile_app_name("Kestrova");
    profile_write_string(("Ver40\\" + section).c_str(), key.c_str(), value.c_str());
}

void ProgramRun::write_setting_int(const std::string& section, const std::string& key, int value) {
    set_registry_key("Talvesk");
    set_profile_app_name("Kestrova");
    profile_write_int(("Ver40\\" + section).c_str(), key.c_str(), value);
}

// Names are relative to `folder` and sorted, because the order of a directory listing is not fixed
// and tests could not compare it. Folders are not listed themselves, and a missing `folder` gives
// an empty list.
std::vector<std::string> ProgramRun::files_below(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kestrova::test
