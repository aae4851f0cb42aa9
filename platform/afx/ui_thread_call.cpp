/*
 * Passes a worker's function by address in the LPARAM of a message sent to the main window; the
 * sender blocks until it is answered, so the caller's object outlives its use.
 */
#include "platform/afx/ui_thread_call.h"

#include "platform/afx/app.h"
#include "platform/afx/wnd.h"

namespace kestrova::afx {

bool on_ui_thread() {
    CWinApp* app = AfxGetApp();
    return app == nullptr || app->m_nThreadID == 0 || app->m_nThreadID == GetCurrentThreadId();
}

UINT ui_thread_call_message() {
    static const UINT message = RegisterWindowMessageA("KestrovaAfxRunOnUiThread");
    return message;
}

LRESULT serve_ui_thread_call(LPARAM work) {
    if (auto* fn = reinterpret_cast<const std::function<void()>*>(work)) (*fn)();
    // The nonzero answer is what run_on_ui_thread takes as proof that the message was served.
    return TRUE;
}

bool run_on_ui_thread(const std::function<void()>& work) {
    if (on_ui_thread()) {
        work();
        return true;
    }
    CWinApp* app = AfxGetApp();
    HWND main = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
    // A thread that has ended answers its senders 0: the work was not done.
    return main != nullptr && IsWindow(main) &&
           SendMessageA(main, ui_thread_call_message(), 0, reinterpret_cast<LPARAM>(&work)) != 0;
}

}  // namespace kestrova::afx
