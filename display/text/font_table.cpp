/*
 * Makes GDI fonts at sizes scaled from a 640-wide page and keeps the shared table of them. The two
 * load functions walk one constant list and fill table entries through Create, which works out a
 * height and hands it to Remake. Remake reads the finished logical font back, so the stored height
 * is then in device units, no longer in tenths of a point. SetBold and SetEscapement rebuild
 * straight from that stored data, while SetSize goes through Remake again.
 */
#include "display/text/font_table.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/config/course_config.h"
#include "display/text/font_install.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/display_mode.h"

#ifndef CLIP_EMBEDDED
#define CLIP_EMBEDDED (8 << 4)
#endif

namespace {

// These sets get neither bold nor italic, and a 9-point floor. Shift-JIS is not among them, unlike
// in the similar test of glyph_reach.cpp.
bool is_double_byte_cjk(BYTE charset) {
    return charset == GB2312_CHARSET || charset == CHINESEBIG5_CHARSET || charset == HANGUL_CHARSET;
}

int screen_ppi() {
    HDC dc = GetDC(nullptr);
    int ppi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return ppi > 0 ? ppi : 96;
}

double page_width() {
    const int w = g_CourseConfig.GetScreenWidth();
    return w > 0 ? w : 640;
}

}  // namespace

// The height is in tenths of a point, as CreatePointFontIndirect reads it. On failure the font
// held before is deleted too, leaving the object without one.
BOOL CPolice::Remake(LONG pointTenths) {
    LOGFONTA lf = m_logFont;
    lf.lfHeight = pointTenths;
    CFont fresh;
    if (!fresh.CreatePointFontIndirect(&lf)) {
        DeleteObject();
        return FALSE;
    }
    // The old font goes only once the new one is measured: a refill at the
    // same sizes then finds its faces still realised.
    HGDIOBJ old = Detach();
    Attach(fresh.Detach());
    // Must precede UpdateMetrics, which derives m_nSize from a height in device units.
    GetLogFont(&m_logFont);
    UpdateMetrics();
    if (old) ::DeleteObject(old);
    return TRUE;
}

BOOL CPolice::Create(BOOL interfaceFont, const FontDescription& description, double points, BOOL bold, BOOL italic,
                     BOOL modifiable) {
    m_bFlags = static_cast<BYTE>((interfaceFont ? kInterface : 0) | (modifiable ? kModifiable : 0));
    double p = points * page_width() / 640.0;
    if (is_double_byte_cjk(description.charset)) {
        bold = FALSE;
        italic = FALSE;
        // The floor comes after page scaling but before the face's ratio: 7 points on a 640-wide
        // page become 9, and a ratio of 0.9 still brings them to 8.1.
        if (p < 9) p = 9;
    }
    m_fRatio = description.ratio;
    LOGFONTA lf{};
    // Corrected for the screen's resolution so that the pixel height does not depend on it. With
    // ratio 1, 10 points on an 800-wide page are 12.5: -125 at 96 pixels per inch, -100 at 120,
    // both between 16 and 17 pixels.
    lf.lfHeight = static_cast<LONG>(p * -960.0 / screen_ppi() * m_fRatio);
    std::strncpy(lf.lfFaceName, description.face, LF_FACESIZE - 1);
    lf.lfCharSet = description.charset;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfClipPrecision = CLIP_EMBEDDED;
    m_logFont = lf;
    return Remake(lf.lfHeight);
}

// Once the model is made its height is in device units, hence CreateFontIndirect and not Remake.
// The ratio does not resize the copy now; it counts from the next SetSize.
BOOL CPolice::CreateCopy(const CPolice& model, float ratio) {
    DeleteObject();
    m_bFlags = static_cast<BYTE>((model.m_bFlags & kInterface) | kModifiable);
    m_fRatio = ratio;
    m_logFont = model.m_logFont;
    if (!CreateFontIndirect(&m_logFont)) return FALSE;
    UpdateMetrics();
    return TRUE;
}

void CPolice::UpdateMetrics() {
    if (!m_hObject) return;
    HDC dc = GetDC(nullptr);
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, m_hObject);
    TEXTMETRICA tm{};
    if (GetTextMetricsA(dc, &tm)) {
        m_nAscent = tm.tmAscent;
        m_nDescent = tm.tmDescent;
        m_nExternalLeading = tm.tmExternalLeading;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The 96 is fixed, whatever the screen's resolution: a height of -16 gives 120.
    m_nSize = static_cast<int>(std::abs(m_logFont.lfHeight) * 72.0 / 96.0 * 10.0);
}

void CPolice::SetSize(double points, BOOL scaleToScreen, BOOL noMinimum) {
    if (!IsModifiable()) return;
    double p = scaleToScreen ? points * page_width() / 640.0 : points;
    if (is_double_byte_cjk(m_logFont.lfCharSet) && p < 9 && !noMinimum) p = 9;
    const int ppi = screen_ppi();
    const LONG wanted = static_cast<LONG>(10.0 * m_fRatio * p);
    const LONG present = static_cast<LONG>(m_nSize * static_cast<double>(ppi) / 96.0);
    // At 96 pixels per inch and ratio 1, 12 points want 120; a 16-pixel font already has 120, so
    // nothing is remade.
    if (wanted == present && m_hObject) return;
    m_logFont.lfWidth = 0;
    Remake(-static_cast<LONG>(wanted * 96.0 / ppi));
}

BOOL CPolice::SetBold(BOOL bold) {
    if (!IsModifiable()) return FALSE;
    m_logFont.lfWeight = bold && !is_double_byte_cjk(m_logFont.lfCharSet) ? FW_BOLD : FW_NORMAL;
    m_logFont.lfWidth = 0;
    DeleteObject();
    // Remake would misread the stored device units as tenths of a point.
    CreateFontIndirect(&m_logFont);
    UpdateMetrics();
    return TRUE;
}

BOOL CPolice::SetEscapement(int tenthsOfDegree) {
    if (!IsModifiable()) return FALSE;
    m_logFont.lfEscapement = tenthsOfDegree;
    m_logFont.lfOrientation = tenthsOfDegree;
    m_logFont.lfWidth = 0;
    DeleteObject();
    CreateFontIndirect(&m_logFont);
    UpdateMetrics();
    return TRUE;
}

// The table is built at the first call. at() throws std::out_of_range for an index outside it,
// negative ones included, since the cast makes them huge.
CPolice& TableFont(int index) {
    static std::array<CPolice, kFontTableSize> table;
    return table.at(static_cast<size_t>(index));
}

double PixelsToPoints(double height) {
    // Logical units of the screen are its device units.
    return std::fabs(height) * 72.0 / 96.0;
}

namespace {

// `description` picks one of a language's four font roles and `course` decides which load function
// fills the entry. The last row makes entry 14 from the "Courier New" role at 10 points.
struct TableEntry {
    int entry;
    bool course;
    int description;
    double points;
    bool bold;
    bool italic;
};

// Sizes are points on a 640-wide page.
constexpr TableEntry kEntries[] = {
    {0, false, 0, 10, false, false}, {1, false, 1, 11, true, true},    {2, false, 0, 7, true, false},
    {3, false, 1, 13, true, false},  {4, false, 1, 11, true, false},   {5, false, 1, 14, true, false},
    {6, false, 0, 11, true, false},  {7, true, 1, 14, true, false},    {8, true, 1, 13, true, false},
    {9, true, 0, 10, false, false},  {10, false, 0, 10, false, false}, {11, false, 0, 10, false, false},
    {12, true, 0, 11, false, false}, {13, true, 0, 11, true, false},   {14, true, 2, 10, false, false},
};

}  // namespace

// The entries are made unmodifiable, so SetSize and SetBold leave them alone; a variant starts
// from CreateCopy. Create does not check that flag, so a later call can reload the same entries in
// place.
BOOL LoadInterfaceFonts(int languageIndex, int secondLanguageIndex) {
    const FontDescription* own = GetInstallFont().GetDescriptions(languageIndex);
    const FontDescription* second = GetInstallFont().GetDescriptions(secondLanguageIndex);
    for (const TableEntry& e : kEntries) {
        if (e.course) continue;
        const FontDescription* d = e.entry == 4 ? second : own;
        TableFont(e.entry).Create(TRUE, d[e.description], e.points, e.bold, e.italic, FALSE);
    }
    return TRUE;
}

BOOL LoadCourseFonts(int languageIndex) {
    const FontDescription* d = GetInstallFont().GetDescriptions(languageIndex);
    for (const TableEntry& e : kEntries)
        if (e.course) TableFont(e.entry).Create(FALSE, d[e.description], e.points, e.bold, e.italic, FALSE);
    return TRUE;
}
