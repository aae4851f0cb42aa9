#pragma once
// CTexteCredit, its data side: which credits text file of the installed
// courses is shown ("Cred_" + the interface language + ".txt", else
// "Cred_ang.txt", in the first course root that has one) and the lines it
// holds. Drawing them into the credits picture comes with the screens.
#include <memory>
#include <vector>

#include "platform/base/coll_array.h"
#include "platform/gdi/gdi_types.h"
#include "platform/base/cstring.h"

struct CreditLine {
    BOOL heading;  // "[text]": drawn in the heading font and colour
    CString text;
};

class CDC;
class CPolice;

// The credits' two colours: headings and text lines.
inline constexpr COLORREF kCreditHeadingColour = RGB(70, 70, 140);
inline constexpr COLORREF kCreditLineColour = RGB(255, 120, 20);

class CTexteCredit {
public:
    // courses: CResumeCours records (none: no credits).
    explicit CTexteCredit(CObArray* courses);
    ~CTexteCredit();
    CTexteCredit(const CTexteCredit&) = delete;
    CTexteCredit& operator=(const CTexteCredit&) = delete;

    // The credits drawn into a new memory metafile, each line centred in
    // `width` pixels and measured on `reference` when given; FALSE without a
    // credits text. A read error ends the lines drawn (still TRUE).
    BOOL Render(int width, int height, CDC* reference);
    HMETAFILE GetMetaFile() const { return m_hMetaFile; }
    int GetLineCount() const { return m_nLineCount; }

    const CString& GetTextPath() const { return m_strTextPath; }
    // TRUE when the English fallback was taken: the heading font is then
    // made from the text font's entry.
    BOOL IsHeadingFromTextFont() const { return m_bHeadingFromTextFont; }
    // Pixels per line: 20 on a display 640 pixels wide, else 32.
    int GetLineHeight() const;
    // The file's lines (at most 1023 bytes each, line feeds removed); a read
    // error ends them, keeping what was read. Empty without a text path.
    std::vector<CreditLine> ReadLines() const;

private:
    void MakeFonts();

    CString m_strTextPath;
    BOOL m_bHeadingFromTextFont = FALSE;
    std::unique_ptr<CPolice> m_pHeadingFont;
    std::unique_ptr<CPolice> m_pTextFont;
    HMETAFILE m_hMetaFile = nullptr;
    int m_nLineCount = 0;
};
