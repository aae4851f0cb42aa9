/*
 * Shows a small popup text beside the pointer once it rests over a registered window. The owner
 * feeds messages to RelayEvent, which finds the tool under the pointer and starts a delay; the
 * expired delay comes back through OnTimer as a WM_TIMER message built there, and Show then sets
 * the text, places the window and starts the display and poll timers. Setting the text is what
 * sizes the window, so placement has to follow it. m_bIdle, m_hCurrentTool and m_lastPoint carry
 * the state from one message to the next.
 */
#include "display/text/tooltip.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "display/text/font_install.h"
#include "display/text/glyph_reach.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/display_mode.h"

#ifndef CLIP_EMBEDDED
#define CLIP_EMBEDDED (8 << 4)
#endif

namespace {

enum : UINT_PTR { kDelayTimer = 1, kDisplayTimer = 2, kPollTimer = 3 };

// Shared by every tip and made once: the class and the font, with how far
// the font's glyphs reach past its cell.
LPCSTR g_className = nullptr;
HFONT g_font = nullptr;
GlyphReach g_reach;

// Falls back to 96 without a screen DC or a positive answer, because the constructor divides by
// the result.
int screen_ppi() {
    HDC dc = GetDC(nullptr);
    const int ppi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return ppi > 0 ? ppi : 96;
}

bool same_point(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

}  // namespace

BEGIN_MESSAGE_MAP(ToolTip, CWnd)
ON_WM_PAINT()
ON_WM_NCPAINT()
ON_MESSAGE(WM_SETTEXT, OnSetText)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

ToolTip::ToolTip(int languageIndex, int alignment) {
    m_nAlignment = alignment == 0 ? DT_LEFT : alignment == 2 ? DT_RIGHT : DT_CENTER;
    if (!g_className) g_className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS);
    // The first tip made fixes the font: later tips reuse it whatever languageIndex they pass.
    if (!g_font) {
        const FontDescription& d = GetInstallFont().GetDescriptions(languageIndex)[3];
        const bool wide = d.charset == 128 || d.charset == 129 || d.charset == 134 || d.charset == 136;
        const int s = wide ? 11 : 8;
        const int ppi = screen_ppi();
        // The ppi cancels out again but for rounding: with s = 8, 96 ppi gives 10, while 120 ppi
        // gives 13 and then 13 * 96 / 120 = 10.4, so at a ratio of 1 both end as 10. The minus
        // sign makes GDI take it as character height, not cell height.
        const int h = ppi * s / 72;
        LOGFONTA lf{};
        lf.lfHeight = static_cast<LONG>(-(h * 96.0 / ppi * d.ratio));
        lf.lfWeight = FW_NORMAL;
        // lf starts zeroed and the copy stops one short of the array, so a long face name is cut
        // but still ends in a null.
        std::strncpy(lf.lfFaceName, d.face, LF_FACESIZE - 1);
        lf.lfCharSet = d.charset;
        lf.lfOutPrecision = OUT_TT_PRECIS;
        lf.lfClipPrecision = CLIP_EMBEDDED;
        g_font = CreateFontIndirectA(&lf);
        g_reach = MeasureGlyphReach(g_font);
    }
}

ToolTip::~ToolTip() {
    // Done here, while the object is still a ToolTip, so that OnDestroy can stop the timers.
    if (m_hWnd) DestroyWindow();
}

BOOL ToolTip::Create(CWnd* owner, DWORD style) {
    return CreateEx(0, g_className, "tooltip", style | WS_POPUP | WS_BORDER, 0, 0, 0, 0,
                    owner ? owner->m_hWnd : nullptr, nullptr);
}

void ToolTip::AddTool(CWnd* window, LPCSTR text) {
    if (!window || !window->m_hWnd) return;
    Tool tool;
    tool.hwnd = window->m_hWnd;
    // The marker is a pointer value, not a string, so it is tested before text is copied. A null
    // text registers a tool with an empty text, for which no tip appears.
    tool.ask = text == reinterpret_cast<LPCSTR>(-1);
    if (!tool.ask && text) tool.text = text;
    m_tools[tool.hwnd] = tool;
}

void ToolTip::Activate(BOOL active) {
    const BYTE now = active ? 1 : 0;
    if (now == m_bActive) return;
    m_bActive = now;
    if (!now) {
        StopDelay();
        Hide();
        // Forgetting the tool makes the next move after reactivation start a full show delay.
        m_hCurrentTool = nullptr;
    }
}

// Takes p in screen coordinates, as MSG::pt holds it. Where tools overlap, the first in handle
// order wins, not the topmost window.
HWND ToolTip::ToolAt(POINT p) const {
    for (const auto& [hwnd, tool] : m_tools) {
        if (!::IsWindow(hwnd) || !::IsWindowVisible(hwnd)) continue;
        RECT r{};
        ::GetWindowRect(hwnd, &r);
        if (::PtInRect(&r, p)) return hwnd;
    }
    return nullptr;
}

// Idle means that no delay is pending; RelayEvent branches on it.
void ToolTip::StopDelay() {
    if (m_nDelayTimer && m_hWnd) KillTimer(kDelayTimer);
    m_nDelayTimer = 0;
    m_bIdle = 1;
}

// Leaves m_hCurrentTool set, so after a click or a timeout the tip stays away while the pointer
// remains on the same tool, unless an asking tool changes its answer.
void ToolTip::Hide() {
    if (m_hWnd) {
        ShowWindow(SW_HIDE);
        if (m_nDisplayTimer) KillTimer(kDisplayTimer);
        if (m_nPollTimer) KillTimer(kPollTimer);
    }
    m_nDisplayTimer = 0;
    m_nPollTimer = 0;
}

void ToolTip::StartDelay(POINT p, HWND tool, int delay) {
    m_lastPoint = p;
    m_hCurrentTool = tool;
    if (m_hWnd) m_nDelayTimer = SetTimer(kDelayTimer, static_cast<UINT>(delay));
    m_bIdle = 0;
}

// SendMessage returns after the window has handled the message, so it can fill the local string.
// The result tells the caller whether the text differs from the last one.
BOOL ToolTip::AskText(Tool& tool) {
    CString answer = tool.text;
    ::SendMessageA(tool.hwnd, WM_GETTOOLTIPTEXT, reinterpret_cast<WPARAM>(&answer),
                   reinterpret_cast<LPARAM>(tool.hwnd));
    const BOOL changed = answer != tool.text;
    tool.text = answer;
    return changed;
}

void ToolTip::RelayEvent(const MSG* msg) {
    if (!m_bActive || !msg || !m_hWnd) return;
    const POINT p = msg->pt;
    switch (msg->message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
            StopDelay();
            Hide();
            return;
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
        case WM_TIMER:
            break;
        default:
            // Keyboard messages dismiss the tip as a click does; other messages leave it alone.
            if (msg->message >= 0x100 && msg->message <= 0x108) {
                StopDelay();
                Hide();
            }
            return;
    }
    const HWND t = ToolAt(p);
    if (!t) {
        Hide();
        m_hCurrentTool = nullptr;
        return;
    }
    if (!m_bIdle) {
        // A real move restarts the wait, so the tip appears only after the pointer has rested for
        // a whole delay. A repeated position must not restart it.
        if (same_point(p, m_lastPoint)) return;
        if (m_nDelayTimer) KillTimer(kDelayTimer);
        StartDelay(p, t, m_nShowDelay);
        return;
    }
    // Reached when the delay runs out over an unmoved pointer, and also from a poll, in which case
    // Show asks an asking tool again.
    if (msg->message == WM_TIMER && same_point(p, m_lastPoint)) {
        Show(t, p.x, p.y);
        return;
    }
    if (!m_hCurrentTool) {
        StartDelay(p, t, m_nShowDelay);
        return;
    }
    if (t == m_hCurrentTool) {
        auto it = m_tools.find(t);
        // The new answer is handed to Show, which would otherwise ask the window a second time.
        if (it != m_tools.end() && it->second.ask && AskText(it->second)) {
            Hide();
            Show(t, p.x, p.y, &it->second.text);
        }
        return;
    }
    Hide();
    // Going straight from one tool to another takes the shorter delay.
    StartDelay(p, t, m_nReshowDelay);
}

void ToolTip::Show(HWND toolWindow, int x, int y, const CString* given) {
    StopDelay();
    if (m_nDisplayTimer) KillTimer(kDisplayTimer);
    if (m_nPollTimer) KillTimer(kPollTimer);
    m_nDisplayTimer = m_nPollTimer = 0;
    m_lastPoint = POINT{x, y};
    CString text;
    if (given) {
        text = *given;
    } else {
        auto it = m_tools.find(toolWindow);
        if (it != m_tools.end()) {
            if (it->second.ask) AskText(it->second);
            text = it->second.text;
        }
    }
    text.TrimLeft();
    text.TrimRight();
    // Runs OnSetText, which resizes the window; the rectangle read next depends on it.
    SetWindowText(text);
    RECT w{};
    GetWindowRect(&w);
    const int width = w.right - w.left, height = w.bottom - w.top;
    // A 32 pixel cursor gives c = 21, so the tip starts 21 pixels below the pointer. If it would
    // pass the screen's bottom it goes above instead: y = 1070 and height 20 on a 1080 screen give
    // 1070 - 20 - 10 = 1040.
    const int c = 2 * GetSystemMetrics(SM_CYCURSOR) / 3;
    int left = x, top = y + c;
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (left + width > sw) left = sw - width;
    if (top + height > sh) top = y - height - c / 2;
    SetWindowPos(nullptr, left, top, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER | (text.IsEmpty() ? 0 : SWP_SHOWWINDOW));
    if (!text.IsEmpty()) {
        Invalidate();
        UpdateWindow();
    }
    // The timers start for an empty text too, so an asking tool that had nothing to say is still
    // polled.
    m_nDisplayTimer = SetTimer(kDisplayTimer, static_cast<UINT>(m_nDisplayTime));
    m_nPollTimer = SetTimer(kPollTimer, kPollPeriod);
}

LRESULT ToolTip::OnSetText(WPARAM, LPARAM) {
    // The text must be stored first, since it is read back and measured below.
    const LRESULT stored = Default();
    CString text;
    GetWindowText(text);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, g_font);
    int widest = 0;
    // Measures each line by itself: "ab\ncd" gives the ranges 0 to 2 and 3 to 5, then start = 6
    // ends the loop.
    for (int start = 0; start <= text.GetLength();) {
        int end = text.Find('\n', start);
        if (end < 0) end = text.GetLength();
        SIZE s{};
        GetTextExtentPoint32A(dc, static_cast<LPCSTR>(text) + start, end - start, &s);
        widest = std::max<int>(widest, s.cx);
        start = end + 1;
    }
    RECT r{0, 0, widest, 0};
    DrawTextA(dc, text, text.GetLength(), &r, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    // DrawText is used for the height; the width goes back to the measured one.
    r.right = r.left + widest;
    SIZE blank{};
    GetTextExtentPoint32A(dc, " ", 1, &blank);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The border, then one blank left and right and a pixel above and below,
    // and room for the glyphs that pass the font's cell (an accented
    // capital's accent). The border is the style's: the window may still be
    // empty (as made), with no client area to tell it by.
    RECT bordered{0, 0, 0, 0};
    AdjustWindowRectEx(&bordered, GetStyle(), FALSE, GetExStyle());
    const int borderX = bordered.right - bordered.left;
    const int borderY = bordered.bottom - bordered.top;
    // OnPaint insets the lines by the same margin: a widest line of 100 and a blank of 3 make a
    // client width of 106, which leaves 100 to draw in.
    m_nMargin = blank.cx;
    const int width = (r.right - r.left) + borderX + 2 * blank.cx;
    const int height = (r.bottom - r.top) + borderY + 2 + g_reach.above + g_reach.below;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return stored;
}

void ToolTip::OnPaint() {
    CPaintDC dc(this);
    RECT r{};
    GetClientRect(&r);
    dc.FillSolidRect(&r, kBackground);
    char text[256] = {};
    GetWindowTextA(m_hWnd, text, sizeof text);
    HGDIOBJ old = ::SelectObject(dc.m_hDC, g_font);
    dc.SetBkMode(TRANSPARENT);
    // One line for each of the text's lines (the tip is as wide as its
    // widest line, so none wraps), each in a box that takes in the glyphs
    // passing the font's cell.
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc.m_hDC, &tm);
    const std::string all = text;
    int top = r.top + 1 + g_reach.above;
    for (size_t start = 0; start <= all.size(); top += tm.tmHeight) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        // The split is at the line feed, so a carriage return before it would otherwise be drawn.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        DrawWholeLine(dc.m_hDC, line, r.left + m_nMargin, r.right - m_nMargin, top, m_nAlignment, g_reach);
        start = end + 1;
    }
    ::SelectObject(dc.m_hDC, old);
}

// The window system paints no frame: the tip draws the pixel of its
// WS_BORDER itself, in the window frame's colour.
void ToolTip::OnNcPaint() {
    RECT w{};
    GetWindowRect(&w);
    CWindowDC dc(this);
    const RECT frame{0, 0, w.right - w.left, w.bottom - w.top};
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    ::FrameRect(dc.m_hDC, &frame, brush);
    DeleteObject(brush);
}

void ToolTip::OnTimer(UINT_PTR id) {
    if (id == kDelayTimer || id == kPollTimer) {
        if (id == kDelayTimer) {
            // SetTimer repeats until killed, and the delay has to fire once.
            KillTimer(kDelayTimer);
            m_nDelayTimer = 0;
        }
        // Must precede RelayEvent, which would otherwise take the delay as still pending and
        // return or restart it.
        m_bIdle = 1;
        MSG m{};
        m.hwnd = m_hCurrentTool;
        m.message = WM_TIMER;
        GetCursorPos(&m.pt);
        RelayEvent(&m);
    } else if (id == kDisplayTimer) {
        Hide();
    } else {
        CWnd::OnTimer(id);
    }
}

void ToolTip::OnDestroy() {
    // The timers are killed while the window handle is still valid.
    StopDelay();
    Hide();
    CWnd::OnDestroy();
}
