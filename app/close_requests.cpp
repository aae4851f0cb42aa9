#include "app/close_requests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/afx/app.h"
#include "platform/afx/wnd.h"
#include "platform/base/clock.h"
#include "platform/ui/display.h"
#include "platform/ui/message.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/window.h"

namespace kestrova::app {

namespace {

constexpr UINT kAskClose = WM_APP + 0x52;  // wParam 1: the display's close
constexpr const char* kWindowClass = "KestrovaCloseRequests";

std::atomic<HWND> g_window{nullptr};
// Set from any thread; start-up reads it between its steps, and a retry
// loop of start-up reads it while the interface thread pumps nothing.
std::atomic<bool> g_asked{false};
std::atomic<bool> g_startupOver{false};
std::atomic<unsigned> g_requests{0};

HWND MainWindow() {
    CWnd* main = AfxGetMainWnd();
    return main && main->m_hWnd && ::IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr;
}

// What the display's close did before: the active window's close.
ui::CloseHost g_displayDefault;

LRESULT CloseWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kAskClose) return ::DefWindowProcA(hwnd, message, wParam, lParam);
    if (HWND main = MainWindow()) {
        if (wParam)
            g_displayDefault.OnCloseRequested();
        else
            ::PostMessageA(main, WM_CLOSE, 0, 0);
    } else if (!g_startupOver) {
        // This handler runs inside the loop of start-up's box (or of none
        // yet): that loop ends at once with its cancel answer, any later
        // one too, and start-up ends after its step.
        ui::end_modal_loops();
    }
    return 0;
}

class DisplayClose : public ui::CloseHost {
public:
    void OnCloseRequested() override { AskToClose(true); }
    // Nothing can be shown any more: the program closes as on SIGTERM.
    void OnDisplayLost() override { AskToClose(); }
};
DisplayClose g_displayClose;

int g_signalPipe[2] = {-1, -1};

void OnCloseSignal(int) {
    const int saved = errno;
    const char c = 's';
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
    errno = saved;
}

}  // namespace

CloseOnSignals::CloseOnSignals() {
    if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) return;
    m_reader = std::thread([] {
        char c = 0;
        while (true) {
            const ssize_t n = ::read(g_signalPipe[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n != 1 || c == 'q') break;
            AskToClose();
        }
    });
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;  // a second signal ends the program at once
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

CloseOnSignals::~CloseOnSignals() {
    if (g_signalPipe[1] < 0) return;
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    const char c = 'q';
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
    if (m_reader.joinable()) m_reader.join();
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

void UseProgramCloseForTheDisplay() { ui::SetCloseHost(&g_displayClose); }

void StartCloseRequests() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CloseWindowProc;
    wc.lpszClassName = kWindowClass;
    ::RegisterClassA(&wc);
    const HWND window =
        ::CreateWindowExA(0, kWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    g_window = window;
    // One asked for before the window was there.
    if (window && g_asked) ::PostMessageA(window, kAskClose, 0, 0);
}

void StopCloseRequests() {
    const HWND window = g_window.exchange(nullptr);
    if (window && ::IsWindow(window)) ::DestroyWindow(window);
}

void AskToClose(bool display) {
    ++g_requests;
    if (!g_startupOver) g_asked = true;
    // A retry's pause that a close ends (the student list's, the course
    // file's at start-up) ends now.
    kestrova::clock::wake_sleepers();
    if (const HWND window = g_window) ::PostMessageA(window, kAskClose, display ? 1 : 0, 0);
}

unsigned CloseRequests() { return g_requests; }

bool StartupCloseAsked() { return g_asked && !g_startupOver; }

bool EndStartupCloses() {
    g_startupOver = true;
    return g_asked.exchange(false);
}

}  // namespace kestrova::app
