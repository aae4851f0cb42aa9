#pragma once
// Driving the running program from another thread of its process: waiting
// until its user-interface thread has nothing left to do, naming the top
// screen, injecting input through the headless display, taking screenshots.
// The tests' driver and the step scripts of the program (the demo's tour)
// both stand on it. The probe is made on the user-interface thread before
// start-up; its window answers the other thread's questions there.
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend/present.h"
#include "platform/ui/ui_types.h"

namespace kestrova::app {

class ProgramProbe {
public:
    // On the user-interface thread.
    ProgramProbe();
    ~ProgramProbe();
    ProgramProbe(const ProgramProbe&) = delete;
    ProgramProbe& operator=(const ProgramProbe&) = delete;

    // From the driving thread. Waits (real time) until the user-interface
    // thread takes a posted question with nothing else waiting in its queue;
    // false when that has not happened within the time, or the program ended.
    bool wait_idle(int timeout_ms = 60000);
    // The runtime class name of the main frame's top screen ("" without one,
    // "?" when the program does not answer).
    std::string top_screen();
    HWND main_window();
    void post_command(UINT id);
    void close_program();
    // The program moved on the manual clock, then idle again.
    bool advance(unsigned ms);
    // Headless input, then idle again.
    bool click(int x, int y);
    // The right button pressed and released there (a context menu opens).
    bool right_click(int x, int y);
    // Two left clicks with no time between them.
    bool double_click(int x, int y);
    bool type_text(const std::string& text);
    bool press_key(UINT vk);
    display::RgbFrame screenshot();
    bool save_screenshot(const std::filesystem::path& path);
    // Told by the user-interface thread when the program's run is over.
    void mark_ended() { m_ended = true; }
    bool ended() const { return m_ended; }

    static ProgramProbe* current();

    // Window procedure side.
    LRESULT answer(UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND m_window = nullptr;
    std::atomic<int> m_answered{0};
    std::atomic<bool> m_idle{false};
    std::atomic<bool> m_ended{false};
    std::string m_topScreen;
    HWND m_main = nullptr;
};

// Runs a step script against the program (one step a line; '#' starts a
// comment): "name <text>" types a name and Enter, "click <x> <y>", "key
// <vk>", "rclick <x> <y>" (right button), "dclick <x> <y>" (double click),
// "command <id>", "advance <ms>", "screen <class>" checks the top
// screen, "shot <file>" saves a screenshot, "close". Every step is reported
// on `log` ("ok ..." or "FAILED ..."); returns 0 when all passed.
int run_step_script(ProgramProbe& probe, const std::vector<std::string>& steps, std::FILE* log,
                    const std::filesystem::path& shots);

// The demo's tour: name, home, credits, Back, credits, Home, close.
std::vector<std::string> demo_tour_steps();

}  // namespace kestrova::app
