// The "RICHEDIT" class: a read-only page of rich text. The document is read
// once per EM_STREAMIN; its layout at the client width is kept until the
// content or the width changes, and EM_FORMATRANGE keeps one more for the
// device it last formatted for, until EM_FORMATRANGE with NULL frees it.
#include "platform/afx/rich_edit.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/afx/rtf_layout.h"
#include "platform/base/code_page.h"
#include "platform/afx/wide_window.h"
#include "platform/gdi/gdi.h"
#include "platform/resources/library.h"

namespace kestrova::afx {

namespace {

constexpr const char* kModuleName = "RICHED32.DLL";
// A page larger than this is cut short: course pages are a few kilobytes.
constexpr size_t kMaxStream = 8u << 20;
constexpr int kWheelLines = 3;

// The state of one window, owned through its extra bytes from WM_NCCREATE to WM_NCDESTROY. Both
// layouts are built from doc and must be dropped when it changes; replace_content does that.
struct RichState {
    rtf::Document doc;
    std::unique_ptr<rtf::Layout> layout;  // at the client width
    // No client width matches -1, since client_width gives at least 1.
    int layout_width = -1;
    // An index into the layout's lines, not a character position; a narrower or wider window
    // changes what it points at.
    int first_line = 0;
    COLORREF background = 0;
    bool system_background = true;
    DWORD event_mask = 0;
    // Kept to answer WM_GETFONT; drawing uses the fonts of the document's layout.
    HFONT font = nullptr;
    // EM_FORMATRANGE's layout and the device it was made for.
    std::unique_ptr<rtf::Layout> format_layout;
    int format_width = -1, format_dpi_x = 0, format_dpi_y = 0;
};

// Null before WM_NCCREATE and after WM_NCDESTROY.
RichState* state_of(HWND h) { return reinterpret_cast<RichState*>(GetWindowLongPtrA(h, 0)); }

COLORREF background_of(const RichState& s) {
    return s.system_background ? static_cast<COLORREF>(GetSysColor(COLOR_WINDOW)) : s.background;
}

int client_width(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return std::max(1, static_cast<int>(r.right - r.left));
}
int client_height(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return std::max(0, static_cast<int>(r.bottom - r.top));
}

// Gives the layout for the present client width, rebuilding it if the width or the content
// changed. The reference holds until the next rebuild or replace_content, so callers must not keep
// it across messages.
const rtf::Layout& layout_of(HWND h, RichState& s) {
    const int w = client_width(h);
    if (!s.layout || s.layout_width != w) {
        // A memory DC for the screen, needed just to measure the characters.
        HDC measure = CreateCompatibleDC(nullptr);
        s.layout = std::make_unique<rtf::Layout>(s.doc, measure, w);
        DeleteDC(measure);
        s.layout_width = w;
    }
    return *s.layout;
}

// The last first line that still fills the window (the end of the text at
// its bottom), or 0 when everything shows.
int max_first_line(HWND h, RichState& s) {
    const rtf::Layout& l = layout_of(h, s);
    const int visible = client_height(h);
    const auto& lines = l.lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (l.height() - lines[i].top <= visible) return static_cast<int>(i);
    // Reached when even the last line is taller than the window: that line is then the furthest
    // one can scroll.
    return lines.empty() ? 0 : static_cast<int>(lines.size() - 1);
}

void scroll_to(HWND h, RichState& s, int line) {
    line = std::clamp(line, 0, max_first_line(h, s));
    if (line == s.first_line) return;
    s.first_line = line;
    InvalidateRect(h, nullptr, TRUE);
}

// Counts the whole lines that fit from the first visible one, which is the step of the page keys.
int lines_per_page(HWND h, RichState& s) {
    const rtf::Layout& l = layout_of(h, s);
    const auto& lines = l.lines();
    if (lines.empty()) return 1;
    const int from = std::min(s.first_line, static_cast<int>(lines.size()) - 1);
    const int top = lines[static_cast<size_t>(from)].top;
    int n = 0;
    for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i) {
        if (lines[i].top + lines[i].height - top > client_height(h)) break;
        ++n;
    }
    // At least one, or the page keys would stick at a line taller than the window.
    return std::max(1, n);
}

// The one place where the document changes: it drops both layouts and goes back to the top, so no
// line index or cached width outlives the text it belonged to.
void replace_content(HWND h, RichState& s, rtf::Document doc) {
    s.doc = std::move(doc);
    s.layout.reset();
    s.format_layout.reset();
    s.format_width = -1;
    s.layout_width = -1;
    s.first_line = 0;
    InvalidateRect(h, nullptr, TRUE);
}

// Pulls the stream through the callback until it reports an error, delivers nothing or reaches the
// size limit, then replaces the content with what has arrived, also after an error. The result is
// the number of bytes kept.
LRESULT stream_in(HWND h, RichState& s, WPARAM format, EDITSTREAM* es) {
    if (!es || !es->pfnCallback) return 0;
    std::string data;
    BYTE buffer[4096];
    es->dwError = 0;
    for (;;) {
        LONG got = 0;
        const DWORD r = es->pfnCallback(es->dwCookie, buffer, static_cast<LONG>(sizeof buffer), &got);
        if (r != 0) {
            es->dwError = r;
            break;
        }
        if (got <= 0) break;
        // The callback's count is held to the buffer's size, so a larger answer cannot read past
        // it.
        const size_t n = std::min(static_cast<size_t>(got), sizeof buffer);
        // A block that would pass the limit is left out whole.
        if (data.size() + n > kMaxStream) break;
        data.append(reinterpret_cast<const char*>(buffer), n);
    }
    if ((format & SF_RTF) != 0) replace_content(h, s, rtf::read_rtf(data).document);
    else replace_content(h, s, rtf::plain_document(data, CP_ACP));
    return static_cast<LRESULT>(data.size());
}

// Renders (or only measures) the text from chrg.cpMin into the rectangle
// rc, both in twips of the device's resolution; returns the position of the
// first character that did not fit.
LRESULT format_range(RichState& s, BOOL render, FORMATRANGE* fr) {
    if (!fr) {
        s.format_layout.reset();
        s.format_width = -1;
        return 0;
    }
    // Either DC can stand in for the other: the target decides the measures, hdc receives the
    // drawing.
    HDC target = fr->hdcTarget ? fr->hdcTarget : fr->hdc;
    HDC draw_dc = fr->hdc ? fr->hdc : target;
    if (!target) return 0;
    const int tdx = std::max(1, GetDeviceCaps(target, LOGPIXELSX));
    const int tdy = std::max(1, GetDeviceCaps(target, LOGPIXELSY));
    // For example 8640 twips (six inches) at 600 dpi are 3600 pixels.
    const int width = std::max(1, rtf::twips_to_pixels(fr->rc.right - fr->rc.left, tdx));
    // The cache is matched by width and resolution, not by DC, so the pages of a print job share
    // one layout as long as the rectangle keeps its width.
    if (!s.format_layout || s.format_width != width || s.format_dpi_x != tdx || s.format_dpi_y != tdy) {
        s.format_layout = std::make_unique<rtf::Layout>(s.doc, target, width);
        s.format_width = width;
        s.format_dpi_x = tdx;
        s.format_dpi_y = tdy;
    }
    const rtf::Layout& l = *s.format_layout;
    const auto& lines = l.lines();
    const long length = static_cast<long>(l.text_length());
    const long from = std::clamp<long>(fr->chrg.cpMin, 0, length);
    // Any negative end means the end of the text; otherwise the end cannot lie before the start.
    const long to = fr->chrg.cpMax < 0 ? length : std::clamp<long>(fr->chrg.cpMax, from, length);
    if (from >= length || lines.empty()) return from;
    const int first = l.line_of_char(from);
    const int room = rtf::twips_to_pixels(fr->rc.bottom - fr->rc.top, tdy);
    const int top = lines[static_cast<size_t>(first)].top;
    int last = first;
    // Takes whole lines while they fit the height. The character limit is tested after the first
    // line, so a range inside one line still gets that line.
    while (last < static_cast<int>(lines.size())) {
        const rtf::Line& line = lines[static_cast<size_t>(last)];
        if (line.first_char >= to && last > first) break;
        if (line.top + line.height - top > room) break;
        ++last;
        // The line that carries the page break is still on this page; the next call starts after
        // it.
        if (line.page_break) break;
    }
    if (render && draw_dc && last > first) {
        const int ddx = std::max(1, GetDeviceCaps(draw_dc, LOGPIXELSX));
        const int ddy = std::max(1, GetDeviceCaps(draw_dc, LOGPIXELSY));
        l.draw(draw_dc, rtf::twips_to_pixels(fr->rc.left, ddx), rtf::twips_to_pixels(fr->rc.top, ddy), first, last, top,
               static_cast<COLORREF>(GetSysColor(COLOR_WINDOWTEXT)));
    }
    const long next = last < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(last)].first_char : length;
    // When not even one line fits, the result is the start position itself, so a caller that loops
    // over pages must stop if the position does not advance.
    return std::min(std::max(next, from), to);
}

// Fills the whole client area and then draws the lines, which is why WM_ERASEBKGND has nothing to
// do.
void paint(HWND h, RichState& s, HDC dc) {
    RECT r{};
    GetClientRect(h, &r);
    HBRUSH b = CreateSolidBrush(background_of(s));
    FillRect(dc, &r, b);
    DeleteObject(b);
    const rtf::Layout& l = layout_of(h, s);
    const auto& lines = l.lines();
    if (lines.empty()) return;
    const int first = std::clamp(s.first_line, 0, static_cast<int>(lines.size()) - 1);
    const int top = lines[static_cast<size_t>(first)].top;
    // The last line taken may be cut off by the bottom edge; the clip below keeps it inside.
    int last = first;
    while (last < static_cast<int>(lines.size()) && lines[static_cast<size_t>(last)].top - top < r.bottom) ++last;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    l.draw(dc, 0, 0, first, last, top, static_cast<COLORREF>(GetSysColor(COLOR_WINDOWTEXT)));
    RestoreDC(dc, saved);
}

// The window procedure. It creates the state with the window, and once that is gone leaves every
// message to the default procedure.
LRESULT rich_edit_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        SetWindowLongPtrA(h, 0, reinterpret_cast<LONG_PTR>(new RichState));
        return DefWindowProcA(h, msg, wp, lp);
    }
    RichState* s = state_of(h);
    if (!s) return DefWindowProcA(h, msg, wp, lp);
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
            if (cs && cs->lpszName && *cs->lpszName) SendMessageA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cs->lpszName));
            return 0;
        }
        case WM_NCDESTROY:
            delete s;
            // Messages that still come after this find no state and never touch the freed one.
            SetWindowLongPtrA(h, 0, 0);
            return DefWindowProcA(h, msg, wp, lp);
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lp);
            const std::string_view t = text ? std::string_view(text) : std::string_view();
            // Text is taken as RTF by its opening characters here, whereas EM_STREAMIN goes by the
            // format flag.
            if (t.substr(0, 5) == "{\\rtf") replace_content(h, *s, rtf::read_rtf(t).document);
            else replace_content(h, *s, rtf::plain_document(t, CP_ACP));
            return TRUE;
        }
        case WM_GETTEXT: {
            if (wp == 0 || lp == 0) return 0;
            const std::string ansi = from_utf16(s->doc.plain_text());
            // One byte is kept for the terminator: a buffer of 10 gets at most 9 bytes of text.
            // The test for 0 above keeps this subtraction from wrapping.
            const size_t n = std::min(ansi.size(), static_cast<size_t>(wp) - 1);
            std::copy_n(ansi.data(), n, reinterpret_cast<char*>(lp));
            reinterpret_cast<char*>(lp)[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(from_utf16(s->doc.plain_text()).size());
        case EM_STREAMIN:
            return stream_in(h, *s, wp, reinterpret_cast<EDITSTREAM*>(lp));
        case EM_SETBKGNDCOLOR: {
            // Read before the change, since the answer is the colour that was in effect, system
            // colour included.
            const COLORREF previous = background_of(*s);
            s->system_background = wp != 0;
            s->background = static_cast<COLORREF>(lp);
            InvalidateRect(h, nullptr, TRUE);
            return static_cast<LRESULT>(previous);
        }
        case EM_FORMATRANGE:
            return format_range(*s, static_cast<BOOL>(wp), reinterpret_cast<FORMATRANGE*>(lp));
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(std::max<size_t>(1, layout_of(h, *s).lines().size()));
        case EM_GETFIRSTVISIBLELINE:
            return s->first_line;
        case EM_LINESCROLL:
            scroll_to(h, *s, s->first_line + static_cast<int>(lp));
            return TRUE;
        case EM_SETREADONLY:
        case EM_HIDESELECTION:
            return TRUE;
        case EM_SETEVENTMASK: {
            const DWORD previous = s->event_mask;
            s->event_mask = static_cast<DWORD>(lp);
            return static_cast<LRESULT>(previous);
        }
        case EM_GETEVENTMASK:
            return static_cast<LRESULT>(s->event_mask);
        case WM_SETFONT:
            s->font = reinterpret_cast<HFONT>(wp);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(s->font);
        case WM_GETDLGCODE:
            // Without this a dialog would use the arrow keys to move between its controls.
            return DLGC_WANTARROWS;
        case WM_MOUSEWHEEL: {
            const int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
            // A positive delta scrolls towards the start: 120 is one notch, so three lines back.
            scroll_to(h, *s, s->first_line - notches * kWheelLines);
            return 0;
        }
        case WM_LBUTTONDOWN:
            // Scrolling by keys needs the focus; a click gives it.
            SetFocus(h);
            return 0;
        case WM_KEYDOWN:
            switch (wp) {
                case VK_UP: scroll_to(h, *s, s->first_line - 1); return 0;
                case VK_DOWN: scroll_to(h, *s, s->first_line + 1); return 0;
                case VK_PRIOR: scroll_to(h, *s, s->first_line - lines_per_page(h, *s)); return 0;
                case VK_NEXT: scroll_to(h, *s, s->first_line + lines_per_page(h, *s)); return 0;
                case VK_HOME: scroll_to(h, *s, 0); return 0;
                case VK_END: scroll_to(h, *s, max_first_line(h, *s)); return 0;
                default: return DefWindowProcA(h, msg, wp, lp);
            }
        case WM_CHAR:
            return 0;  // nothing is typed into it
        case WM_SIZE:
            // A new size can lower the furthest first line, so the present one is clamped again.
            // scroll_to repaints just when the line changes, hence the separate invalidation.
            scroll_to(h, *s, s->first_line);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            if (dc) paint(h, *s, dc);
            EndPaint(h, &ps);
            return 0;
        }
        default:
            return DefWindowProcA(h, msg, wp, lp);
    }
}

void register_rich_edit_class() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
        wc.lpfnWndProc = rich_edit_proc;
        // Room for the RichState pointer at offset 0; without it the window could not store its
        // state.
        wc.cbWndExtra = sizeof(void*);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = RICHEDIT_CLASSA;
        RegisterClassA(&wc);
    });
}

}  // namespace

void register_rich_edit_module() {
    static std::once_flag once;
    std::call_once(once, [] { register_builtin_module(kModuleName, {}); });
}

}  // namespace kestrova::afx

BOOL AfxInitRichEdit() {
    // Runs once, and its result is kept, a failure too. The built-in module must be registered
    // before LoadLibraryA asks for its name.
    static HMODULE module = [] {
        kestrova::afx::register_rich_edit_module();
        return LoadLibraryA("RICHED32.DLL");
    }();
    if (module) kestrova::afx::register_rich_edit_class();
    return module != nullptr;
}

IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The window class has to exist before the window is created.
    if (!AfxInitRichEdit()) return FALSE;
    return CWnd::Create(RICHEDIT_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}
