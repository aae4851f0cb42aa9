#pragma once
// CWinThread: a thread of the framework. A worker thread runs one function;
// a user-interface thread runs InitInstance, then its message loop (Run)
// until WM_QUIT, which the destruction of its main window posts, then
// ExitInstance; with m_bAutoDelete (the default) the object deletes itself
// when the thread ends.
#include <cstdint>

#include "platform/afx/cmd_target.h"
#include "platform/base/thread.h"
#include "platform/ui/ui.h"

class CWnd;

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
    DWORD ResumeThread();
    BOOL SetThreadPriority(int nPriority);
    int GetThreadPriority() const { return m_nPriority; }
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance();
    // The message loop: idle work while the queue is empty, then one
    // message at a time through PumpMessage; ends at WM_QUIT with
    // ExitInstance's result.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Takes one message (waiting for it) and dispatches it; FALSE at WM_QUIT.
    virtual BOOL PumpMessage();
    // Called while the queue is empty, lCount counting up from 0; TRUE
    // asks for more idle calls. Count 0 updates the main frame's bars.
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    // Asked while a message is handled: whether Run, which dispatched it,
    // has idle work (OnIdle) still to do for the messages before it. A
    // message that a loop inside a handler dispatched answers FALSE: Run's
    // idle work waits for that loop to end anyway.
    BOOL IdleWorkDue() const;
    virtual CWnd* GetMainWnd();
    // Deletes the object when m_bAutoDelete (the framework's own call when
    // the thread ends).
    virtual void Delete();

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    MSG m_msgCur{};
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;

protected:
    int m_nPriority = THREAD_PRIORITY_NORMAL;
    // Run's state: idle work to do before the queue is waited on, and the
    // thread's dispatch count before the message it is dispatching.
    bool m_idleDue = false;
    uint64_t m_dispatchedBefore = 0;
    bool m_running = false;
    friend DWORD afx_thread_entry(LPVOID);

    DECLARE_MESSAGE_MAP()
};

// A worker thread running pfnThreadProc(pParam), or a user-interface thread
// of a CWinThread class created by its run-time class. The thread object
// deletes itself when the thread ends unless m_bAutoDelete was cleared
// (start it CREATE_SUSPENDED, clear the flag, then ResumeThread).
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Ends the calling framework thread from inside its function.
[[noreturn]] void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
// The framework thread object of the calling thread; the application
// object for the program's main thread and for threads the framework did
// not start.
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
// One message through the calling thread's PumpMessage (modal loops).
BOOL AfxPumpMessage();
// The calling thread's PreTranslateMessage.
BOOL AfxPreTranslateMessage(MSG* pMsg);
void AfxPostQuitMessage(int nExitCode);

namespace kestrova::afx {
// A message that only asks the program something and changes nothing (a
// driving probe's question whether the program is idle): `message` posted
// to `window`. The message loops do not count it as a reason to run their
// idle work again: were it counted, each question would find that work due
// once more, and one who asks often would never see the program idle while
// the work took longer than the pause between questions. One such message
// at a time; a null window forgets it. From any thread.
void set_question_message(HWND window, UINT message);
}  // namespace kestrova::afx
