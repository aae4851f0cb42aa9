#pragma once
// What a picture laid on a screen hides of it: for tests that check that a
// mark or a badge leaves every button and every text readable.
#include <string>

#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/screens/sprite_screen.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "platform/base/geometry.h"

namespace kestrova::test {

// The screen's buttons and shown texts that meet `area` (client
// coordinates), named as " button ID" and " text ID"; empty when none.
inline std::string Covered(CVueSprite* screen, const CRect& area) {
    std::string covered;
    CRect meet;
    for (INT_PTR i = 0; i < screen->m_buttons.GetSize(); ++i) {
        CBoutonDeSprite* b = screen->m_buttons[i];
        if (!b || !b->GetSprite()) continue;
        CRect r;
        b->GetSprite()->GetRect(&r, FALSE);
        if (meet.IntersectRect(&r, &area)) covered += " button " + std::to_string(b->GetCommand());
    }
    CListeFenTexte& texts = screen->GetTextWindows();
    for (INT_PTR i = 0; i < texts.GetCount(); ++i) {
        CFenTexte* w = texts.GetAt(i);
        if (!w || !w->m_hWnd || !w->m_bShown || w->m_Lignes.GetSize() == 0) continue;
        const CRect r = w->GetRectInParent();
        if (meet.IntersectRect(&r, &area)) covered += " text " + std::to_string(w->GetDlgCtrlID());
    }
    return covered;
}

// The same for a sprite of the screen: what it hides.
inline std::string CoveredBy(CVueSprite* screen, CSprite* sprite) {
    CRect r;
    sprite->GetRect(&r, FALSE);
    return Covered(screen, r);
}

}  // namespace kestrova::test
