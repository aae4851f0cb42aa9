// Fonts: logical fonts, the faces fontconfig finds for them (Windows faces
// mapped to metric-compatible ones first), FreeType faces at their pixel
// size, GDI text metrics, and fonts a course brings, registered for this
// process only.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <strings.h>

#include "platform/base/code_page.h"
#include "platform/fs/native_file.h"
#include "platform/gdi/font_face.h"

namespace kestrova::gdi {

namespace {

// One FreeType library is made on the first call and shared by the faces realise() opens. It is
// kept until the process ends, because an FT_Face cannot be used once its library is gone.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

// Faces the program and its courses name, mapped to installed faces of the
// same metrics (Liberation) or, for the bitmap faces of Windows, to the
// nearest scalable face.
const char* mapped_family(const char* face, BYTE pitch_and_family) {
    // Names are compared without regard to case, and the first matching row wins. A name with no
    // row comes back as the caller's own pointer, so the caller must keep its buffer alive while
    // it uses the result.
    static const std::pair<const char*, const char*> map[] = {
        {"Arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Microsoft Sans Serif", "Liberation Sans"},
        {"Small Fonts", "Liberation Sans"},
        {"System", "Liberation Sans"},
        {"Arial Narrow", "Liberation Sans Narrow"},
        {"Times New Roman", "Liberation Serif"},
        {"Times", "Liberation Serif"},
        {"MS Serif", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},
        {"Fixedsys", "Liberation Mono"},
        {"Terminal", "Liberation Mono"},
        {"Lucida Console", "Liberation Mono"},
        {"Tahoma", "DejaVu Sans"},
        {"Verdana", "DejaVu Sans"},
        {"Comic Sans MS", "DejaVu Sans"},
        {"Symbol", "DejaVu Sans"},
        {"Wingdings", "DejaVu Sans"},
    };
    if (face && *face) {
        // EnumFontFamiliesExA relies on this too: it tells that a name was mapped by finding the
        // result different from what it passed in.
        for (const auto& [from, to] : map)
            if (strcasecmp(face, from) == 0) return to;
        return face;
    }
    // No face: the font mapper's choice by pitch and family.
    if ((pitch_and_family & 0x03) == FIXED_PITCH || (pitch_and_family & 0xF0) == FF_MODERN) return "Liberation Mono";
    // The family sits in the high four bits and the pitch in the low two. A value of 0x12,
    // variable pitch with FF_ROMAN, is not fixed and not FF_MODERN, so it reaches this line and
    // gets the serif face.
    if ((pitch_and_family & 0xF0) == FF_ROMAN) return "Liberation Serif";
    return "Liberation Sans";
}

// The language steers fontconfig to a face that covers the charset's script. Null means no
// preference, and resolve() then leaves the language out of the pattern.
const char* language_for_charset(BYTE cs) {
    switch (cs) {
        case SHIFTJIS_CHARSET: return "ja";
        case HANGUL_CHARSET: return "ko";
        case GB2312_CHARSET: return "zh-cn";
        case CHINESEBIG5_CHARSET: return "zh-tw";
        case RUSSIAN_CHARSET: return "ru";
        case GREEK_CHARSET: return "el";
        case HEBREW_CHARSET: return "he";
        case ARABIC_CHARSET: return "ar";
        case THAI_CHARSET: return "th";
        default: return nullptr;
    }
}

// What tells one realised face from another in face_cache(). Bold and italic belong here because
// they decide whether strokes are thickened or slanted, and the charset because it sets the code
// page and the symbol flag even when the file and size are equal.
struct FaceKey {
    std::string file;
    int index;
    int ppem;
    int x_ppem;
    bool bold;
    bool italic;
    BYTE charset;
    bool operator<(const FaceKey& o) const {
        return std::tie(file, index, ppem, x_ppem, bold, italic, charset) <
               std::tie(o.file, o.index, o.ppem, o.x_ppem, o.bold, o.italic, o.charset);
    }
};

// Weak pointers let equal fonts share a face without the cache keeping it alive. An entry whose
// face has gone fails to lock, and realise() overwrites it with a new one.
std::map<FaceKey, std::weak_ptr<FontFace>>& face_cache() {
    static std::map<FaceKey, std::weak_ptr<FontFace>> c;
    return c;
}

// The matched file together with what it already provides, so that realise() imitates bold or
// italic just where the match lacks it.
struct Resolved {
    ResolvedFace face;
    bool has_bold = false;
    bool has_italic = false;
};

void release_fontconfig() {
    Guard g(gdi_mutex());
    FcFini();
}

// Fontconfig's configuration is loaded once and given back at exit: the
// library keeps part of what it parsed where a leak checker cannot see it,
// and only FcFini frees that. Every fontconfig call runs under the layer's
// lock, so the release never meets a lookup in progress.
void ensure_fontconfig() {
    // The static initialiser ties the exit handler to the load, so FcFini is registered once
    // however often this is called.
    static const bool ready = [] {
        FcInit();
        std::atexit(release_fontconfig);
        return true;
    }();
    (void)ready;
}

// What fontconfig matched for each request (family, bold, italic,
// language): a match costs more than the rest of a font's making, and
// screens make the same fonts again and again. Emptied when a font is added.
std::map<std::tuple<std::string, bool, bool, std::string>, Resolved>& resolved_cache() {
    static std::map<std::tuple<std::string, bool, bool, std::string>, Resolved> c;
    return c;
}

// Finds the font file for a logical font, from the cache or by asking fontconfig. With no match
// the file name stays empty, and that answer is cached too. It touches shared maps without
// locking, so the caller must hold gdi_mutex().
Resolved resolve(const LOGFONTA& lf) {
    Resolved r;
    ensure_fontconfig();
    // lfFaceName may fill its array with no terminator. The extra zeroed byte ends the string in
    // that case.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    const char* family = mapped_family(face, lf.lfPitchAndFamily);
    bool bold = lf.lfWeight >= FW_SEMIBOLD;
    const char* lang = language_for_charset(lf.lfCharSet);
    // The key holds the mapped family and the language rather than the raw name and charset, so
    // "Arial" and "Helvetica" share one entry, as do charsets for which no language is given.
    const auto request = std::make_tuple(std::string(family), bold, lf.lfItalic != 0, std::string(lang ? lang : ""));
    if (auto it = resolved_cache().find(request); it != resolved_cache().end()) return it->second;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    if (lang) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    // Both substitutions must come before FcFontMatch: the first applies the configuration's
    // aliases and rules, the second fills in the properties still unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    if (match) {
        // The strings read from the match belong to the pattern. They are copied into r before
        // FcPatternDestroy releases them.
        FcChar8* s = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &s) == FcResultMatch) r.face.file = reinterpret_cast<char*>(s);
        if (FcPatternGetString(match, FC_FAMILY, 0, &s) == FcResultMatch) r.face.family = reinterpret_cast<char*>(s);
        int v = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &v) == FcResultMatch) r.face.index = v;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &v) == FcResultMatch) r.has_bold = v >= FC_WEIGHT_DEMIBOLD;
        // An oblique face counts as italic here, so it is not slanted a second time.
        if (FcPatternGetInteger(match, FC_SLANT, 0, &v) == FcResultMatch) r.has_italic = v != FC_SLANT_ROMAN;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    resolved_cache()[request] = r;
    return r;
}

// Converts font design units to whole pixels, rounding to nearest: 1854 units at 16 pixels per em
// of 2048 give 14.48, so 14.
int scale(long units, int ppem, int upem) { return static_cast<int>(std::lround(static_cast<double>(units) * ppem / upem)); }

// Works out the GDI text metrics and the underline and strike-out positions from the file's
// tables. Vertical values scale by ppem and widths by x_ppem, which differ when lfWidth stretches
// the font.
void fill_metrics(FontFace& f, FT_Face face, const LOGFONTA& lf) {
    int upem = face->units_per_EM ? face->units_per_EM : 2048;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    long win_asc = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
    // FreeType's descender is negative below the baseline, while GDI wants a positive descent,
    // hence the minus sign.
    long win_desc = os2 && os2->usWinDescent ? os2->usWinDescent : -face->descender;
    TEXTMETRICA& tm = f.tm;
    // GDI's cell: OS/2 Windows ascent and descent scaled to the em size.
    tm.tmAscent = scale(win_asc, f.ppem, upem);
    tm.tmDescent = scale(win_desc, f.ppem, upem);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // Internal leading is the part of the cell beyond the em: a 19 pixel cell at 16 pixels per em
    // has 3. It is held at 0 when the cell is smaller than the em.
    tm.tmInternalLeading = tm.tmHeight > f.ppem ? tm.tmHeight - f.ppem : 0;
    long gap = 0;
    // The line gap counts only as far as the Windows cell has not used it up already. With a gap
    // of 200, a Windows cell of 2400 and an hhea ascent and descent of 1900 and -400, the cell
    // takes 100 and 100 units remain.
    if (hhea) gap = hhea->Line_Gap - ((win_asc + win_desc) - (hhea->Ascender - hhea->Descender));
    tm.tmExternalLeading = gap > 0 ? scale(gap, f.ppem, upem) : 0;
    // Without a usable OS/2 average, half the em width stands in for it.
    tm.tmAveCharWidth = os2 && os2->xAvgCharWidth > 0 ? scale(os2->xAvgCharWidth, f.x_ppem, upem) : f.x_ppem / 2;
    tm.tmMaxCharWidth = scale(face->bbox.xMax - face->bbox.xMin, f.x_ppem, upem);
    tm.tmWeight = lf.lfWeight >= FW_SEMIBOLD ? FW_BOLD : FW_NORMAL;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf.lfItalic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    bool fixed = FT_IS_FIXED_WIDTH(face);
    // As in GDI, the "fixed pitch" bit is set for variable-pitch fonts.
    BYTE family = static_cast<BYTE>(lf.lfPitchAndFamily & 0xF0);
    // A family given in the request is reported back as it was asked. Only a request without one
    // gets a family from the face's own pitch.
    if (!family) family = fixed ? FF_MODERN : FF_SWISS;
    tm.tmPitchAndFamily = static_cast<BYTE>(family | TMPF_TRUETYPE | TMPF_VECTOR | (fixed ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
    // FreeType gives the underline position as negative below the baseline, so it is negated: -217
    // units at 16 pixels per em of 2048 become 2 pixels down. Offset and thickness are at least 1,
    // which keeps the line visible and off the baseline at small sizes.
    int pos = face->underline_position ? scale(-face->underline_position, f.ppem, upem) : 1;
    f.underline_offset = pos < 1 ? 1 : pos;
    int th = face->underline_thickness ? scale(face->underline_thickness, f.ppem, upem) : 1;
    f.underline_thickness = th < 1 ? 1 : th;
    // With no position in the file, the strike-out line goes a third of the ascent above the
    // baseline.
    f.strike_offset = os2 && os2->yStrikeoutPosition ? scale(os2->yStrikeoutPosition, f.ppem, upem) : tm.tmAscent / 3;
}

// The sizes of a font file that a face's pixel size is worked out from,
// kept so that a face already made is found without opening the file.
struct FileSizes {
    int upem;
    // Windows ascent plus descent in font units, against which a positive lfHeight is measured.
    // realise() stores the em size when the file gives nothing positive, so it can be divided by.
    long cell;
    int average_width;  // OS/2 units, 0 when the file has none
};
// Keyed by file and face index, since one collection file can hold several faces of different
// sizes.
std::map<std::pair<std::string, int>, FileSizes>& file_sizes() {
    static std::map<std::pair<std::string, int>, FileSizes> c;
    return c;
}

// Turns a logical font into a drawable face: resolve() picks the file, the file's sizes give the
// pixel size, and face_cache() is tried before a new face is built. It returns null when no file
// matches or the file does not open. The caller must hold gdi_mutex(), as the maps used here are
// shared.
std::shared_ptr<FontFace> realise(const LOGFONTA& lf) {
    Resolved r = resolve(lf);
    if (r.face.file.empty()) return nullptr;
    FT_Face face = nullptr;
    // The file is opened as late as possible, either for sizes not yet known or for building the
    // face. A handle opened for the sizes is used again for the face.
    auto open_face = [&] { return FT_New_Face(library(), r.face.file.c_str(), r.face.index, &face) == 0; };
    auto sizes = file_sizes().find({r.face.file, r.face.index});
    if (sizes == file_sizes().end()) {
        if (!open_face()) return nullptr;
        const int units = face->units_per_EM ? face->units_per_EM : 2048;
        auto* table = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        long height = table && table->usWinAscent ? table->usWinAscent + table->usWinDescent
                                                  : face->ascender - face->descender;
        if (height <= 0) height = units;
        sizes = file_sizes()
                    .emplace(std::make_pair(r.face.file, r.face.index),
                             FileSizes{units, height, table && table->xAvgCharWidth > 0 ? table->xAvgCharWidth : 0})
                    .first;
    }
    const int upem = sizes->second.upem;
    const long cell = sizes->second.cell;
    int ppem;
    // A negative height is the em size itself, while a positive one is the whole cell and must be
    // shrunk to the em. With 2048 units per em and a cell of 2560, -20 gives 20 pixels and 20
    // gives 16. Zero asks for a default cell of 16 pixels, here 13 pixels per em.
    if (lf.lfHeight < 0) ppem = -lf.lfHeight;  // the em size
    else if (lf.lfHeight > 0) ppem = static_cast<int>(std::lround(static_cast<double>(lf.lfHeight) * upem / cell));  // the cell
    else ppem = static_cast<int>(std::lround(16.0 * upem / cell));
    // The size is clamped before the key is made, so requests beyond the limits share the face at
    // the limit.
    if (ppem < 1) ppem = 1;
    if (ppem > 1000) ppem = 1000;
    int x_ppem = ppem;
    if (lf.lfWidth > 0) {
        // lfWidth asks for an average character width.
        const int average = sizes->second.average_width;
        double avg = average > 0 ? static_cast<double>(average) * ppem / upem : ppem / 2.0;
        // The horizontal size is stretched by the ratio of the wanted average width to the natural
        // one. If the average is 8 pixels at 16 per em, an lfWidth of 6 gives 16 * 6 / 8 = 12.
        x_ppem = static_cast<int>(std::lround(ppem * lf.lfWidth / (avg > 0 ? avg : 1)));
        if (x_ppem < 1) x_ppem = 1;
        if (x_ppem > 1000) x_ppem = 1000;
    }
    bool bold = lf.lfWeight >= FW_SEMIBOLD;
    FaceKey key{r.face.file, r.face.index, ppem, x_ppem, bold, lf.lfItalic != 0, lf.lfCharSet};
    auto& cache = face_cache();
    // A hit needs the key to be present and its face still to be held by some font.
    if (auto it = cache.find(key); it != cache.end())
        if (auto live = it->second.lock()) {
            // The live face has an FT_Face of its own, so a handle opened above for the sizes must
            // be closed here or it would leak.
            if (face) FT_Done_Face(face);
            return live;
        }
    if (!face && !open_face()) return nullptr;
    // FreeType takes the width first, then the height. The size must be set before glyphs are
    // loaded, because hinting depends on it.
    FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(x_ppem), static_cast<FT_UInt>(ppem));
    auto f = std::make_shared<FontFace>();
    // From here the FontFace owns the handle, and its destructor closes it.
    f->ft_face = face;
    f->family = r.face.family;
    f->file = r.face.file;
    f->ppem = ppem;
    f->x_ppem = x_ppem;
    // Strokes are thickened only when bold was asked for and the matched file is not bold already.
    // The next line applies the same rule to italic.
    f->embolden = bold && !r.has_bold;
    f->oblique = lf.lfItalic && !r.has_italic;
    f->code_page = code_page_for_charset(lf.lfCharSet);
    f->symbol = lf.lfCharSet == SYMBOL_CHARSET;
    fill_metrics(*f, face, lf);
    cache[key] = f;
    return f;
}

// Converts each byte value by itself, so that decoding a string becomes a table lookup. In code
// page 1252 byte 0x80 gives U+20AC. A byte the code page cannot convert keeps its own value.
std::array<char32_t, 256> single_byte_table(UINT cp) {
    std::array<char32_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        WCHAR w = 0;
        if (MultiByteToWideChar(cp, 0, &c, 1, &w, 1) == 1) t[static_cast<size_t>(b)] = w;
        else t[static_cast<size_t>(b)] = static_cast<char32_t>(b);
    }
    return t;
}

}  // namespace

FontFace::~FontFace() {
    if (ft_face) FT_Done_Face(static_cast<FT_Face>(ft_face));
}

// Renders a character on first use and keeps it. The returned reference stays good while other
// glyphs are added, because an unordered_map does not move its elements. A glyph that fails to
// load is kept blank with a zero advance, so it is not tried again.
const Glyph& FontFace::glyph(char32_t c) {
    auto it = glyphs.find(c);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    auto face = static_cast<FT_Face>(ft_face);
    FT_UInt gi = FT_Get_Char_Index(face, c);
    // Symbol fonts often place their characters in the private use area from U+F000, so byte 0x41
    // is looked up again as U+F041. If that fails as well, index 0 stays and the font's
    // missing-glyph shape is loaded.
    if (!gi && symbol) gi = FT_Get_Char_Index(face, 0xF000 + c);
    if (FT_Load_Glyph(face, gi, FT_LOAD_TARGET_MONO) == 0) {
        FT_GlyphSlot slot = face->glyph;
        // Both effects change the outline, so they must come before rendering. The advance is read
        // after them because thickening can widen it.
        if (embolden) FT_GlyphSlot_Embolden(slot);
        if (oblique) FT_GlyphSlot_Oblique(slot);
        // FreeType advances are in 1/64 pixel. Adding 32 before the shift rounds to nearest: 608,
        // or 9.5 pixels, becomes 10.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        // If rendering fails the advance is kept, so the text still takes up its room but shows no
        // ink here.
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
            const FT_Bitmap& bm = slot->bitmap;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = static_cast<int>(bm.width);
            g.height = static_cast<int>(bm.rows);
            g.ink.assign(static_cast<size_t>(g.width) * g.height, 0);
            for (int y = 0; y < g.height; ++y) {
                const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
                // The bitmap packs eight pixels to a byte with the leftmost in the highest bit.
                // Column 10 is in byte 1, shifted right by 5. Unpacking to one byte per pixel
                // spares the users of ink this arithmetic.
                for (int x = 0; x < g.width; ++x)
                    g.ink[static_cast<size_t>(y) * g.width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
            }
        }
    }
    return glyphs.emplace(c, std::move(g)).first->second;
}

// Lets text be measured without the cost of rendering. A glyph already drawn answers first, then
// the advances measured before.
int FontFace::advance(char32_t c) {
    if (auto it = glyphs.find(c); it != glyphs.end()) return it->second.advance;
    if (auto it = advances.find(c); it != advances.end()) return it->second;
    // Stays 0 when the glyph cannot be loaded, which is also what glyph() records in that case.
    int a = 0;
    auto face = static_cast<FT_Face>(ft_face);
    FT_UInt gi = FT_Get_Char_Index(face, c);
    if (!gi && symbol) gi = FT_Get_Char_Index(face, 0xF000 + c);
    // Loaded as glyph() loads it, so both give the same advance.
    if (FT_Load_Glyph(face, gi, FT_LOAD_TARGET_MONO) == 0) {
        FT_GlyphSlot slot = face->glyph;
        if (embolden) FT_GlyphSlot_Embolden(slot);
        if (oblique) FT_GlyphSlot_Oblique(slot);
        a = static_cast<int>((slot->advance.x + 32) >> 6);
    }
    advances.emplace(c, a);
    return a;
}

// Splits bytes into characters and notes where each began, so that results per character can be
// carried back to byte positions. The two vectors have equal length. Null or empty input gives an
// empty result.
DecodedText decode_text(const FontFace& face, const char* bytes, int count) {
    DecodedText d;
    if (!bytes || count <= 0) return d;
    UINT cp = face.code_page;
    // The double-byte code pages for Japanese, simplified Chinese, Korean and traditional Chinese.
    // Here one character may take two bytes, so a lookup by single byte will not do.
    bool dbcs = cp == 932 || cp == 936 || cp == 949 || cp == 950;
    if (!dbcs || face.symbol) {
        // Tables are built when a code page is first met and kept from then on. The map is shared
        // and this function takes no lock itself, so calls must not run at the same time.
        static std::map<UINT, std::array<char32_t, 256>> tables;
        auto it = tables.find(face.symbol ? 0 : cp);
        if (it == tables.end()) {
            std::array<char32_t, 256> t{};
            if (face.symbol) {
                // Symbol text belongs to no code page: the byte value is the character, and
                // glyph() looks for it in the font directly.
                for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)] = static_cast<char32_t>(b);
            } else {
                t = single_byte_table(cp);
            }
            it = tables.emplace(face.symbol ? 0 : cp, t).first;
        }
        for (int i = 0; i < count; ++i) {
            // The cast to unsigned matters where char is signed: byte 0xE9 would otherwise become
            // a negative index.
            d.chars.push_back(it->second[static_cast<uint8_t>(bytes[i])]);
            d.first_byte.push_back(i);
        }
        return d;
    }
    for (int i = 0; i < count;) {
        // A lead byte at the very end of the text is taken alone, so the conversion does not read
        // past count. For one plain byte, a two-byte character and another plain byte, first_byte
        // is 0, 1, 3.
        int n = (i + 1 < count && IsDBCSLeadByteEx(cp, static_cast<BYTE>(bytes[i]))) ? 2 : 1;
        WCHAR w[2] = {};
        int k = MultiByteToWideChar(cp, 0, bytes + i, n, w, 2);
        // One character is stored per step even when the conversion fails, with a question mark in
        // its place, so chars and first_byte stay in step.
        d.chars.push_back(k >= 1 ? static_cast<char32_t>(w[0]) : U'?');
        d.first_byte.push_back(i);
        i += n;
    }
    return d;
}

// Realises a font when it is first needed and keeps the face in the Font object, so later calls
// cost nothing. A failure leaves the field empty and the next call tries again. The caller must
// hold gdi_mutex(), because realise() uses the shared caches.
std::shared_ptr<FontFace> face_for(Font* font) {
    if (!font) return nullptr;
    if (!font->face) font->face = realise(font->log);
    return font->face;
}

// Falls back to the stock system font when the context's handle no longer names a font. The result
// can still be null, so callers check it. The context itself must not be null.
Font* selected_font(Dc* dc) {
    Font* f = find<Font>(dc->s.font, Kind::font);
    return f ? f : find<Font>(GetStockObject(SYSTEM_FONT), Kind::font);
}

// Gives the code page in which decode_text() reads a font's strings. DEFAULT_CHARSET follows the
// system's ANSI code page. SYMBOL_CHARSET falls through to 1252, which has no effect because
// symbol fonts skip the code page.
UINT code_page_for_charset(BYTE cs) {
    switch (cs) {
        case ANSI_CHARSET: return 1252;
        case DEFAULT_CHARSET: return GetACP();
        case SHIFTJIS_CHARSET: return 932;
        case HANGUL_CHARSET: return 949;
        case GB2312_CHARSET: return 936;
        case CHINESEBIG5_CHARSET: return 950;
        case EASTEUROPE_CHARSET: return 1250;
        case RUSSIAN_CHARSET: return 1251;
        case GREEK_CHARSET: return 1253;
        case TURKISH_CHARSET: return 1254;
        case HEBREW_CHARSET: return 1255;
        case ARABIC_CHARSET: return 1256;
        case BALTIC_CHARSET: return 1257;
        case VIETNAMESE_CHARSET: return 1258;
        case THAI_CHARSET: return 874;
        case OEM_CHARSET: return 437;
        default: return 1252;
    }
}

// The locked way into resolve() for callers that need just the file, index and family, without a
// FreeType face being opened.
ResolvedFace resolve_face(const LOGFONTA& font) {
    Guard g(gdi_mutex());
    return resolve(font).face;
}

}  // namespace kestrova::gdi

using namespace kestrova::gdi;

// Only records the request. The file is looked up and opened when face_for() first needs it, so a
// handle is given even for a face name nothing matches.
HFONT CreateFontIndirectA(const LOGFONTA* lf) {
    if (!lf) return nullptr;
    Guard g(gdi_mutex());
    auto f = std::make_unique<Font>();
    f->log = *lf;
    // GetTextFaceA takes the length of this name with strlen, so it must end inside its array.
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(register_object(std::move(f)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCSTR face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strike_out);
    lf.lfCharSet = static_cast<BYTE>(charset);
    lf.lfOutPrecision = static_cast<BYTE>(out_precision);
    lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
    // The structure starts out zeroed and the last byte is left alone, so a name that is too long
    // is cut and still terminated. A null name stays empty, and the font is then chosen by pitch
    // and family.
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA out) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || !out) return FALSE;
    // The first query after a font is selected may open the font file here. It fails when no face
    // can be realised.
    auto face = face_for(selected_font(dc));
    if (!face) return FALSE;
    *out = face->tm;
    return TRUE;
}

// Reports the name the program asked for, not the installed family that stands in for it, so a
// program that compares names finds its own.
int GetTextFaceA(HDC hdc, int count, LPSTR out) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return 0;
    Font* f = selected_font(dc);
    const char* name = f ? f->log.lfFaceName : "";
    int n = static_cast<int>(std::strlen(name));
    // With no buffer the answer is the room needed, terminator included: 6 for "Arial". With a
    // buffer it is the characters copied, terminator excluded: a count of 4 stores "Ari" and
    // returns 3.
    if (!out) return n + 1;
    if (count <= 0) return 0;
    int k = n < count - 1 ? n : count - 1;
    std::memcpy(out, name, static_cast<size_t>(k));
    out[k] = 0;
    return k;
}

int GetTextCharset(HDC hdc) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return DEFAULT_CHARSET;
    Font* f = selected_font(dc);
    // DEFAULT_CHARSET is reported as ANSI_CHARSET, in agreement with tmCharSet from
    // fill_metrics().
    return f ? (f->log.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : f->log.lfCharSet) : ANSI_CHARSET;
}

DWORD GetTextCharsetInfo(HDC hdc, void*, DWORD) { return static_cast<DWORD>(GetTextCharset(hdc)); }

int AddFontResourceExA(LPCSTR path, DWORD, PVOID) {
    if (!path) return 0;
    std::string native = kestrova::fs::native_path(path);
    Guard g(gdi_mutex());
    ensure_fontconfig();
    // Registered for this process only: the fonts are never installed.
    if (!FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(native.c_str()))) return 0;
    // A new font can change what any request matches, so the three caches are emptied together.
    // Faces in use live on through the Font objects that hold them, and those fonts keep their old
    // face.
    face_cache().clear();
    resolved_cache().clear();
    file_sizes().clear();
    return 1;
}

int AddFontResourceA(LPCSTR path) { return AddFontResourceExA(path, FR_PRIVATE, nullptr); }

BOOL RemoveFontResourceA(LPCSTR path) {
    // Fontconfig keeps application fonts until the process ends.
    return path ? TRUE : FALSE;
}

namespace {

// Characters a face must have to show a charset's text.
struct CharsetSample {
    BYTE charset;
    const char* script;
    // A face must have each of these to be listed for the charset; one missing character rules it
    // out.
    std::vector<FcChar32> chars;
};
const std::vector<CharsetSample>& charset_samples() {
    // The samples are letters that set a script apart from its neighbours. The two Chinese rows
    // use the simplified U+56FD and the traditional U+570B. The order of rows is also the order in
    // which one face's charsets are listed.
    static const std::vector<CharsetSample> samples = {
        {ANSI_CHARSET, "Western", {0x41, 0xE9, 0xFC}},
        {EASTEUROPE_CHARSET, "Central European", {0x10D, 0x151, 0x159}},
        {RUSSIAN_CHARSET, "Cyrillic", {0x416, 0x431, 0x44F}},
        {GREEK_CHARSET, "Greek", {0x391, 0x3B1, 0x3C9}},
        {TURKISH_CHARSET, "Turkish", {0x11F, 0x131, 0x15F}},
        {HEBREW_CHARSET, "Hebrew", {0x5D0, 0x5EA}},
        {ARABIC_CHARSET, "Arabic", {0x627, 0x644}},
        {BALTIC_CHARSET, "Baltic", {0x101, 0x117, 0x173}},
        {VIETNAMESE_CHARSET, "Vietnamese", {0x1A1, 0x1B0, 0x20AB}},
        {THAI_CHARSET, "Thai", {0xE01, 0xE2D}},
        {SHIFTJIS_CHARSET, "Japanese", {0x3042, 0x30A2, 0x65E5}},
        {HANGUL_CHARSET, "Hangul", {0xAC00, 0xD55C}},
        {GB2312_CHARSET, "CHINESE_GB2312", {0x4E2D, 0x56FD}},
        {CHINESEBIG5_CHARSET, "CHINESE_BIG5", {0x570B, 0x9AD4}},
    };
    return samples;
}

// The pair of structures handed to an enumeration callback. Both start zeroed, so fields
// found_font() does not set read as 0.
struct FoundFont {
    ENUMLOGFONTEXA elf{};
    NEWTEXTMETRICEXA ntm{};
};

// Cuts the name to fit and always terminates it. The room counts the terminator and must be at
// least 1, or the subtraction would wrap around.
void copy_name(BYTE* to, size_t room, const std::string& from) {
    const size_t n = std::min(from.size(), room - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

// Fills the structures from what fontconfig lists, without opening the font. The height of 16 and
// the em of 2048 are therefore nominal values, not measurements of the file.
FoundFont found_font(const std::string& face, const std::string& style, int weight, bool italic, bool fixed,
                     const CharsetSample& cs) {
    FoundFont f;
    LOGFONTA& lf = f.elf.elfLogFont;
    lf.lfHeight = 16;
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfCharSet = cs.charset;
    lf.lfOutPrecision = OUT_STROKE_PRECIS;
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = static_cast<BYTE>((fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS));
    copy_name(reinterpret_cast<BYTE*>(lf.lfFaceName), LF_FACESIZE, face);
    // The full name adds the style unless it is the regular one: "Liberation Sans" with style
    // "Bold" gives "Liberation Sans Bold".
    copy_name(f.elf.elfFullName, LF_FULLFACESIZE, style == "Regular" ? face : face + " " + style);
    copy_name(f.elf.elfStyle, LF_FACESIZE, style);
    copy_name(f.elf.elfScript, LF_FACESIZE, cs.script);
    NEWTEXTMETRICA& tm = f.ntm.ntmTm;
    tm.tmHeight = 16;
    tm.tmWeight = weight;
    tm.tmItalic = italic ? 1 : 0;
    tm.tmCharSet = cs.charset;
    // TMPF_FIXED_PITCH is set on the variable-pitch side, the same reversed meaning that
    // fill_metrics() follows.
    tm.tmPitchAndFamily = static_cast<BYTE>((fixed ? FF_MODERN : FF_SWISS | TMPF_FIXED_PITCH) | TMPF_TRUETYPE | TMPF_VECTOR);
    tm.ntmFlags = (weight >= FW_BOLD ? NTM_BOLD : 0) | (italic ? NTM_ITALIC : 0);
    // A face that is neither bold nor italic must still carry a flag. A semibold upright face of
    // weight 600 ends up here too, as the bold flag starts at FW_BOLD.
    if (!tm.ntmFlags) tm.ntmFlags = NTM_REGULAR;
    tm.ntmSizeEM = 2048;
    return f;
}

// fontconfig's weights to GDI's.
int gdi_weight(int fc_weight) {
    // Tested from the heaviest down, so a weight between two steps takes the lower one: 190,
    // between demibold at 180 and bold at 200, gives 600. Anything lighter than light becomes 200.
    if (fc_weight >= FC_WEIGHT_BLACK) return 900;
    if (fc_weight >= FC_WEIGHT_EXTRABOLD) return 800;
    if (fc_weight >= FC_WEIGHT_BOLD) return 700;
    if (fc_weight >= FC_WEIGHT_DEMIBOLD) return 600;
    if (fc_weight >= FC_WEIGHT_MEDIUM) return 500;
    if (fc_weight >= FC_WEIGHT_REGULAR) return 400;
    if (fc_weight >= FC_WEIGHT_LIGHT) return 300;
    return 200;
}

// Every installed face (or those of one family) with each charset it covers.
std::vector<FoundFont> list_fonts(const std::string& family, const std::string& shown_as, BYTE charset,
                                  bool one_per_family) {
    std::vector<FoundFont> out;
    FcPattern* pat = FcPatternCreate();
    // An empty family leaves the pattern open, and fontconfig then lists the scalable faces of all
    // families.
    if (!family.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // FcFontList returns only the properties named here, so one that the loop below reads must be
    // in this list.
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SPACING, FC_CHARSET, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    std::map<std::string, bool> seen;  // "family|charset|style" already given
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        FcChar8* fam = nullptr;
        if (FcPatternGetString(p, FC_FAMILY, 0, &fam) != FcResultMatch) continue;
        // A mapped family is listed under the Windows name the program asked for, so the program
        // recognises the answer.
        const std::string name = shown_as.empty() ? reinterpret_cast<char*>(fam) : shown_as;
        if (name.size() >= LF_FACESIZE) continue;  // a name no LOGFONT can hold
        FcChar8* style = nullptr;
        const std::string style_name =
            FcPatternGetString(p, FC_STYLE, 0, &style) == FcResultMatch ? reinterpret_cast<char*>(style) : "Regular";
        // These defaults remain when the face does not state a property, because the results of
        // the reads below are not checked.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(p, FC_SLANT, 0, &slant);
        FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
        FcCharSet* chars = nullptr;
        if (FcPatternGetCharSet(p, FC_CHARSET, 0, &chars) != FcResultMatch) continue;
        for (const CharsetSample& cs : charset_samples()) {
            // DEFAULT_CHARSET in the request means any charset, so one face can give several
            // entries, one for each sample row it covers.
            if (charset != DEFAULT_CHARSET && charset != cs.charset) continue;
            bool covered = true;
            for (FcChar32 c : cs.chars) covered = covered && FcCharSetHasChar(chars, c);
            if (!covered) continue;
            // Leaving the style out of the key makes the first style listed stand for the whole
            // family. With the style, "Liberation Sans|204|Bold" and "Liberation Sans|204|Regular"
            // are separate entries; without it both are "Liberation Sans|204".
            const std::string key =
                name + "|" + std::to_string(cs.charset) + (one_per_family ? std::string() : "|" + style_name);
            if (seen[key]) continue;
            seen[key] = true;
            out.push_back(found_font(name, style_name, gdi_weight(weight), slant != FC_SLANT_ROMAN,
                                     spacing == FC_MONO, cs));
        }
    }
    // The names and character sets read above belong to this set. The entries in out hold copies,
    // so they outlast it.
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return out;
}

}  // namespace

// Gathers the matching fonts first and reports them afterwards. An empty face name lists one entry
// per family and charset; a given name lists that family's styles.
int EnumFontFamiliesExA(HDC hdc, LOGFONTA* font, FONTENUMPROCA proc, LPARAM param, DWORD) {
    if (!font || !proc) return 0;
    std::vector<FoundFont> found;
    {
        // The lock covers only the gathering. It is released before the callbacks run, so a
        // callback may call GDI or take its time without holding up other threads.
        Guard g(gdi_mutex());
        if (hdc && !find_dc(hdc)) return 0;
        ensure_fontconfig();
        // The length is bounded by the array, since the caller's name may lack a terminator.
        const std::string face(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
        if (face.empty()) {
            found = list_fonts("", "", font->lfCharSet, true);
        } else {
            // A Windows face the map gives an installed face is installed
            // under its own name.
            const char* mapped = mapped_family(face.c_str(), 0);
            if (strcasecmp(mapped, face.c_str()) != 0) found = list_fonts(mapped, face, font->lfCharSet, false);
            // Reached with nothing found when the name has no mapping or its mapped family is not
            // installed. The name is then looked up as it stands.
            if (found.empty()) found = list_fonts(face, "", font->lfCharSet, false);
        }
    }
    // Returned as it is when no font was found, in which case the callback is not called.
    int last = 1;
    for (const FoundFont& f : found) {
        // The callback gets pointers into found, which are good only until this function returns.
        // Its last result is passed on to the caller, and 0 ends the enumeration early.
        last = proc(&f.elf.elfLogFont, &f.ntm.ntmTm, TRUETYPE_FONTTYPE, param);
        if (last == 0) break;
    }
    return last;
}
