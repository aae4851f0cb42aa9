#include "reference/help_window.h"

#include <algorithm>

#include "platform/afx/message_map.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"

namespace kestrova::reference {

namespace {

constexpr int kWindowWidth = 420, kWindowHeight = 320;
constexpr int kPopupWidth = 300;
constexpr int kMargin = 10;
constexpr int kLineStep = 16;  // the wheel's and arrow keys' step
constexpr COLORREF kPaper = RGB(255, 255, 240), kInk = RGB(0, 0, 0), kLink = RGB(0, 0, 192);

HFONT MakeFont(int pixels, bool bold, bool underline) {
    return CreateFontA(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline ? TRUE : FALSE, FALSE,
                       ANSI_CHARSET, 0, 0, 0, 0, "Arial");
}

}  // namespace

BEGIN_MESSAGE_MAP(HelpWindow, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_KEYDOWN()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

HelpWindow::HelpWindow(std::function<void(std::size_t)> follow, std::function<void()> closed)
    : m_follow(std::move(follow)), m_closed(std::move(closed)) {
    m_titleFont = MakeFont(16, true, false);
    m_textFont = MakeFont(13, false, false);
    m_linkFont = MakeFont(13, false, true);
}

HelpWindow::~HelpWindow() {
    Hide();
    for (HFONT f : {m_titleFont, m_textFont, m_linkFont})
        if (f) DeleteObject(f);
}

void HelpWindow::Show(const HelpPage& page, HWND owner) {
    const bool popup = page.kind == HelpPageKind::Popup;
    const bool wasPopup = m_page.kind == HelpPageKind::Popup;
    m_page = page;
    m_nScroll = 0;
    if (m_hWnd && popup != wasPopup) Hide();
    if (!m_hWnd) {
        CRect place;
        if (popup) {
            // As tall as its text, at the mouse, kept on the display.
            POINT at{};
            ::GetCursorPos(&at);
            HDC measure = ::GetDC(nullptr);
            const int height = LayOut(measure, false);
            ::ReleaseDC(nullptr, measure);
            place = CRect(at.x, at.y, at.x + kPopupWidth, at.y + height + 2 * kMargin);
        } else {
            RECT ownerRect{0, 0, 640, 480};
            if (owner) ::GetWindowRect(owner, &ownerRect);
            const int x = ownerRect.left + (ownerRect.right - ownerRect.left - kWindowWidth) / 2;
            const int y = ownerRect.top + (ownerRect.bottom - ownerRect.top - kWindowHeight) / 2;
            place = CRect(x, y, x + kWindowWidth, y + kWindowHeight);
        }
        const RECT desk = [] {
            RECT r{0, 0, 0, 0};
            ::GetWindowRect(::GetDesktopWindow(), &r);
            return r;
        }();
        if (desk.right > desk.left) {
            if (place.right > desk.right) place.OffsetRect(desk.right - place.right, 0);
            if (place.bottom > desk.bottom) place.OffsetRect(0, desk.bottom - place.bottom);
            if (place.left < desk.left) place.OffsetRect(desk.left - place.left, 0);
            if (place.top < desk.top) place.OffsetRect(0, desk.top - place.top);
        }
        LPCSTR windowClass = AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_ARROW));
        const DWORD style = WS_POPUP | WS_VISIBLE | WS_BORDER;
        if (!CreateEx(0, windowClass, page.title.c_str(), style, place.left, place.top, place.Width(), place.Height(),
                      owner, nullptr))
            return;
    } else {
        ::SetWindowTextA(m_hWnd, page.title.c_str());
        Invalidate(TRUE);
    }
    SetFocus();
}

void HelpWindow::Hide() {
    if (m_hWnd) DestroyWindow();
    m_jumps.clear();
}

void HelpWindow::CloseByStudent() {
    Hide();
    if (m_closed) m_closed();
}

int HelpWindow::LayOut(HDC dc, bool draw) {
    RECT client{0, 0, m_page.kind == HelpPageKind::Popup ? kPopupWidth : kWindowWidth, 0};
    if (m_hWnd) ::GetClientRect(m_hWnd, &client);
    const int width = std::max(1, static_cast<int>(client.right - client.left) - 2 * kMargin);
    if (draw) m_jumps.clear();
    int y = kMargin - (draw ? m_nScroll : 0);
    SetBkMode(dc, TRANSPARENT);
    auto block = [&](const std::string& text, HFONT font, COLORREF colour) {
        HGDIOBJ old = SelectObject(dc, font);
        RECT r{kMargin, y, kMargin + width, y};
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
        const int height = std::max<int>(static_cast<int>(r.bottom - r.top), 1);
        if (draw) {
            RECT out{kMargin, y, kMargin + width, y + height};
            SetTextColor(dc, colour);
            DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &out, DT_WORDBREAK | DT_NOPREFIX);
        }
        SelectObject(dc, old);
        return CRect(kMargin, y, kMargin + static_cast<int>(r.right - r.left), y + height);
    };
    if (m_page.kind != HelpPageKind::Popup && !m_page.title.empty()) y = block(m_page.title, m_titleFont, kInk).bottom + 8;
    for (std::size_t i = 0; i < m_page.paragraphs.size(); ++i) {
        const HelpParagraph& p = m_page.paragraphs[i];
        if (p.jump) {
            const CRect r = block(p.jump->text.empty() ? p.text : p.jump->text, m_linkFont, kLink);
            if (draw) m_jumps.emplace_back(r, i);
            y = r.bottom + 4;
        } else {
            y = block(p.text, m_textFont, kInk).bottom + 8;
        }
    }
    return y + (draw ? m_nScroll : 0) - kMargin;
}

void HelpWindow::OnPaint() {
    CPaintDC paint(this);
    HDC dc = paint.GetSafeHdc();
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH paper = CreateSolidBrush(kPaper);
    FillRect(dc, &client, paper);
    DeleteObject(paper);
    m_nPageHeight = LayOut(dc, true);
}

void HelpWindow::ScrollBy(int pixels) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int visible = static_cast<int>(client.bottom - client.top) - 2 * kMargin;
    const int most = std::max(0, m_nPageHeight - visible);
    const int next = std::clamp(m_nScroll + pixels, 0, most);
    if (next == m_nScroll) return;
    m_nScroll = next;
    Invalidate(TRUE);
}

void HelpWindow::OnLButtonDown(UINT, CPoint point) {
    if (m_page.kind == HelpPageKind::Popup) {
        CloseByStudent();
        return;
    }
    for (const auto& [rect, paragraph] : m_jumps)
        if (rect.PtInRect(point)) {
            if (m_follow) m_follow(paragraph);
            return;
        }
}

void HelpWindow::OnRButtonDown(UINT, CPoint) {
    if (m_page.kind == HelpPageKind::Popup) CloseByStudent();
}

void HelpWindow::OnKeyDown(UINT key, UINT, UINT) {
    if (m_page.kind == HelpPageKind::Popup || key == VK_ESCAPE) {
        CloseByStudent();
        return;
    }
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int page = std::max(kLineStep, static_cast<int>(client.bottom - client.top) - 2 * kMargin - kLineStep);
    switch (key) {
    case VK_NEXT: ScrollBy(page); break;
    case VK_PRIOR: ScrollBy(-page); break;
    case VK_DOWN: ScrollBy(kLineStep); break;
    case VK_UP: ScrollBy(-kLineStep); break;
    case VK_HOME: ScrollBy(-m_nScroll); break;
    default: break;
    }
}

BOOL HelpWindow::OnMouseWheel(UINT, short delta, CPoint) {
    ScrollBy(-delta / WHEEL_DELTA * 3 * kLineStep);
    return TRUE;
}

}  // namespace kestrova::reference
