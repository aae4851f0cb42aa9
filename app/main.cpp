// The program's entry: the trace streams first, the built-in speech engine,
// the classes and seams of each area, the display, the framework's boxes,
// then the framework's own entry with the one application object.
//
// With $KESTROVA_STEPS naming a step script (or "tour" for the demo's tour)
// the program runs on the manual clock and a second thread plays the steps
// against it, saving screenshots into $KESTROVA_SHOTS (the current folder
// when unset) and reporting each step on standard output; the clock starts
// at $KESTROVA_CLOCK_START when that is set. A step script that cannot be
// read, or is not UTF-8 text the program can type, ends the program before
// anything starts, with status 2. A window asked for (a display named, or
// $KESTROVA_BACKEND=sdl) that cannot open ends it before start-up, told on
// standard error with the display named, with status 1.
//
// SIGTERM and SIGINT close the program as its close command does, so that
// the session is saved as on any close; a second one ends it at once.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/close_requests.h"
#include "app/program_probe.h"
#include "app/register.h"
#include "core/config/trace.h"
#include "lessons/register_lessons.h"
#include "platform/afx/afx.h"
#include "platform/base/clock.h"
#include "platform/speech/asr_api.h"
#include "platform/ui/display.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "reference/register_options.h"
#include "reference/register_reference.h"
#include "tracking/tracking_register.h"

namespace {

// No step script is near this; a larger file is not one (a wrong name).
constexpr size_t kLargestStepScript = 16u << 20;

// The steps $KESTROVA_STEPS names: the demo's tour, or a file's lines. A
// file that cannot be read is told on standard error, named, and false:
// a scripted run that went on without its script would sit at the name box
// for a student who never comes.
bool ReadSteps(const std::string& source, std::vector<std::string>* steps) {
    if (source == "tour") {
        *steps = kestrova::app::demo_tour_steps();
        return true;
    }
    auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "kestrova: the step script %s cannot be read: %s\n", source.c_str(), why.c_str());
        return false;
    };
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return fail(std::strerror(error));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kLargestStepScript) {
            ::close(fd);
            return fail("larger than " + std::to_string(kLargestStepScript >> 20) + " MB");
        }
    }
    ::close(fd);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) steps->push_back(line);
    kestrova::app::drop_byte_order_mark(*steps);
    // A script is UTF-8 text; refused whole when a line is not, or types
    // what the program cannot take, rather than typing other characters
    // than it says (a name stored so would stay wrong in the lists).
    for (size_t i = 0; i < steps->size(); ++i)
        if (const std::string fault = kestrova::app::step_line_fault((*steps)[i]); !fault.empty())
            return fail("line " + std::to_string(i + 1) + ": " + fault);
    return true;
}

// Where a scripted run's clock starts: now, or the second
// $KESTROVA_CLOCK_START names (since 1970), so that two runs of a script
// draw the same shuffles from the time of day.
int64_t ManualClockStart() {
    const char* start = std::getenv("KESTROVA_CLOCK_START");
    if (!start || !*start) return kestrova::clock::wall_us();
    return static_cast<int64_t>(std::strtoll(start, nullptr, 10)) * 1000000;
}

// A screen switch frees one screen's file and pictures (some megabytes) and
// makes the next one's at once. By default the allocator maps each large
// block afresh and gives the heap's top back to the system on the free, so
// every switch paid again for zero-filled pages; the heap now keeps what the
// program has used (bounded by the trim threshold) for the next screen.
void KeepHeapBetweenScreens() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    mallopt(M_TOP_PAD, 4 << 20);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    KeepHeapBetweenScreens();
    // The script is read before anything else runs (the trace library's
    // lookup makes the data folders): a refused one leaves the home as it
    // found it.
    const char* stepsSource = std::getenv("KESTROVA_STEPS");
    const bool scripted = stepsSource && *stepsSource;
    std::vector<std::string> steps;
    if (scripted && !ReadSteps(stepsSource, &steps)) return 2;
    kestrova::trace_streams();
    kestrova::app::InstallPlatformHosts();
    kestrova::speech::register_asr_engine();
    kestrova::app::RegisterApplicationClasses();
    kestrova::tracking::RegisterTrackingClasses();
    kestrova::lessons::RegisterLessonClasses();
    kestrova::reference::RegisterOptionsClasses();
    kestrova::reference::RegisterReferenceClasses();
    if (scripted) kestrova::clock::use_manual(ManualClockStart());
    kestrova::app::UseProgramCloseForTheDisplay();
    // A window that cannot show ends the start before it reads or writes
    // anything of the student's: no window, no box, so the word goes to
    // standard error.
    std::string displayFailure;
    if (!kestrova::ui::start_display({}, &displayFailure)) {
        std::fprintf(stderr, "kestrova: %s\n", displayFailure.c_str());
        return 1;
    }
    kestrova::app::StartCloseRequests();
    kestrova::afx::use_dialog_message_boxes();
    int result = 0;
    int stepsResult = 0;
    {
        std::unique_ptr<kestrova::app::ProgramProbe> probe;
        std::thread driver;
        if (scripted) {
            probe = std::make_unique<kestrova::app::ProgramProbe>();
            const char* shots = std::getenv("KESTROVA_SHOTS");
            driver = std::thread([&probe, &stepsResult, steps = std::move(steps),
                                  folder = std::string(shots && *shots ? shots : ".")] {
                stepsResult = kestrova::app::run_step_script(*probe, steps, stdout, folder);
            });
        }
        {
            kestrova::app::CloseOnSignals signals;
            CPravettoApp application;
            result = AfxWinMain(argc, argv);
            kestrova::app::MarkShutdownStep(8);
        }
        kestrova::app::MarkShutdownStep(9);
        if (probe) probe->mark_ended();
        if (driver.joinable()) driver.join();
    }
    kestrova::app::StopCloseRequests();
    kestrova::ui::stop_display();
    kestrova::app::MarkShutdownStep(10);
    if (scripted) {
        // Shut-down's steps, as the startup step reports start-up's.
        long long previous = 0;
        for (const kestrova::app::StartupMark& m : kestrova::app::ShutdownMarks()) {
            std::printf("shutdown step %d %.3f ms\n", m.step, (m.ns - previous) / 1e6);
            previous = m.ns;
        }
        std::fflush(stdout);
    }
    return stepsResult != 0 ? 2 : result;
}
