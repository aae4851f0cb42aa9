// Text output and measuring: TextOut, ExtTextOut, DrawText, extents,
// character widths. Extents are the sum of the hinted advances without
// kerning (as GDI measures), plus the DC's character extra per character.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/gdi/font_face.h"
#include "platform/gdi/text_watch.h"

namespace kestrova::gdi {
namespace {

// The measured form of one string, shared by the extent functions and the drawing code. advance[i]
// belongs to text.chars[i], and width is the sum of all the advances.
struct Measured {
    DecodedText text;
    std::vector<int> advance;  // per character, extra included
    int width = 0;
};

// A caller's dx replaces both the font's advance and the extra. Without dx, advances of 7 and 8
// with an extra of 1 become 8 and 9, so width is 17: the extra also follows the last character.
Measured measure_decoded(FontFace& f, DecodedText text, int extra, const INT* dx) {
    Measured m;
    m.text = std::move(text);
    for (size_t i = 0; i < m.text.chars.size(); ++i) {
        int a = dx ? dx[i] : f.advance(m.text.chars[i]) + extra;
        m.advance.push_back(a);
        m.width += a;
    }
    return m;
}

Measured measure(FontFace& f, const char* s, int n, int extra, const INT* dx) {
    return measure_decoded(f, decode_text(f, s, n), extra, dx);
}

// Text-frame position (u along the text, v down across it) to canvas pixels,
// for the escapements of whole quarter turns.
POINT rotate(int escapement, POINT ref, int u, int v) {
    // C++ remainders keep the sign of the dividend, so 3600 is added before the second remainder.
    // For example, -900 becomes 2700 and 4500 becomes 900, which lets the cases below list
    // positive angles only.
    int e = ((escapement % 3600) + 3600) % 3600;
    switch (e) {
        // A quarter turn makes the text run upward, since canvas y grows downward: u = 10, v = 0
        // lands 10 pixels above ref, and v moves to the right.
        case 900: return POINT{ref.x + v, ref.y - u};
        case 1800: return POINT{ref.x - u, ref.y - v};
        case 2700: return POINT{ref.x - v, ref.y + u};  // -900: running downward
        // An angle that is no quarter turn also comes here and is drawn level.
        default: return POINT{ref.x + u, ref.y + v};
    }
}

// ExtTextOut takes its rectangle in either order: the framework's
// Draw3dRect gives its right and bottom edges negative widths.
RECT ordered(const RECT& r) {
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

void fill_opaque_rect(Dc* dc, Target& t, const RECT& given) {
    // The edges are sorted while still logical, then moved by the target's offset, which turns
    // them into canvas pixels.
    const RECT rect = ordered(given);
    BrushPaint bk;
    bk.none = false;
    bk.value = t.value(dc->s.bk);
    fill_canvas_rect(t, RECT{rect.left + t.offset.x, rect.top + t.offset.y, rect.right + t.offset.x, rect.bottom + t.offset.y}, bk, 0xF0);
}

// Draws characters (of a code-page string or UTF-16) with the reference
// point at logical (x, y); `decode` turns them into characters for the face.
template <typename Decode, typename Ansi>
bool draw_chars(Dc* dc, int x, int y, UINT options, const RECT* rect, int n, const INT* dx, Decode decode, Ansi ansi) {
    // Nothing after this branch runs for an empty string, so neither decode nor ansi is called and
    // a null text pointer is never read.
    if (n == 0) {
        // No text: only the opaque rectangle (FillSolidRect), which needs no font.
        Target t;
        if (!t.open(dc)) return false;
        if (rect && (options & ETO_OPAQUE)) fill_opaque_rect(dc, t, *rect);
        return true;
    }
    Font* font = selected_font(dc);
    auto face = face_for(font);
    if (!face) return false;
    Target t;
    if (!t.open(dc)) return false;
    // The decoding waits until the face is known, because a code-page string is decoded with the
    // help of that face. The advances found here also place the glyphs, which keeps drawing and
    // measuring in step.
    Measured m = measure_decoded(*face, decode(*face), dc->s.char_extra, dx);
    const TEXTMETRICA& tm = face->tm;
    int escapement = font->log.lfEscapement;
    UINT align = dc->s.align;
    POINT ref{x, y};
    // With TA_UPDATECP the x and y arguments are ignored and the DC's current position is the
    // reference point.
    if (align & TA_UPDATECP) ref = dc->s.pos;
    ref.x += t.offset.x;
    ref.y += t.offset.y;
    int u0 = 0;
    // The order of these tests matters: TA_CENTER (6) contains the bit of TA_RIGHT (2), so centred
    // text would pass the second test too. A width of 40 gives u0 = -20 when centred and -40 when
    // right aligned.
    if ((align & TA_CENTER) == TA_CENTER) u0 = -m.width / 2;
    else if (align & TA_RIGHT) u0 = -m.width;
    int v0 = 0;  // top of the cell, relative to the reference point
    // TA_BASELINE (24) likewise contains the bit of TA_BOTTOM (8), so it is compared in full and
    // first. Moving the cell up by the ascent puts the baseline exactly on the reference point.
    if ((align & TA_BASELINE) == TA_BASELINE) v0 = -tm.tmAscent;
    else if (align & TA_BOTTOM) v0 = -tm.tmHeight;

    RectRegion saved_clip = t.clip;
    RECT saved_box = t.clip_box;
    if (rect && (options & ETO_CLIPPED)) {
        const RECT clip = ordered(*rect);
        // The clip is narrowed before anything is painted, so ETO_CLIPPED limits the opaque
        // rectangle, the character cells, the glyphs and the underline alike.
        t.clip.intersect(RECT{clip.left + t.offset.x, clip.top + t.offset.y, clip.right + t.offset.x, clip.bottom + t.offset.y});
        // clip_box has to follow every change of clip. An empty region gets an empty box instead
        // of asking it for bounds.
        t.clip_box = t.clip.empty() ? RECT{} : t.clip.bounds();
    }
    if (rect && (options & ETO_OPAQUE)) fill_opaque_rect(dc, t, *rect);
    // Fills a rectangle given in the text frame. Two opposite corners are turned and then sorted
    // again, because a turn can swap which one is left or top; at quarter turns the result is
    // still an upright rectangle.
    auto fill_frame_rect = [&](int u1, int v1, int u2, int v2, uint32_t value) {
        POINT a = rotate(escapement, ref, u1, v1), b = rotate(escapement, ref, u2, v2);
        RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        BrushPaint p;
        p.none = false;
        p.value = value;
        fill_canvas_rect(t, r, p, 0xF0);
    };
    // An opaque rectangle from ETO_OPAQUE takes the place of the cell background, so the cells are
    // filled only when there is none. Either fill has to come before the glyphs, which would be
    // painted over otherwise.
    if (dc->s.bk_mode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
        fill_frame_rect(u0, v0, u0 + m.width, v0 + tm.tmHeight, t.value(dc->s.bk));

    uint32_t ink = t.value(dc->s.text);
    int pen = u0;
    int baseline = v0 + tm.tmAscent;
    // Test mode notes the pixels the glyphs paint, and where all their ink
    // would be, clipped or not.
    const bool watch = text_watch_on();
    std::vector<POINT> painted;
    // Starts inside out, so the first ink pixel sets all four edges. If no glyph has ink, right
    // stays below left, and the test before note_text_ink fails.
    RECT inked{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    int glyph_ink = 0;
    for (size_t i = 0; i < m.text.chars.size(); ++i) {
        const Glyph& gl = face->glyph(m.text.chars[i]);
        for (int gy = 0; gy < gl.height; ++gy)
            for (int gx = 0; gx < gl.width; ++gx) {
                // The ink array holds one entry per pixel, row after row. In a glyph 8 wide, the
                // pixel at gx = 3, gy = 2 is entry 2 * 8 + 3 = 19. An entry is either ink or not:
                // there is no blending with the background.
                if (!gl.ink[static_cast<size_t>(gy) * gl.width + gx]) continue;
                // gl.top counts upward from the baseline, so it is subtracted: with the baseline
                // at 12 and top at 9, the glyph's first row lies at v = 3.
                POINT p = rotate(escapement, ref, pen + gl.left + gx, baseline - gl.top + gy);
                if (watch) {
                    ++glyph_ink;
                    inked = RECT{std::min(inked.left, p.x), std::min(inked.top, p.y), std::max<LONG>(inked.right, p.x + 1),
                                 std::max<LONG>(inked.bottom, p.y + 1)};
                }
                // This test comes after the counting above, so clipped pixels count in inked and
                // glyph_ink but are neither painted nor listed in painted.
                if (!t.visible(p.x, p.y)) continue;
                put_px(t.canvas, p.x, p.y, ink);
                if (watch) painted.push_back(p);
            }
        POINT a = rotate(escapement, ref, pen + gl.left, baseline - gl.top);
        POINT b = rotate(escapement, ref, pen + gl.left + gl.width, baseline - gl.top + gl.height);
        // The margin of one pixel is needed for turned text. At 900 a glyph with u from 0 to 9
        // paints rows ref.y down to ref.y - 9, while the sorted corners span ref.y - 10 up to but
        // not including ref.y.
        t.touched(RECT{std::min(a.x, b.x) - 1, std::min(a.y, b.y) - 1, std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1});
        // The pen moves by the measured advance, not by the glyph's width, so a caller's dx and
        // the character extra take effect here.
        pen += m.advance[i];
    }
    if (font->log.lfUnderline)
        fill_frame_rect(u0, baseline + face->underline_offset, u0 + m.width,
                        baseline + face->underline_offset + face->underline_thickness, ink);
    if (font->log.lfStrikeOut)
        fill_frame_rect(u0, baseline - face->strike_offset, u0 + m.width,
                        baseline - face->strike_offset + face->underline_thickness, ink);
    // The underline and strikeout are painted before the clip is put back, so they are clipped
    // like the glyphs.
    t.clip = saved_clip;
    t.clip_box = saved_box;
    // ansi() is called only here, so the text is copied or converted for the note only in test
    // mode and only when there was ink.
    if (watch && inked.right > inked.left)
        note_text_ink(t, ansi(), dc->s.text, ink, std::move(painted), inked, glyph_ink);
    if (align & TA_UPDATECP) dc->s.pos.x += m.width;
    return true;
}

// Adapts a code-page string to draw_chars. The lambdas capture by reference, which works because
// draw_chars calls them before it returns and does not keep them.
bool draw_string(Dc* dc, int x, int y, UINT options, const RECT* rect, const char* s, int n, const INT* dx) {
    return draw_chars(dc, x, y, options, rect, n, dx, [&](const FontFace& f) { return decode_text(f, s, n); },
                      [&] { return std::string(s, static_cast<size_t>(n)); });
}

// UTF-16 to characters; a lone surrogate stands for itself (drawn as the
// face's missing glyph). first_byte holds the UTF-16 index of each one.
DecodedText decode_utf16(const WCHAR* s, int n) {
    DecodedText d;
    for (int i = 0; i < n; ++i) {
        char32_t c = static_cast<char16_t>(s[i]);
        // Noted before the low surrogate is skipped, so a pair is recorded at the index of its
        // first half.
        d.first_byte.push_back(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            const char32_t low = static_cast<char16_t>(s[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half carries ten bits. The pair D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        d.chars.push_back(c);
    }
    return d;
}

}  // namespace
}  // namespace kestrova::gdi

using namespace kestrova::gdi;

// Null text is accepted when count is 0, so that a caller can fill just the rectangle.
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || (count > 0 && !text)) return FALSE;
    if (dc->type == DcType::metafile) {
        std::string s(text ? text : "", count);
        std::optional<RECT> r;
        if (rect) r = *rect;
        std::vector<INT> widths;
        if (dx) widths.assign(dx, dx + count);
        // The replay happens after this call has returned, so the lambda holds its own copies of
        // the text, rectangle and widths instead of the caller's pointers. An absent rectangle or
        // dx is handed on as null again.
        record_call(dc, [=](HDC t) {
            ExtTextOutA(t, x, y, options, r ? &*r : nullptr, s.data(), static_cast<UINT>(s.size()), widths.empty() ? nullptr : widths.data());
        });
        return TRUE;
    }
    return draw_string(dc, x, y, options, rect, text, static_cast<int>(count), dx) ? TRUE : FALSE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
    // A negative count is refused before the cast, which would turn -1 into 4294967295 characters.
    if (count < 0) return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

// Uses the same measuring as the drawing code, so the width equals what TextOutA covers with the
// same font and character extra. The height is that of the font's cell, whatever the text. On
// failure size is left untouched.
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || !size || count < 0 || (count > 0 && !text)) return FALSE;
    auto face = face_for(selected_font(dc));
    if (!face) return FALSE;
    Measured m = measure(*face, text, count, dc->s.char_extra, nullptr);
    size->cx = m.width;
    size->cy = face->tm.tmHeight;
    return TRUE;
}

BOOL GetTextExtentPointA(HDC hdc, LPCSTR text, int count, LPSIZE size) { return GetTextExtentPoint32A(hdc, text, count, size); }

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || (count > 0 && !text)) return FALSE;
    if (dc->type == DcType::metafile) {
        std::u16string s(text ? text : u"", count);
        std::optional<RECT> r;
        if (rect) r = *rect;
        std::vector<INT> widths;
        if (dx) widths.assign(dx, dx + count);
        record_call(dc, [=](HDC t) {
            ExtTextOutW(t, x, y, options, r ? &*r : nullptr, s.data(), static_cast<UINT>(s.size()), widths.empty() ? nullptr : widths.data());
        });
        return TRUE;
    }
    const int n = static_cast<int>(count);
    // The glyphs come straight from the UTF-16 text; the ANSI form is made only for test mode's
    // note.
    return draw_chars(dc, x, y, options, rect, n, dx, [&](const FontFace&) { return decode_utf16(text, n); },
                      [&] { return ansi_of(text, n); })
               ? TRUE
               : FALSE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
    if (count < 0) return FALSE;
    return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || !size || count < 0 || (count > 0 && !text)) return FALSE;
    auto face = face_for(selected_font(dc));
    if (!face) return FALSE;
    Measured m = measure_decoded(*face, decode_utf16(text, count), dc->s.char_extra, nullptr);
    size->cx = m.width;
    size->cy = face->tm.tmHeight;
    return TRUE;
}

// The range includes both ends, so widths must have room for last - first + 1 values. These are
// bare advances: the DC's character extra is not added, unlike in the extent functions.
BOOL GetCharWidth32W(HDC hdc, UINT first, UINT last, LPINT widths) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || !widths || last < first || last - first > 65535) return FALSE;
    auto face = face_for(selected_font(dc));
    if (!face) return FALSE;
    for (UINT c = first; c <= last; ++c) widths[c - first] = face->advance(static_cast<char32_t>(c));
    return TRUE;
}

BOOL GetTextExtentExPointA(HDC hdc, LPCSTR text, int count, int max_extent, LPINT fit, LPINT dx, LPSIZE size) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || !size || count < 0 || (count > 0 && !text)) return FALSE;
    auto face = face_for(selected_font(dc));
    if (!face) return FALSE;
    Measured m = measure(*face, text, count, dc->s.char_extra, nullptr);
    int sum = 0, fits = 0;
    for (size_t i = 0; i < m.advance.size(); ++i) {
        // dx receives running totals, not single widths. Three advances of 8 with max_extent 20
        // give 8, 16, 24 and a fit of 2. The size returned below is still that of the whole
        // string, 24 wide.
        sum += m.advance[i];
        if (dx) dx[i] = sum;
        if (sum <= max_extent) fits = static_cast<int>(i) + 1;
    }
    if (fit) *fit = fits;
    size->cx = m.width;
    size->cy = face->tm.tmHeight;
    return TRUE;
}

BOOL GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT widths) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || !widths || last < first || last - first > 65535) return FALSE;
    auto face = face_for(selected_font(dc));
    if (!face) return FALSE;
    for (UINT c = first; c <= last; ++c) {
        char bytes[2];
        int n = 0;
        // A code above 0xFF is taken as a two-byte character, high byte first: 0x8140 becomes the
        // bytes 81 40, while 0x41 is the single byte 41.
        if (c > 0xFF) bytes[n++] = static_cast<char>(c >> 8);
        bytes[n++] = static_cast<char>(c & 0xFF);
        DecodedText d = decode_text(*face, bytes, n);
        // Bytes that decode to no character get width 0.
        widths[c - first] = d.chars.empty() ? 0 : face->advance(d.chars[0]);
    }
    return TRUE;
}

BOOL GetCharWidthA(HDC hdc, UINT first, UINT last, LPINT widths) { return GetCharWidth32A(hdc, first, last, widths); }

namespace {

template <typename Ch>
struct Line {
    std::basic_string<Ch> text;
    int prefix_at = -1;  // byte of the character drawn underlined ('&' prefix)
};

// The overloads of extent and text_out let the templates below serve both string types. sz starts
// at zero, so a failed measurement counts as width 0.
int extent(HDC hdc, const std::string& s) {
    SIZE sz{};
    GetTextExtentPoint32A(hdc, s.data(), static_cast<int>(s.size()), &sz);
    return sz.cx;
}
int extent(HDC hdc, const std::u16string& s) {
    SIZE sz{};
    GetTextExtentPoint32W(hdc, s.data(), static_cast<int>(s.size()), &sz);
    return sz.cx;
}
void text_out(HDC hdc, int x, int y, const std::string& s) { TextOutA(hdc, x, y, s.data(), static_cast<int>(s.size())); }
void text_out(HDC hdc, int x, int y, const std::u16string& s) {
    TextOutW(hdc, x, y, s.data(), static_cast<int>(s.size()));
}

// Removes '&' prefixes ("&&" is one '&'), noting the underlined character.
template <typename Ch>
std::basic_string<Ch> strip_prefix(const std::basic_string<Ch>& in, int* underline_at) {
    std::basic_string<Ch> out;
    *underline_at = -1;
    for (size_t i = 0; i < in.size(); ++i) {
        // A '&' at the very end has nothing to mark and is kept as text. With several prefixes the
        // last one wins. "Save && E&xit" becomes "Save & Exit" with underline_at 8, an index into
        // the stripped string.
        if (in[i] == '&' && i + 1 < in.size()) {
            ++i;
            if (in[i] != '&') *underline_at = static_cast<int>(out.size());
        }
        out += in[i];
    }
    return out;
}

template <typename Ch>
std::basic_string<Ch> expand_tabs(const std::basic_string<Ch>& s, HDC hdc) {
    (void)hdc;
    std::basic_string<Ch> out;
    for (Ch c : s) {
        // Tab stops lie every 8 characters, counted from the start of the paragraph: after "ab" a
        // tab adds 6 blanks, and at column 8 it adds a full 8.
        if (c == '\t') out.append(8 - (out.size() % 8), ' ');
        else out += c;
    }
    return out;
}

// Splits into paragraphs at line breaks first, then breaks each at blanks if DT_WORDBREAK asks for
// it. DT_SINGLELINE drops the line breaks and overrules word breaking. Empty text still gives one
// empty line.
template <typename Ch>
std::vector<Line<Ch>> break_lines(HDC hdc, const std::basic_string<Ch>& text, UINT format, int width) {
    using Str = std::basic_string<Ch>;
    std::vector<Str> paragraphs;
    if (format & DT_SINGLELINE) {
        Str one;
        for (Ch c : text)
            if (c != '\r' && c != '\n') one += c;
        paragraphs.push_back(one);
    } else {
        Str cur;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                // CR LF is one break, not two; a lone CR or a lone LF also ends the paragraph.
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                paragraphs.push_back(cur);
                cur.clear();
            } else if (text[i] == '\n') {
                paragraphs.push_back(cur);
                cur.clear();
            } else {
                cur += text[i];
            }
        }
        paragraphs.push_back(cur);
    }
    std::vector<Line<Ch>> lines;
    for (Str& p : paragraphs) {
        if (format & DT_EXPANDTABS) p = expand_tabs(p, hdc);
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            lines.push_back(Line<Ch>{p, -1});
            continue;
        }
        // Greedy breaking at blanks; a word wider than the rectangle stands alone.
        size_t start = 0;
        // The "<=" lets an empty paragraph pass once, so a blank line in the text keeps its
        // height.
        while (start <= p.size()) {
            size_t end = start, last_fit = std::string::npos;
            while (true) {
                size_t next = p.find(Ch(' '), end);
                size_t word_end = next == Str::npos ? p.size() : next;
                // The whole candidate line is measured each time, blanks included. With 10 pixels
                // per character and width 50, "aa bb cc" tries 20, 50 and 80, so the line is "aa
                // bb" and "cc" follows. The first word is accepted without regard to its width,
                // because last_fit is still unset.
                if (extent(hdc, p.substr(start, word_end - start)) > width && last_fit != Str::npos) break;
                last_fit = word_end;
                if (next == Str::npos) break;
                end = next + 1;
            }
            if (last_fit == Str::npos) last_fit = p.size();
            Str line = p.substr(start, last_fit - start);
            lines.push_back(Line<Ch>{line, -1});
            // Blanks at the break are skipped, so the next line starts with a word. This also
            // moves start forward when a line came out empty.
            size_t resume = last_fit;
            while (resume < p.size() && p[resume] == ' ') ++resume;
            if (resume >= p.size()) break;
            start = resume;
        }
    }
    return lines;
}

// Spares the copy outside test mode, where the whole text is not used.
std::string whole_text(const std::string& s) { return text_watch_on() ? s : std::string(); }
std::string whole_text(const std::u16string& s) {
    return text_watch_on() ? ansi_of(reinterpret_cast<const WCHAR*>(s.data()), static_cast<int>(s.size())) : std::string();
}

// Holds no lock of its own across the call; each GDI function it uses takes the lock for itself.
// Returns 0 if an argument is null or the DC gives no metrics.
template <typename Ch>
int draw_text(HDC hdc, const Ch* text, int count, LPRECT rect, UINT format) {
    using Str = std::basic_string<Ch>;
    if (!text || !rect) return 0;
    // A negative count means the text ends at its terminating zero.
    if (count < 0) count = static_cast<int>(std::char_traits<Ch>::length(text));
    TEXTMETRICA tm{};
    if (!GetTextMetricsA(hdc, &tm)) return 0;
    Str raw(text, static_cast<size_t>(count));
    int width = rect->right - rect->left;
    // Prefixes are removed before breaking so that widths are those drawn.
    int underline_at = -1;
    Str shown = (format & DT_NOPREFIX) ? raw : strip_prefix(raw, &underline_at);
    std::vector<Line<Ch>> lines = break_lines(hdc, shown, format, width);
    if (underline_at >= 0) {
        // Find the line holding the prefixed character.
        int offset = 0;
        for (Line<Ch>& l : lines) {
            // The search goes on from the end of the previous line, so a repeated line is not
            // taken for an earlier one. For "Open E&xit" broken in two, underline_at is 6: "Open"
            // covers 0 to 3, "Exit" starts at 5, and prefix_at becomes 1.
            size_t at = shown.find(l.text, static_cast<size_t>(offset));
            if (at != Str::npos && underline_at >= static_cast<int>(at) &&
                underline_at < static_cast<int>(at + l.text.size())) {
                l.prefix_at = underline_at - static_cast<int>(at);
                break;
            }
            if (at != Str::npos) offset = static_cast<int>(at + l.text.size());
        }
    }
    int line_h = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    int total = line_h * static_cast<int>(lines.size());
    int widest = 0;
    for (const Line<Ch>& l : lines) widest = std::max(widest, extent(hdc, l.text));
    if (format & DT_CALCRECT) {
        // Wrapped text of several lines that fits keeps the rectangle's width; otherwise the width
        // becomes that of the widest line. The edge or middle named by the alignment stays in
        // place: 0 to 100, centred, with widest 40 becomes 30 to 70.
        if (!(format & DT_WORDBREAK) || widest > width || lines.size() <= 1) {
            if (format & DT_CENTER) {
                int mid = (rect->left + rect->right) / 2;
                rect->left = mid - widest / 2;
                rect->right = rect->left + widest;
            } else if (format & DT_RIGHT) {
                rect->left = rect->right - widest;
            } else {
                rect->right = rect->left + widest;
            }
        }
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        // Vertical placement applies to single lines only. In a rectangle 40 high, a line of 16
        // starts 12 below the top.
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - line_h) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - line_h;
    }
    // The clip and alignment changes below are undone together by RestoreDC at the end.
    int saved = SaveDC(hdc);
    if (!(format & DT_NOCLIP)) IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
    // The positions below are top left corners, so the caller's alignment must not apply. This
    // also clears TA_UPDATECP, under which x and y would be ignored.
    SetTextAlign(hdc, TA_LEFT | TA_TOP);
    // Test mode: every line's ink belongs inside the rectangle that clips it.
    DrawTextCall call(whole_text(raw));
    // With DT_NOCLIP no rectangle cuts the text, so no box is set and no line is noted as cut off.
    if (!(format & DT_NOCLIP)) call.line_box(*rect);
    for (const Line<Ch>& l : lines) {
        int w = extent(hdc, l.text);
        int x = rect->left;
        if (format & DT_CENTER) x = rect->left + (width - w) / 2;
        else if (format & DT_RIGHT) x = rect->right - w;
        text_out(hdc, x, y, l.text);
        if (l.prefix_at >= 0 && !(format & DT_HIDEPREFIX)) {
            // The mark spans from the width of the text before the character to the width
            // including it, so it matches where the glyph was drawn. It is one pixel high, in the
            // text colour, just below the baseline.
            int before = extent(hdc, l.text.substr(0, static_cast<size_t>(l.prefix_at)));
            int upto = extent(hdc, l.text.substr(0, static_cast<size_t>(l.prefix_at) + 1));
            HBRUSH b = CreateSolidBrush(GetTextColor(hdc));
            RECT u{x + before, y + tm.tmAscent + 1, x + upto, y + tm.tmAscent + 2};
            FillRect(hdc, &u, b);
            DeleteObject(b);
        }
        y += line_h;
    }
    RestoreDC(hdc, saved);
    // For a centred or bottom line the result is the distance from the rectangle's top to the end
    // of the text. With top 10, height 40 and a line of 16, y ends at 38 and 28 is returned, not
    // 16.
    return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? y - rect->top : total;
}

}  // namespace

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
    return draw_text(hdc, text, count, rect, format);
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
    return draw_text(hdc, text, count, rect, format);
}
