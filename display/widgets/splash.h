#pragma once
// The splash window: the course's intro picture with the version text, an
// intro text and one status line, on a user-interface thread of its own so
// that it keeps painting while the main thread loads. It cannot be closed by
// the user; SplashThread::Close closes it.
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/afx/win_thread.h"
#include "platform/afx/wnd.h"
#include "platform/base/cstring.h"
#include "platform/base/sync.h"

class CDib256;
class CPaletteDib256;
class CPolice;

constexpr UINT WM_SPLASHSTATUS = WM_USER + 23;

class SplashWnd : public CWnd {
public:
    SplashWnd();
    ~SplashWnd() override;

    // FALSE when the picture object cannot be made or a window fails.
    BOOL CreateSplash();

    std::atomic<BYTE> m_bCloseAllowed{0};
    std::atomic<BYTE> m_bCreated{0};
    // Set once creation has been tried and failed (no window will come).
    std::atomic<BYTE> m_bFailed{0};

    const CString& GetMessageText() const { return m_strMessage; }
    const CString& GetVersionText() const { return m_strVersion; }
    int GetPictureWidth() const { return m_nWidth; }
    int GetPictureHeight() const { return m_nHeight; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnClose();
    afx_msg LRESULT OnSplashStatus(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CDib256> m_pPicture;
    std::unique_ptr<CPaletteDib256> m_pPalette;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CWnd m_owner;
    BYTE m_bPaletteOwned = 0;
    std::unique_ptr<CPolice> m_pVersionFont;
    CString m_strVersion;
    RECT m_versionRect{};
    std::unique_ptr<CPolice> m_pIntroFont;
    CString m_strIntro;
    RECT m_introRect{};
    std::unique_ptr<CPolice> m_pMessageFont;
    CString m_strMessage;
    RECT m_messageRect{};
};

class SplashThread : public CWinThread {
    DECLARE_DYNCREATE(SplashThread)
public:
    SplashThread();
    ~SplashThread() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    // Main thread: allows closing and closes the window; waits at most 5 s
    // for the window, none once the thread has ended or creation failed,
    // then for the thread's end: the object is not deleted by its thread but
    // by the starter after Close, and the thread reads it until it ends.
    void Close();
    // Main thread: the status line (interface text id; 0 clears it). A
    // status set before the window exists is shown once it does.
    void SetStatus(UINT textId);

    SplashWnd m_wnd;
    std::atomic<BYTE> m_bEnded{0};
    // Set by Close: a window made after Close gave up waiting for it goes
    // at once, so the thread always ends.
    std::atomic<BYTE> m_bCloseAsked{0};
    // Set once the window exists, its creation failed, or the thread ended.
    CEvent m_settled{FALSE, TRUE};

    static constexpr DWORD kCloseWaitMs = 5000;

private:
    // The window as the main thread may reach it (null until it exists and
    // once it goes) and the last status asked for, both under m_lock: the
    // splash thread publishes the window and takes the status in one step.
    std::mutex m_lock;
    HWND m_hPublished = nullptr;
    UINT m_nStatus = 0;
    bool m_bStatusSet = false;
    void Unpublish();
};
