#pragma once
// The whole program in the test process: a program folder and a course root
// copied from the build, a home of its own ($KESTROVA_HOME, the settings
// hive seeded as the kit's seed-hive does), a headless display, the manual
// clock and an empty microphone folder ($KESTROVA_MIC). The program runs on
// a thread of its own from start-up to shut-down; the test drives it through
// the probe (run until idle, input, clock, screenshots, the top screen) and
// reads the files it left. Message boxes are recorded and answered.
//
// The program's state is process-wide (settings, configuration, texts), so
// one run per test process: ctest runs every test in its own process.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/program_probe.h"
#include "display/screens/screen_base.h"
#include "platform/base/message_box.h"
#include "platform/ui/display.h"
#include "tests/support/temp_folder.h"
#include "tests/support/thread_stacks.h"

namespace kestrova::test {

// At the top of a test that runs the program: a second run in one process
// is skipped (each test runs alone under ctest).
#define KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS()                                                         \
    do {                                                                                               \
        if (::kestrova::test::ProgramRun::ran_in_this_process())                                       \
            GTEST_SKIP() << "the program runs once per process; run this test alone (ctest does)"; \
    } while (0)

// A program started as a child of the test process: its standard output
// and error into `output`, its input empty, its environment the test's with
// `unset_env` dropped and `set_env` ("NAME=value") set. It never outlives
// the test: it is killed when this object goes while it still runs (a test
// that fails before the child's close returns early), and by the kernel
// when the thread that started it ends (the test process killed at its
// time limit or crashed).
class ChildProgram {
public:
    ChildProgram() = default;
    ChildProgram(const std::filesystem::path& program, const std::vector<std::string>& set_env,
                 const std::vector<std::string>& unset_env, const std::filesystem::path& output,
                 const std::vector<std::string>& arguments = {});
    ~ChildProgram();
    ChildProgram(ChildProgram&& other) noexcept;
    ChildProgram& operator=(ChildProgram&& other) noexcept;
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Whether it was started; when not, why.
    bool started() const { return pid_ > 0; }
    const std::string& failure() const { return failure_; }
    int pid() const { return pid_; }
    // Whether it has ended (reaped); `status()` is then as waitpid gives it.
    bool ended();
    int status() const { return status_; }
    // Waits up to `limit_ms` for its end; whether it ended.
    bool wait_end(int limit_ms);
    // Sends it a signal; false when it has ended or was never started.
    bool signal(int number);
    // SIGKILL and reaped, when it still runs.
    void kill();

private:
    int pid_ = -1;
    int status_ = -1;
    bool reaped_ = false;
    std::string failure_;
};

// A program run as a child process with a limit of real time: its standard
// output and error into `output`. When it has not ended within the limit, or
// its output shows `hang_marker`, every thread's stack (gdb) is appended to
// `output` and it is killed. With `close_limit_s`, a program whose step
// script said "ok close" must end within that many seconds more.
struct ChildRun {
    int status = -1;        // as waitpid gives it
    bool killed = false;    // ended by us: a hang
    std::string output;     // what it printed (and the stacks)
};
ChildRun run_program_child(const std::filesystem::path& program, const std::vector<std::string>& set_env,
                           const std::vector<std::string>& unset_env, const std::filesystem::path& output,
                           int limit_s, const std::string& hang_marker = "no answer within the step limit",
                           const std::vector<std::string>& arguments = {}, int close_limit_s = 0);

struct ProgramOptions {
    // The course root holds only ANG10001 (else both sample courses).
    bool one_course = false;
    // The command line after the program's name.
    std::vector<std::string> arguments;
    // Run after the folders are made and before start-up (change files,
    // hive values, drives).
    std::function<void(class ProgramRun&)> prepare;
    // The answer to a message box (default: its default button).
    std::function<int(const MessageBoxRequest&)> answer;
    // The display's mode at start ("" keeps 640x480x8): "1024x768x32".
    std::string display_mode;
    // The display the program shows on: headless, or "sdl" for a window on
    // $DISPLAY (tests of a real window, on an X server of their own).
    ui::DisplayOptions display{"headless"};
};

class ProgramRun {
public:
    explicit ProgramRun(ProgramOptions options = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    static bool ran_in_this_process();

    // The real program (build/bundle/kestrova) on this run's home and course
    // root, headless, under a step script ("tour" or lines of steps); its
    // report lines go to `report`. Its exit code.
    int run_real_program(const std::vector<std::string>& steps, std::string* report = nullptr) const;
    // The same started and not waited for; its report lines go to
    // `root() / report_name`, its script is `root() / (report_name + ".steps")`.
    ChildProgram start_real_program(const std::vector<std::string>& steps,
                                    const std::string& report_name = "child-steps.out") const;

    // Starts the program thread and waits until start-up shows something to
    // answer (the name dialog) or has ended. False when the program ended.
    bool start();
    // Types the student's name into the name dialog and accepts it.
    bool enter_name(const std::string& name = "Anna");
    // Posts WM_CLOSE to the main window and waits for the program to end;
    // the program's exit code.
    int close();
    // Waits for the end of a program that ends by itself.
    int wait_end();
    bool ended() const;

    // Moves the program clock in steps of `step_ms` until `done` holds (asked
    // before every step), at most `program_ms` of program time. While a
    // waiting dialog's worker runs (opening a course), its work takes real
    // time: the clock then only keeps pace with real time and those steps
    // spend nothing of `program_ms`. False when `done` never held, the
    // program ended, or `patience_ms` of real time went by in all.
    bool advance_until(const std::function<bool()>& done, int program_ms = 30000, unsigned step_ms = 100,
                       int patience_ms = 300000);

    app::ProgramProbe& probe() { return *probe_; }
    std::string top_screen() { return probe_->top_screen(); }
    // The screen on top (the program runs in this process) as T: null when
    // there is none or it is another kind of screen.
    template <class T = CVueBase>
    T* top() {
        return dynamic_cast<T*>(top_view());
    }
    CVueBase* top_view();

    const std::filesystem::path& root() const { return folder_.path(); }
    std::filesystem::path program() const { return folder_.path() / "program"; }
    std::filesystem::path courses() const { return folder_.path() / "courses"; }
    std::filesystem::path home() const { return folder_.path() / "home"; }
    // The writable folder ($KESTROVA_HOME's data folder).
    std::filesystem::path writable() const { return folder_.path() / "home" / "data"; }

    // Boxes shown so far (a copy).
    std::vector<MessageBoxRequest> boxes() const;
    // Text ids of the boxes shown so far, in order.
    std::vector<UINT> box_ids() const;
    // Boxes whose text holds `part`.
    int boxes_saying(const std::string& part) const;

    // The settings of the run's hive (section "MAIN", "PRO" ... of "Ver40").
    static std::string setting(const std::string& section, const std::string& key);
    static void write_setting(const std::string& section, const std::string& key, const std::string& value);
    // A number setting (read with GetProfileInt, which takes only a number
    // value: a text "1" reads as missing).
    static void write_setting_int(const std::string& section, const std::string& key, int value);

    // Files below a folder, relative, sorted.
    static std::vector<std::string> files_below(const std::filesystem::path& folder);

private:
    void program_thread();

    ProgramOptions options_;
    TempFolder folder_;
    std::string previous_home_;
    std::unique_ptr<app::ProgramProbe> probe_;
    std::thread thread_;
    std::atomic<bool> probe_ready_{false};
    std::atomic<bool> ended_{false};
    int exit_code_ = -1;
    mutable std::mutex boxes_lock_;
    std::vector<MessageBoxRequest> boxes_;
};

// The whole file's bytes; empty when it cannot be read.
inline std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The boxes' text ids but the new student's question (4793), which every
// start on a fresh home asks.
inline std::vector<UINT> ids_without_new_student(const ProgramRun& run) {
    std::vector<UINT> ids = run.box_ids();
    ids.erase(std::remove(ids.begin(), ids.end(), 4793u), ids.end());
    return ids;
}

}  // namespace kestrova::test
