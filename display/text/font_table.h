#pragma once
// CPolice: a font of the program, with its metrics, its size in tenths of a
// point, the size ratio of its face and two flags; and the table of the 15
// fonts that screens and text windows use by index (entry 0 is the default
// font of every text window).
//
// Sizes are given for a screen 640 pixels wide and scaled to the page width
// (CourseConfig::GetScreenWidth). Fonts of the Chinese and Korean double-byte
// character sets are never made smaller than 9 points at creation.
#include "platform/base/win_types.h"
#include "platform/gdi/afx_gdi.h"

struct FontDescription;

class CPolice : public CFont {
public:
    CPolice() = default;

    // Flags (bit 0 interface font, bit 1 modifiable) set, any previous font
    // deleted, then the font made from the description at the points scaled
    // to the page width.
    BOOL Create(BOOL interfaceFont, const FontDescription& description, double points, BOOL bold, BOOL italic,
                BOOL modifiable);
    // A modifiable copy of another font: its logical font (face, character
    // set, height, weight, italic), its interface-font flag, the ratio given.
    BOOL CreateCopy(const CPolice& model, float ratio = 1.0f);

    // Only for a modifiable font; see each.
    void SetSize(double points, BOOL scaleToScreen, BOOL noMinimum);
    BOOL SetBold(BOOL bold);
    BOOL SetEscapement(int tenthsOfDegree);
    void UpdateMetrics();

    int GetAscent() const { return m_nAscent; }
    int GetExternalLeading() const { return m_nExternalLeading; }
    int GetDescent() const { return m_nDescent; }
    // Character height in pixels.
    int GetHeight() const { return m_nAscent + m_nDescent; }
    // Tenths of a point.
    int GetSize() const { return m_nSize; }
    float GetRatio() const { return m_fRatio; }
    BOOL IsInterfaceFont() const { return (m_bFlags & kInterface) != 0; }
    BOOL IsModifiable() const { return (m_bFlags & kModifiable) != 0; }
    // The logical font it was made from (zeros before any).
    const LOGFONTA& GetLogFontData() const { return m_logFont; }

    static constexpr BYTE kInterface = 0x01;
    static constexpr BYTE kModifiable = 0x02;

private:
    BOOL Remake(LONG pointTenths);

    int m_nAscent = 0;
    int m_nExternalLeading = 0;
    int m_nDescent = 0;
    int m_nSize = 0;
    float m_fRatio = 1.0f;
    BYTE m_bFlags = kModifiable;
    LOGFONTA m_logFont{};
};

// The table has exactly this many entries, from program start, without GDI
// fonts until they are loaded.
constexpr int kFontTableSize = 15;
// Entry i of the table (0 .. 14).
CPolice& TableFont(int index);

// The height's absolute value in screen device units × 72 / 96.
double PixelsToPoints(double height);

// Fills the interface entries from the language's font descriptions, entry
// 4 from the second language's (start-up passes 17). TRUE.
BOOL LoadInterfaceFonts(int languageIndex, int secondLanguageIndex);
// Fills the course entries from the course language's descriptions. TRUE.
BOOL LoadCourseFonts(int languageIndex);
