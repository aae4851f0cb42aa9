#include "app/program_probe.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>
#include <utility>
#include <sys/prctl.h>
#include <unistd.h>

#include "app/app.h"
#include "app/close_requests.h"
#include "app/main_frame.h"
#include "platform/afx/afx.h"
#include "platform/backend/driven_display.h"
#include "platform/backend/png_writer.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/base/code_page.h"
#include "platform/media/audio_engine.h"
#include "platform/speech/asr_api.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/screens/sprite_screen.h"
#include "display/widgets/wait_dialog.h"
#include "platform/ui/display.h"
#include "platform/ui/input.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tracking/name_dialog.h"

namespace kestrova::app {

namespace {

constexpr UINT kProbeIdle = WM_APP + 0x51;
constexpr UINT kProbeRepaint = WM_APP + 0x52;
constexpr UINT kProbeAtOnce = WM_APP + 0x53;
constexpr UINT kCommandHome = 3785;
constexpr const char* kProbeClass = "KestrovaProbe";
ProgramProbe* g_probe = nullptr;

BOOL CollectBufferView(HWND hwnd, LPARAM lParam) {
    if (::IsWindowVisible(hwnd) && dynamic_cast<CBufferView*>(CWnd::FromHandlePermanent(hwnd)))
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}

// Every back-buffered screen of the main window composes its whole client
// area again (a container before its tabs, which draw over its tab area),
// then every window on the screen repaints: what is shown then owes nothing
// to what was drawn before.
void RepaintAfresh() {
    CWnd* main = AfxGetMainWnd();
    std::vector<HWND> views;
    if (main && main->m_hWnd) ::EnumChildWindows(main->m_hWnd, CollectBufferView, reinterpret_cast<LPARAM>(&views));
    for (HWND hwnd : views) {
        auto* view = dynamic_cast<CBufferView*>(CWnd::FromHandlePermanent(hwnd));
        if (!view) continue;
        CRect client;
        view->GetClientRect(&client);
        view->AddDirtyRect(&client);
        view->Refresh(nullptr);
    }
    ::RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message == kProbeIdle || message == kProbeRepaint || message == kProbeAtOnce) && g_probe)
        return g_probe->answer(message, wParam, lParam);
    return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

// How long a step may take before it counts as a hang ($KESTROVA_STEP_LIMIT_MS;
// two minutes unless told, for the sanitiser tree on a loaded machine).
int StepLimitMs() {
    static const int limit = [] {
        const char* env = std::getenv("KESTROVA_STEP_LIMIT_MS");
        const long v = env ? std::strtol(env, nullptr, 10) : 0;
        return v > 0 ? static_cast<int>(v) : 120000;
    }();
    return limit;
}

BOOL CollectPlace(HWND hwnd, LPARAM lParam) {
    auto* places = reinterpret_cast<std::vector<RECT>*>(lParam);
    RECT r{};
    if (::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd) && ::GetWindowRect(hwnd, &r) && r.right > r.left &&
        r.bottom > r.top)
        places->push_back(r);
    return TRUE;
}

// The places a student can press now: the top screen's visible sprite
// buttons, then the visible enabled child windows of the active window (a
// dialog when one is up) or else of the main window.
std::vector<RECT> CollectPlaces(CMainFrame* frame, HWND main) {
    std::vector<RECT> places;
    if (frame)
        if (auto* screen = dynamic_cast<CVueSprite*>(frame->GetTopScreen()); screen && screen->m_hWnd) {
            CListeSprite& sprites = screen->GetSprites();
            for (POSITION pos = sprites.GetHeadPosition(); pos;) {
                CSprite* sprite = sprites.GetSprite(pos);
                if (!sprite || !sprite->m_pOwner || !sprite->m_bVisible) continue;
                RECT r{};
                sprite->GetRect(&r, TRUE);
                POINT a{r.left, r.top}, b{r.right, r.bottom};
                ::ClientToScreen(screen->m_hWnd, &a);
                ::ClientToScreen(screen->m_hWnd, &b);
                if (b.x > a.x && b.y > a.y) places.push_back(RECT{a.x, a.y, b.x, b.y});
            }
        }
    HWND active = ::GetActiveWindow();
    HWND owner = active && ::IsWindow(active) ? active : main;
    if (owner) ::EnumChildWindows(owner, CollectPlace, reinterpret_cast<LPARAM>(&places));
    return places;
}

BOOL CollectSpriteButtons(HWND hwnd, LPARAM lParam) {
    auto* screen = dynamic_cast<CVueSprite*>(CWnd::FromHandlePermanent(hwnd));
    if (!screen || !::IsWindowVisible(hwnd)) return TRUE;
    auto* places = reinterpret_cast<std::vector<RECT>*>(lParam);
    for (CBoutonDeSprite* button : screen->m_buttons) {
        CSprite* sprite = button->GetSprite();
        if (!sprite || !sprite->m_bVisible) continue;
        RECT r{};
        sprite->GetRect(&r, TRUE);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ::ClientToScreen(hwnd, &a);
        ::ClientToScreen(hwnd, &b);
        if (b.x > a.x && b.y > a.y) places->push_back(RECT{a.x, a.y, b.x, b.y});
    }
    return TRUE;
}

// A box or dialog by its caption, else by its class.
std::string Caption(HWND h) {
    char text[256] = "";
    ::GetWindowTextA(h, text, sizeof text);
    if (text[0]) return text;
    CWnd* w = CWnd::FromHandlePermanent(h);
    return w ? w->GetRuntimeClass()->m_lpszClassName : "?";
}

std::string DescribeKeyboard(HWND main, HWND topScreen, const std::string& screenClass) {
    HWND focus = ::GetFocus();
    HWND active = ::GetActiveWindow();
    // Keys with no focus go to the active window.
    if (!focus) return active ? "none, keys to " + (active == main ? std::string("main") : Caption(active)) : "none";
    HWND root = ::GetAncestor(focus, GA_ROOT);
    const std::string id = focus == root ? "" : std::to_string(::GetDlgCtrlID(focus));
    std::string where;
    if (topScreen && (focus == topScreen || ::IsChild(topScreen, focus)))
        where = "screen " + screenClass + (focus == topScreen ? "" : " " + id);
    else if (root == main)
        where = focus == main ? "main" : "main " + id;
    else
        where = Caption(root) + (id.empty() ? "" : ": " + id);
    if (root != active) where += " (not the active window)";
    return where;
}

}  // namespace

ProgramProbe::ProgramProbe() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.lpszClassName = kProbeClass;
    WNDCLASSA existing{};
    if (!::GetClassInfoA(nullptr, kProbeClass, &existing)) ::RegisterClassA(&wc);
    g_probe = this;
    // A program driven by the probe is in test mode: its text windows say
    // what does not fit them.
    display::set_text_checks(true);
    // Its input is the only input from start-up on (a real window's mouse
    // and keyboard are left out).
    ui::driven_display();
    m_window = ::CreateWindowExA(0, kProbeClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // The question whether the program is idle changes nothing: no reason
    // for the message loop to run its idle work again.
    afx::set_question_message(m_window, kProbeIdle);
    // Only the script moves the clock: a sleep of the program's moves it as
    // a step does, each thread it wakes answering before it goes on.
    clock::set_driven_by_script(std::chrono::milliseconds(StepLimitMs()));
    speech::pace_hearing(true);
    clock::set_sleep_turn([] { speech::hear_now(std::chrono::seconds(60)); });
}

ProgramProbe::~ProgramProbe() {
    clock::set_sleep_turn({});
    speech::pace_hearing(false);
    clock::set_driven_by_script(std::chrono::milliseconds(0));
    afx::set_question_message(nullptr, 0);
    if (m_window && ::IsWindow(m_window)) ::DestroyWindow(m_window);
    if (g_probe == this) g_probe = nullptr;
}

ProgramProbe* ProgramProbe::current() { return g_probe; }

LRESULT ProgramProbe::answer(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kProbeAtOnce) {
        std::function<void(display::DrivenDisplay&)> input;
        {
            std::lock_guard g(m_placesLock);
            input.swap(m_atOnce);
        }
        // This thread reads no input while it hands the input over.
        if (display::DrivenDisplay* driven = ui::driven_display(); driven && input) input(*driven);
        return 0;
    }
    if (message == kProbeRepaint) {
        // What to fill the whole screen with first: a value (wParam 1) or
        // the ground painted_over left (wParam 2); what no window paints
        // then keeps it.
        if (wParam == 1) {
            display::SurfaceLock lock;
            lock.fill(RECT{0, 0, lock.width(), lock.height()}, static_cast<uint32_t>(lParam));
        } else if (wParam == 2) {
            std::lock_guard g(m_placesLock);
            display::SurfaceLock lock;
            if (lock.pitch() == m_ground.pitch && lock.height() == m_ground.height &&
                m_ground.bytes.size() == static_cast<size_t>(lock.pitch()) * lock.height()) {
                std::memcpy(lock.bits(), m_ground.bytes.data(), m_ground.bytes.size());
                lock.changed(RECT{0, 0, lock.width(), lock.height()});
            }
        }
        RepaintAfresh();
        return 0;
    }
    CWnd* main = AfxGetMainWnd();
    m_main = main ? main->m_hWnd : nullptr;
    std::string name;
    HWND topWindow = nullptr;
    if (auto* frame = dynamic_cast<CMainFrame*>(main))
        if (CVueBase* top = frame->GetTopScreen()) {
            name = top->GetRuntimeClass()->m_lpszClassName;
            topWindow = top->m_hWnd;
        }
    m_topScreen = name;
    m_topWindow = topWindow;
    {
        // Looked for only when asked: every wait answers many questions.
        std::vector<RECT> places;
        if (m_wantPlaces) places = CollectPlaces(dynamic_cast<CMainFrame*>(main), m_main);
        std::lock_guard g(m_placesLock);
        if (m_wantPlaces) m_places = std::move(places);
        if (m_wantTexts) {
            m_texts = display::shown_texts(m_main);
            m_inks = gdi::shown_inks();
        }
        if (m_wantKeyboard) m_keyboard = DescribeKeyboard(m_main, topWindow, name);
        if (m_wantButtons) {
            m_buttons.clear();
            m_barButtons.clear();
            if (m_main) ::EnumChildWindows(m_main, CollectSpriteButtons, reinterpret_cast<LPARAM>(&m_buttons));
            if (auto* frame = dynamic_cast<CMainFrame*>(main); frame && frame->GetTaskBar().m_hWnd)
                ::EnumChildWindows(frame->GetTaskBar().m_hWnd, CollectPlace, reinterpret_cast<LPARAM>(&m_barButtons));
        }
    }
    HWND active = ::GetActiveWindow();
    // The name dialog, or a box or dialog start-up shows instead (its
    // buttons: OK, Cancel, Yes, No).
    bool question = false;
    if (active && active != m_main)
        for (int id : {static_cast<int>(kNameField), IDOK, IDCANCEL, IDYES, IDNO})
            question = question || ::GetDlgItem(active, id) != nullptr;
    m_nameDialog = question;
    // The queue looked at, not served: a look with PeekMessage would serve
    // a message another thread sent, and a worker's box or dialog would then
    // run its modal loop inside this answer, which no later question reaches.
    display::DrivenDisplay* driven = ui::driven_display();
    // A waiting dialog's worker (a course being opened) works in real time
    // while the queue may stand empty: the program is busy until it is done,
    // so the next step sees what it made, the same on every run ("meanwhile"
    // steps act while it is held). So is a message loop whose idle work (the
    // bars' buttons set by their update rules) has still to run for what it
    // took before this question.
    const CWinThread* thread = AfxGetThread();
    // Nor is a thread in a local loop that keeps its own time (the speech
    // engine wrapper's waits): the clock is its own until it ends.
    const bool idle = (::GetQueueStatus(QS_ALLINPUT) & 0xFFFF) == 0 && !(driven && driven->input_pending()) &&
                      clock::own_pace_loops() == 0 &&
                      (WaitDialogsRunning() == 0 || m_meanwhile) && !(thread && thread->IdleWorkDue());
    ui::present_display();
    if (m_wantShot && idle && driven) {
        display::RgbFrame shot = driven->screenshot();
        std::lock_guard g(m_placesLock);
        m_shot = std::move(shot);
    }
    m_idle = idle;
    ++m_answered;
    wake_waiter();
    return 0;
}

void ProgramProbe::wake_waiter() {
    // Taken between the change and the wake-up, so that a waiter that has
    // just looked and found nothing is asleep before it is woken.
    { std::lock_guard g(m_answerLock); }
    m_answerCame.notify_all();
}

void ProgramProbe::mark_ended() {
    m_ended = true;
    wake_waiter();
}

namespace {
bool AwaitDueWaiters();
}  // namespace

bool ProgramProbe::wait_idle(int timeout_ms) {
    if (timeout_ms == 60000) timeout_ms = StepLimitMs();
    const auto began = std::chrono::steady_clock::now();
    const auto deadline = began + std::chrono::milliseconds(timeout_ms);
    bool answered = false;
    int pause = 50;  // microseconds
    while (std::chrono::steady_clock::now() < deadline) {
        if (m_ended) return false;
        const int before = m_answered;
        if (!::PostMessageA(m_window, kProbeIdle, 0, 0)) return false;
        {
            std::unique_lock lock(m_answerLock);
            m_answerCame.wait_until(lock, deadline, [&] { return m_answered != before || m_ended; });
        }
        if (m_ended) return false;
        if (m_answered != before) answered = true;
        if (m_answered != before && m_idle) {
            // A thread the step woke or started has still to answer it
            // (the first turn of a worker the step began): it goes first,
            // then the question again.
            if (!clock::await_due_waiters(std::chrono::milliseconds(0))) {
                if (!AwaitDueWaiters()) {
                    m_gaveUp = true;
                    return false;
                }
                continue;
            }
            m_gaveUp = false;
            return true;
        }
        // Busy: what it has queued goes first (a question posted at once
        // could come before its input every time, as posted messages do),
        // and a long wait (a worker's) asks less often.
        if (m_answered != before) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause));
            pause = std::min(pause * 2, 200);
        }
    }
    if (m_ended) return false;
    m_gaveUp = true;
    char why[160];
    std::snprintf(why, sizeof why, "the program was not idle within %d ms (%s)", timeout_ms,
                  answered ? "it answered, but always had more to do" : "its interface thread never answered");
    dump_threads(stderr, why);
    return false;
}

void ProgramProbe::set_meanwhile(bool on) {
    // Held no longer than a step may take, less the time to finish it.
    HoldWaitWorkers(on, StepLimitMs() / 2);
    m_meanwhile = on;
}

void ProgramProbe::dump_threads(std::FILE* log, const char* why) {
    // Said a few times at most: a run whose program hangs gives up every
    // later wait as well.
    static std::atomic<int> dumps{0};
    std::fprintf(log, "=== %s\n", why);
    if (dumps++ >= 3) {
        std::fprintf(log, "=== (thread stacks were printed above)\n");
        std::fflush(log);
        return;
    }
    const std::vector<uint64_t> waits = clock::waiter_deadlines();
    std::fprintf(log, "=== the program clock is at %llu ms; %zu waits on it:", static_cast<unsigned long long>(clock::monotonic_ms()),
                 waits.size());
    for (uint64_t d : waits) {
        if (d == UINT64_MAX)
            std::fprintf(log, " (no deadline)");
        else
            std::fprintf(log, " %llu", static_cast<unsigned long long>(d));
    }
    std::fprintf(log, "\n=== every thread's stack:\n");
    std::fflush(log);
    // gdb from a child of this process, its output into the log's
    // descriptor; without gdb only the above is said. A child may trace
    // its parent only when the parent allows it (Yama's ptrace scope 1).
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string command = "gdb -p " + std::to_string(::getpid()) +
                                " -batch -nx -ex 'set pagination off' -ex 'set print frame-arguments none' -ex 'thread apply all bt' </dev/null 2>&1"
                                " | grep -v '^\\[New LWP\\|^\\[Thread debugging\\|^Using host libthread' 1>&" +
                                std::to_string(::fileno(log));
    if (std::system(command.c_str()) != 0) std::fprintf(log, "=== (gdb could not be run)\n");
    std::fprintf(log, "=== end of the stacks\n");
    std::fflush(log);
}

std::string ProgramProbe::top_screen() {
    if (!wait_idle()) return "?";
    return m_topScreen;
}

HWND ProgramProbe::top_screen_window() { return wait_idle() ? m_topWindow.load() : nullptr; }

bool ProgramProbe::name_dialog_up() { return wait_idle() && m_nameDialog; }

bool ProgramProbe::await_startup_question() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(StepLimitMs());
    auto over = [] {
        const auto marks = StartupMarks();
        return std::any_of(marks.begin(), marks.end(), [](const StartupMark& m) { return m.step == 38; });
    };
    while (!m_ended) {
        if (wait_idle() && (m_nameDialog || over())) return true;
        if (m_ended) return false;
        if (std::chrono::steady_clock::now() >= until) {
            dump_threads(stderr, "start-up neither asked for the name nor ended within the step limit");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

HWND ProgramProbe::main_window() {
    wait_idle();
    return m_main;
}

void ProgramProbe::post_command(UINT id) {
    if (HWND main = main_window()) ::PostMessageA(main, WM_COMMAND, id, 0);
    wait_idle();
}

void ProgramProbe::close_program() {
    if (HWND main = main_window())
        ::PostMessageA(main, WM_CLOSE, 0, 0);
    else
        AskToClose();  // start-up, before the main window: its box and start-up end
}

namespace {
// The speech engine's thread works in real time while the probe moves the
// program's clock as fast as the program answers: a decode of a tenth of a
// second would be seconds of program time, and a recording would overrun
// its ring before the answer came. So the engine hears only in the turns
// the script gives it (speech::pace_hearing): each time the clock has moved
// and the program has handled what that brought, the clock moves on only
// once the engine has heard every block it was handed (its decodes
// included), and it hears nothing meanwhile, so the program always finds it
// the same blocks behind. An engine that hears none of them for a minute
// has stopped: false. One a test holds (a loaded machine) is not waited for.
bool AwaitSpeechEngine() {
    if (speech::hear_now(std::chrono::seconds(60))) return true;
    char why[120];
    std::snprintf(why, sizeof why, "the speech engine stopped hearing: %zu sample blocks not heard for a minute",
                  speech::pending_sample_blocks());
    ProgramProbe::dump_threads(stderr, why);
    return false;
}
}  // namespace

namespace {
// A worker whose timed wait the step made due gets no turn before the clock
// moves on when the machine is busy: its tick would come seconds of program
// time late, or after a time it should have seen. So the step ends only
// once every such thread has answered (waits again or has ended), and so
// does a step that starts a worker or lets one go: it first arms its wait at
// the time the step left the clock at.
bool AwaitDueWaiters() {
    if (clock::await_due_waiters(std::chrono::milliseconds(StepLimitMs()))) return true;
    ProgramProbe::dump_threads(stderr, "a thread the clock or a step woke or started neither waited nor ended within the step limit");
    return false;
}
}  // namespace

bool ProgramProbe::advance(unsigned ms) {
    // In steps no longer than the shortest timer, so every tick is seen.
    for (unsigned done = 0; done < ms;) {
        const unsigned step = std::min(50u, ms - done);
        if (!AwaitDueWaiters()) return false;
        clock::advance_ms(step);
        done += step;
        // The threads woken have done their turn; idle, the engine has what
        // the step recorded; then what it answered is handled.
        if (!AwaitDueWaiters() || !wait_idle() || !AwaitSpeechEngine() || !wait_idle()) return false;
    }
    return wait_idle();
}

namespace {
// Input through the display the probe drives, then idle again.
template <class Act>
bool Drive(ProgramProbe& probe, Act act) {
    display::DrivenDisplay* driven = ui::driven_display();
    if (!driven) return false;
    act(*driven);
    return probe.wait_idle();
}
}  // namespace

bool ProgramProbe::click(int x, int y) {
    return Drive(*this, [&](display::DrivenDisplay& d) { d.click(x, y); });
}

bool ProgramProbe::right_click(int x, int y) {
    return Drive(*this, [&](display::DrivenDisplay& d) { d.click(x, y, display::MouseButton::right); });
}

bool ProgramProbe::double_click(int x, int y) {
    return Drive(*this, [&](display::DrivenDisplay& d) { d.double_click(x, y); });
}

bool ProgramProbe::move(int x, int y) {
    return Drive(*this, [&](display::DrivenDisplay& d) { d.move_mouse(x, y); });
}

bool ProgramProbe::press(int x, int y) {
    return Drive(*this, [&](display::DrivenDisplay& d) { d.press(display::MouseButton::left, x, y); });
}

bool ProgramProbe::release(int x, int y) {
    return Drive(*this, [&](display::DrivenDisplay& d) { d.release(display::MouseButton::left, x, y); });
}

bool ProgramProbe::drag(int x1, int y1, int x2, int y2) {
    display::DrivenDisplay* driven = ui::driven_display();
    if (!driven) return false;
    driven->press(display::MouseButton::left, x1, y1);
    if (!wait_idle()) return false;
    // Steps of at most 8 pixels, as a hand moves: a screen that follows the
    // mouse sees the way, not a jump.
    const int steps = std::max(1, std::max(std::abs(x2 - x1), std::abs(y2 - y1)) / 8);
    for (int i = 1; i <= steps; ++i) {
        driven->move_mouse(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
        if (!wait_idle()) return false;
    }
    driven->release(display::MouseButton::left, x2, y2);
    return wait_idle();
}

bool ProgramProbe::button_point(unsigned n, int* x, int* y) {
    m_wantPlaces = true;
    const bool idle = wait_idle();
    m_wantPlaces = false;
    if (!idle) return false;
    std::vector<RECT> places;
    {
        std::lock_guard g(m_placesLock);
        places = std::move(m_places);
        m_places.clear();
    }
    if (places.empty()) return false;
    const RECT& r = places[n % places.size()];
    *x = (r.left + r.right) / 2;
    *y = (r.top + r.bottom) / 2;
    return true;
}

std::string ProgramProbe::keyboard() {
    m_wantKeyboard = true;
    const bool idle = wait_idle();
    m_wantKeyboard = false;
    std::lock_guard g(m_placesLock);
    return idle ? m_keyboard : "?";
}

bool ProgramProbe::type_text(const std::string& text) {
    return Drive(*this, [&](display::DrivenDisplay& d) { d.type_text(text); });
}

bool ProgramProbe::press_key(UINT vk, const std::vector<UINT>& held) {
    return Drive(*this, [&](display::DrivenDisplay& d) {
        for (UINT m : held) d.key_down(m);
        d.key_down(vk);
        d.key_up(vk);
        for (auto m = held.rbegin(); m != held.rend(); ++m) d.key_up(*m);
    });
}

bool ProgramProbe::at_once(const std::function<void(display::DrivenDisplay&)>& input) {
    {
        std::lock_guard g(m_placesLock);
        m_atOnce = input;
    }
    // Posted before the idle question, so answered before it.
    return ::PostMessageA(m_window, kProbeAtOnce, 0, 0) && wait_idle();
}

display::RgbFrame ProgramProbe::screenshot() {
    // Taken by the user-interface thread, which presents (a window's
    // surface is read there), once the program is idle.
    m_wantShot = true;
    const bool idle = wait_idle();
    m_wantShot = false;
    std::lock_guard g(m_placesLock);
    display::RgbFrame shot;
    if (idle) shot = std::move(m_shot);
    m_shot = display::RgbFrame{};
    return shot;
}

bool ProgramProbe::save_screenshot(const std::filesystem::path& path) {
    const display::RgbFrame shot = screenshot();
    return shot.width > 0 && display::write_png(path.string(), shot);
}

std::vector<RECT> ProgramProbe::buttons(bool bar) {
    m_wantButtons = true;
    const bool idle = wait_idle();
    m_wantButtons = false;
    std::lock_guard g(m_placesLock);
    if (!idle) return {};
    return bar ? m_barButtons : m_buttons;
}

std::vector<RECT> ProgramProbe::sprite_buttons() { return buttons(false); }

std::vector<RECT> ProgramProbe::task_bar_buttons() { return buttons(true); }

bool ProgramProbe::repaint_afresh() {
    if (!wait_idle() || !::PostMessageA(m_window, kProbeRepaint, 0, 0)) return false;
    return wait_idle();
}

namespace {
// The first column of [x, to) of a surface row whose pixel (`bytes` bytes)
// holds `pattern` (`holding`), or does not; `to` when none. A loop over the
// row's bytes, one call for each run: the paint checks walk every pixel of
// the screen after each press, in the sanitiser's tree too.
int NextWhere(const uint8_t* row, int x, int to, int bytes, const uint8_t* pattern, bool holding) {
    if (bytes == 1) {
        if (holding) {
            const void* hit = std::memchr(row + x, pattern[0], static_cast<size_t>(to - x));
            return hit ? static_cast<int>(static_cast<const uint8_t*>(hit) - row) : to;
        }
        while (x < to && row[x] == pattern[0]) ++x;
        return x;
    }
    for (; x < to; ++x) {
        const uint8_t* p = row + static_cast<size_t>(x) * bytes;
        int k = 0;
        while (k < bytes && p[k] == pattern[k]) ++k;
        if ((k == bytes) == holding) return x;
    }
    return to;
}

// The runs of `within` whose pixels all hold `value` on the surface now.
std::vector<ProgramProbe::PixelRun> RunsHolding(const display::SurfaceLock& lock, uint32_t value,
                                                const std::vector<ProgramProbe::PixelRun>& within) {
    const int bytes = (lock.bits_per_pixel() + 7) / 8;
    uint8_t pattern[4] = {};
    if (bytes == 1) {
        pattern[0] = static_cast<uint8_t>(value);
    } else if (bytes == 2) {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(pattern, &v, 2);
    } else {
        std::memcpy(pattern, &value, 4);
    }
    std::vector<ProgramProbe::PixelRun> runs;
    for (const ProgramProbe::PixelRun& r : within) {
        const uint8_t* row = lock.bits() + static_cast<size_t>(r.y) * lock.pitch();
        for (int x = r.left; (x = NextWhere(row, x, r.right, bytes, pattern, true)) < r.right;) {
            const int end = NextWhere(row, x, r.right, bytes, pattern, false);
            runs.push_back({r.y, x, end});
            x = end;
        }
    }
    return runs;
}
}  // namespace

ProgramProbe::SurfaceCopy ProgramProbe::surface_copy() {
    SurfaceCopy copy;
    if (!wait_idle()) return copy;
    display::SurfaceLock lock;
    copy.width = lock.width();
    copy.height = lock.height();
    copy.pitch = lock.pitch();
    copy.bits = lock.bits_per_pixel();
    copy.bytes.assign(lock.bits(), lock.bits() + static_cast<size_t>(copy.pitch) * copy.height);
    return copy;
}

std::optional<std::vector<ProgramProbe::PixelRun>> ProgramProbe::find_unpainted(int width, int height) {
    uint32_t most = 0;
    {
        display::SurfaceLock lock;
        most = lock.bits_per_pixel() >= 32 ? 0xFFFFFFu : (1u << lock.bits_per_pixel()) - 1;
    }
    // Every pixel may be one; each fill and repaint keeps those still
    // holding the fill's value.
    std::vector<PixelRun> unpainted;
    for (int y = 0; y < height; ++y) unpainted.push_back({y, 0, width});
    for (const uint32_t value : {0u, most}) {
        if (!::PostMessageA(m_window, kProbeRepaint, 1, static_cast<LPARAM>(value)) || !wait_idle()) return std::nullopt;
        display::SurfaceLock lock;
        if (lock.width() != width || lock.height() != height) return std::nullopt;
        unpainted = RunsHolding(lock, value, unpainted);
    }
    return unpainted;
}

namespace {
// The runs put back as `from` holds them.
void PutBack(const std::vector<ProgramProbe::PixelRun>& runs, const ProgramProbe::SurfaceCopy& from) {
    display::SurfaceLock lock;
    if (lock.pitch() != from.pitch || lock.height() != from.height) return;
    const int bytes = (from.bits + 7) / 8;
    for (const ProgramProbe::PixelRun& r : runs) {
        const size_t at = static_cast<size_t>(r.y) * from.pitch + static_cast<size_t>(r.left) * bytes;
        std::memcpy(lock.bits() + at, from.bytes.data() + at, static_cast<size_t>(r.right - r.left) * bytes);
    }
    lock.changed(RECT{0, 0, lock.width(), lock.height()});
}

// Whether the surface holds the copy's bytes, row by row.
bool SurfaceHolds(const ProgramProbe::SurfaceCopy& copy) {
    display::SurfaceLock lock;
    if (lock.pitch() != copy.pitch || lock.height() != copy.height || lock.width() != copy.width) return false;
    const size_t row = static_cast<size_t>((copy.bits + 7) / 8) * copy.width;
    for (int y = 0; y < copy.height; ++y)
        if (std::memcmp(lock.row(y), copy.bytes.data() + static_cast<size_t>(y) * copy.pitch, row) != 0) return false;
    return true;
}
}  // namespace

std::optional<std::vector<ProgramProbe::PixelRun>> ProgramProbe::unpainted_pixels() {
    const SurfaceCopy before = surface_copy();
    if (before.bytes.empty()) return std::nullopt;
    std::optional<std::vector<PixelRun>> unpainted = find_unpainted(before.width, before.height);
    if (unpainted) PutBack(*unpainted, before);
    return unpainted;
}

display::RgbFrame ProgramProbe::painted_over(const SurfaceCopy* ground) {
    const SurfaceCopy before = surface_copy();
    if (before.bytes.empty()) return {};
    const bool over = ground && ground->same_format(before) && ground->bytes != before.bytes;
    if (over) {
        // Kept by the probe: a repaint the program answers only after the
        // wait gave up still finds it.
        std::lock_guard g(m_placesLock);
        m_ground = *ground;
    }
    if (!::PostMessageA(m_window, kProbeRepaint, over ? 2 : 0, 0) || !wait_idle()) return {};
    display::RgbFrame shot = screenshot();
    // Where no window paints the ground shows now: when that is not what
    // was there (the surface is not as it was), those pixels are found and
    // put back. Never where nothing was left behind.
    if (over && !SurfaceHolds(before)) {
        const std::optional<std::vector<PixelRun>> unpainted = find_unpainted(before.width, before.height);
        if (unpainted) PutBack(*unpainted, before);
    }
    return shot;
}

bool ProgramProbe::take_texts(std::vector<display::ShownText>& texts, std::vector<gdi::ShownInk>& inks) {
    m_wantTexts = true;
    const bool idle = wait_idle();
    m_wantTexts = false;
    std::lock_guard g(m_placesLock);
    if (idle) {
        texts.swap(m_texts);
        inks.swap(m_inks);
    }
    m_texts.clear();
    m_inks.clear();
    return idle;
}

std::vector<display::ShownText> ProgramProbe::shown_texts() {
    std::vector<display::ShownText> texts;
    std::vector<gdi::ShownInk> inks;
    take_texts(texts, inks);
    return texts;
}

std::vector<display::DrawnText> ProgramProbe::drawn_texts() {
    std::vector<display::ShownText> texts;
    std::vector<gdi::ShownInk> inks;
    return take_texts(texts, inks) ? display::drawn_texts(texts, inks) : std::vector<display::DrawnText>{};
}

// ---- step scripts

namespace {
// A ratio of 0 is a text none of whose ink shows (under a film). A text in
// colours its screen fixes is told apart from the faults.
void ReportContrast(const std::string& text, const RECT& box, double ratio, bool given) {
    if (ratio == 0 || ratio >= 4.5) return;
    char detail[32];
    std::snprintf(detail, sizeof detail, "%.1f:1", ratio);
    (given ? display::report_given_colours : display::report_text_fault)("contrast under 4.5:1", text, box, detail);
}

// Test mode: the texts of the screen as it is now that read under 4.5:1
// against what lies behind them, and the text windows whose ink is not
// seen (wholly or for some words).
void CheckContrast(ProgramProbe& probe) {
    const std::vector<display::ShownText> texts = probe.shown_texts();
    const std::vector<display::DrawnText> drawn = probe.drawn_texts();
    const display::RgbFrame frame = probe.screenshot();
    for (const display::DrawnText& d : drawn)
        for (const bool given : {false, true})
            if (const display::DrawnText part = d.of_kind(given); !part.pieces.empty())
                ReportContrast(d.text, d.box, display::drawn_contrast(frame, part), given);
    for (const display::ShownText& t : texts) {
        int hidden = 0;
        const double ratio = display::text_contrast(frame, t, &hidden);
        if (ratio > 0 && hidden > 0)
            display::report_text_fault("partly covered", t.text, t.window,
                                       std::to_string(hidden) + " of " + std::to_string(t.boxes.size()) + " words");
        if (ratio == 0) {
            display::report_text_fault("ink not seen", t.text, t.window);
            continue;
        }
        // A window whose words the drawing layer did not follow to the
        // screen is measured from its words' boxes.
        const bool followed = std::any_of(drawn.begin(), drawn.end(), [&](const display::DrawnText& d) {
            return d.text == t.text && std::memcmp(&d.box, &t.window, sizeof(RECT)) == 0;
        });
        if (!followed) ReportContrast(t.text, t.window, ratio, t.given);
    }
}
// Where two screenshots of one size differ: how many pixels, and the
// rectangle that holds them all (empty when none).
struct PaintDifference {
    long pixels = 0;
    RECT bounds{0, 0, 0, 0};
};

PaintDifference paint_difference(const display::RgbFrame& shown, const display::RgbFrame& fresh) {
    PaintDifference d;
    if (shown.width == fresh.width && shown.pixels == fresh.pixels) return d;
    if (shown.width != fresh.width || shown.height != fresh.height) {
        d.pixels = static_cast<long>(std::max(shown.pixels.size(), fresh.pixels.size()));
        d.bounds = RECT{0, 0, std::max(shown.width, fresh.width), std::max(shown.height, fresh.height)};
        return d;
    }
    // Row by row: only a row that differs is looked at pixel by pixel.
    const size_t w = static_cast<size_t>(shown.width);
    for (int y = 0; y < shown.height; ++y) {
        const uint32_t* a = shown.pixels.data() + y * w;
        const uint32_t* b = fresh.pixels.data() + y * w;
        if (std::memcmp(a, b, w * sizeof(uint32_t)) == 0) continue;
        for (int x = 0; x < shown.width; ++x) {
            if (a[x] == b[x]) continue;
            if (d.pixels++ == 0) d.bounds = RECT{x, y, x + 1, y + 1};
            d.bounds.left = std::min<LONG>(d.bounds.left, x);
            d.bounds.right = std::max<LONG>(d.bounds.right, x + 1);
            d.bounds.bottom = y + 1;
        }
    }
    return d;
}

// The two side by side and, below, where they differ (magenta over the
// fresh screen dimmed), for a person to look at.
bool save_paint_difference(const std::filesystem::path& path, const display::RgbFrame& shown,
                           const display::RgbFrame& fresh) {
    if (shown.width != fresh.width || shown.height != fresh.height || shown.width <= 0) return false;
    const int w = shown.width, h = shown.height;
    display::RgbFrame out;
    out.width = 2 * w;
    out.height = 2 * h;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
    auto put = [&](int x, int y, uint32_t c) { out.pixels[static_cast<size_t>(y) * out.width + x] = c; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = shown.at(x, y), b = fresh.at(x, y);
            put(x, y, a);
            put(w + x, y, b);
            const uint32_t dim = (b >> 2) & 0x3F3F3F;
            put(w / 2 + x, h + y, a == b ? dim : 0xFF00FF);
        }
    return display::write_png(path.string(), out);
}

// "" when the screen as it stands (`shown`, a screenshot just taken)
// equals the same screen painted afresh; else what differs (and, with a
// path, a picture of it saved there). Where no window paints, a fresh paint
// leaves whatever was drawn there last: the screen must show there what it
// showed when it was first drawn (`entered`, the surface when the screen was
// entered; not compared without one), so the fresh paint is made over that.
std::string FreshDifference(ProgramProbe& probe, const display::RgbFrame& shown,
                            const ProgramProbe::SurfaceCopy* entered, const std::filesystem::path& picture) {
    const display::RgbFrame fresh = probe.painted_over(entered);
    if (fresh.width <= 0) return "the program did not repaint";
    const PaintDifference d = paint_difference(shown, fresh);
    if (d.pixels == 0) return {};
    char text[200];
    std::snprintf(text, sizeof text, "%ld pixels differ from the screen painted afresh, in (%ld,%ld)-(%ld,%ld)", d.pixels,
                  static_cast<long>(d.bounds.left), static_cast<long>(d.bounds.top), static_cast<long>(d.bounds.right),
                  static_cast<long>(d.bounds.bottom));
    std::string detail = text;
    if (!picture.empty() && save_paint_difference(picture, shown, fresh)) detail += ", shown in " + picture.string();
    return detail;
}

// The clock moved on until what the windows drew is the same 300 ms apart
// (a sound's moving cursor has stopped, a hover look has gone), for at most
// six seconds; a film's pictures, shown over the windows, are not waited
// for. The surface then.
ProgramProbe::SurfaceCopy SettledSurface(ProgramProbe& probe) {
    // The surface's count of changes and the palette's, read before each
    // copy: while they stand, the next copy would be the same.
    auto changes = [] {
        return std::make_pair(display::ScreenSurface::instance().change_count(),
                              display::SystemPalette::instance().generation());
    };
    auto changed = changes();
    ProgramProbe::SurfaceCopy drawn = probe.surface_copy();
    for (int i = 0; i < 20 && probe.advance(300); ++i) {
        if (changes() == changed) break;
        const auto palette = changed.second;
        changed = changes();
        ProgramProbe::SurfaceCopy next = probe.surface_copy();
        const bool same = next.bytes == drawn.bytes && palette == changed.second;
        drawn = std::move(next);
        if (same) break;
    }
    return drawn;
}

// The same, and the screenshot of the settled screen.
display::RgbFrame Settle(ProgramProbe& probe) {
    SettledSurface(probe);
    return probe.screenshot();
}

bool SamePlaces(const std::vector<RECT>& a, const std::vector<RECT>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const RECT& x, const RECT& y) {
               return ::EqualRect(&x, &y) != FALSE;
           });
}

// "presses [bar] <screen class> <command>...": see run_step_script. One
// fault for each button whose press left paint behind.
std::vector<std::string> PressEveryButton(ProgramProbe& probe, const std::string& words,
                                          const std::filesystem::path& shots, size_t* pressed) {
    std::istringstream in(words);
    std::string screen;
    in >> screen;
    const bool bar = screen == "bar";
    if (bar) in >> screen;
    std::vector<UINT> commands;
    for (std::string c; in >> c;) commands.push_back(static_cast<UINT>(std::strtoul(c.c_str(), nullptr, 10)));
    auto places = [&] { return bar ? probe.task_bar_buttons() : probe.sprite_buttons(); };
    // The screen again as the commands make it: a dialog the press opened
    // cancelled, then home and each command given time to act.
    auto reach = [&] {
        for (int i = 0; i < 3 && probe.name_dialog_up(); ++i) probe.press_key(VK_ESCAPE);
        probe.post_command(kCommandHome);
        for (UINT command : commands) {
            probe.post_command(command);
            probe.advance(300);
        }
        return probe.top_screen() == screen;
    };
    if (!reach()) return {"the screen is not " + screen + " but " + probe.top_screen()};
    // The title strip's right end: the cursor there hovers nothing.
    HWND main = probe.main_window();
    RECT client{};
    ::GetClientRect(main, &client);
    POINT away{client.right - 2, 2};
    ::ClientToScreen(main, &away);
    const std::string name = screen + "-" + (commands.empty() ? "0" : std::to_string(commands.back()));
    // The screen as first drawn, the cursor resting on nothing: what no
    // window paints must stay so.
    auto entered = [&] {
        probe.move(away.x, away.y);
        return SettledSurface(probe);
    };
    ProgramProbe::SurfaceCopy first = entered();
    std::vector<std::string> faults;
    std::vector<RECT> before = places();
    for (size_t i = 0;; ++i) {
        std::vector<RECT> now = places();
        // A press that led elsewhere, or changed the buttons, is undone.
        if (probe.top_screen() != screen || probe.name_dialog_up() || !SamePlaces(now, before)) {
            if (!reach()) {
                faults.push_back("the screen could not be made again after button " + std::to_string(i - 1) +
                                 ": " + probe.top_screen());
                break;
            }
            first = entered();
            before = now = places();
        }
        if (i >= now.size()) break;
        const RECT& r = now[i];
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        ++*pressed;
        probe.move(x, y);
        probe.press(x, y);
        probe.release(x, y);
        probe.move(away.x, away.y);
        const display::RgbFrame settled = Settle(probe);
        const std::string difference =
            FreshDifference(probe, settled, &first, shots / ("presses-" + name + "-" + std::to_string(i) + ".png"));
        if (!difference.empty())
            faults.push_back("button " + std::to_string(i) + " at " + std::to_string(x) + " " + std::to_string(y) +
                             ": " + difference);
        if (probe.ended() || probe.gave_up()) break;
    }
    return faults;
}

}  // namespace

std::vector<std::string> demo_tour_steps() {
    // Clicks on the sample's 640x480 page, laid over the screen whatever its
    // size: the home screen's credits button (344, 360, 96x56), the task
    // bar's Back (2, 440) and Home (66, 440); then the statistics screen and
    // Home, the options' tabs and the course choice, then every other screen
    // the home screen leads to.
    return {
        "page 640 480",
        "name Anna",
        "# a new student is confirmed (the box's texts are checked); for a",
        "# known one there is no box and the key does nothing",
        "shot 0-new-student.png",
        "key 13",
        "screen CPravettoView",
        "shot 1-home.png",
        "click 392 388",
        "screen CVueCredit",
        "advance 2000",
        "shot 2-credits.png",
        "click 32 460",
        "screen CPravettoView",
        "click 392 388",
        "screen CVueCredit",
        "click 96 460",
        "screen CPravettoView",
        "shot 3-home-again.png",
        "command 3794",
        "screen CDialogueStatistiques",
        "shot 4-statistics.png",
        "command 3785",
        "screen CPravettoView",
        "# the options' three tabs (dialogues first from home), left by Cancel",
        "command 3795",
        "screen CVueOptions",
        "shot 5-options-dialogues.png",
        "command 10285",
        "shot 6-options-recognition.png",
        "command 10286",
        "shot 7-options-audio-video.png",
        "command 10366",
        "screen CPravettoView",
        "command 3786",
        "screen CVueXCours",
        "shot 8-course-choice.png",
        "command 3785",
        "screen CPravettoView",
        "# every other screen of the home screen: the dialogue and, from it, the",
        "# slide show; pronunciation, exercises, the video and its questions,",
        "# the reference corner, the presentation pages and the help screen",
        "command 3787",
        "screen CDialogue",
        "advance 1000",
        "shot 9-dialogue.png",
        "# its right-click menu, then the translation column (with a French",
        "# interface: the sample course has no English translation)",
        "rclick 400 130",
        "shot 9-dialogue-menu.png",
        "key 27",
        "command 3793",
        "shot 9-dialogue-translation.png",
        "command 3793",
        "command 3787",
        "screen CDiaporama",
        "shot 10-slide-show.png",
        "command 3785",
        "screen CPravettoView",
        "command 3790",
        "screen CVueChoixPronon",
        "shot 11-pronunciation-choice.png",
        "# the first sentence practised",
        "command 1187",
        "screen CEntraineDlg",
        "advance 500",
        "shot 11-pronunciation.png",
        "command 3785",
        "screen CPravettoView",
        "command 3791",
        "screen CExercice",
        "shot 12-exercises.png",
        "# every other tab; the word order answered by voice shows the",
        "# recognition panel",
        "command 3799",
        "advance 500",
        "shot 12-exercises-word-order.png",
        "command 3800",
        "shot 12-exercises-labels.png",
        "command 3801",
        "shot 12-exercises-hidden-word.png",
        "command 3802",
        "shot 12-exercises-dictation.png",
        "command 3804",
        "shot 12-exercises-gap-filling.png",
        "command 3806",
        "shot 12-exercises-picture-word.png",
        "command 3808",
        "shot 12-exercises-crossword.png",
        "command 3785",
        "screen CPravettoView",
        "command 3792",
        "screen CVueVideo",
        "advance 1000",
        "shot 13-video.png",
        "command 3902",
        "screen CVueVideoEx",
        "shot 14-video-questions.png",
        "command 3785",
        "screen CPravettoView",
        "command 3789",
        "screen CVueGramDico",
        "shot 15-reference.png",
        "# the grammar's first chapter: its first page, its sound playing",
        "click 455 72",
        "advance 100",
        "shot 15-grammar-page.png",
        "# the glossary tab: the title strip names it",
        "click 20 95",
        "shot 15-glossary.png",
        "command 3785",
        "screen CPravettoView",
        "command 3797",
        "screen CMarketing",
        "shot 16-presentation.png",
        "# its print dialog, cancelled",
        "command 10452",
        "shot 16-print-dialog.png",
        "key 27",
        "screen CMarketing",
        "command 3785",
        "screen CPravettoView",
        "command 5010",
        "screen CVueHelp",
        "shot 17-help.png",
        "command 3785",
        "screen CPravettoView",
        "close",
    };
}

namespace {

// The first character of `utf8` (valid UTF-8) that the program's code page
// lacks, as "U+XXXX"; empty when it has them all.
std::string FirstCharacterWithoutCodePage(const std::string& utf8) {
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string one = utf8.substr(i, length);
        if (!try_utf8_to_ansi(one)) {
            uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
            for (size_t k = 1; k < one.size(); ++k) code = code << 6 | (static_cast<unsigned char>(one[k]) & 0x3F);
            char text[16];
            std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
            return text;
        }
        i += length;
    }
    return {};
}

// The verb of a step's line after its "time" and "meanwhile" words, and
// what follows it (one space dropped), as the script's player reads them.
std::pair<std::string, std::string> StepVerb(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    bool timed = false, meanwhile = false;
    for (;;) {
        if (verb == "time" && !timed) {
            timed = true;
        } else if (verb == "meanwhile" && !meanwhile) {
            meanwhile = true;
        } else {
            break;
        }
        in >> verb;
    }
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return {verb, rest};
}

// A `name` or `type` step's text in the program's code page; nullopt, with
// why, when a character has no place in it.
std::optional<std::string> TypedText(const std::string& verb, const std::string& text, std::string* why) {
    if (auto ansi = try_utf8_to_ansi(text)) return ansi;
    const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0);
    if (wide == 0 && !text.empty())
        *why = "not UTF-8 text";
    else
        *why = "\"" + verb + "\" types characters of code page " + std::to_string(GetACP()) + " only, and " +
               FirstCharacterWithoutCodePage(text) + " is not one";
    return std::nullopt;
}

// A `key` step's key: "27", "0x73", "alt+0x73" (Shift, Ctrl and Alt held
// by "shift+", "ctrl+", "alt+" before it).
UINT StepKey(std::string key, std::vector<UINT>* held) {
    for (bool more = true; more;) {
        more = false;
        for (const auto& [name, vk] : {std::pair<const char*, UINT>{"shift+", VK_SHIFT}, {"ctrl+", VK_CONTROL},
                                       {"alt+", VK_MENU}})
            if (key.rfind(name, 0) == 0) {
                held->push_back(vk);
                key.erase(0, std::strlen(name));
                more = true;
            }
    }
    return static_cast<UINT>(std::strtoul(key.c_str(), nullptr, 0));
}

// The input steps of a `burst` line, split at its semicolons, each as its
// verb and what follows it.
std::vector<std::pair<std::string, std::string>> BurstParts(const std::string& rest) {
    std::vector<std::pair<std::string, std::string>> parts;
    std::istringstream in(rest);
    for (std::string part; std::getline(in, part, ';');) {
        const size_t from = part.find_first_not_of(' ');
        if (from == std::string::npos) continue;
        part.erase(0, from);
        const size_t space = part.find(' ');
        parts.emplace_back(part.substr(0, space), space == std::string::npos ? "" : part.substr(space + 1));
    }
    return parts;
}

}  // namespace

std::string step_line_fault(const std::string& line) {
    if (!line.empty() &&
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), static_cast<int>(line.size()), nullptr, 0) == 0)
        return "not UTF-8 text";
    const auto [verb, rest] = StepVerb(line);
    std::string why;
    if ((verb == "name" || verb == "type") && !TypedText(verb, rest, &why)) return why;
    if (verb == "burst")
        for (const auto& [part, text] : BurstParts(rest))
            if (part == "type" && !TypedText(part, text, &why)) return why;
    return {};
}

void drop_byte_order_mark(std::vector<std::string>& lines) {
    if (!lines.empty() && lines.front().rfind("\xEF\xBB\xBF", 0) == 0) lines.front().erase(0, 3);
}

int run_step_script(ProgramProbe& probe, const std::vector<std::string>& steps, std::FILE* log,
                    const std::filesystem::path& shots) {
    int failures = 0;
    // "meanwhile <step>": see run_step_script's list. The held workers go
    // when the script ends, however it ends.
    struct Meanwhile {
        ProgramProbe& probe;
        ~Meanwhile() {
            if (probe.meanwhile()) probe.set_meanwhile(false);
        }
    } meanwhileEnds{probe};
    auto report = [&](bool ok, const std::string& step, std::string detail) {
        if (!ok) ++failures;
        // Where a meanwhile step acted during a wait, its line says so.
        if (probe.meanwhile() && WaitWorkersHeld() > 0)
            detail += std::string(detail.empty() ? "" : ", ") + "while a waiting dialog's worker is held";
        std::fprintf(log, "%s %s%s%s\n", ok ? "ok" : "FAILED", step.c_str(), detail.empty() ? "" : ": ",
                     detail.c_str());
        for (const std::string& fault : display::take_text_faults()) std::fprintf(log, "%s\n", fault.c_str());
        std::fflush(log);
    };
    // Which display the steps drive (a window or memory), said first.
    if (display::Backend* backend = ui::current_backend())
        std::fprintf(log, "display %s\n", backend->kind() == display::BackendKind::sdl ? "sdl" : "headless");
    // "page <w> <h>": later points are on that page, laid over the main
    // window's client area.
    int pageWidth = 0, pageHeight = 0;
    HWND enteredScreen = nullptr;
    ProgramProbe::SurfaceCopy entered;
    auto place = [&](int& x, int& y) {
        if (pageWidth <= 0 || pageHeight <= 0) return;
        HWND main = probe.main_window();
        RECT client{};
        if (!main || !::GetClientRect(main, &client)) return;
        POINT origin{0, 0};
        ::ClientToScreen(main, &origin);
        x = origin.x + x * (client.right - client.left) / pageWidth;
        y = origin.y + y * (client.bottom - client.top) / pageHeight;
    };
    for (std::string line : steps) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb.empty() || verb[0] == '#') continue;
        // "time <step>": the step, then how long the program took to be idle
        // again (real time).
        // "meanwhile <step>": the step acts without waiting for a waiting
        // dialog's worker; the first step not so marked lets it go and
        // waits for it. The two words before a step, in either order.
        bool timed = false, meanwhile = false;
        const auto began = std::chrono::steady_clock::now();
        for (;;) {
            if (verb == "time" && !timed) {
                timed = true;
                std::getline(in, line);
                if (!line.empty() && line[0] == ' ') line.erase(0, 1);
                in = std::istringstream(line);
                in >> verb;
            } else if (verb == "meanwhile" && !meanwhile) {
                meanwhile = true;
                in >> verb;
            } else {
                break;
            }
        }
        if (meanwhile != probe.meanwhile()) probe.set_meanwhile(meanwhile);
        struct Timer {
            bool on;
            std::chrono::steady_clock::time_point began;
            std::FILE* log;
            void stop() {
                if (!on) return;
                on = false;
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
                std::fprintf(log, "took %.3f ms\n", ms);
                std::fflush(log);
            }
            ~Timer() { stop(); }
        } timer{timed, began, log};
        std::string rest;
        std::getline(in, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (verb == "asked") {
            report(probe.await_startup_question(), line, "");
        } else if (verb == "name") {
            std::string why;
            const std::optional<std::string> name = TypedText(verb, rest, &why);
            const bool ok = name && probe.await_startup_question() && probe.type_text(*name) && probe.press_key(VK_RETURN);
            report(ok, line, why);
        } else if (verb == "click") {
            int x = 0, y = 0;
            std::istringstream(rest) >> x >> y;
            place(x, y);
            report(probe.click(x, y), line, "");
        } else if (verb == "rclick" || verb == "dclick") {
            int x = 0, y = 0;
            std::istringstream(rest) >> x >> y;
            place(x, y);
            report(verb == "rclick" ? probe.right_click(x, y) : probe.double_click(x, y), line, "");
        } else if (verb == "move" || verb == "down" || verb == "up") {
            int x = 0, y = 0;
            std::istringstream(rest) >> x >> y;
            place(x, y);
            report(verb == "move" ? probe.move(x, y) : verb == "down" ? probe.press(x, y) : probe.release(x, y), line,
                   "");
        } else if (verb == "drag") {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            std::istringstream(rest) >> x1 >> y1 >> x2 >> y2;
            place(x1, y1);
            place(x2, y2);
            report(probe.drag(x1, y1, x2, y2), line, "");
        } else if (verb == "button") {
            int x = 0, y = 0;
            if (!probe.button_point(static_cast<unsigned>(std::strtoul(rest.c_str(), nullptr, 10)), &x, &y))
                report(probe.wait_idle(), line, "no place to press");
            else
                report(probe.click(x, y), line, "at " + std::to_string(x) + " " + std::to_string(y));
        } else if (verb == "type") {
            std::string why;
            const std::optional<std::string> text = TypedText(verb, rest, &why);
            report(text && probe.type_text(*text), line, why);
        } else if (verb == "key") {
            std::vector<UINT> held;
            const UINT vk = StepKey(rest, &held);
            report(probe.press_key(vk, held), line, "");
        } else if (verb == "burst") {
            // "burst STEP; STEP; ...": the input of those steps (key, type,
            // click, dclick, rclick) all queued before the program reads
            // any of it, as keys typed ahead reach it.
            std::vector<std::function<void(display::DrivenDisplay&)>> input;
            std::string why;
            for (auto [part, text] : BurstParts(rest)) {
                if (part == "key") {
                    std::vector<UINT> held;
                    const UINT vk = StepKey(text, &held);
                    input.push_back([vk, held](display::DrivenDisplay& d) {
                        for (UINT m : held) d.key_down(m);
                        d.key_down(vk);
                        d.key_up(vk);
                        for (auto m = held.rbegin(); m != held.rend(); ++m) d.key_up(*m);
                    });
                } else if (part == "type") {
                    const std::optional<std::string> typed = TypedText(part, text, &why);
                    if (!typed) break;
                    input.push_back([typed](display::DrivenDisplay& d) { d.type_text(*typed); });
                } else if (part == "click" || part == "dclick" || part == "rclick") {
                    int x = 0, y = 0;
                    std::istringstream(text) >> x >> y;
                    place(x, y);
                    input.push_back([part, x, y](display::DrivenDisplay& d) {
                        if (part == "dclick") d.double_click(x, y);
                        else d.click(x, y, part == "rclick" ? display::MouseButton::right : display::MouseButton::left);
                    });
                } else {
                    why = "\"" + part + "\" is no input step";
                    break;
                }
            }
            if (!why.empty() || input.empty()) {
                report(false, line, why.empty() ? "no input" : why);
            } else {
                report(probe.at_once([input](display::DrivenDisplay& d) {
                    for (const auto& i : input) i(d);
                }),
                       line, "");
            }
        } else if (verb == "nosound") {
            media::lose_audio_devices();
            report(probe.wait_idle(), line, "");
        } else if (verb == "command") {
            probe.post_command(static_cast<UINT>(std::strtoul(rest.c_str(), nullptr, 10)));
            report(probe.wait_idle(), line, "");
        } else if (verb == "advance") {
            report(probe.advance(static_cast<unsigned>(std::strtoul(rest.c_str(), nullptr, 10))), line, "");
        } else if (verb == "until") {
            // The clock moved on in small steps until the screen is there,
            // for at most ten seconds of program time (a course switch).
            bool there = probe.top_screen() == rest;
            for (int i = 0; i < 1000 && !there && probe.advance(10); ++i) there = probe.top_screen() == rest;
            report(there, line, there ? "" : probe.top_screen());
        } else if (verb == "keyboard") {
            // A leading '*' matches any start (a box whose caption names a file).
            const std::string where = probe.keyboard();
            const bool tail = !rest.empty() && rest[0] == '*';
            const std::string want = tail ? rest.substr(1) : rest;
            const bool same = tail ? where.size() >= want.size() &&
                                         where.compare(where.size() - want.size(), want.size(), want) == 0
                                   : where == want;
            report(same, line, where);
        } else if (verb == "shows") {
            // A text drawn on the screen now reads TEXT, whole (a field's
            // text, what typing there shows).
            const std::vector<display::DrawnText> drawn = probe.drawn_texts();
            const bool there = std::any_of(drawn.begin(), drawn.end(),
                                           [&](const display::DrawnText& d) { return d.text == rest; });
            std::string seen;
            if (!there)
                for (const display::DrawnText& d : drawn)
                    seen += std::string(seen.empty() ? "shown: " : ", ") + "\"" + d.text + "\"";
            report(there, line, seen);
        } else if (verb == "screen") {
            const std::string top = probe.top_screen();
            report(top == rest, line, top);
        } else if (verb == "shot") {
            const std::filesystem::path file = shots / rest;
            const bool saved = probe.save_screenshot(file);
            if (display::text_checks_on()) CheckContrast(probe);
            report(saved, line, file.string());
        } else if (verb == "fresh") {
            const std::string detail = FreshDifference(probe, probe.screenshot(), enteredScreen ? &entered : nullptr,
                                                       rest.empty() ? std::filesystem::path() : shots / rest);
            report(detail.empty(), line, detail);
        } else if (verb == "presses") {
            size_t pressed = 0;
            const std::vector<std::string> faults = PressEveryButton(probe, rest, shots, &pressed);
            std::string detail = std::to_string(pressed) + " buttons pressed";
            for (const std::string& f : faults) detail += "\n  " + f;
            report(faults.empty(), line, detail);
        } else if (verb == "page") {
            std::istringstream(rest) >> pageWidth >> pageHeight;
            report(pageWidth > 0 && pageHeight > 0, line, "");
        } else if (verb == "startup") {
            // Start-up's steps and how long each took, once the first frame
            // of the home screen is there.
            auto marks = StartupMarks();
            for (int i = 0; i < 600 && std::none_of(marks.begin(), marks.end(),
                                                    [](const StartupMark& m) { return m.step == 32; });
                 ++i) {
                probe.wait_idle();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                marks = StartupMarks();
            }
            long long previous = 0;
            for (const StartupMark& m : marks) {
                std::fprintf(log, "startup step %d %.3f ms\n", m.step, (m.ns - previous) / 1e6);
                previous = m.ns;
            }
            for (const StartupMark& m : marks)
                if (m.step == 32) std::fprintf(log, "startup first-frame %.3f ms\n", m.ns / 1e6);
            report(probe.wait_idle(), line, "");
        } else if (verb == "rss") {
            std::FILE* status = std::fopen("/proc/self/status", "r");
            char text[256];
            while (status && std::fgets(text, sizeof text, status))
                if (std::strncmp(text, "VmRSS:", 6) == 0) std::fprintf(log, "rss %s", text + 6);
            if (status) std::fclose(status);
            report(true, line, "");
        } else if (verb == "close") {
            // When the close was asked for, on the steady clock, so that the
            // one who waits for the process can time the shut-down.
            std::fprintf(log, "close asked at %lld ns\n",
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                    std::chrono::steady_clock::now().time_since_epoch())
                                                    .count()));
            std::fflush(log);
            probe.close_program();
            report(true, line, "");
            break;
        } else {
            report(false, line, "unknown step");
        }
        // The step's time ends with the step: what the probe itself does
        // after it (below) is no part of how long the program took.
        timer.stop();
        // A step the program did not answer: it ended, or it hangs (the
        // probe said where every thread stood); no later step can be taken.
        if (!probe.ended() && !probe.gave_up()) {
            // A screen entered anew: how it was first drawn ("fresh").
            const HWND top = probe.top_screen_window();
            if (top != enteredScreen) {
                enteredScreen = top;
                entered = probe.surface_copy();
            }
        }
        if (probe.ended() || probe.gave_up()) {
            std::fprintf(log, "FAILED %s\n", probe.ended() ? "the program ended before the script did"
                                                            : "no answer within the step limit: a hang");
            std::fflush(log);
            break;
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace kestrova::app
