/*
 * Turns a document of paragraphs and formatted runs into positioned lines and draws any range of
 * them. The Layout constructor passes each paragraph to lay_out_paragraph, which measures
 * characters through FontSet, breaks and aligns the lines and groups their characters into pieces;
 * y and the character position run on from one paragraph to the next. Positions are in pixels of
 * the measuring device. FontSet keeps the fonts of one layout, while the fonts and their advances
 * are shared through a process-wide cache guarded by mutexes.
 */
#include "platform/afx/rtf_layout.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace kestrova::rtf {

namespace {

// Advances of characters below this go into a table indexed by character, the others into a map,
// so that a single high character does not need a huge table.
constexpr size_t kLatinSpan = 0x3000;

// Falls back to 96 without a DC or when the device reports nothing usable, so later divisions and
// sizes have a positive resolution.
int dpi_of(HDC dc, int index) {
    const int d = dc ? GetDeviceCaps(dc, index) : 0;
    return d > 0 ? d : 96;
}

bool blank(char16_t c) { return c == u' '; }

// A character of a paragraph with what laying it out needs.
struct Glyph {
    char16_t c;
    int font;
    // For a tab this is filled in while the line is broken, since it depends on where the tab
    // stands.
    int width;
    // The index of the run in its paragraph, which leads back to colours and script.
    int run;
};

}  // namespace

int twips_to_pixels(int twips, int dpi) {
    const long long v = static_cast<long long>(twips) * dpi;
    // Rounds to the nearest pixel, halves away from zero, so a negative indent mirrors a positive
    // one: at 96 dpi 360 twips give 24 and -360 give -24. The product is formed in 64 bits because
    // it can pass the range of int.
    return static_cast<int>(v >= 0 ? (v + 720) / 1440 : -((-v + 720) / 1440));
}

struct SharedFont {
    HFONT handle = nullptr;
    int ascent = 0;
    int descent = 0;
    // Guards both tables of advances; handle, ascent and descent are set before the font is
    // shared.
    std::mutex m;
    // Advances of U+0000 up to the highest character below kLatinSpan asked
    // for yet, -1 unknown.
    std::vector<int> latin;
    std::unordered_map<char16_t, int> other;
    ~SharedFont() {
        if (handle) DeleteObject(handle);
    }
};

namespace {

// The fonts of the process's layouts by what decides their look. Fonts no
// layout holds are let go when the cache grows past its bound.
struct FontCache {
    std::mutex m;
    std::map<std::string, std::shared_ptr<SharedFont>> fonts;
};
FontCache& font_cache() {
    static FontCache* c = new FontCache;  // outlives every layout, whatever the exit order
    return *c;
}
// A soft bound: if all the fonts are in use, nothing can be dropped and the cache grows further.
constexpr size_t kCachedFonts = 64;

// Finds or makes the font for this description. The cache stays locked throughout, so two threads
// cannot create the same font twice.
std::shared_ptr<SharedFont> shared_font(const LOGFONTA& lf, HDC measure) {
    // The height in the key is in pixels, so the same point size at two resolutions normally gives
    // two fonts.
    std::string key(lf.lfFaceName);
    key += '|' + std::to_string(lf.lfHeight) + '|' + std::to_string(lf.lfWeight) + '|' + std::to_string(lf.lfItalic) +
           std::to_string(lf.lfUnderline) + std::to_string(lf.lfStrikeOut) + '|' + std::to_string(lf.lfCharSet);
    FontCache& c = font_cache();
    std::lock_guard g(c.m);
    if (auto it = c.fonts.find(key); it != c.fonts.end()) return it->second;
    if (c.fonts.size() >= kCachedFonts)
        std::erase_if(c.fonts, [](const auto& entry) { return entry.second.use_count() == 1; });
    auto f = std::make_shared<SharedFont>();
    f->handle = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(measure, f->handle);
    TEXTMETRICA tm{};
    if (GetTextMetricsA(measure, &tm)) {
        f->ascent = tm.tmAscent;
        f->descent = tm.tmDescent;
    }
    // The font must not stay selected in the caller's DC, as GDI does not delete a font that is
    // selected.
    SelectObject(measure, old);
    c.fonts.emplace(key, f);
    return f;
}

}  // namespace

FontSet::~FontSet() = default;

HFONT FontSet::handle(int i) const { return fonts_[static_cast<size_t>(i)].shared->handle; }

// Returns the index of the font for a format, adding it at its first use; keys_ and fonts_ grow
// together, so one index serves both. Colours are not in the key, and raised and lowered text
// share the same reduced font.
int FontSet::font_for(const CharFormat& f, HDC measure) {
    const Key key{f.font, f.size, f.bold, f.italic, f.underline, f.strike, f.script != 0};
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return static_cast<int>(i);
    LOGFONTA lf{};
    int half_points = f.size;
    if (f.script != 0) half_points = std::max(2, half_points * 2 / 3);
    // A size in half points is a 144th of an inch each: 24 of them at 96 dpi give 16 pixels, and
    // as script text 16 give 11. The negative sign asks for the character height without internal
    // leading.
    lf.lfHeight = -std::max(1, (half_points * dpi_y_ + 72) / 144);
    lf.lfWeight = f.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = f.italic;
    lf.lfUnderline = f.underline;
    lf.lfStrikeOut = f.strike;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::string face = "Times New Roman";
    if (f.font >= 0 && f.font < static_cast<int>(doc_.fonts.size())) {
        const Font& font = doc_.fonts[static_cast<size_t>(f.font)];
        if (!font.name.empty()) face = font.name;
        if (font.charset != 1) lf.lfCharSet = static_cast<BYTE>(font.charset);
    }
    // Longer names are cut; the last byte stays zero from the initialisation of lf.
    std::strncpy(lf.lfFaceName, face.c_str(), sizeof(lf.lfFaceName) - 1);
    Realised r;
    r.shared = shared_font(lf, measure);
    r.ascent = r.shared->ascent;
    r.descent = r.shared->descent;
    {
        std::lock_guard g(r.shared->m);
        // This set's own copy of the lowest advances starts with what other layouts have already
        // measured, -1 for the rest.
        r.low.fill(-1);
        std::copy_n(r.shared->latin.begin(), std::min(r.shared->latin.size(), r.low.size()), r.low.begin());
    }
    keys_.push_back(key);
    fonts_.push_back(std::move(r));
    return static_cast<int>(fonts_.size() - 1);
}

namespace {
// A table of advances that holds `c`, grown by doubling (at least a page of
// Latin) up to kLatinSpan.
void hold(std::vector<int>& table, char16_t c) {
    if (c < table.size()) return;
    // The caller passes characters below kLatinSpan, so the capped size still holds c. An empty
    // table asked for 0x41 gets 256 entries; one of 256 asked for 0x400 gets 1025.
    table.resize(std::min(kLatinSpan, std::max<size_t>({size_t{c} + 1, table.size() * 2, 256})), -1);
}
}  // namespace

// Looks the advance up in the shared tables and measures it if it is not there, all under the
// font's lock. The slot pointer stays valid because nothing resizes the table after hold.
int FontSet::advance_slow(Realised& r, char16_t c, HDC measure) {
    SharedFont& s = *r.shared;
    std::lock_guard g(s.m);
    int* slot = nullptr;
    if (c < kLatinSpan) {
        hold(s.latin, c);
        slot = &s.latin[c];
        if (*slot >= 0) {
            if (c < r.low.size()) r.low[c] = *slot;
            return *slot;
        }
    } else if (auto it = s.other.find(c); it != s.other.end()) {
        return it->second;
    }
    HGDIOBJ old = SelectObject(measure, s.handle);
    INT w = 0;
    // A failed measurement is stored as 0 and not tried again.
    if (!GetCharWidth32W(measure, c, c, &w)) w = 0;
    SelectObject(measure, old);
    if (slot) {
        *slot = w;
        if (c < r.low.size()) r.low[c] = w;
    } else {
        s.other[c] = w;
    }
    return w;
}

// fonts_ is built from dpi_y_, so the class must declare it after that member.
Layout::Layout(const Document& doc, HDC measure, int width)
    : doc_(doc),
      width_(std::max(1, width)),
      dpi_x_(dpi_of(measure, LOGPIXELSX)),
      dpi_y_(dpi_of(measure, LOGPIXELSY)),
      fonts_(doc, dpi_y_) {
    int y = 0, cp = 0;
    for (const Paragraph& p : doc.paragraphs) lay_out_paragraph(p, measure, y, cp);
    // An empty document still gets one line, in the default format.
    if (doc.paragraphs.empty()) {
        Paragraph empty;
        lay_out_paragraph(empty, measure, y, cp);
    }
    height_ = y;
    text_length_ = static_cast<size_t>(cp);
}

// Lays out one paragraph in three steps for each line: find its end, align it, then build its
// pieces. It adds at least one line, even without text, and advances y and cp for the next
// paragraph.
void Layout::lay_out_paragraph(const Paragraph& p, HDC measure, int& y, int& cp) {
    // Scratch space kept from paragraph to paragraph.
    static thread_local std::vector<Glyph> glyphs;
    // xs holds the left edge of each glyph of the paragraph; extra holds the pixels justification
    // adds, counted from the start of the line.
    static thread_local std::vector<int> xs, extra;
    glyphs.clear();
    for (size_t r = 0; r < p.runs.size(); ++r) {
        const Run& run = p.runs[r];
        const int font = fonts_.font_for(run.format, measure);
        for (char16_t c : run.text) {
            int w = 0;
            if (c != u'\t' && c != u'\v') w = fonts_.advance(font, c, measure);
            glyphs.push_back(Glyph{c, font, w, static_cast<int>(r)});
        }
    }
    const int end_font = fonts_.font_for(p.end_format, measure);
    const int left = std::max(0, twips_to_pixels(p.left, dpi_x_));
    // At least one pixel remains between the edges, however large the indents are.
    const int right_edge = std::max(left + 1, width_ - std::max(0, twips_to_pixels(p.right, dpi_x_)));
    const int first_left = std::clamp(twips_to_pixels(p.left + p.first, dpi_x_), 0, right_edge - 1);
    const int default_tab = std::max(1, twips_to_pixels(doc_.default_tab, dpi_x_));

    // On the first line of a hanging paragraph the left indent is a stop of
    // its own, so that a bullet's tab brings the text to where the lines
    // after it start.
    bool first_line = true;
    // Takes the first listed stop beyond x, which relies on p.tabs being in ascending order.
    // Without one it uses the next multiple of the default: with 48, x = 50 goes to 96, and so
    // does x = 48.
    auto next_tab = [&](int x) {
        int stop = -1;
        for (int t : p.tabs) {
            const int px = twips_to_pixels(t, dpi_x_);
            if (px > x) {
                stop = px;
                break;
            }
        }
        if (first_line && first_left < left && left > x && (stop < 0 || left < stop)) stop = left;
        return stop >= 0 ? stop : (x / default_tab + 1) * default_tab;
    };

    y += twips_to_pixels(p.space_before, dpi_y_);
    const size_t n = glyphs.size();
    xs.assign(n, 0);
    size_t start = 0;
    do {
        const int line_left = first_line ? first_left : left;
        // Find where the line ends: after the last blank that fits, at a
        // forced break, or (a word wider than the line) at a character.
        int x = line_left;
        size_t end = start, last_break = 0;
        bool have_break = false, forced = false;
        for (size_t i = start; i < n; ++i) {
            const Glyph& g = glyphs[i];
            if (g.c == u'\v') {
                xs[i] = x;
                end = i + 1;
                forced = true;
                break;
            }
            if (g.c == u'\t') {
                const int to = next_tab(x);
                // A tab that would pass the right edge goes to the next line, unless it stands
                // first, where moving it would gain nothing.
                if (to > right_edge && i > start) {
                    end = have_break ? last_break : i;
                    break;
                }
                xs[i] = x;
                glyphs[i].width = to - x;
                x = to;
                last_break = i + 1;
                have_break = true;
                end = i + 1;
                continue;
            }
            xs[i] = x;
            // Blanks may run over the edge, so they never start a break. With glyphs 10 wide and
            // the edge at 40, "aa bb" breaks at the last b (40 + 10) and goes back to last_break,
            // 3: the line is "aa " and the next begins with "bb".
            if (!blank(g.c) && x + g.width > right_edge && i > start) {
                end = have_break ? last_break : i;
                break;
            }
            x += g.width;
            if (blank(g.c)) {
                last_break = i + 1;
                have_break = true;
            }
            end = i + 1;
        }
        // Each round must use up a glyph, or the loop would not end.
        if (end == start && start < n) end = start + 1;
        // Blanks after the break belong to this line.
        while (end < n && blank(glyphs[end].c)) {
            xs[end] = end > start ? xs[end - 1] + glyphs[end - 1].width : line_left;
            ++end;
        }
        const bool last_of_paragraph = end >= n;
        // The width the line shows, trailing blanks and breaks left out.
        size_t shown_end = end;
        while (shown_end > start && (blank(glyphs[shown_end - 1].c) || glyphs[shown_end - 1].c == u'\v')) --shown_end;
        const int content_right = shown_end > start ? xs[shown_end - 1] + glyphs[shown_end - 1].width : line_left;
        // A word wider than the line leaves no slack rather than a negative one.
        const int slack = std::max(0, right_edge - content_right);
        int offset = 0;
        extra.assign(end - start, 0);
        if (p.align == Align::center) offset = slack / 2;
        else if (p.align == Align::right) offset = slack;
        else if (p.align == Align::justify && !last_of_paragraph && !forced) {
            // Blanks before the last tab are not stretched, since that would push the text off its
            // tab stops.
            size_t after_tab = start;
            for (size_t i = start; i < shown_end; ++i)
                if (glyphs[i].c == u'\t') after_tab = i + 1;
            std::vector<size_t> blanks;
            for (size_t i = after_tab; i < shown_end; ++i)
                if (blank(glyphs[i].c)) blanks.push_back(i);
            if (!blanks.empty()) {
                // The remainder goes to the first blanks, one pixel each: 7 pixels over 3 blanks
                // become 3, 2 and 2.
                const int each = slack / static_cast<int>(blanks.size());
                int rest = slack % static_cast<int>(blanks.size());
                for (size_t b : blanks) extra[b - start] = each + (rest-- > 0 ? 1 : 0);
                int shift = 0;
                for (size_t i = start; i < end; ++i) {
                    // A glyph moves by what the blanks before it gained; its own share counts from
                    // the next glyph on.
                    xs[i] += shift;
                    shift += extra[i - start];
                }
            }
        }

        Line line;
        line.first_char = cp;
        int ascent = 0, descent = 0;
        Piece* piece = nullptr;
        for (size_t i = start; i < end; ++i) {
            const Glyph& g = glyphs[i];
            const int char_cp = cp + static_cast<int>(i - start);
            if (g.c == u'\t' || g.c == u'\v') {
                // Tabs and forced breaks are not drawn; they end the piece, and the next one
                // starts at its own x.
                piece = nullptr;
                continue;
            }
            const CharFormat& f = p.runs[static_cast<size_t>(g.run)].format;
            const int gx = xs[i] + offset;
            // A piece is one text call, so a glyph joins it just when it has the same font and
            // begins where the piece ends.
            const bool contiguous = piece && piece->font == g.font && piece->x + piece->width == gx;
            bool same_look = false;
            if (contiguous) {
                const Piece& q = *piece;
                const int ci = f.color;
                const bool has_c = ci > 0 && ci < static_cast<int>(doc_.colors.size()) &&
                                   !doc_.colors[static_cast<size_t>(ci)].automatic;
                const int bi = f.background;
                const bool has_b = bi > 0 && bi < static_cast<int>(doc_.colors.size()) &&
                                   !doc_.colors[static_cast<size_t>(bi)].automatic;
                same_look = q.automatic_color == !has_c &&
                            (!has_c || q.color == doc_.colors[static_cast<size_t>(ci)].rgb) &&
                            q.has_background == has_b &&
                            (!has_b || q.background == doc_.colors[static_cast<size_t>(bi)].rgb);
            }
            if (!same_look) {
                line.pieces.emplace_back();
                piece = &line.pieces.back();
                piece->x = gx;
                piece->font = g.font;
                piece->first_char = char_cp;
                const int half = std::max(2, f.size);
                const int full = (half * dpi_y_ + 72) / 144;
                // Positive is down. For 24 half points at 96 dpi full is 16, so raised text moves
                // up by 5 and lowered text down by 3.
                piece->shift = f.script > 0 ? -full / 3 : f.script < 0 ? full / 5 : 0;
                // Index 0, an index outside the table or an entry marked automatic leaves the
                // piece to the text colour given to draw.
                if (f.color > 0 && f.color < static_cast<int>(doc_.colors.size()) &&
                    !doc_.colors[static_cast<size_t>(f.color)].automatic) {
                    piece->automatic_color = false;
                    piece->color = doc_.colors[static_cast<size_t>(f.color)].rgb;
                }
                if (f.background > 0 && f.background < static_cast<int>(doc_.colors.size()) &&
                    !doc_.colors[static_cast<size_t>(f.background)].automatic) {
                    piece->has_background = true;
                    piece->background = doc_.colors[static_cast<size_t>(f.background)].rgb;
                }
                // Shifted text needs room on its side: a shift of -5 adds 5 to its ascent and
                // takes 5 from its descent.
                ascent = std::max(ascent, fonts_.ascent(g.font) - piece->shift);
                descent = std::max(descent, fonts_.descent(g.font) + piece->shift);
            }
            const int w = g.width + extra[i - start];
            // The array of widths is made at the first widened blank of a piece and then kept for
            // every character, so it has as many entries as the text. A piece without one is drawn
            // with the font's own advances.
            if (extra[i - start] != 0 && piece->dx.empty()) {
                // Widths so far, then this one widened.
                for (char16_t c : piece->text) piece->dx.push_back(fonts_.advance(piece->font, c, measure));
            }
            piece->text += g.c;
            if (!piece->dx.empty()) piece->dx.push_back(w);
            piece->width += w;
        }
        // Trailing blanks shown in an aligned line add nothing to its width.
        if (ascent == 0 && descent == 0) {
            // Nothing drawn on the line, as in an empty paragraph: the paragraph's end format
            // gives the height.
            ascent = fonts_.ascent(end_font);
            descent = fonts_.descent(end_font);
        }
        int height = ascent + descent;
        if (p.line > 0) {
            const int at_least = twips_to_pixels(p.line, dpi_y_);
            if (at_least > height) {
                // A positive p.line is a minimum, and the missing pixels go above the text: 240
                // twips at 96 dpi are 16, so a line of 12 with ascent 9 gets ascent 13.
                ascent += at_least - height;
                height = at_least;
            }
        } else if (p.line < 0) {
            // A negative p.line fixes the height, even below what the fonts need; the descent is
            // kept and the ascent takes what remains.
            height = std::max(1, twips_to_pixels(-p.line, dpi_y_));
            ascent = std::max(0, height - descent);
        }
        line.top = y;
        line.height = height;
        line.ascent = ascent;
        cp += static_cast<int>(end - start);
        y += height;
        start = end;
        first_line = false;
        if (start >= n) {
            // The end of a paragraph counts as two positions and belongs to its last line: after
            // "abc" at 0, end_char is 5 and the next paragraph starts at 5.
            if (p.ended) cp += 2;
            line.end_char = cp;
            line.page_break = p.page_break;
            lines_.push_back(std::move(line));
            break;
        }
        line.end_char = cp;
        lines_.push_back(std::move(line));
    } while (true);
    y += twips_to_pixels(p.space_after, dpi_y_);
}

// end_char is exclusive, so the first line ending beyond cp holds it; a position past the text
// gives the last line.
int Layout::line_of_char(long cp) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (cp < lines_[i].end_char) return static_cast<int>(i);
    return lines_.empty() ? 0 : static_cast<int>(lines_.size() - 1);
}

// Draws the lines from first up to but not including last, with the layout height offset_y placed
// at y. A line with top 340, drawn with offset 300 at y 20, appears at 60.
void Layout::draw(HDC dc, int x, int y, int first, int last, int offset_y, COLORREF text_color) const {
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(lines_.size()));
    if (first >= last) return;
    const int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    // ExtTextOutW then takes the baseline as its y, so pieces with fonts of different sizes line
    // up.
    SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    for (int i = first; i < last; ++i) {
        const Line& line = lines_[static_cast<size_t>(i)];
        const int top = y + line.top - offset_y;
        for (const Piece& piece : line.pieces) {
            if (piece.has_background) {
                HBRUSH b = CreateSolidBrush(piece.background);
                RECT r{x + piece.x, top, x + piece.x + piece.width, top + line.height};
                FillRect(dc, &r, b);
                DeleteObject(b);
            }
            SelectObject(dc, fonts_.handle(piece.font));
            SetTextColor(dc, piece.automatic_color ? text_color : piece.color);
            ExtTextOutW(dc, x + piece.x, top + line.ascent + piece.shift, 0, nullptr, piece.text.data(),
                        static_cast<UINT>(piece.text.size()), piece.dx.empty() ? nullptr : piece.dx.data());
        }
    }
    // Puts back the caller's font, colours and alignment, and so leaves none of the shared fonts
    // selected in its DC.
    RestoreDC(dc, saved);
}

}  // namespace kestrova::rtf
