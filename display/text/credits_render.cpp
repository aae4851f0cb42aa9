// The credits drawn into a metafile for the credits screen to play.
#include <cstdio>

#include "core/config/course_config.h"
#include "display/text/credits_text.h"
#include "display/text/font_table.h"
#include "platform/fs/windows_path.h"
#include "platform/gdi/afx_dc.h"

CTexteCredit::~CTexteCredit() {
    if (m_hMetaFile) ::DeleteMetaFile(m_hMetaFile);
}

void CTexteCredit::MakeFonts() {
    // The heading font marks both fonts as made, so later calls to Render reuse them.
    if (m_pHeadingFont) return;
    m_pHeadingFont = std::make_unique<CPolice>();
    m_pTextFont = std::make_unique<CPolice>();
    m_pHeadingFont->CreateCopy(TableFont(3), TableFont(3).GetRatio());
    m_pHeadingFont->UpdateMetrics();
    m_pTextFont->CreateCopy(TableFont(4), TableFont(4).GetRatio());
    m_pTextFont->UpdateMetrics();
    if (m_bHeadingFromTextFont) {
        // The heading's size must be read before the copy below replaces the font. Its ratio is
        // divided out: a size of 240 with ratio 1.5 gives 16. A ratio of 0 counts as 1.
        const double points = m_pHeadingFont->GetSize() / 10.0 / (m_pHeadingFont->GetRatio() ? m_pHeadingFont->GetRatio() : 1.0f);
        m_pHeadingFont->CreateCopy(TableFont(4), TableFont(4).GetRatio());
        m_pHeadingFont->SetSize(points, FALSE, FALSE);
        m_pHeadingFont->UpdateMetrics();
    }
}

BOOL CTexteCredit::Render(int width, int, CDC* reference) {
    const int lineHeight = GetLineHeight();
    if (m_strTextPath.IsEmpty()) return FALSE;
    MakeFonts();
    // The old picture goes first, so a failure to create the new one leaves a null handle and a
    // line count of 0.
    if (m_hMetaFile) ::DeleteMetaFile(m_hMetaFile);
    m_hMetaFile = nullptr;
    m_nLineCount = 0;
    CMetaFileDC dc;
    if (!dc.Create()) return FALSE;
    if (reference) dc.SetAttribDC(reference->m_hDC);
    dc.SetBkMode(TRANSPARENT);
    CFont* previous = nullptr;
    BOOL first = TRUE;
    for (const CreditLine& line : ReadLines()) {
        CFont* old = dc.SelectObject(line.heading ? static_cast<CFont*>(m_pHeadingFont.get()) : m_pTextFont.get());
        if (first) previous = old;
        first = FALSE;
        dc.SetTextColor(line.heading ? kCreditHeadingColour : kCreditLineColour);
        const CSize extent = dc.GetTextExtent(line.text);
        // At width 640, a text 200 wide starts at x 220; with 20 pixels per line the third line
        // lies at y 40. Empty lines count as well and leave a gap.
        dc.TextOut((width - extent.cx) / 2, lineHeight * m_nLineCount, line.text);
        ++m_nLineCount;
    }
    // The first font is put back so that neither member font is still selected when the metafile
    // is closed.
    if (previous) dc.SelectObject(previous);
    if (reference) dc.SetAttribDC(nullptr);
    m_hMetaFile = dc.Close();
    return TRUE;
}
