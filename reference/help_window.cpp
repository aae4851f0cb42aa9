#include "reference/help_window.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "platform/afx/message_map.h"
#include "platform/base/tick.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/display_mode.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"

namespace kestrova::reference {

namespace {

// Sizes for a screen 640 pixels wide.
constexpr int kWindowWidth = 420, kWindowHeight = 320;
constexpr int kPopupWidth = 300;
constexpr int kMargin = 10;
constexpr int kLineStep = 16;  // the wheel's and arrow keys' step
constexpr int kTitlePixels = 16, kTextPixels = 13;
constexpr int kAfterTitle = 8, kAfterParagraph = 8, kAfterJump = 4;
constexpr COLORREF kPaper = RGB(255, 255, 240), kInk = RGB(0, 0, 0), kLink = RGB(0, 0, 192);
// The keyword list's selected keyword: white on dark blue, as a list's.
constexpr COLORREF kSelectedPaper = RGB(0, 0, 128), kSelectedInk = RGB(255, 255, 255);
// Letters typed further apart than this start a new prefix.
constexpr DWORD kTypingPause = 1000;
// The frame: the window frame's line outside, then a raised bevel (colours
// every 8-bit palette of the program holds).
constexpr COLORREF kFrameLight = RGB(255, 255, 255), kFrameShadow = RGB(128, 128, 128),
                   kFrameFace = RGB(192, 192, 192);

// Where a window closed by a press waits for that button's release.
constexpr int kOutOfSight = -32000;

constexpr DWORD kWindowStyle = WS_POPUP | WS_VISIBLE | WS_DLGFRAME;
constexpr DWORD kPopupStyle = WS_POPUP | WS_VISIBLE | WS_BORDER;

HFONT MakeFont(int pixels, bool bold, bool underline) {
    return CreateFontA(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline ? TRUE : FALSE, FALSE,
                       ANSI_CHARSET, 0, 0, 0, 0, "Arial");
}

// The lines DT_WORDBREAK makes of a paragraph in the DC's font: filled at
// blanks, a word wider than the width alone on its line.
std::vector<std::string> BreakLines(HDC dc, const std::string& text, int width) {
    auto extent = [&](const std::string& s) {
        SIZE size{};
        GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &size);
        return static_cast<int>(size.cx);
    };
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t blank = text.find(' ', at);
        const std::size_t end = blank == std::string::npos ? text.size() : blank;
        const std::string word = text.substr(at, end - at);
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && extent(longer) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
        at = end;
        while (at < text.size() && text[at] == ' ') ++at;
    }
    lines.push_back(line);
    return lines;
}

// The window's size for a client area of that size, with the style's frame.
CSize WindowSize(int clientWidth, int clientHeight, DWORD style) {
    RECT r{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    return CSize(r.right - r.left, r.bottom - r.top);
}

}  // namespace

BEGIN_MESSAGE_MAP(HelpWindow, CWnd)
ON_WM_PAINT()
ON_WM_NCPAINT()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_MBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
ON_WM_MBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_MOUSEWHEEL()
ON_WM_KILLFOCUS()
ON_WM_CAPTURECHANGED()
ON_WM_ACTIVATEAPP()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

HelpWindow::HelpWindow(std::function<void(std::size_t)> follow, std::function<void()> closed)
    : m_follow(std::move(follow)), m_closed(std::move(closed)) {}

HelpWindow::~HelpWindow() {
    Close(false);
    DeleteFaces();
}

int HelpWindow::Scaled(int pixels) const { return static_cast<int>(std::lround(pixels * m_scale)); }

void HelpWindow::DeleteFaces() {
    for (Face* f : {&m_title, &m_text, &m_link}) {
        if (f->font) DeleteObject(f->font);
        *f = Face{};
    }
}

void HelpWindow::MakeFaces() {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const double scale = width > 0 ? width / 640.0 : 1.0;
    if (scale == m_scale && m_title.font) return;
    DeleteFaces();
    ForgetLayout();
    m_scale = scale;
    m_title.font = MakeFont(Scaled(kTitlePixels), true, false);
    m_text.font = MakeFont(Scaled(kTextPixels), false, false);
    m_link.font = MakeFont(Scaled(kTextPixels), false, true);
    for (Face* f : {&m_title, &m_text, &m_link}) f->reach = MeasureGlyphReach(f->font);
}

void HelpWindow::Show(const HelpPage& page, HWND owner) {
    const bool popup = page.kind == HelpPageKind::Popup;
    const bool wasPopup = m_page.kind == HelpPageKind::Popup;
    m_page = page;
    m_nScroll = 0;
    m_nSelected = 0;
    m_typed.clear();
    ForgetLayout();
    // The keyboard goes back where it was before help came, however many
    // pages and windows follow one another meanwhile.
    const HWND keyboard = m_hWnd && !m_bGoing ? m_hWndKeyboard : ::GetFocus();
    // A popup is made anew at the mouse, sized for its text; so is a window
    // a press has just closed.
    if (m_hWnd && (popup || wasPopup || m_nReleaseAwaited)) Close(false);
    MakeFaces();
    if (!m_hWnd) {
        const DWORD style = popup ? kPopupStyle : kWindowStyle;
        CRect place;
        if (popup) {
            // As tall as its text, at the mouse, kept on the display.
            POINT at{};
            ::GetCursorPos(&at);
            const int width = Scaled(kPopupWidth) - WindowSize(0, 0, style).cx;
            HDC measure = ::GetDC(nullptr);
            const int height = PageHeight(measure, width);
            ::ReleaseDC(nullptr, measure);
            const CSize size = WindowSize(width, height + 2 * Scaled(kMargin), style);
            place = CRect(at.x, at.y, at.x + size.cx, at.y + size.cy);
        } else {
            RECT ownerRect{0, 0, 640, 480};
            if (owner) ::GetWindowRect(owner, &ownerRect);
            const int width = Scaled(kWindowWidth), height = Scaled(kWindowHeight);
            const int x = ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2;
            const int y = ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2;
            place = CRect(x, y, x + width, y + height);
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
        m_bGoing = false;
        LPCSTR windowClass = AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_ARROW));
        if (!CreateEx(0, windowClass, page.title.c_str(), style, place.left, place.top, place.Width(), place.Height(),
                      owner, nullptr))
            return;
    } else {
        ::SetWindowTextA(m_hWnd, page.title.c_str());
        Invalidate(TRUE);
    }
    m_hWndKeyboard = keyboard != m_hWnd ? keyboard : nullptr;
    SetFocus();
    // Every click comes to the window first, wherever it lands.
    if (m_hWnd) SetCapture();
}

void HelpWindow::Hide() { Close(true); }

void HelpWindow::Close(bool giveBack) {
    m_nReleaseAwaited = 0;
    if (m_hWnd && !m_bGoing) {
        m_bGoing = true;
        // Only a keyboard the window still holds goes back: one that went
        // on to a box or another screen stays there.
        const bool held = ::GetFocus() == m_hWnd;
        DestroyWindow();
        if (giveBack && held) GiveKeyboardBack();
    }
    m_hWndKeyboard = nullptr;
    m_jumps.clear();
}

void HelpWindow::GiveKeyboardBack() {
    const HWND to = m_hWndKeyboard;
    m_hWndKeyboard = nullptr;
    // The window going has made its owner active, whose screen took the
    // keyboard; the control that had it takes it again, if it is still
    // there to type into. One that went with its screen, or is hidden or
    // disabled now, leaves the keyboard where the screen shown put it.
    if (!to || !::IsWindow(to) || !::IsWindowVisible(to) || !::IsWindowEnabled(to)) return;
    const HWND root = ::GetAncestor(to, GA_ROOT);
    if (!root || !::IsWindowEnabled(root)) return;
    // Something else took the activation meanwhile (a box of the program).
    if (const HWND active = ::GetActiveWindow(); active && active != root) return;
    ::SetFocus(to);
}

void HelpWindow::CloseByStudent() {
    Close(true);
    if (m_closed) m_closed();
}

void HelpWindow::ForgetLayout() {
    m_blocks.clear();
    m_nLaidWidth = -1;
    m_nNextBlock = 0;
    m_nNextTop = 0;
    m_bLaidOut = false;
}

void HelpWindow::LayOutTo(HDC dc, int clientWidth, int bottom) {
    const int margin = Scaled(kMargin);
    if (clientWidth != m_nLaidWidth) {
        ForgetLayout();
        m_nLaidWidth = clientWidth;
        m_nNextTop = margin;
    }
    const int width = std::max(1, clientWidth - 2 * margin);
    const std::size_t count = m_page.paragraphs.size() + 1;
    while (!m_bLaidOut && m_nNextTop < bottom) {
        const std::size_t at = m_nNextBlock++;
        m_bLaidOut = m_nNextBlock >= count;
        Block block;
        int after = 0;
        std::string text;
        if (at == 0) {
            // The title, on a topic window only.
            if (m_page.kind == HelpPageKind::Popup || m_page.title.empty()) continue;
            text = m_page.title;
            block.isTitle = true;
            block.face = &m_title;
            block.colour = kInk;
            after = Scaled(kAfterTitle);
        } else {
            const HelpParagraph& p = m_page.paragraphs[at - 1];
            block.isJump = p.jump.has_value();
            block.jump = at - 1;
            text = block.isJump && !p.jump->text.empty() ? p.jump->text : p.text;
            block.face = block.isJump ? &m_link : &m_text;
            block.colour = block.isJump ? kLink : kInk;
            after = Scaled(block.isJump ? kAfterJump : kAfterParagraph);
        }
        HGDIOBJ old = SelectObject(dc, block.face->font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        block.lines = BreakLines(dc, text, width);
        for (const std::string& line : block.lines) {
            SIZE size{};
            GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &size);
            block.widest = std::max(block.widest, static_cast<int>(size.cx));
        }
        SelectObject(dc, old);
        block.top = m_nNextTop;
        block.height = std::max(1, static_cast<int>(block.lines.size()) * static_cast<int>(tm.tmHeight));
        m_nNextTop = block.top + block.height + after;
        m_blocks.push_back(std::move(block));
    }
}

int HelpWindow::PageHeight(HDC dc, int clientWidth) {
    LayOutTo(dc, clientWidth, INT_MAX);
    return m_nNextTop - Scaled(kMargin);
}

void HelpWindow::OnPaint() {
    CPaintDC paint(this);
    HDC dc = paint.GetSafeHdc();
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH paper = CreateSolidBrush(kPaper);
    FillRect(dc, &client, paper);
    DeleteObject(paper);
    const int width = client.right - client.left, height = client.bottom - client.top;
    // What comes into sight, and a margin's worth on either side (what the
    // glyphs reach past their lines stands in the gaps).
    const int margin = Scaled(kMargin);
    LayOutTo(dc, width, m_nScroll + height + margin);
    m_jumps.clear();
    SetBkMode(dc, TRANSPARENT);
    const int from = m_nScroll - margin, to = m_nScroll + height + margin;
    // The blocks stand in page order: the first in sight is found by its top.
    auto first = std::upper_bound(m_blocks.begin(), m_blocks.end(), from,
                                  [](int y, const Block& b) { return y < b.top + b.height; });
    const int lineWidth = std::max(1, width - 2 * margin);
    for (auto b = first; b != m_blocks.end() && b->top < to; ++b) {
        const int top = b->top - m_nScroll;
        HGDIOBJ old = SelectObject(dc, b->face->font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        const bool selected = IsIndex() && b->isJump && b->jump == m_nSelected;
        if (selected) {
            const RECT mark{margin - 2, top, margin + std::min(b->widest, lineWidth) + 2, top + b->height};
            HBRUSH brush = CreateSolidBrush(kSelectedPaper);
            FillRect(dc, &mark, brush);
            DeleteObject(brush);
        }
        SetTextColor(dc, selected ? kSelectedInk : b->colour);
        // Each line drawn whole: the gaps between blocks and the margins
        // hold what the glyphs reach past their lines.
        for (std::size_t i = 0; i < b->lines.size(); ++i)
            DrawWholeLine(dc, b->lines[i], margin, margin + lineWidth, top + static_cast<int>(i) * tm.tmHeight,
                          DT_LEFT | DT_NOPREFIX, b->face->reach);
        SelectObject(dc, old);
        if (b->isJump)
            m_jumps.emplace_back(CRect(margin, top, margin + std::min(b->widest, lineWidth), top + b->height), b->jump);
    }
}

// The window system paints no frame: the window draws its own, the window
// frame's line around it and, for the topic window, a raised bevel inside.
void HelpWindow::OnNcPaint() {
    RECT w{};
    GetWindowRect(&w);
    CWindowDC dc(this);
    auto ring = [&](int inset, COLORREF topLeft, COLORREF bottomRight) {
        const int left = inset, top = inset;
        const int right = w.right - w.left - inset, bottom = w.bottom - w.top - inset;
        if (right - left < 2 || bottom - top < 2) return;
        dc.FillSolidRect(left, top, right - left, 1, topLeft);
        dc.FillSolidRect(left, top, 1, bottom - top, topLeft);
        dc.FillSolidRect(left, bottom - 1, right - left, 1, bottomRight);
        dc.FillSolidRect(right - 1, top, 1, bottom - top, bottomRight);
    };
    const COLORREF line = GetSysColor(COLOR_WINDOWFRAME);
    ring(0, line, line);
    if (m_page.kind == HelpPageKind::Popup) return;
    ring(1, kFrameLight, kFrameShadow);
    ring(2, kFrameFace, kFrameFace);
}

void HelpWindow::ScrollBy(int pixels) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int visible = static_cast<int>(client.bottom - client.top) - 2 * Scaled(kMargin);
    // The page laid out as far as the scroll could reach: its end, when it
    // comes before, stops the scroll there.
    int most = INT_MAX;
    if (HDC dc = ::GetDC(m_hWnd)) {
        const int reach = m_nScroll + std::max(pixels, 0) + static_cast<int>(client.bottom - client.top);
        LayOutTo(dc, static_cast<int>(client.right - client.left), reach + Scaled(kMargin));
        ::ReleaseDC(m_hWnd, dc);
        if (m_bLaidOut) most = std::max(0, m_nNextTop - Scaled(kMargin) - visible);
    }
    const int next = std::clamp(m_nScroll + pixels, 0, most);
    if (next == m_nScroll) return;
    m_nScroll = next;
    Invalidate(TRUE);
}

bool HelpWindow::PressCloses(CPoint point) const {
    if (IsPopup()) return true;
    // The window holds the mouse: the point may lie anywhere on the screen.
    CRect window;
    GetWindowRect(&window);
    ClientToScreen(&point);
    return !window.PtInRect(point);
}

bool HelpWindow::Pressed(UINT button, CPoint point) {
    if (m_nReleaseAwaited) {
        // Another button while the first is still down: the first one's
        // release may never come here.
        CloseByStudent();
        return true;
    }
    if (!PressCloses(point)) return false;
    m_nReleaseAwaited = button;
    // Out of sight, not hidden: a hidden window loses the mouse and the
    // focus at once, and the release, wherever the input's thread sends it
    // after that, would reach the window below (a right one opening its
    // menu). Moved off the screen it keeps both until the release comes.
    SetWindowPos(nullptr, kOutOfSight, kOutOfSight, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void HelpWindow::Released(UINT button) {
    if (m_nReleaseAwaited == button) CloseByStudent();
}

void HelpWindow::OnLButtonDown(UINT, CPoint point) {
    if (Pressed(MK_LBUTTON, point)) return;
    for (const auto& [rect, paragraph] : m_jumps)
        if (rect.PtInRect(point)) {
            if (m_follow) m_follow(paragraph);
            return;
        }
}

void HelpWindow::OnRButtonDown(UINT, CPoint point) { Pressed(MK_RBUTTON, point); }
void HelpWindow::OnMButtonDown(UINT, CPoint point) { Pressed(MK_MBUTTON, point); }
void HelpWindow::OnLButtonUp(UINT, CPoint) { Released(MK_LBUTTON); }
void HelpWindow::OnRButtonUp(UINT, CPoint) { Released(MK_RBUTTON); }
void HelpWindow::OnMButtonUp(UINT, CPoint) { Released(MK_MBUTTON); }

void HelpWindow::OnMouseMove(UINT flags, CPoint) {
    // The awaited release went elsewhere (the machine's pointer left the
    // program's window with the button down).
    if (m_nReleaseAwaited && !(flags & m_nReleaseAwaited)) CloseByStudent();
}

BOOL HelpWindow::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->hwnd != m_hWnd || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return CWnd::PreTranslateMessage(pMsg);
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) {
        const UINT key = static_cast<UINT>(pMsg->wParam);
        Key(key, pMsg->lParam);
        // The keyword list reads the letters a key types (the character
        // comes next, to this window); the keys that act alone type none.
        if (pMsg->message == WM_KEYDOWN && m_hWnd && !m_bGoing && IsIndex() && key != VK_RETURN &&
            key != VK_ESCAPE && key != VK_TAB && key != VK_BACK)
            ::TranslateMessage(pMsg);
    } else if (pMsg->message == WM_CHAR) {
        Typed(static_cast<unsigned char>(pMsg->wParam), pMsg->time);
    }
    return TRUE;
}

void HelpWindow::Key(UINT key, LPARAM flags) {
    const bool held = (flags & (1 << 30)) != 0;  // a repeat, or down before the window came
    if (IsPopup()) {
        // Shift, Ctrl and Alt wait for the key they go with (Alt+F4 closes
        // the popup only).
        const bool modifier =
            key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || (key >= VK_LSHIFT && key <= VK_RMENU);
        if (!held && !modifier) CloseByStudent();
        return;
    }
    const bool alt = (flags & (1 << 29)) != 0;
    if (!held && (key == VK_ESCAPE || (alt && key == VK_F4))) {
        CloseByStudent();
        return;
    }
    if (IndexKey(key, held)) return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int step = Scaled(kLineStep);
    const int page = std::max(step, static_cast<int>(client.bottom - client.top) - 2 * Scaled(kMargin) - step);
    switch (key) {
    case VK_NEXT: ScrollBy(page); break;
    case VK_PRIOR: ScrollBy(-page); break;
    case VK_DOWN: ScrollBy(step); break;
    case VK_UP: ScrollBy(-step); break;
    case VK_HOME: ScrollBy(-m_nScroll); break;
    default: break;
    }
}

void HelpWindow::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    Key(key, static_cast<LPARAM>(MAKELONG(repeat, flags)));
}

void HelpWindow::OnChar(UINT ch, UINT, UINT) { Typed(static_cast<unsigned char>(ch), ::GetTickCount()); }

const HelpWindow::Block* HelpWindow::BlockOf(HDC dc, int width, std::size_t paragraph) {
    if (paragraph >= m_page.paragraphs.size()) return nullptr;
    if (width != m_nLaidWidth) LayOutTo(dc, width, 0);
    // Paragraph n is the page's block n + 1, laid after the title's (when
    // there is one): one block more at a time until it is laid.
    while (m_nNextBlock < paragraph + 2 && !m_bLaidOut) LayOutTo(dc, width, m_nNextTop + 1);
    if (m_nNextBlock < paragraph + 2) return nullptr;
    const std::size_t at = paragraph + (!m_blocks.empty() && m_blocks.front().isTitle ? 1 : 0);
    return at < m_blocks.size() ? &m_blocks[at] : nullptr;
}

void HelpWindow::Select(std::size_t paragraph) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int width = static_cast<int>(client.right - client.left);
    const int height = static_cast<int>(client.bottom - client.top);
    HDC dc = ::GetDC(m_hWnd);
    if (!dc) return;
    const Block* block = BlockOf(dc, width, paragraph);
    ::ReleaseDC(m_hWnd, dc);
    if (!block) return;
    m_nSelected = paragraph;
    // In sight with a margin's room; the first keyword with the title above it.
    const int margin = Scaled(kMargin);
    int scroll = m_nScroll;
    if (paragraph == 0)
        scroll = 0;
    else if (block->top - margin < scroll)
        scroll = block->top - margin;
    else if (block->top + block->height + margin > scroll + height)
        scroll = block->top + block->height + margin - height;
    m_nScroll = std::max(0, scroll);
    Invalidate(TRUE);
}

bool HelpWindow::IndexKey(UINT key, bool held) {
    if (!IsIndex()) return false;
    const std::size_t count = m_page.paragraphs.size();
    const std::size_t selected = std::min(m_nSelected, count - 1);
    if (key == VK_RETURN) {
        // Opens the keyword's topic, as a click on it does (this page goes).
        if (!held && m_follow) m_follow(selected);
        return true;
    }
    std::size_t next = selected;
    switch (key) {
    case VK_HOME: next = 0; break;
    case VK_END: next = count - 1; break;
    case VK_DOWN: next = std::min(selected + 1, count - 1); break;
    case VK_UP: next = selected > 0 ? selected - 1 : 0; break;
    case VK_NEXT:
    case VK_PRIOR: {
        // A page's height on from the selected keyword, one keyword at the least.
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        const int width = static_cast<int>(client.right - client.left);
        const int step = Scaled(kLineStep);
        const int page =
            std::max(step, static_cast<int>(client.bottom - client.top) - 2 * Scaled(kMargin) - step);
        HDC dc = ::GetDC(m_hWnd);
        if (!dc) return true;
        if (const Block* from = BlockOf(dc, width, selected)) {
            if (key == VK_NEXT) {
                const int target = from->top + page;
                while (next + 1 < count) {
                    const Block* b = BlockOf(dc, width, next + 1);
                    if (!b || (b->top > target && next > selected)) break;
                    ++next;
                }
            } else {
                const int target = from->top - page;
                while (next > 0) {
                    const Block* b = BlockOf(dc, width, next - 1);
                    if (!b || (b->top < target && next < selected)) break;
                    --next;
                }
            }
        }
        ::ReleaseDC(m_hWnd, dc);
        break;
    }
    default: return false;
    }
    m_typed.clear();
    Select(next);
    return true;
}

void HelpWindow::Typed(unsigned char ch, DWORD time) {
    if (!IsIndex() || ch < 0x20 || ch == 0x7F) return;
    if (time - m_typedAt > kTypingPause) m_typed.clear();
    m_typedAt = time;
    // Blanks and punctuation add nothing: the index compares letters.
    const std::string letters = IndexLetters(std::string(1, static_cast<char>(ch)));
    if (letters.empty()) return;
    m_typed += letters;
    // The first keyword that begins with them; none: the selection stays.
    for (std::size_t i = 0; i < m_page.paragraphs.size(); ++i)
        if (IndexLetters(m_page.paragraphs[i].text).starts_with(m_typed)) {
            Select(i);
            return;
        }
}

void HelpWindow::OnKillFocus(CWnd* next) {
    // The keyboard is on its way elsewhere (a box, a screen entered): it
    // stays there.
    if (!m_bGoing && (!next || next->m_hWnd != m_hWnd)) {
        Close(false);
        if (m_closed) m_closed();
    }
}

void HelpWindow::OnCaptureChanged(CWnd* next) {
    if (!m_bGoing && (!next || next->m_hWnd != m_hWnd)) CloseByStudent();
}

void HelpWindow::OnActivateApp(BOOL active, DWORD) {
    if (IsPopup() && !active && !m_bGoing) CloseByStudent();
}

void HelpWindow::OnClose() {
    if (!m_bGoing) CloseByStudent();
}

void HelpWindow::OnDestroy() {
    // Destroyed by another (its owner going): the viewer hears of it.
    if (!m_bGoing) {
        m_bGoing = true;
        m_nReleaseAwaited = 0;
        if (m_closed) m_closed();
    }
    Default();
}

BOOL HelpWindow::OnMouseWheel(UINT, short delta, CPoint) {
    ScrollBy(-delta / WHEEL_DELTA * 3 * Scaled(kLineStep));
    return TRUE;
}

}  // namespace kestrova::reference
