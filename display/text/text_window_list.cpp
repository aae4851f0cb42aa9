/*
 * Keeps and owns the text windows of a screen, from their creation or loading until they are
 * deleted. Each window points back to its list through m_pGroup, and the list points to the window
 * holding the selection through m_pSelected. Code that removes a window must keep both in step,
 * because the window's destructor calls Unlink on a group that is still set.
 */
#include "display/text/text_window_list.h"

#include <memory>

#include "core/storage/storage_stack.h"
#include "platform/base/exception_owner.h"
#include "platform/base/exceptions.h"

CListeFenTexte::~CListeFenTexte() { RemoveAll(); }

void CListeFenTexte::Add(CFenTexte* window) {
    if (!window) return;
    window->ClearSelection(TRUE);
    if (window->m_pGroup && window->m_pGroup != this) window->m_pGroup->Unlink(window);
    // A window is listed once at most; a second entry would make RemoveAll delete it twice.
    for (INT_PTR i = 0; i < m_Fenetres.GetSize(); ++i)
        if (m_Fenetres[i] == window) return;
    m_Fenetres.Add(window);
    window->m_pGroup = this;
}

// Leaves the window's own m_pGroup unchanged; the caller sets or clears it.
void CListeFenTexte::Unlink(CFenTexte* window) {
    for (INT_PTR i = 0; i < m_Fenetres.GetSize(); ++i) {
        if (m_Fenetres[i] != window) continue;
        m_Fenetres.RemoveAt(i);
        break;
    }
    if (m_pSelected == window) m_pSelected = nullptr;
}

BOOL CListeFenTexte::LoadFromScreen(CWnd* parent, StorageStack* screenFile) {
    IStorage* top = screenFile ? screenFile->GetTop() : nullptr;
    for (int n = 1;; ++n) {
        auto window = std::make_unique<CFenTexte>();
        CString name;
        name.Format("Texte%d", n);
        CStream stream;
        bool opened = false;
        if (top) {
            try {
                stream.OpenStream(top, name, FALSE);
                opened = true;
            } catch (CFileException* e) {
                CaughtException<CFileException> owner(e);
            }
        }
        // With Texte1 and Texte2 present, n is 3 here and the result is TRUE; without a top
        // storage it stops at 1 with FALSE. The unused window is freed by its unique_ptr.
        if (!opened) return n > 1;
        window->LoadFromStream(parent, &stream, this);
        stream.Close();
        // From here the list owns the window, if it joined.
        CFenTexte* made = window.release();
        // A record whose window could not be made keeps nothing.
        if (!made->m_hWnd) delete made;
    }
}

CFenTexte* CListeFenTexte::CreateFenTexte(const RECT* rect, UINT id, CWnd* parent, int alignment, BOOL spreadLines,
                                          BOOL framed, BOOL severalLines) {
    if (!parent) return nullptr;
    auto* window = new CFenTexte;
    if (!window->Create(rect, parent, id, this, alignment, spreadLines, framed, severalLines)) {
        delete window;
        return nullptr;
    }
    return window;
}

// Draws in list order, so a later window covers an earlier one where they overlap.
BOOL CListeFenTexte::DrawAll(CDC* buffer, POINT* origin, const RECT* clip, CDib* background) {
    for (INT_PTR i = 0; i < m_Fenetres.GetSize(); ++i) m_Fenetres[i]->Draw(buffer, origin, clip, background);
    return TRUE;
}

void CListeFenTexte::Destroy(CFenTexte* window) {
    bool found = false;
    // Compares pointers only, so a window that is not in the list is never dereferenced.
    for (INT_PTR i = 0; i < m_Fenetres.GetSize() && !found; ++i) found = m_Fenetres[i] == window;
    if (!found) return;
    Unlink(window);
    window->m_pGroup = nullptr;
    // The handle is destroyed before the object, so that OnDestroy still runs on a complete
    // CFenTexte.
    if (window->m_hWnd) window->DestroyWindow();
    delete window;
}

void CListeFenTexte::DestroyById(UINT controlId) {
    for (INT_PTR i = 0; i < m_Fenetres.GetSize(); ++i) {
        CFenTexte* w = m_Fenetres[i];
        if (w->m_hWnd && static_cast<UINT>(w->GetDlgCtrlID()) == controlId) {
            Destroy(w);
            // Stops at the first match, as Destroy has just shortened the array being walked.
            return;
        }
    }
}

void CListeFenTexte::RemoveAll() {
    while (m_Fenetres.GetSize() > 0) {
        CFenTexte* w = m_Fenetres[m_Fenetres.GetUpperBound()];
        // The entry leaves the array before its window is destroyed, so the list never holds a
        // deleted window.
        m_Fenetres.RemoveAt(m_Fenetres.GetUpperBound());
        w->m_pGroup = nullptr;
        if (w->m_hWnd && ::IsWindow(w->m_hWnd)) w->DestroyWindow();
        delete w;
    }
    // With m_pGroup cleared, the destructors above could not reset this.
    m_pSelected = nullptr;
}

CFenTexte* CListeFenTexte::FindUnderCursor() const {
    POINT p{};
    ::GetCursorPos(&p);
    for (INT_PTR i = 0; i < m_Fenetres.GetSize(); ++i) {
        CFenTexte* w = m_Fenetres[i];
        if (!w->m_hWnd) continue;
        CRect r;
        w->GetWindowRect(&r);
        // Both positions are in screen coordinates. Where windows overlap, the first in the list
        // wins.
        if (r.PtInRect(p)) return w;
    }
    return nullptr;
}

void CListeFenTexte::ClearSelection(BOOL redraw) {
    if (m_pSelected) m_pSelected->ClearSelection(redraw);
    m_pSelected = nullptr;
}
