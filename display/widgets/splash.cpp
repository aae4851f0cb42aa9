#include "display/widgets/splash.h"

#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "display/bitmaps/dib.h"
#include "display/bitmaps/dib_dc.h"
#include "display/text/font_table.h"
#include "platform/base/tick.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/cursor.h"
#include "platform/ui/display_mode.h"

namespace {

int screen_bits() {
    HDC dc = GetDC(nullptr);
    const int bits = dc ? GetDeviceCaps(dc, BITSPIXEL) : 8;
    if (dc) ReleaseDC(nullptr, dc);
    return bits;
}

std::unique_ptr<CPolice> copy_of(int entry, double points) {
    auto font = std::make_unique<CPolice>();
    if (TableFont(entry).GetSafeHandle() && font->CreateCopy(TableFont(entry))) font->SetSize(points, FALSE, FALSE);
    return font;
}

}  // namespace

BEGIN_MESSAGE_MAP(SplashWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_CLOSE()
ON_MESSAGE(WM_SPLASHSTATUS, OnSplashStatus)
END_MESSAGE_MAP()

SplashWnd::SplashWnd() = default;

SplashWnd::~SplashWnd() {
    if (m_hWnd) DestroyWindow();
    if (m_owner.m_hWnd) m_owner.DestroyWindow();
}

BOOL SplashWnd::CreateSplash() {
    const CString path = g_CourseConfig.GetFolder() + g_CourseConfig.GetIntroPicture();
    if (FileExists(path) && screen_bits() >= 8) {
        m_pPicture = std::make_unique<CDib256>();
        if (!m_pPicture) return FALSE;
        try {
            if (m_pPicture->ReadFile(path)) {
                m_pPalette = std::make_unique<CPaletteDib256>();
                if (m_pPalette->CreateFromDib(m_pPicture.get())) {
                    m_bPaletteOwned = 1;
                } else {
                    m_pPalette.reset();
                }
                m_nWidth = m_pPicture->GetWidth();
                m_nHeight = m_pPicture->GetHeight();
            } else {
                m_pPicture.reset();
            }
        } catch (CException* e) {
            e->Delete();
            m_pPicture.reset();
            m_pPalette.reset();
        }
    }
    LPCSTR ownerClass = AfxRegisterWndClass(0);
    if (!m_owner.CreateEx(0, ownerClass, "", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          nullptr, nullptr))
        return FALSE;
    LPCSTR splashClass = AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_ARROW));
    return CreateEx(0, splashClass, "", WS_POPUP | WS_VISIBLE, 0, 0, m_nWidth, m_nHeight, m_owner.m_hWnd, nullptr);
}

int SplashWnd::OnCreate(LPCREATESTRUCT cs) {
    m_bCreated = 1;
    if (CWnd::OnCreate(cs) == -1) return -1;
    m_pVersionFont = copy_of(3, g_CourseConfig.GetVersionIntroSize());
    m_versionRect = g_CourseConfig.GetVersionIntroRect();
    m_strVersion = g_CourseConfig.GetFormatVersion() + g_CourseConfig.GetPostVersion();
    m_pIntroFont = copy_of(3, g_CourseConfig.GetIntroTextSize());
    m_introRect = g_CourseConfig.GetIntroTextRect();
    m_strIntro = g_CourseConfig.GetIntroText();
    m_pMessageFont = copy_of(2, 7);
    m_messageRect = g_CourseConfig.GetIntroMsgRect();
    m_strMessage.Empty();
    CenterWindow();
    SetForegroundWindow();
    if (m_pPalette) {
        CClientDC dc(this);
        CPalette* old = dc.SelectPalette(m_pPalette.get(), FALSE);
        dc.RealizePalette();
        if (old) {
            dc.SelectPalette(old, TRUE);
            dc.RealizePalette();
        }
        Invalidate(TRUE);
    }
    return 0;
}

void SplashWnd::OnPaint() {
    CPaintDC dc(this);
    CPalette* oldPalette = nullptr;
    if (m_pPalette) {
        oldPalette = dc.SelectPalette(m_pPalette.get(), TRUE);
        dc.RealizePalette();
    }
    if (m_pPicture) m_pPicture->Draw(&dc, 0, 0);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.GetTextColor();
    CFont* oldFont = nullptr;
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    struct Line {
        const CString& text;
        CPolice* font;
        RECT rect;
        COLORREF colour;
    };
    const Line lines[] = {{m_strMessage, m_pMessageFont.get(), m_messageRect, RGB(0, 0, 0)},
                          {m_strVersion, m_pVersionFont.get(), m_versionRect, RGB(57, 66, 107)},
                          {m_strIntro, m_pIntroFont.get(), m_introRect, RGB(0, 0, 0)}};
    for (const Line& l : lines) {
        if (l.font && l.font->GetSafeHandle()) {
            CFont* previous = dc.SelectObject(l.font);
            if (!oldFont) oldFont = previous;
        }
        dc.SetTextColor(l.colour);
        RECT r = l.rect;
        dc.DrawText(l.text, &r, format);
    }
    if (oldFont) dc.SelectObject(oldFont);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    if (oldPalette) dc.SelectPalette(oldPalette, TRUE);
}

void SplashWnd::OnLButtonDown(UINT, CPoint) {}

void SplashWnd::OnClose() {
    if (!m_bCloseAllowed) return;
    CWnd::OnClose();
}

LRESULT SplashWnd::OnSplashStatus(WPARAM wParam, LPARAM) {
    if (wParam == 0)
        m_strMessage.Empty();
    else
        LoadUiText(m_strMessage, static_cast<UINT>(wParam));
    InvalidateRect(&m_messageRect, TRUE);
    return 0;
}

IMPLEMENT_DYNCREATE(SplashThread, CWinThread)

SplashThread::SplashThread() {
    // The starter deletes the object once Close has returned, so that Close
    // never reads a thread object the thread has already deleted.
    m_bAutoDelete = FALSE;
}

SplashThread::~SplashThread() = default;

BOOL SplashThread::InitInstance() {
    BOOL made = m_wnd.CreateSplash();
    if (made && m_bCloseAsked) {
        // Close stopped waiting for this window and will not close it.
        m_wnd.DestroyWindow();
        made = FALSE;
    }
    if (made) m_pMainWnd = &m_wnd;
    else m_wnd.m_bFailed = 1;
    if (made) {
        UINT status = 0;
        bool statusSet = false;
        {
            std::lock_guard g(m_lock);
            m_hPublished = m_wnd.m_hWnd;
            status = m_nStatus;
            statusSet = m_bStatusSet;
        }
        // A status set before the window existed (later ones are sent).
        if (statusSet) m_wnd.SendMessage(WM_SPLASHSTATUS, status, 0);
    }
    m_settled.SetEvent();
    // Without a window no WM_QUIT would ever come: the thread ends at once.
    return made;
}

int SplashThread::ExitInstance() {
    // The window goes on its own thread, before the thread reports its end:
    // windows a thread leaves behind are destroyed when it exits, and by then
    // the starter may already have deleted this object (and the window in it).
    Unpublish();
    if (m_wnd.m_hWnd && ::IsWindow(m_wnd.m_hWnd)) m_wnd.DestroyWindow();
    m_bEnded = 1;
    m_settled.SetEvent();
    return CWinThread::ExitInstance();
}

namespace {
// Waits for `object` while answering what other threads send to this one:
// the splash thread sends to the starter's windows (activation, its window's
// end) and would otherwise wait on a thread that waits on it.
void WaitAnsweringSends(HANDLE object, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        DWORD left = INFINITE;
        if (timeoutMs != INFINITE) {
            DWORD spent = ::GetTickCount() - start;
            if (spent >= timeoutMs) return;
            left = timeoutMs - spent;
        }
        if (::MsgWaitForMultipleObjects(1, &object, FALSE, left, QS_SENDMESSAGE) != WAIT_OBJECT_0 + 1) return;
    }
}
}  // namespace

void SplashThread::Close() {
    m_bCloseAsked = 1;
    m_wnd.m_bCloseAllowed = 1;
    // At most 5 s for the window, none once the thread has settled.
    WaitAnsweringSends(m_settled.m_hObject, kCloseWaitMs);
    HWND window = nullptr;
    {
        std::lock_guard g(m_lock);
        window = m_hPublished;
    }
    if (window && ::IsWindow(window)) ::SendMessageA(window, WM_CLOSE, 0, 0);
    // The thread reads its object (and the window in it) until it ends, and
    // the starter deletes the object next: wait for the end with no limit.
    // The window has been closed, or goes as soon as it is made, so the end
    // comes; a limit on the program clock could run out while the thread
    // still works (a test's clock moves on its own) and leave it a freed
    // object.
    if (m_hThread) WaitAnsweringSends(m_hThread, INFINITE);
}

void SplashThread::SetStatus(UINT textId) {
    HWND window = nullptr;
    {
        std::lock_guard g(m_lock);
        m_nStatus = textId;
        m_bStatusSet = true;
        window = m_hPublished;
    }
    if (window && ::IsWindow(window)) ::SendMessageA(window, WM_SPLASHSTATUS, textId, 0);
}

void SplashThread::Unpublish() {
    std::lock_guard g(m_lock);
    m_hPublished = nullptr;
}
