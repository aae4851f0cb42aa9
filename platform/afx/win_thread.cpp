/*
 * Starts the framework's threads, runs their message loops and idle work, and ties each running
 * thread to its object. start_thread creates the system thread suspended; afx_thread_entry then
 * stores the object in t_thread and runs either the thread function or InitInstance followed by
 * Run. Run alternates between OnIdle and PumpMessage, which offers each message to
 * PreTranslateMessage before dispatching it. The free functions look the calling thread's object
 * up through t_thread, falling back to the application object, so modal loops pump through the
 * same virtual methods as Run.
 */
#include "platform/afx/win_thread.h"

#include <atomic>

#include "platform/afx/app.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/menu_object.h"
#include "platform/afx/wnd.h"
#include "platform/base/sync.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

namespace {
// Set by afx_thread_entry on the new thread itself, so it stays null on threads started in another
// way.
thread_local CWinThread* t_thread = nullptr;

// The question message (set_question_message).
std::atomic<HWND> g_question_window{nullptr};
std::atomic<UINT> g_question_message{0};

// Thrown through the thread's function by AfxEndThread, caught at its entry.
struct EndThread {
    UINT code;
    // FALSE keeps the object even when m_bAutoDelete is set; TRUE still leaves the decision to
    // m_bAutoDelete, because the entry function goes through Delete.
    BOOL delete_object;
};
}  // namespace

// The creating thread until CreateThread names the new one: the
// application object is made on the program's main thread.
CWinThread::CWinThread() : m_nThreadID(GetCurrentThreadId()) {}

// The id stays 0 until CreateThread succeeds, so PostThreadMessage must wait for that.
CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
    if (m_hThread) CloseHandle(m_hThread);
    // t_thread is the calling thread's own variable, so this matters when a thread destroys its
    // own object: AfxGetThread would otherwise return a dangling pointer.
    if (t_thread == this) t_thread = nullptr;
}

DWORD afx_thread_entry(LPVOID param) {
    auto* thread = static_cast<CWinThread*>(param);
    t_thread = thread;
    DWORD code = 0;
    BOOL delete_object = TRUE;
    try {
        if (thread->m_pfnThreadProc) {
            code = thread->m_pfnThreadProc(thread->m_pThreadParams);
        } else if (!thread->InitInstance()) {
            // A failed InitInstance skips the loop but still runs ExitInstance, whose result
            // becomes the exit code.
            code = static_cast<DWORD>(thread->ExitInstance());
        } else {
            code = static_cast<DWORD>(thread->Run());
        }
    } catch (const EndThread& end) {
        code = end.code;
        delete_object = end.delete_object;
    }
    // The temporaries and t_thread are cleared while the object still exists, since Delete may
    // free it. After that call only the local exit code is used.
    kestrova::afx::delete_temporary_windows();
    t_thread = nullptr;
    if (delete_object) thread->Delete();
    return code;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT, LPSECURITY_ATTRIBUTES) {
    // The handle stays set after the thread has ended, so one object cannot start a second thread.
    if (m_hThread) return FALSE;
    // Started suspended so that the handle and id are set before it runs
    // (and perhaps ends and deletes the object).
    DWORD id = 0;
    m_hThread = ::CreateThread(nullptr, 0, &afx_thread_entry, this, CREATE_SUSPENDED, &id);
    if (m_hThread == nullptr) return FALSE;
    m_nThreadID = id;
    // Once resumed, the thread may finish and delete this object, so no member is read after this
    // line.
    if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
    return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

BOOL CWinThread::SetThreadPriority(int nPriority) {
    m_nPriority = nPriority;
    return ::SetThreadPriority(m_hThread, nPriority);
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
}

// A finished loop leaves WM_QUIT in m_msgCur, and its wParam is the code given to PostQuitMessage.
// If no message was ever taken, m_msgCur is still zeroed and the result is 0.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

void CWinThread::Delete() {
    if (m_bAutoDelete) delete this;
}

CWnd* CWinThread::GetMainWnd() {
    if (m_pActiveWnd) return m_pActiveWnd;
    return m_pMainWnd;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
    // The window is read before the message, the reverse of the order in which
    // set_question_message stores them, so a reader that sees the new window also sees its
    // message.
    const HWND question = g_question_window.load();
    if (question && pMsg->hwnd == question && pMsg->message == g_question_message.load()) return FALSE;
    // Mouse moves that do not move and the caret's blinking are no reason
    // to run the idle work again.
    static thread_local POINT last_pt{-1, -1};
    static thread_local UINT last_msg = 0;
    // A WM_MOUSEMOVE at 40,30 after another at 40,30 answers FALSE. One at 41,30, or a
    // WM_NCMOUSEMOVE at the same point, answers TRUE and becomes the new reference.
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        if (pMsg->pt.x == last_pt.x && pMsg->pt.y == last_pt.y && pMsg->message == last_msg) return FALSE;
        last_pt = pMsg->pt;
        last_msg = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != WM_TIMER;
}

BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        CWnd* main = GetMainWnd();
        if (main && main->m_hWnd && ::IsWindowVisible(main->m_hWnd)) {
            // The frame's update rules set its bars' buttons.
            ::SendMessageA(main->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
        // TRUE even without a visible main window, so that count 1 follows and frees the temporary
        // objects.
        return TRUE;
    }
    kestrova::afx::delete_temporary_windows();
    kestrova::afx::delete_temporary_menus();
    return FALSE;
}

int CWinThread::Run() {
    LONG idle_count = 0;
    m_idleDue = true;
    m_running = true;
    for (;;) {
        // With an empty queue OnIdle(0) returns TRUE and OnIdle(1) returns FALSE, which clears
        // m_idleDue and lets PumpMessage wait. A message arriving in between ends this loop early;
        // m_idleDue stays set, so the work resumes later.
        while (m_idleDue && !::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idle_count++)) m_idleDue = false;
        }
        do {
            m_dispatchedBefore = kestrova::ui::messages_dispatched();
            if (!PumpMessage()) {
                m_running = false;
                return ExitInstance();
            }
            if (IsIdleMessage(&m_msgCur)) {
                m_idleDue = true;
                idle_count = 0;
            }
        } while (::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::IdleWorkDue() const {
    // With 41 dispatched before the message, its handler sees 42 and the test holds. If a loop
    // inside the handler dispatches another, the count is 43 and the answer is FALSE.
    return m_running && m_idleDue && kestrova::ui::messages_dispatched() == m_dispatchedBefore + 1;
}

BOOL CWinThread::PumpMessage() {
    if (!::GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->hwnd == nullptr) {
        // A thread message: this thread's own map handles it.
        if (const AFX_MSGMAP_ENTRY* e = kestrova::afx::find_entry(GetMessageMap(), pMsg->message, 0, 0)) {
            AFX_MSGCALL call;
            call.message = pMsg->message;
            call.wParam = pMsg->wParam;
            call.lParam = pMsg->lParam;
            e->pfn(this, call);
            return TRUE;
        }
        return FALSE;
    }
    CWnd* main = GetMainWnd();
    if (CWnd::WalkPreTranslateTree(main ? main->m_hWnd : nullptr, pMsg)) return TRUE;
    // A window outside the main window's tree (a modeless popup) still gets
    // the main frame's accelerators.
    if (main && main->m_hWnd) {
        // If the climb ends at the main window, the walk above has already asked it, so it is not
        // asked twice.
        HWND top = pMsg->hwnd;
        for (HWND p = ::GetParent(top); p; p = ::GetParent(top)) top = p;
        if (top != main->m_hWnd) return main->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

CWinThread* AfxGetThread() {
    if (t_thread) return t_thread;
    return AfxGetApp();
}

CWnd* AfxGetMainWnd() {
    CWinThread* t = AfxGetThread();
    return t ? t->GetMainWnd() : nullptr;
}

BOOL AfxPumpMessage() {
    if (CWinThread* t = AfxGetThread()) {
        if (!t->PumpMessage()) {
            // A quit request taken by an inner loop stays for the outer one.
            ::PostQuitMessage(static_cast<int>(t->m_msgCur.wParam));
            return FALSE;
        }
        return TRUE;
    }
    // Reached when there is neither a framework thread nor an application object; the same steps
    // run on a local message.
    MSG msg;
    if (!::GetMessageA(&msg, nullptr, 0, 0)) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        return FALSE;
    }
    if (!AfxPreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return TRUE;
}

BOOL AfxPreTranslateMessage(MSG* pMsg) {
    if (CWinThread* t = AfxGetThread()) return t->PreTranslateMessage(pMsg);
    return CWnd::WalkPreTranslateTree(nullptr, pMsg);
}

void AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }

namespace {
// Created suspended so the priority is set before the thread runs; freed
// when it cannot be created.
CWinThread* start_thread(CWinThread* thread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                         LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
    return thread;
}
}  // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    return start_thread(new CWinThread(pfnThreadProc, pParam), nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    // The class check makes the downcast below valid, as CreateObject's result carries no proof of
    // its type.
    if (pThreadClass == nullptr || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
    auto* thread = static_cast<CWinThread*>(pThreadClass->CreateObject());
    if (thread == nullptr) return nullptr;
    return start_thread(thread, nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

// The exception unwinds the stack, running destructors, up to afx_thread_entry. It is not a
// CException pointer, so the handler in AfxCallWndProc lets it pass. Call this only on threads
// that began in afx_thread_entry, where it is caught.
void AfxEndThread(UINT nExitCode, BOOL bDelete) { throw EndThread{nExitCode, bDelete}; }

namespace kestrova::afx {

void set_question_message(HWND window, UINT message) {
    // Cleared first, so that a loop never pairs the new window with the old
    // message.
    g_question_window.store(nullptr);
    g_question_message.store(message);
    g_question_window.store(window);
}

}  // namespace kestrova::afx
