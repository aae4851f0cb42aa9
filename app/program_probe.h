#pragma once
// Driving the running program from another thread of its process: waiting
// until its user-interface thread has nothing left to do, naming the top
// screen, injecting input through the display it drives (headless or a
// real window), taking screenshots.
// The tests' driver and the step scripts of the program (the demo's tour)
// both stand on it. The probe is made on the user-interface thread before
// start-up; its window answers the other thread's questions there.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "display/text/text_checks.h"
#include "platform/backend/driven_display.h"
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
    // thread takes a posted question with nothing else waiting in its queue,
    // its message loop's idle work done and no waiting dialog's worker
    // running; false when that has not happened within the time, or the
    // program ended.
    bool wait_idle(int timeout_ms = 60000);
    // The runtime class name of the main frame's top screen ("" without one,
    // "?" when the program does not answer).
    std::string top_screen();
    // The top screen's window (null without one): a new one is a screen
    // entered anew, even of the same class.
    HWND top_screen_window();
    HWND main_window();
    // Start-up's name dialog (or a box or dialog in its place) is the
    // active window.
    bool name_dialog_up();
    // Waits (real time) until start-up asks for the student's name (or
    // shows a box or dialog) or is over: start-up pumps messages on its way (its waits, the splash), so
    // an idle program is not yet one that takes the name. False when the
    // program ended, or neither happened within the step limit (then every
    // thread's stack is printed).
    bool await_startup_question();
    void post_command(UINT id);
    void close_program();
    // The program moved on the manual clock, then idle again.
    bool advance(unsigned ms);
    // Input through the driven display, then idle again.
    bool click(int x, int y);
    // The right button pressed and released there (a context menu opens).
    bool right_click(int x, int y);
    // Two left clicks with no time between them.
    bool double_click(int x, int y);
    // The mouse moved there with no button down (hover).
    bool move(int x, int y);
    // The left button pressed there and held, or released there.
    bool press(int x, int y);
    bool release(int x, int y);
    // Pressed at the first point, moved to the second in steps (each one
    // answered before the next), released there.
    bool drag(int x1, int y1, int x2, int y2);
    // Where the keyboard is (the window with the focus), as the step
    // `keyboard` names it: "none", or "none, keys to <window>" (the active
    // window, which takes the keys then); "screen <class>" for the top
    // screen's window, "screen <class> <id>" for a window inside it; "main"
    // or "main <id>" for the main window or another window of it;
    // "<caption>" for a box or dialog (its class without a caption),
    // "<caption>: <id>" for one of its controls; followed by " (not the
    // active window)" when the focus is outside the active window. "?" when
    // the program does not answer.
    std::string keyboard();
    // The centre of the n-th (modulo their count) of the places a student
    // can press: the top screen's visible sprite buttons, then the main
    // window's visible enabled child windows. False when there are none.
    bool button_point(unsigned n, int* x, int* y);
    // Every thread's stack (gdb on this process) and the program clock's
    // waits, on `log`: said when a wait gives up, so that a failure shows
    // where the program stood.
    static void dump_threads(std::FILE* log, const char* why);
    bool type_text(const std::string& text);
    // A key pressed and released, the `held` keys (Shift, Ctrl, Alt) down
    // around it.
    bool press_key(UINT vk, const std::vector<UINT>& held = {});
    // Input handed to the display by the user-interface thread itself, all
    // of it before that thread reads any (keys typed ahead, a fast typist's
    // burst), then idle again.
    bool at_once(const std::function<void(display::DrivenDisplay&)>& input);
    display::RgbFrame screenshot();
    bool save_screenshot(const std::filesystem::path& path);
    // The screen painted afresh, then idle again: every back-buffered
    // screen composes its whole client area anew and every window repaints,
    // so that what the screen shows then owes nothing to earlier drawing.
    bool repaint_afresh();
    // A run of pixels of one row of the screen: columns [left, right) of row y.
    struct PixelRun {
        int y, left, right;
    };
    // The screen's own bytes (rows of `pitch` bytes, `bits` a pixel).
    struct SurfaceCopy {
        int width = 0, height = 0, pitch = 0, bits = 0;
        std::vector<uint8_t> bytes;
        bool same_format(const SurfaceCopy& o) const {
            return width == o.width && height == o.height && pitch == o.pitch && bits == o.bits;
        }
    };
    // The pixels of the screen that no window paints when the screen is
    // painted afresh (find_unpainted), then put back as they were.
    std::optional<std::vector<PixelRun>> unpainted_pixels();
    // The surface as it stands, once the program is idle (empty when not).
    SurfaceCopy surface_copy();
    // The screen painted afresh over `ground` (a copy of the surface; the
    // screen as it stands when null or of another format): what no window
    // paints then shows the ground. Its screenshot (empty when the program
    // did not repaint). Afterwards what no window paints shows again what it
    // showed before (found by find_unpainted, only when the ground was not
    // what it showed there). One repaint where the screen holds no paint
    // left behind, so that a check after every press costs little.
    display::RgbFrame painted_over(const SurfaceCopy* ground);
    // The pictures of the sprite buttons shown now, those of the top screen
    // and of the tabs it shows, disabled ones too; screen coordinates.
    std::vector<RECT> sprite_buttons();
    // The task bar's buttons shown now and enabled, screen coordinates.
    std::vector<RECT> task_bar_buttons();
    // The text windows shown now, as the screenshot taken with them shows
    // them (test mode's contrast check).
    std::vector<display::ShownText> shown_texts();
    // Every text drawn on the screen now (the drawing layer's record, test
    // mode), the words of a text window as one text.
    std::vector<display::DrawnText> drawn_texts();
    // The "meanwhile" steps: while on, the program counts as idle once its
    // queue is served even with a waiting dialog's worker running, and the
    // worker of every waiting dialog that starts is held before its work
    // (HoldWaitWorkers), so that the next steps act during the wait; off
    // lets the held workers go, and every wait waits for them again.
    void set_meanwhile(bool on);
    bool meanwhile() const { return m_meanwhile; }
    // Told by the user-interface thread when the program's run is over.
    void mark_ended();
    bool ended() const { return m_ended; }
    // The last wait gave up with the program still running (a hang).
    bool gave_up() const { return m_gaveUp; }

    static ProgramProbe* current();

    // Window procedure side.
    LRESULT answer(UINT message, WPARAM wParam, LPARAM lParam);

private:
    // The pixels of the screen (width x height) that no window paints when
    // the screen is painted afresh, as runs of rows, top to bottom: the
    // screen is filled with one value, painted afresh, filled with another,
    // painted afresh again, and those still holding each value in turn are
    // the ones; the surface then holds the last repaint, and the value where
    // no window paints. Row by row over the surface's bytes. Nothing when
    // the program did not repaint.
    std::optional<std::vector<PixelRun>> find_unpainted(int width, int height);
    // The sprite buttons, or the task bar's, as the next answer finds them.
    std::vector<RECT> buttons(bool bar);
    // The shown text windows and the drawing layer's texts of one moment.
    bool take_texts(std::vector<display::ShownText>& texts, std::vector<gdi::ShownInk>& inks);

    // Tells the waiting driver that an answer came (or the run ended).
    void wake_waiter();

    HWND m_window = nullptr;
    std::atomic<int> m_answered{0};
    // A driver waiting for an answer sleeps on this until one comes: woken
    // then rather than at its next look, a step costs no more than its work.
    std::mutex m_answerLock;
    std::condition_variable m_answerCame;
    std::atomic<bool> m_idle{false};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_gaveUp{false};
    std::atomic<bool> m_nameDialog{false};
    std::atomic<bool> m_meanwhile{false};
    std::string m_topScreen;
    std::atomic<HWND> m_topWindow{nullptr};
    HWND m_main = nullptr;
    std::mutex m_placesLock;
    std::atomic<bool> m_wantPlaces{false};
    std::vector<RECT> m_places;  // screen coordinates, under m_placesLock
    std::atomic<bool> m_wantTexts{false};
    std::vector<display::ShownText> m_texts;  // under m_placesLock
    std::atomic<bool> m_wantShot{false};
    display::RgbFrame m_shot;  // under m_placesLock
    std::atomic<bool> m_wantKeyboard{false};
    std::string m_keyboard;  // under m_placesLock
    std::function<void(display::DrivenDisplay&)> m_atOnce;  // under m_placesLock
    std::atomic<bool> m_wantButtons{false};
    std::vector<RECT> m_buttons;     // under m_placesLock
    std::vector<RECT> m_barButtons;  // under m_placesLock
    std::vector<gdi::ShownInk> m_inks;        // under m_placesLock, taken with m_texts
    SurfaceCopy m_ground;                     // under m_placesLock: painted_over's
};

// Runs a step script against the program (one step a line; '#' starts a
// comment; UTF-8 text, the text of `name` and `type` in characters the
// program's code page has, which they type in that code page):
//   asked                  waits until start-up asks for the name, or shows
//                          a box in its place (or is over)
//   name <text>            types a name and Enter
//   click <x> <y>          left button pressed and released there
//   rclick <x> <y>         the same with the right button
//   dclick <x> <y>         a double click
//   move <x> <y>           the mouse moved there, no button down (hover)
//   down <x> <y>           the left button pressed there and held
//   up <x> <y>             the left button released there
//   drag <x1> <y1> <x2> <y2>  pressed at the first point, moved in steps to
//                          the second, released there
//   button <n>             a click on the n-th place a student can press
//                          (ProgramProbe::button_point)
//   key [shift+][ctrl+][alt+]<vk>
//                          a key pressed and released (decimal or 0x..),
//                          the modifiers named held down around it
//                          ("key alt+0x73" is Alt+F4)
//   type <text>            characters typed
//   keyboard <where>       checks where the keyboard is (ProgramProbe::keyboard);
//                          a leading '*' stands for any start ("*: 57670")
//   command <id>           a frame command posted to the main window
//   nosound                the machine's sound goes away, as when its sound
//                          server stops: what plays ends, a listening's
//                          microphone loses its device
//   advance <ms>           the manual clock moved on
//   until <class>          the clock moved on in 10 ms steps until that is
//                          the top screen (at most 10 s)
//   screen <class>         checks the top screen
//   shot <file>            saves a screenshot
//   fresh [<file>]         the screen as it stands against the same screen
//                          painted afresh (ProgramProbe::repaint_afresh)
//                          and, where no window paints, against the screen
//                          as it was first drawn when it was entered:
//                          FAILED with the pixels that differ; with a file,
//                          a picture of the two and their difference saved
//                          when they differ
//   presses [bar] <class> <command>...
//                          every button of the screen that Home and the
//                          commands make (each followed by 300 ms), one
//                          after the other: the sprite buttons of the top
//                          screen and of its tab (with "bar", the task
//                          bar's), each moved onto, pressed, released and
//                          left for the title strip's right end, then, once
//                          what the windows drew is the same 300 ms apart
//                          (6 s at most; a film's pictures are not waited
//                          for), as "fresh" (a picture of each
//                          difference in the shots folder). The screen is
//                          made again after a press that left the screen of
//                          that class, opened a dialog (cancelled with
//                          Escape) or changed the buttons. FAILED with one
//                          line for each button whose press left paint
//                          behind
//   close                  closes the program (the script ends there);
//                          reports when, on the steady clock; before the
//                          main window exists, start-up's box and start-up
//                          end
//   time <step>            the step, then how long it took
//   meanwhile <step>       the step without waiting for a waiting dialog's
//                          worker (a course being opened): the program is
//                          idle once its queue is served, and the worker of
//                          each waiting dialog that starts meanwhile is held
//                          before its work until the next step not so marked
//                          (or the script's end), which lets it go and waits
//                          for it. What the meanwhile steps after the one
//                          that opened the dialog do (Back, a command, the
//                          clock moved on, close) thus comes during the wait;
//                          the line of each step taken so ends "while a
//                          waiting dialog's worker is held"
//   page <w> <h>           later points are on a page of w x h pixels laid
//                          over the main window's client area, whatever the
//                          screen's size
// Screen coordinates; every step waits until the program is idle again
// (at most two minutes), which but for a meanwhile step includes the end of a
// waiting dialog's worker (a course switch). The display the steps drive comes first on `log`
// ("display sdl" or "display headless"), then every step ("ok ..." or
// "FAILED ..."); returns 0 when all passed. A step that the program does
// not answer within its limit is a hang: every thread's stack goes to the
// log and the script stops there.
// Test mode: what the text windows and the drawing layer reported during a
// step (text that does not fit, text drawn outside its window, a line's ink
// outside its box) follows the step's line, and each shot is followed by the
// drawn texts whose contrast with what lies behind them is under 4.5:1, and
// the text windows whose ink is not seen ("text fault: ..." lines, each
// fault once); a text in colours its screen fixes that reads under 4.5:1 is
// a "text in given colours: ..." line.
int run_step_script(ProgramProbe& probe, const std::vector<std::string>& steps, std::FILE* log,
                    const std::filesystem::path& shots);

// What keeps a step script's line from being played as written, empty when
// nothing does: bytes that are not UTF-8, or a `name` or `type` text with a
// character the program's code page lacks.
std::string step_line_fault(const std::string& line);

// A leading UTF-8 byte order mark taken off the script's first line.
void drop_byte_order_mark(std::vector<std::string>& lines);

// The demo's tour: name, home, credits, Back, credits, Home, close.
std::vector<std::string> demo_tour_steps();

}  // namespace kestrova::app
