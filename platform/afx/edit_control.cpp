// The "Edit" class: single-line and multi-line edits with a selection
// (anchor and caret), the dialog keys' whole-text selection, the EM_*
// messages, EN_* notifications to the parent, and a plain look. Text is
// kept in UTF-16; positions count UTF-16 units (one per character of the
// single-byte ANSI code pages).
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/afx/control_paint.h"
#include "platform/afx/controls.h"
#include "platform/afx/wide_window.h"
#include "platform/gdi/gdi.h"

namespace kestrova::afx {

namespace {

// A span of EditState::text in UTF-16 units. lines_of builds the spans afresh on each call, so
// they go stale once the text, font or width changes. "ab\r\ncd" gives {0,2} and {4,2}: the gap
// between two lines is the hard break, while soft-wrapped lines touch.
struct Line {
    int start;
    int length;  // without the line break
};

// One per window: allocated at WM_NCCREATE, held in the window's extra bytes and deleted at
// WM_NCDESTROY. Both anchor and caret must stay within 0 and the text's length, because they are
// used unchecked as substr and index arguments.
struct EditState {
    std::u16string text;
    // The end of the selection that stays put while Shift or the mouse moves the caret. It may lie
    // after the caret, so ranges are taken through sel_min and sel_max; equal values mean no
    // selection.
    int anchor = 0;
    int caret = 0;
    bool modified = false;
    // The most UTF-16 units the whole text may reach through replace_selection. WM_SETTEXT does
    // not consult it, so the text can already be longer.
    int limit = 30000;
    bool focus = false;
    bool tracking = false;
    // An index into the result of lines_of, so soft-wrapped lines count as lines of their own.
    int first_line = 0;  // multi-line: the top line shown
    int first_char = 0;  // single-line: the first character shown
    // The handle given by WM_SETFONT. It is not owned here and so is not deleted with the state.
    HFONT font = nullptr;
    // The whole text as it was before the last undoable edit: one level, exchanged with the
    // current text by EM_UNDO.
    std::u16string undo;
    bool can_undo = false;
};

// The clipboard of the edits (the program's own: no other program shares it).
std::u16string& clipboard() {
    static std::u16string c;
    return c;
}

// Null until WM_NCCREATE has stored the state and again after WM_NCDESTROY; edit_proc tests for
// that before it uses the state.
EditState* state_of(HWND h) { return reinterpret_cast<EditState*>(GetWindowLongPtrA(h, 0)); }
LONG style_of(HWND h) { return GetWindowLongA(h, GWL_STYLE); }
bool multiline(HWND h) { return (style_of(h) & ES_MULTILINE) != 0; }

int sel_min(const EditState& s) { return std::min(s.anchor, s.caret); }
int sel_max(const EditState& s) { return std::max(s.anchor, s.caret); }
int text_len(const EditState& s) { return static_cast<int>(s.text.size()); }

// The edit's measures follow the font it draws with: a line is as high as
// the font and a character as wide as the font draws it (tabs expanded as
// DrawText expands them). Without a font of its own that is the device
// context's (the system font). Without a drawing layer the plain cell
// stands for every character.
class Measure {
public:
    // Holds a device context for the object's lifetime. The context is saved before the font is
    // selected so that the destructor can put the old font back. If no context is to be had, the
    // plain line height set at the member stays in force.
    Measure(HWND h, const EditState& s) : h_(h), password_((GetWindowLongA(h, GWL_STYLE) & ES_PASSWORD) != 0) {
        dc_ = GetDC(h);
        if (!dc_) return;
        saved_ = SaveDC(dc_);
        if (s.font) SelectObject(dc_, s.font);
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc_, &tm) && tm.tmHeight > 0) line_height_ = tm.tmHeight;
    }
    // The restore comes before the release, so the caller's font is no longer selected into the
    // context when it is handed back.
    ~Measure() {
        if (!dc_) return;
        RestoreDC(dc_, saved_);
        ReleaseDC(h_, dc_);
    }
    // A copy would restore and release the same device context a second time.
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    int line_height() const { return line_height_; }
    // The width of text as a line starting with it shows it.
    int width(std::u16string text) const {
        // Measures the asterisks that paint draws, so caret and mouse positions match what is on
        // the screen.
        if (password_) text.assign(text.size(), u'*');
        if (!dc_) return static_cast<int>(text.size()) * kPlainCharWidth;
        std::u16string expanded;
        for (char16_t c : text) {
            // Fills up to the next multiple of eight characters: after "ab" a tab adds 6 blanks,
            // after eight characters it adds 8. The count runs from the start of the given text,
            // so text with tabs has to be passed from its line's start.
            if (c == u'\t') expanded.append(8 - expanded.size() % 8, u' ');
            else expanded += c;
        }
        SIZE size{};
        GetTextExtentPoint32W(dc_, reinterpret_cast<LPCWSTR>(expanded.data()), static_cast<int>(expanded.size()), &size);
        return size.cx;
    }

private:
    HWND h_;
    bool password_;
    HDC dc_ = nullptr;
    int saved_ = 0;
    int line_height_ = kPlainLineHeight;
};

int text_width(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    // Two pixels narrower than the client area; the left one is the margin at which paint and
    // point_from_char begin the text. At least 1, even for a window with no width.
    return std::max(1, static_cast<int>(r.right - r.left - 2));
}
int visible_lines(HWND h, const Measure& m) {
    RECT r;
    GetClientRect(h, &r);
    // Counts whole lines only: a height of 50 with lines of 16 gives 3. The minimum of 1 keeps the
    // scrolling sums valid in a very low window.
    return std::max(1, static_cast<int>((r.bottom - r.top) / m.line_height()));
}

// How many characters of text from `from` (at most `most`) fit in `width`
// pixels, at least one.
int fitting(const Measure& m, const std::u16string& text, int from, int most, int width) {
    // Starts at 1 even if that character is wider than the width; otherwise the wrapping loop in
    // lines_of would not advance and would never end.
    int n = 1;
    while (n < most && m.width(text.substr(static_cast<size_t>(from), static_cast<size_t>(n + 1))) <= width) ++n;
    return n;
}

// Lines of a multi-line edit: hard breaks at "\r\n" and, without
// ES_AUTOHSCROLL, soft breaks at the client width (after a space when one
// is near).
std::vector<Line> lines_of(HWND h, const EditState& s) {
    // Ends with at least one entry, even for empty text, which is why callers index the line of a
    // position without testing for an empty list.
    std::vector<Line> lines;
    const int n = text_len(s);
    if (!multiline(h)) return {Line{0, n}};
    const bool wrap = !(style_of(h) & (ES_AUTOHSCROLL | WS_HSCROLL));
    const Measure m(h, s);
    const int width = text_width(h);
    int start = 0;
    for (;;) {
        int end = start;
        while (end < n && s.text[static_cast<size_t>(end)] != u'\r' && s.text[static_cast<size_t>(end)] != u'\n') ++end;
        int at = start;
        // Cuts off one soft line per turn while the rest is too wide. With room for 7 characters,
        // "hello world" is first cut at 7, inside "world"; the search backwards finds the blank at
        // 5 and moves the cut to 6, giving {0,6} and then {6,5}. A word with no blank before it on
        // the line is split where the width ends.
        while (wrap && m.width(s.text.substr(static_cast<size_t>(at), static_cast<size_t>(end - at))) > width) {
            int cut = at + fitting(m, s.text, at, end - at, width);
            if (s.text[static_cast<size_t>(cut)] == u' ') {
                ++cut;  // the blank after the last word that fits ends the line
            } else {
                for (int k = cut; k > at; --k)
                    if (s.text[static_cast<size_t>(k - 1)] == u' ') {
                        cut = k;
                        break;
                    }
            }
            lines.push_back(Line{at, cut - at});
            at = cut;
        }
        // The remainder after the soft breaks, or the whole line if there were none. An empty line
        // between two hard breaks is added here with length 0.
        lines.push_back(Line{at, end - at});
        // Only text that does not end in a break stops here at once. After "ab\r\n" the loop runs
        // once more with start 4 and adds {4,0}, the empty last line where the caret can stand.
        if (end >= n) break;
        // Steps over "\r\n" as one break of two units; a lone '\r' or '\n' is a break of one.
        start = end + ((end + 1 < n && s.text[static_cast<size_t>(end)] == u'\r' &&
                        s.text[static_cast<size_t>(end + 1)] == u'\n')
                           ? 2
                           : 1);
        if (start > n) break;
    }
    return lines;
}

int line_of(const std::vector<Line>& lines, int pos) {
    for (size_t i = lines.size(); i-- > 0;)
        if (pos >= lines[i].start) return static_cast<int>(i);
    return 0;
}

void sync_window_text(HWND h, const EditState& s) {
    // Other threads read the window's text directly: keep it current.
    const std::string ansi = style_of(h) & ES_PASSWORD ? std::string(s.text.size(), '*') : from_utf16(s.text);
    // Goes straight to DefWindowProcA: sending WM_SETTEXT to the window would come back through
    // edit_proc and replace the text with this ANSI or asterisk copy.
    DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ansi.c_str()));
}

void scroll_to_caret(HWND h, EditState& s) {
    const Measure m(h, s);
    if (multiline(h)) {
        const auto lines = lines_of(h, s);
        const int line = line_of(lines, s.caret);
        const int shown = visible_lines(h, m);
        int first = s.first_line;
        if (line < first) first = line;
        if (line >= first + shown) first = line - shown + 1;
        if (first != s.first_line) {
            s.first_line = first;
            notify_parent(h, EN_VSCROLL);
        }
    } else {
        // The first character shown keeps the caret inside the width.
        const int width = text_width(h);
        int first = s.first_char;
        // A caret left of the view becomes the first character shown. For one too far right, the
        // loop below drops characters from the left until the text up to the caret fits.
        if (s.caret < first) first = s.caret;
        while (first < s.caret &&
               m.width(s.text.substr(static_cast<size_t>(first), static_cast<size_t>(s.caret - first))) > width)
            ++first;
        if (first != s.first_char) {
            s.first_char = first;
            notify_parent(h, EN_HSCROLL);
        }
    }
}

void changed(HWND h, EditState& s) {
    // The flag, the window text and the scroll position are all up to date before the parent is
    // told, so a handler of EN_UPDATE or EN_CHANGE that asks for the text gets the new one.
    s.modified = true;
    sync_window_text(h, s);
    scroll_to_caret(h, s);
    InvalidateRect(h, nullptr, FALSE);
    notify_parent(h, EN_UPDATE);
    notify_parent(h, EN_CHANGE);
}

// Replaces the selection; false (and EN_MAXTEXT) when the limit forbids.
bool replace_selection(HWND h, EditState& s, std::u16string insert, bool can_undo) {
    const LONG style = style_of(h);
    if (!multiline(h)) {
        // A single line keeps only the text before a line break.
        const size_t br = insert.find_first_of(u"\r\n");
        // Pasting "one\r\ntwo" into a single-line edit therefore inserts "one".
        if (br != std::u16string::npos) insert.resize(br);
    }
    for (char16_t& c : insert) {
        // Changes the case of the letters a to z and A to Z only; accented letters pass through as
        // they are.
        if ((style & ES_UPPERCASE) && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    const int lo = sel_min(s), hi = sel_max(s);
    // The selected text is about to go, so its length counts as free. With a limit of 10, 9
    // characters and 3 of them selected, there is room for 4.
    const int room = s.limit - (text_len(s) - (hi - lo));
    if (static_cast<int>(insert.size()) > room) {
        // With no room at all the text and the selection stay untouched. An empty insert is let
        // through, so deleting still works when the text is at or over the limit.
        if (room <= 0 && !insert.empty()) {
            notify_parent(h, EN_MAXTEXT);
            return false;
        }
        // Inserts as much as fits and still reports the limit. The room can be negative when
        // WM_SETTEXT has loaded more than the limit; without the max it would turn into a huge
        // size_t.
        insert.resize(static_cast<size_t>(std::max(room, 0)));
        notify_parent(h, EN_MAXTEXT);
    }
    if (can_undo) {
        // Taken before the replacement below, as it must hold the text from before the edit.
        s.undo = s.text;
        s.can_undo = true;
    }
    s.text.replace(static_cast<size_t>(lo), static_cast<size_t>(hi - lo), insert);
    // Leaves no selection and puts the caret after the inserted text. This has to precede changed,
    // which scrolls to the caret and needs it within the new text.
    s.anchor = s.caret = lo + static_cast<int>(insert.size());
    changed(h, s);
    return true;
}

void set_selection(HWND h, EditState& s, int anchor, int caret) {
    const int n = text_len(s);
    // Clamping here lets callers pass raw numbers, such as those of EM_SETSEL, without checking
    // them first.
    s.anchor = std::clamp(anchor, 0, n);
    s.caret = std::clamp(caret, 0, n);
    scroll_to_caret(h, s);
    InvalidateRect(h, nullptr, FALSE);
}

int char_from_point(HWND h, const EditState& s, POINT pt) {
    const Measure m(h, s);
    const auto lines = lines_of(h, s);
    // A point above the client area means the line before the top one. Dividing would not do: -5 /
    // 16 is 0 in C++, and dragging just above the edit would not scroll it. The clamp below
    // handles both ends of the text.
    int line = multiline(h) ? s.first_line + (pt.y < 0 ? -1 : pt.y / m.line_height()) : 0;
    line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
    const Line& l = lines[static_cast<size_t>(line)];
    // The first shown character of the line, then the boundary nearest the
    // point: past a character's middle the caret goes after it.
    const int from = l.start + (multiline(h) ? 0 : std::min(s.first_char - l.start, l.length));
    const int end = l.start + l.length;
    int at = from, left = 0;
    while (at < end) {
        // Measures from the first shown character each time rather than adding single widths, so
        // tabs and the font's own spacing come out as drawn.
        const int right = m.width(s.text.substr(static_cast<size_t>(from), static_cast<size_t>(at + 1 - from)));
        // The 1 taken off is the left margin. With characters 10 wide, a click at x = 5 gives 4 <
        // 5 and stays before the first character; at x = 7, 6 is past its middle and the caret
        // goes after it.
        if (pt.x - 1 < (left + right + 1) / 2) break;
        left = right;
        ++at;
    }
    return at;
}

POINT point_from_char(HWND h, const EditState& s, int pos) {
    const Measure m(h, s);
    const auto lines = lines_of(h, s);
    const int line = line_of(lines, pos);
    const int start = lines[static_cast<size_t>(line)].start;
    // In a single line, a position scrolled off to the left is measured from itself and gets x =
    // 1, so a highlight that begins out of view starts at the left edge.
    const int from = multiline(h) ? start : std::min(s.first_char, pos);
    const int x = pos >= from ? m.width(s.text.substr(static_cast<size_t>(from), static_cast<size_t>(pos - from)))
                              : -m.width(s.text.substr(static_cast<size_t>(pos), static_cast<size_t>(from - pos)));
    // Lines above the top one shown get a negative y; the result is in client coordinates.
    return POINT{1 + x, (line - (multiline(h) ? s.first_line : 0)) * m.line_height()};
}

// Blanks, tabs and line breaks alone separate words, so punctuation belongs to the word a double
// click selects.
bool is_word_char(char16_t c) { return c != u' ' && c != u'\r' && c != u'\n' && c != u'\t'; }

void move_caret(HWND h, EditState& s, int pos, bool extend) {
    // Without extend the anchor goes along with the caret, which drops the selection.
    set_selection(h, s, extend ? s.anchor : pos, pos);
}

void key_down(HWND h, EditState& s, UINT vk) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    // These spans describe the text before the key acts, so the cases below use them only until
    // they change the text.
    const auto lines = lines_of(h, s);
    const int line = line_of(lines, s.caret);
    const Line& l = lines[static_cast<size_t>(line)];
    switch (vk) {
        // With a selection and no Shift, the caret goes to the selection's lower end instead of
        // moving by one. Otherwise "\r\n" is stepped over as a unit: in "ab\r\ncd" Left from 4
        // goes to 2.
        case VK_LEFT:
            if (!shift && s.anchor != s.caret)
                move_caret(h, s, sel_min(s), false);
            else
                move_caret(h, s, std::max(0, s.caret - ((s.caret >= 2 && s.text[static_cast<size_t>(s.caret - 1)] == u'\n' &&
                                                         s.text[static_cast<size_t>(s.caret - 2)] == u'\r')
                                                            ? 2
                                                            : 1)),
                           shift);
            break;
        // The mirror of VK_LEFT: a selection collapses to its upper end, and '\r' with a character
        // after it is passed in a step of two.
        case VK_RIGHT:
            if (!shift && s.anchor != s.caret)
                move_caret(h, s, sel_max(s), false);
            else
                move_caret(h, s, std::min(text_len(s), s.caret + ((s.caret + 1 < text_len(s) &&
                                                                   s.text[static_cast<size_t>(s.caret)] == u'\r')
                                                                      ? 2
                                                                      : 1)),
                           shift);
            break;
        case VK_HOME: move_caret(h, s, control ? 0 : l.start, shift); break;
        case VK_END: move_caret(h, s, control ? text_len(s) : l.start + l.length, shift); break;
        case VK_UP:
        case VK_DOWN: {
            // A single line has nowhere to go up or down, so the keys go to the start and the end
            // of the text.
            if (!multiline(h)) {
                move_caret(h, s, vk == VK_UP ? 0 : text_len(s), shift);
                break;
            }
            const int target = line + (vk == VK_UP ? -1 : 1);
            if (target < 0 || target >= static_cast<int>(lines.size())) break;
            const Line& t = lines[static_cast<size_t>(target)];
            // The column is kept as a count of characters, not of pixels. From column 5 to a line
            // of 3 characters the caret lands at that line's end.
            move_caret(h, s, t.start + std::min(s.caret - l.start, t.length), shift);
            break;
        }
        case VK_DELETE:
            if (style_of(h) & ES_READONLY) break;
            if (shift) {
                // Sent as a message so that the rules for cutting, such as those for password
                // edits, stay in one place in edit_proc.
                SendMessageA(h, WM_CUT, 0, 0);
                break;
            }
            if (s.anchor == s.caret) {
                if (s.caret >= text_len(s)) break;
                // With nothing selected the next character is selected first, or both halves of
                // "\r\n" together, so that half a break is not left behind; the replacement below
                // then removes it.
                const int step = (s.caret + 1 < text_len(s) && s.text[static_cast<size_t>(s.caret)] == u'\r') ? 2 : 1;
                s.anchor = s.caret + step;
            }
            replace_selection(h, s, u"", true);
            break;
        case VK_INSERT:
            if (control) SendMessageA(h, WM_COPY, 0, 0);
            if (shift) SendMessageA(h, WM_PASTE, 0, 0);
            break;
        default:
            break;
    }
}

void typed(HWND h, EditState& s, char16_t c) {
    const LONG style = style_of(h);
    switch (c) {
        // 3, 22 and 24 are the characters of Ctrl+C, Ctrl+V and Ctrl+X. They come before the
        // read-only test because copying must work in a read-only edit; the paste and cut handlers
        // test the style themselves.
        case 3: SendMessageA(h, WM_COPY, 0, 0); return;
        case 22: SendMessageA(h, WM_PASTE, 0, 0); return;
        case 24: SendMessageA(h, WM_CUT, 0, 0); return;
        default: break;
    }
    if (style & ES_READONLY) return;
    if (c == u'\b') {
        // As with Delete, a missing selection is made first: one character back, or two across
        // "\r\n". At the start of the text there is nothing to remove.
        if (s.anchor == s.caret) {
            if (s.caret == 0) return;
            const int step = (s.caret >= 2 && s.text[static_cast<size_t>(s.caret - 1)] == u'\n' &&
                              s.text[static_cast<size_t>(s.caret - 2)] == u'\r')
                                 ? 2
                                 : 1;
            s.anchor = s.caret - step;
        }
        replace_selection(h, s, u"", true);
        return;
    }
    if (c == u'\r') {
        // Enter becomes the two-unit break that the caret steps and deletions treat as one; a
        // single-line edit ignores it.
        if (multiline(h)) replace_selection(h, s, u"\r\n", true);
        return;
    }
    if (c < 32 && c != u'\t') return;
    if (c == u'\t' && !multiline(h)) return;
    // Filters typed characters only; WM_PASTE and EM_REPLACESEL go directly to replace_selection.
    if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return;
    replace_selection(h, s, std::u16string(1, c), true);
}

void paint(HWND h, EditState& s, HDC dc) {
    PlainPainter p(h);
    const Measure m(h, s);
    const int line_height = m.line_height();
    RECT r;
    GetClientRect(h, &r);
    // Read-only counts as not enabled for the background alone. The ink further down asks
    // IsWindowEnabled only, so read-only text keeps the normal colour and is not greyed.
    const bool enabled = IsWindowEnabled(h) && !(style_of(h) & ES_READONLY);
    // Read-only and disabled edits ask as statics do.
    const UINT ask = enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
    if (auto c = parent_background(h, dc, ask, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE))) p.fill(r, *c);
    const bool show_sel = s.focus || (style_of(h) & ES_NOHIDESEL);
    const auto lines = lines_of(h, s);
    // The selected part of a line: highlighted cells whose glyphs are drawn
    // in the highlight's text colour (none when nothing of it is selected).
    const auto selected = [&](const Line& l) -> std::optional<RECT> {
        if (!show_sel || s.anchor == s.caret) return std::nullopt;
        // Cuts the selection down to this line. For the line {6,5} and a selection from 3 to 8
        // that leaves 6 to 8; a line outside the selection ends with hi <= lo and has no
        // highlight.
        const int lo = std::max(sel_min(s), l.start);
        const int hi = std::min(sel_max(s), l.start + l.length);
        if (hi <= lo) return std::nullopt;
        const POINT a = point_from_char(h, s, lo), b = point_from_char(h, s, hi);
        return RECT{a.x, a.y, b.x, a.y + line_height};
    };
    const int first = multiline(h) ? s.first_line : 0;
    const UINT format = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS;
    for (int i = first; i < static_cast<int>(lines.size()); ++i) {
        const Line& l = lines[static_cast<size_t>(i)];
        // The min keeps substr within the line if first_char lies beyond its end.
        const int skip = multiline(h) ? 0 : std::min(s.first_char, l.length);
        std::u16string part = s.text.substr(static_cast<size_t>(l.start + skip), static_cast<size_t>(l.length - skip));
        if (style_of(h) & ES_PASSWORD) part.assign(part.size(), u'*');
        const int y = (i - first) * line_height;
        if (y >= r.bottom) break;
        const RECT box{1, y, r.right, y + line_height};
        const COLORREF ink = GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        const std::optional<RECT> sel = selected(l);
        if (sel) p.fill(*sel, GetSysColor(COLOR_HIGHLIGHT));
        // Clipping needs a device context, so without one the line is drawn once in the normal
        // ink.
        if (!sel || !dc) {
            p.text(dc, box, part, format, ink, s.font);
            continue;
        }
        // The line drawn twice, each time clipped to its own part, so that
        // no glyph is inked in both colours.
        int saved = SaveDC(dc);
        ExcludeClipRect(dc, sel->left, sel->top, sel->right, sel->bottom);
        p.text(dc, box, part, format, ink, s.font);
        // The first clip must be undone before the second is set: intersecting the selection with
        // a region that excludes it would leave nothing to draw in.
        RestoreDC(dc, saved);
        saved = SaveDC(dc);
        IntersectClipRect(dc, sel->left, sel->top, sel->right, sel->bottom);
        p.text(dc, box, part, format, GetSysColor(COLOR_HIGHLIGHTTEXT), s.font);
        RestoreDC(dc, saved);
    }
    // The caret is a line painted here, not a system caret, so moving it or changing focus needs a
    // repaint. It is drawn last so that the text and highlight do not cover it.
    if (s.focus) {
        const POINT c = point_from_char(h, s, s.caret);
        p.vline(c.x, c.y, c.y + line_height, GetSysColor(COLOR_WINDOWTEXT));
    }
}

LRESULT text_result_ansi(const std::u16string& text, WPARAM max, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (!out || max == 0) return 0;
    const std::string a = from_utf16(text);
    // max includes the closing NUL, and the returned count does not: "hello" with max 4 gives
    // "hel" and 3.
    const size_t n = std::min(a.size(), static_cast<size_t>(max) - 1);
    std::memcpy(out, a.data(), n);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT text_result_wide(const std::u16string& text, WPARAM max, LPARAM buffer) {
    auto* out = reinterpret_cast<char16_t*>(buffer);
    if (!out || max == 0) return 0;
    // Here max and the result count UTF-16 units, not bytes.
    const size_t n = std::min(text.size(), static_cast<size_t>(max) - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

std::u16string text_arg(LPARAM l, bool wide) {
    // A null pointer means empty text, so WM_SETTEXT with lParam 0 clears the edit.
    if (!l) return {};
    if (wide) {
        auto* w = reinterpret_cast<const char16_t*>(l);
        return std::u16string(w, wide_length(w));
    }
    return to_utf16(reinterpret_cast<const char*>(l));
}

// Handles the messages whose text or lengths depend on the character width. edit_proc calls it
// with wide false for the ANSI messages and with wide true for those packed in a WideTextCall.
LRESULT edit_message(HWND h, EditState& s, UINT msg, WPARAM wp, LPARAM lp, bool wide) {
    switch (msg) {
        case WM_SETTEXT:
            // Replaces everything without passing through replace_selection, so neither the limit
            // nor the upper and lower case styles apply.
            s.text = text_arg(lp, wide);
            if (!multiline(h)) {
                const size_t br = s.text.find_first_of(u"\r\n");
                if (br != std::u16string::npos) s.text.resize(br);
            }
            s.anchor = s.caret = 0;
            // Caret and scroll position go back to the start together, so no scroll_to_caret is
            // needed here.
            s.first_line = s.first_char = 0;
            s.can_undo = false;
            sync_window_text(h, s);
            InvalidateRect(h, nullptr, FALSE);
            // Unlike changed, this leaves the edit unmodified, and does so before the parent is
            // notified.
            s.modified = false;
            notify_parent(h, EN_UPDATE);
            notify_parent(h, EN_CHANGE);
            return TRUE;
        case WM_GETTEXT:
            // Answers from the edit's own text, so a password edit returns its characters rather
            // than the asterisks sync_window_text stores.
            return wide ? text_result_wide(s.text, wp, lp) : text_result_ansi(s.text, wp, lp);
        case WM_GETTEXTLENGTH:
            // Counts the bytes after conversion, the number an ANSI caller must reserve besides
            // the NUL.
            return wide ? text_len(s) : static_cast<LRESULT>(from_utf16(s.text).size());
        case EM_REPLACESEL:
            // wParam says whether the replacement can be undone.
            replace_selection(h, s, text_arg(lp, wide), wp != 0);
            return 0;
        case EM_GETLINE: {
            const auto lines = lines_of(h, s);
            const int line = multiline(h) ? static_cast<int>(wp) : 0;
            if (line < 0 || line >= static_cast<int>(lines.size()) || !lp) return 0;
            const Line& l = lines[static_cast<size_t>(line)];
            const std::u16string part = s.text.substr(static_cast<size_t>(l.start), static_cast<size_t>(l.length));
            // The buffer's first WORD holds its size in characters; no NUL is added.
            WORD max = 0;
            // Has to be read before the copy below, which writes over the same bytes. memcpy also
            // avoids asking for an aligned buffer.
            std::memcpy(&max, reinterpret_cast<void*>(lp), sizeof max);
            if (wide) {
                const size_t n = std::min(part.size(), static_cast<size_t>(max));
                std::copy(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(n), reinterpret_cast<char16_t*>(lp));
                return static_cast<LRESULT>(n);
            }
            const std::string a = from_utf16(part);
            const size_t n = std::min(a.size(), static_cast<size_t>(max));
            std::memcpy(reinterpret_cast<char*>(lp), a.data(), n);
            return static_cast<LRESULT>(n);
        }
        default:
            return -1;
    }
}

LRESULT edit_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    EditState* s = state_of(h);
    if (msg == WM_NCCREATE) {
        // Created at WM_NCCREATE because messages can arrive before WM_CREATE, and those need the
        // state.
        auto* st = new EditState;
        if (!(GetWindowLongA(h, GWL_STYLE) & ES_MULTILINE)) st->limit = 30000;
        SetWindowLongPtrA(h, 0, reinterpret_cast<LONG_PTR>(st));
        return DefWindowProcA(h, msg, wp, lp);
    }
    // Covers the messages sent before WM_NCCREATE and after WM_NCDESTROY, when there is no state
    // to work on.
    if (s == nullptr) return DefWindowProcA(h, msg, wp, lp);
    if (msg == wide_text_message()) {
        // lParam points to the real message with its parameters; its text is UTF-16 and skips the
        // ANSI code page.
        auto* call = reinterpret_cast<WideTextCall*>(lp);
        if (!call) return 0;
        const LRESULT r = edit_message(h, *s, call->message, call->wParam, call->lParam, true);
        call->handled = true;
        return r;
    }
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
            // The creation text takes the same path as WM_SETTEXT, so it is cut at a line break in
            // a single line and leaves the edit unmodified.
            if (cs && cs->lpszName && *cs->lpszName) edit_message(h, *s, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cs->lpszName), false);
            return 0;
        }
        case WM_NCDESTROY:
            delete s;
            // Clears the stored pointer at once so that a later message finds null and not the
            // deleted state.
            SetWindowLongPtrA(h, 0, 0);
            return DefWindowProcA(h, msg, wp, lp);
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
        case EM_REPLACESEL:
        case EM_GETLINE:
            return edit_message(h, *s, msg, wp, lp, false);
        case WM_GETDLGCODE: {
            // DLGC_HASSETSEL lets the dialog select the whole text when Tab reaches the edit. Tab
            // is not asked for, so it stays the key that moves between controls.
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            if (multiline(h) && (style_of(h) & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
            // Enter and Escape typed into a multi-line edit stay dialog keys without ES_WANTRETURN.
            return code;
        }
        case WM_SETFONT:
            s->font = reinterpret_cast<HFONT>(wp);
            if (lp) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(s->font);
        case WM_SETFOCUS:
            s->focus = true;
            // Both the painted caret and the highlight depend on the focus, so gaining or losing
            // it repaints.
            InvalidateRect(h, nullptr, FALSE);
            notify_parent(h, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s->focus = false;
            InvalidateRect(h, nullptr, FALSE);
            notify_parent(h, EN_KILLFOCUS);
            return 0;
        case WM_CHAR: {
            const char byte = static_cast<char>(wp & 0xFF);
            // Values below 0x80 are the same in UTF-16; higher ones are a byte of the ANSI code
            // page and have to be converted.
            const std::u16string c = wp < 0x80 ? std::u16string(1, static_cast<char16_t>(wp)) : to_utf16(&byte, 0, 1);
            for (char16_t ch : c) typed(h, *s, ch);
            return 0;
        }
        case WM_KEYDOWN:
            key_down(h, *s, static_cast<UINT>(wp));
            return 0;
        case WM_LBUTTONDOWN: {
            if (GetFocus() != h) SetFocus(h);
            // The GET_X and GET_Y macros keep the sign, which matters while dragging: with the
            // mouse captured, points left of or above the edit are negative.
            const int pos = char_from_point(h, *s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            move_caret(h, *s, pos, (wp & MK_SHIFT) != 0);
            // Capture keeps the moves and the button's release coming when the mouse leaves the
            // edit during a drag.
            SetCapture(h);
            s->tracking = true;
            return 0;
        }
        case WM_MOUSEMOVE:
            // Extending keeps the anchor where the button went down, so the drag selects from
            // there.
            if (s->tracking) move_caret(h, *s, char_from_point(h, *s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}), true);
            return 0;
        case WM_LBUTTONUP:
            if (s->tracking) {
                s->tracking = false;
                if (GetCapture() == h) ReleaseCapture();
            }
            return 0;
        case WM_LBUTTONDBLCLK: {
            // Grows from the boundary nearest the click to both sides until a separator: in "foo
            // bar" a click within "bar" selects 4 to 7.
            int lo = char_from_point(h, *s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}), hi = lo;
            while (lo > 0 && is_word_char(s->text[static_cast<size_t>(lo - 1)])) --lo;
            while (hi < text_len(*s) && is_word_char(s->text[static_cast<size_t>(hi)])) ++hi;
            set_selection(h, *s, lo, hi);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Another window has taken the mouse, so the button's release may not arrive here; the
            // drag ends now.
            s->tracking = false;
            return 0;
        case WM_COPY:
        case WM_CUT:
            // Without a selection the clipboard keeps what it had, and password text is not put
            // there. Cutting from a read-only edit copies only.
            if (s->anchor != s->caret && !(style_of(h) & ES_PASSWORD)) {
                clipboard() = s->text.substr(static_cast<size_t>(sel_min(*s)), static_cast<size_t>(sel_max(*s) - sel_min(*s)));
                if (msg == WM_CUT && !(style_of(h) & ES_READONLY)) replace_selection(h, *s, u"", true);
            }
            return 0;
        case WM_PASTE:
            if (!(style_of(h) & ES_READONLY)) replace_selection(h, *s, clipboard(), true);
            return 0;
        case WM_CLEAR:
            if (!(style_of(h) & ES_READONLY) && s->anchor != s->caret) replace_selection(h, *s, u"", true);
            return 0;
        case EM_GETSEL: {
            const DWORD lo = static_cast<DWORD>(sel_min(*s)), hi = static_cast<DWORD>(sel_max(*s));
            if (wp) *reinterpret_cast<DWORD*>(wp) = lo;
            if (lp) *reinterpret_cast<DWORD*>(lp) = hi;
            // The pointers receive the full positions; the packed result has 16 bits for each, so
            // a position of 70000 is returned as 65535.
            return MAKELONG(std::min<DWORD>(lo, 0xFFFF), std::min<DWORD>(hi, 0xFFFF));
        }
        case EM_SETSEL: {
            const int start = static_cast<int>(wp), end = static_cast<int>(lp);
            // Start becomes the anchor and end the caret, so 0 and -1 select the whole text with
            // the caret at its end.
            if (start == -1)
                set_selection(h, *s, s->caret, s->caret);  // no selection, the caret stays
            else
                set_selection(h, *s, start, end < 0 ? text_len(*s) : end);
            return 0;
        }
        case EM_LIMITTEXT:
            // Zero asks for the largest limit. The cap keeps the value within an int; text already
            // longer than a new limit is not shortened.
            s->limit = wp == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wp, 0x7FFFFFFE));
            return 0;
        case EM_GETLIMITTEXT:
            return s->limit;
        case EM_GETMODIFY:
            return s->modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            s->modified = wp != 0;
            return 0;
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(lines_of(h, *s).size());
        case EM_LINEINDEX: {
            const auto lines = lines_of(h, *s);
            // -1 stands for the line with the caret; a line that does not exist gives -1.
            const int line = static_cast<int>(wp) == -1 ? line_of(lines, s->caret) : static_cast<int>(wp);
            return line >= 0 && line < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(line)].start : -1;
        }
        case EM_LINELENGTH: {
            const auto lines = lines_of(h, *s);
            // wParam is a character position, not a line number; the length returned is that of
            // the line holding it, without its break.
            const int pos = static_cast<int>(wp) == -1 ? s->caret : static_cast<int>(wp);
            if (pos < 0 || pos > text_len(*s)) return 0;
            return lines[static_cast<size_t>(line_of(lines, pos))].length;
        }
        case EM_LINEFROMCHAR: {
            const auto lines = lines_of(h, *s);
            // -1 stands for the start of the selection, which is the caret's own position when
            // nothing is selected.
            const int pos = static_cast<int>(wp) == -1 ? sel_min(*s) : static_cast<int>(wp);
            return line_of(lines, std::clamp(pos, 0, text_len(*s)));
        }
        case EM_GETFIRSTVISIBLELINE:
            // A single-line edit answers with the first character shown instead of a line.
            return multiline(h) ? s->first_line : s->first_char;
        case EM_LINESCROLL:
        case EM_SCROLL: {
            if (!multiline(h)) return msg == EM_SCROLL ? 0 : FALSE;
            const int count = static_cast<int>(lines_of(h, *s).size());
            // EM_LINESCROLL brings the number of lines in lParam; EM_SCROLL brings a scroll code
            // in wParam, turned into lines below, where an unknown code moves nothing.
            int delta = static_cast<int>(lp);
            if (msg == EM_SCROLL) {
                const int page = visible_lines(h, Measure(h, *s));
                delta = wp == SB_LINEUP ? -1 : wp == SB_LINEDOWN ? 1 : wp == SB_PAGEUP ? -page : wp == SB_PAGEDOWN ? page : 0;
            }
            // The last line may be scrolled to the top. The caret is not moved, so it can be out
            // of view until scroll_to_caret runs again.
            const int first = std::clamp(s->first_line + delta, 0, std::max(0, count - 1));
            const int moved = first - s->first_line;
            if (moved) {
                s->first_line = first;
                InvalidateRect(h, nullptr, FALSE);
                notify_parent(h, EN_VSCROLL);
            }
            return msg == EM_SCROLL ? MAKELRESULT(static_cast<WORD>(moved), TRUE) : TRUE;
        }
        case EM_SCROLLCARET:
            scroll_to_caret(h, *s);
            InvalidateRect(h, nullptr, FALSE);
            return TRUE;
        case EM_SETREADONLY: {
            const LONG style = style_of(h);
            // The style bit is the only record of the read-only state. The handlers read it
            // afresh, so the change holds from the next key on.
            SetWindowLongA(h, GWL_STYLE, wp ? (style | ES_READONLY) : (style & ~ES_READONLY));
            InvalidateRect(h, nullptr, FALSE);
            return TRUE;
        }
        case EM_CANUNDO:
            return s->can_undo ? TRUE : FALSE;
        case EM_UNDO:
        case WM_UNDO:
            if (!s->can_undo) return FALSE;
            // Exchanging the texts makes a second undo bring back what the first one took away.
            std::swap(s->text, s->undo);
            // The other text may be shorter, so the caret is brought inside it before changed
            // measures up to it.
            s->anchor = s->caret = std::min(s->caret, text_len(*s));
            changed(h, *s);
            return TRUE;
        case EM_EMPTYUNDOBUFFER:
            s->can_undo = false;
            s->undo.clear();
            return 0;
        case EM_POSFROMCHAR: {
            // The position just after the last character is valid and gives the place where the
            // caret stands at the end.
            if (static_cast<int>(wp) < 0 || static_cast<int>(wp) > text_len(*s)) return -1;
            const POINT p = point_from_char(h, *s, static_cast<int>(wp));
            return MAKELRESULT(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
        }
        case EM_CHARFROMPOS: {
            const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            const int pos = char_from_point(h, *s, pt);
            // The low word is the character position in the whole text, the high word its line.
            return MAKELRESULT(static_cast<WORD>(pos), static_cast<WORD>(line_of(lines_of(h, *s), pos)));
        }
        case WM_SIZE:
            // A new width can wrap the lines differently and a new height can show fewer, so the
            // caret is brought back into view.
            scroll_to_caret(h, *s);
            return 0;
        case WM_ENABLE:
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_ERASEBKGND:
            // Reports the background as erased, since paint fills it itself; this avoids a flash
            // between erasing and drawing.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            paint(h, *s, dc);
            EndPaint(h, &ps);
            return 0;
        }
        default:
            return DefWindowProcA(h, msg, wp, lp);
    }
}

}  // namespace

// The window class that uses this procedure must reserve extra window bytes for one pointer, as
// the state is stored at offset 0.
WNDPROC edit_window_proc() { return edit_proc; }

}  // namespace kestrova::afx
