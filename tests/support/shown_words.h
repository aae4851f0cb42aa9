#pragma once
// What a text window shows, read from its layout: for tests that check the
// words a screen put on the page.
#include <string>

#include "display/text/text_window.h"
#include "display/text/text_window_list.h"

namespace kestrova::test {

// The words of every line in order, joined by `between`; empty for none.
inline std::string LaidOutWords(const CFenTexte* w, const std::string& between = "") {
    std::string out;
    for (INT_PTR l = 0; w && l < w->m_Lignes.GetSize(); ++l)
        for (INT_PTR k = 0; k < w->m_Lignes[l].m_Mots.GetSize(); ++k) {
            const std::string word = w->m_Lignes[l].m_Mots[k].m_strText.GetString();
            out += (out.empty() ? "" : between) + word;
        }
    return out;
}

// The words run together, blanks dropped: the layout splits lines and words
// at its own places.
inline std::string Squeezed(const CFenTexte* w) {
    std::string out = LaidOutWords(w);
    std::erase(out, ' ');
    return out;
}

// The window of the list with this control id that is made; null for none.
inline CFenTexte* ShownWindow(const CListeFenTexte& list, UINT id) {
    for (INT_PTR i = 0; i < list.GetCount(); ++i) {
        CFenTexte* w = list.GetAt(i);
        if (w && w->m_hWnd && static_cast<UINT>(w->GetDlgCtrlID()) == id) return w;
    }
    return nullptr;
}

}  // namespace kestrova::test
