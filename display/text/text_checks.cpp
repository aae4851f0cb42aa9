/*
 * Gathers complaints about shown texts as log lines and measures, on a screenshot, how far a
 * text's ink stands out from what lies beside it. Reports go through one filter that keeps the
 * first line of a key; taking the lines empties the pending list but leaves the keys, so a
 * repeated report stays silent. Measuring goes from the visible text windows and their word boxes,
 * through the ink the drawing layer recorded, to the pixels of a frame. The key set and the
 * pending lines are shared state, touched under one lock.
 */
#include "display/text/text_checks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "core/config/interface_texts.h"
#include "display/text/font_table.h"
#include "display/text/text_window.h"
#include "platform/backend/overlay.h"
#include "platform/ui/window.h"

namespace kestrova::display {

namespace {

std::atomic<bool> g_on{false};
std::mutex g_lock;
std::set<std::string> g_seen;      // keys said once
std::vector<std::string> g_lines;  // not yet taken

// A text on one line, not too long to read in a log.
std::string one_line(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        out += c == '\n' || c == '\t' ? ' ' : c;
        // Tested after the append: the text is cut once 60 bytes are out, so with the dots a log
        // text has at most 63. Skipped carriage returns do not count.
        if (out.size() >= 60) {
            out += "...";
            break;
        }
    }
    return out;
}

// Relative luminance, from 0 for black to 1 for white: the channels are brought to 0..1, their
// sRGB curve is undone, and they are weighted by how bright they look.
double luminance(uint32_t c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c >> 16 & 255) + 0.7152 * channel(c >> 8 & 255) + 0.0722 * channel(c & 255);
}

int distance(uint32_t a, uint32_t b) {
    const int dr = int(a >> 16 & 255) - int(b >> 16 & 255);
    const int dg = int(a >> 8 & 255) - int(b >> 8 & 255);
    const int db = int(a & 255) - int(b & 255);
    return dr * dr + dg * dg + db * db;
}

// What lies right behind the glyphs: the pixels beside an ink pixel that
// are not ink.
void AddRatiosBeside(const RgbFrame& frame, int x, int y, uint32_t ink, std::vector<double>& ratios) {
    // An ink pixel deep inside a stroke has no other colour beside it and adds nothing; one at an
    // edge adds up to four ratios.
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < frame.width && ny < frame.height && frame.at(nx, ny) != ink)
            ratios.push_back(contrast_ratio(ink, frame.at(nx, ny)));
    }
}

// The tenth percentile, so that a few stray pixels do not decide; 1 when
// nothing but ink was there.
double TenthPercentile(std::vector<double>& ratios) {
    if (ratios.empty()) return 1;
    // 25 ratios give index 2, the third lowest; fewer than ten give index 0, the lowest.
    // nth_element puts that one in place without a full sort and leaves the caller's vector
    // reordered.
    const size_t at = ratios.size() / 10;
    std::nth_element(ratios.begin(), ratios.begin() + at, ratios.end());
    return ratios[at];
}

struct Collecting {
    std::vector<ShownText> shown;
    std::vector<RECT> films;  // what the films' pictures cover
};

// Callback of EnumChildWindows; lParam is the Collecting, whose films must be filled beforehand.
// It returns TRUE for skipped windows too, since FALSE would end the enumeration.
BOOL CollectShown(HWND hwnd, LPARAM lParam) {
    auto* collecting = reinterpret_cast<Collecting*>(lParam);
    std::vector<ShownText>* out = &collecting->shown;
    auto* window = dynamic_cast<CFenTexte*>(CWnd::FromHandlePermanent(hwnd));
    if (!window || !window->m_bShown || !::IsWindowVisible(hwnd) || window->m_Lignes.GetSize() == 0) return TRUE;
    ShownText shown;
    ::GetWindowRect(hwnd, &shown.window);
    const int height = window->m_pFont ? window->m_pFont->GetAscent() + window->m_pFont->GetDescent() : 0;
    const bool gaps = (window->m_dwStyle & CFenTexte::kGapMode) != 0;
    // Words under another top-level window (a box, a menu over the screen)
    // or under a film's picture (a full-screen video) are not expected to
    // show.
    const HWND root = ::GetAncestor(hwnd, GA_ROOT);
    // Only the middle of a box is tested, so a word half covered still counts as shown while its
    // middle is free. Another child window of the same top-level window does not count as a cover.
    auto covered = [&](const RECT& box) {
        const POINT centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        if (std::any_of(collecting->films.begin(), collecting->films.end(),
                        [&](const RECT& film) { return ::PtInRect(&film, centre); }))
            return true;
        const HWND at = ::WindowFromPoint(centre);
        return at && ::GetAncestor(at, GA_ROOT) != root;
    };
    for (INT_PTR l = 0; l < window->m_Lignes.GetSize(); ++l) {
        const auto& line = window->m_Lignes[l];
        for (INT_PTR k = 0; k < line.m_Mots.GetSize(); ++k) {
            const auto& w = line.m_Mots[k];
            if (w.m_strText.IsEmpty() || w.m_strText == "\n" || w.m_strText == " ") continue;
            if (gaps && w.m_strText[0] == '_') continue;
            if (l == window->m_nSelLine && k == window->m_nSelWord) continue;
            const RECT box{shown.window.left + w.m_nX, shown.window.top + line.m_nTop,
                           shown.window.left + w.m_nX + w.m_nWidth, shown.window.top + line.m_nTop + height};
            if (!covered(box)) shown.boxes.push_back(box);
        }
    }
    const COLORREF ink = window->m_crText;
    // COLORREF keeps red in the low byte; swapping the outer bytes gives the frame's order,
    // 0x00332211 becoming 0x00112233.
    shown.ink = (ink & 0xFF) << 16 | (ink & 0xFF00) | (ink >> 16 & 0xFF);
    shown.text = text_of(*window);
    shown.given = window->m_bGivenColors;
    if (!shown.boxes.empty()) out->push_back(std::move(shown));
    return TRUE;
}

void report_line(const char* kind, const char* what, const std::string& text, const RECT& window,
                 const std::string& detail) {
    if (!g_on) return;
    // Place and detail stay out of the key: the same fault of the same text in another window is
    // not said again, and the line kept tells the first place.
    const std::string key = std::string(kind) + what + " \"" + one_line(text) + "\"";
    char place[80];
    std::snprintf(place, sizeof place, " at (%ld,%ld)-(%ld,%ld)", static_cast<long>(window.left),
                  static_cast<long>(window.top), static_cast<long>(window.right), static_cast<long>(window.bottom));
    std::lock_guard g(g_lock);
    if (g_seen.insert(key).second) g_lines.push_back(key + place + (detail.empty() ? "" : " " + detail));
}


}  // namespace

void set_text_checks(bool on) {
    g_on = on;
    note_missing_texts(on);
    gdi::set_text_watch(on);
}
bool text_checks_on() { return g_on; }


void report_text_fault(const char* what, const std::string& text, const RECT& window, const std::string& detail) {
    report_line("text fault: ", what, text, window, detail);
}

void report_given_colours(const char* what, const std::string& text, const RECT& window, const std::string& detail) {
    report_line("text in given colours: ", what, text, window, detail);
}

std::vector<std::string> take_text_faults() {
    for (const gdi::CutLine& cut : gdi::take_cut_lines())
        report_text_fault("cut by its box", cut.text, cut.box,
                          "ink " + std::to_string(cut.ink_top) + ".." + std::to_string(cut.ink_bottom));
    // Taken after the cut lines are reported: report_line takes the same lock, and a std::mutex
    // must not be locked twice by one thread.
    std::lock_guard g(g_lock);
    std::vector<std::string> out;
    out.swap(g_lines);
    // A text asked for that the library lacks: its place shows "?" or
    // nothing where a text belongs.
    for (const UINT id : take_missing_texts())
        out.push_back("text fault: missing from the library \"" + std::to_string(id) + "\"");
    return out;
}

std::string text_fault_key(const std::string& line) {
    const size_t open = line.find('"');
    if (open == std::string::npos) return line;
    // Searched from the end, because the text may hold quotes itself: in "a "b" c" the key runs to
    // the quote after c. With a single quote in the line, close equals open and the whole line is
    // the key.
    const size_t close = line.rfind('"');
    return close > open ? line.substr(0, close + 1) : line;
}

std::string text_of(const CFenTexte& window) {
    std::string text;
    for (INT_PTR l = 0; l < window.m_Lignes.GetSize(); ++l) {
        // BreakLines strips the blanks at the end of a line, so without this one the words on both
        // sides would run together: "Open the" and "door" give "Open the door".
        if (l > 0) text += ' ';
        const auto& line = window.m_Lignes[l];
        for (INT_PTR k = 0; k < line.m_Mots.GetSize(); ++k) text += line.m_Mots[k].m_strText.GetString();
    }
    return text;
}

std::vector<ShownText> shown_texts(HWND top) {
    Collecting collecting{{}, OverlayTable::instance().covered()};
    // EnumChildWindows with a null parent would go through the top-level windows instead, hence
    // the test; a null top gives an empty list.
    if (top) ::EnumChildWindows(top, CollectShown, reinterpret_cast<LPARAM>(&collecting));
    return std::move(collecting.shown);
}

double contrast_ratio(uint32_t a, uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the divisor above zero and bounds the result: 1 for equal colours, 1.05 /
    // 0.05 = 21 for black on white. The order of the two colours does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double text_contrast(const RgbFrame& frame, const ShownText& text, int* hidden) {
    if (hidden) *hidden = 0;
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < frame.width && y < frame.height; };
    // The ink as the screen shows it: the boxes' colour nearest the asked
    // one (a palette maps it), if near enough to be it.
    std::map<uint32_t, int> colours;
    for (const RECT& b : text.boxes)
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                if (inside(x, y)) ++colours[frame.at(x, y)];
    uint32_t ink = 0;
    int best = -1;
    for (const auto& [c, n] : colours)
        if (best < 0 || distance(c, text.ink) < best) {
            best = distance(c, text.ink);
            ink = c;
        }
    // 4800 allows 40 levels off in all three channels, or 69 in a single one (69 * 69 = 4761).
    // Beyond that the ink counts as not shown, and hidden stays 0.
    if (best < 0 || best > 40 * 40 * 3) return 0;
    std::vector<double> ratios;
    for (const RECT& b : text.boxes) {
        bool seen = false;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x) {
                if (!inside(x, y) || frame.at(x, y) != ink) continue;
                seen = true;
                AddRatiosBeside(frame, x, y, ink, ratios);
            }
        if (!seen && hidden) ++*hidden;
    }
    return TenthPercentile(ratios);
}

namespace {

// A text drawn again over itself a pixel or two away, after it: the first is
// the shadow of the second, which is the one read.
bool IsShadow(const gdi::ShownInk& ink, const std::vector<gdi::ShownInk>& inks) {
    // Drawn at (11,11) and then at (10,10), the first is the shadow. A redraw at exactly the same
    // place is not taken for one.
    return std::any_of(inks.begin(), inks.end(), [&](const gdi::ShownInk& o) {
        return o.call > ink.call && o.whole == ink.whole && o.text == ink.text &&
               std::abs(o.bounds.left - ink.bounds.left) <= 2 && std::abs(o.bounds.top - ink.bounds.top) <= 2 &&
               (o.bounds.left != ink.bounds.left || o.bounds.top != ink.bounds.top);
    });
}

}  // namespace

std::vector<DrawnText> drawn_texts(const std::vector<ShownText>& windows, const std::vector<gdi::ShownInk>& inks) {
    std::vector<DrawnText> out;
    std::map<size_t, size_t> ofWindow;     // window index -> text
    std::map<unsigned, size_t> ofCall;     // DrawText call -> text
    for (const gdi::ShownInk& ink : inks) {
        if (ink.ink.empty() || IsShadow(ink, inks)) continue;
        // The smallest shown window holding the text's middle is the one it
        // belongs to (a dialog's text over a screen's).
        const POINT middle{(ink.bounds.left + ink.bounds.right) / 2, (ink.bounds.top + ink.bounds.bottom) / 2};
        size_t window = windows.size();
        long area = 0;
        for (size_t i = 0; i < windows.size(); ++i) {
            const RECT& w = windows[i].window;
            if (middle.x < w.left || middle.x >= w.right || middle.y < w.top || middle.y >= w.bottom) continue;
            const long a = static_cast<long>(w.right - w.left) * (w.bottom - w.top);
            if (window == windows.size() || a < area) {
                window = i;
                area = a;
            }
        }
        size_t at;
        if (window < windows.size()) {
            // The maps hold indices because out moves its elements as it grows; out.size() is the
            // index the push_back below gives a fresh text.
            auto [it, fresh] = ofWindow.emplace(window, out.size());
            if (fresh) out.push_back(DrawnText{windows[window].text, windows[window].window, {}});
            at = it->second;
        } else {
            auto [it, fresh] = ofCall.emplace(ink.call, out.size());
            if (fresh) out.push_back(DrawnText{ink.whole, ink.bounds, {}});
            at = it->second;
            // The lines of one DrawText arrive as separate inks, so the box grows to hold them
            // all; a window's text keeps the window's rectangle.
            RECT& box = out[at].box;
            box = RECT{std::min(box.left, ink.bounds.left), std::min(box.top, ink.bounds.top),
                       std::max(box.right, ink.bounds.right), std::max(box.bottom, ink.bounds.bottom)};
        }
        out[at].pieces.push_back(DrawnText::Piece{ink.shown, ink.ink, ink.glyph_ink, ink.given});
    }
    return out;
}

DrawnText DrawnText::of_kind(bool given) const {
    DrawnText out{text, box, {}};
    for (const Piece& p : pieces)
        if (p.given == given) out.pieces.push_back(p);
    return out;
}

double drawn_contrast(const RgbFrame& frame, const DrawnText& text) {
    std::vector<double> ratios;
    bool seen = false;
    for (const DrawnText::Piece& piece : text.pieces) {
        // Multiplied instead of divided, to stay exact in whole numbers: of 100 glyph pixels 34
        // are enough, 33 (99 < 100) are not.
        if (piece.pixels.size() * 3 < static_cast<size_t>(piece.glyph_ink)) continue;
        for (POINT p : piece.pixels) {
            // A pixel the frame shows otherwise lies under an overlay (a film).
            if (p.x < 0 || p.y < 0 || p.x >= frame.width || p.y >= frame.height || frame.at(p.x, p.y) != piece.ink)
                continue;
            // Kept apart from ratios: ink found with nothing else beside it must give 1, while no
            // ink found gives 0.
            seen = true;
            AddRatiosBeside(frame, p.x, p.y, piece.ink, ratios);
        }
    }
    return seen ? TenthPercentile(ratios) : 0;
}

}  // namespace kestrova::display
