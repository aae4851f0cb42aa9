#pragma once
// RunWithWaitDialog runs one long operation (opening a course) on a worker
// thread while the user-interface thread shows a modal, captionless waiting
// window animated from the course's "Att" screen file. The window cannot be
// closed by the user; it closes itself once the function has returned.
#include <atomic>
#include <memory>

#include "core/storage/storage_stack.h"
#include "platform/afx/dialog.h"
#include "platform/base/object.h"
#include "platform/base/sync.h"

class CDib;

using WaitFunction = UINT (*)(LPVOID argument, CDialog* waitingDialog);

constexpr UINT kWaitDialogTemplate = 126;

class DialogueAttente : public CDialog {
public:
    explicit DialogueAttente(CWnd* parent);
    ~DialogueAttente() override;

    // Called by the worker once its function has returned: allows closing
    // and, once the window exists, posts WM_CLOSE; the dialog's own thread
    // stops the animation when it closes.
    void WorkerDone();
    // The window exists (or never will: `made` FALSE); WorkerDone waits for it.
    void WindowReady(BOOL made);

    int GetFrameCount() const { return m_nFrameCount; }
    int GetCurrentFrame() const { return m_nCurrentFrame; }
    UINT GetPeriod() const { return m_nPeriod; }
    POINT GetPosition() const { return m_position; }
    BOOL IsScreenLoaded() const { return m_pBackground != nullptr; }
    BOOL IsClosingAllowed() const { return (m_bFlags.load() & kClosingAllowed) != 0; }
    const CDib* GetBackground() const { return m_pBackground.get(); }

    static constexpr BYTE kTimerStarted = 0x01;
    static constexpr BYTE kClosingAllowed = 0x02;
    static constexpr BYTE kRleFrames = 0x04;

    // The window ends with its worker only, a close included: until then
    // the worker may still ask this thread for a box, which a closing
    // program answers at once.
    BOOL ContinueModal() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
    afx_msg BOOL OnQueryNewPalette();
    DECLARE_MESSAGE_MAP()

private:
    void LoadScreen();
    void LoadFrame();
    void KillFrameTimer();

    std::unique_ptr<CDib> m_pBackground;
    std::unique_ptr<CDib> m_pFrame;
    StorageStack m_fileStack;
    StorageStack m_buttonStack;
    StorageStack m_animationStack;
    POINT m_position{0, 0};
    UINT_PTR m_nTimer = 0;
    int m_nFrameCount = 0;
    int m_nCurrentFrame = 0;
    UINT m_nPeriod = 0;
    std::atomic<BYTE> m_bFlags{0};
    std::atomic<HWND> m_hWndShared{nullptr};
    CEvent m_windowReady{FALSE, TRUE};
};

// Handed to the worker thread; lives on RunWithWaitDialog's stack.
class ProgressThreadInfo : public CObject {
public:
    DialogueAttente* m_pDialog = nullptr;
    WaitFunction m_pFunction = nullptr;
    LPVOID m_pArgument = nullptr;
};

// FALSE when the worker cannot be started (the function is then not run);
// TRUE once the function has returned and the dialog is closed.
BOOL RunWithWaitDialog(WaitFunction function, LPVOID argument, int priority, CWnd* parent);

// How many RunWithWaitDialog calls of the process have not returned yet. Their
// work takes real time, whatever the program clock says: a driver of the
// program waits for them instead of moving the clock on.
int WaitDialogsRunning();

// A driver of the program (a step script's "meanwhile" steps) holds the
// worker of each waiting dialog that starts from now on before it runs its
// function, so that what the driver does next reaches the program while the
// wait is on; false lets every held worker go. A held worker goes on by
// itself after `limit_ms` of real time, so that a program that waits for
// its own worker is not stopped for good.
void HoldWaitWorkers(bool hold, int limit_ms = 0);
// How many workers are held now (counted from the moment their dialog
// starts, on its own thread).
int WaitWorkersHeld();
