#pragma once
// CListeFenTexte: the text windows of a screen. The windows of one list share
// one selection: at most one of them holds a selected word.
#include "display/text/text_window.h"

class StorageStack;

class CListeFenTexte {
public:
    CListeFenTexte() = default;
    ~CListeFenTexte();
    CListeFenTexte(const CListeFenTexte&) = delete;
    CListeFenTexte& operator=(const CListeFenTexte&) = delete;

    // The windows of "Texte1", "Texte2", ... of the top storage, up to the
    // first missing number. FALSE when there is no "Texte1".
    BOOL LoadFromScreen(CWnd* parent, StorageStack* screenFile);
    // A new window of this list; null (nothing kept) without a parent or
    // when the window cannot be made.
    CFenTexte* CreateFenTexte(const RECT* rect, UINT id, CWnd* parent, int alignment, BOOL spreadLines, BOOL framed,
                              BOOL severalLines);
    BOOL DrawAll(CDC* buffer, POINT* origin, const RECT* clip, CDib* background);
    void DestroyById(UINT controlId);
    void Destroy(CFenTexte* window);
    void RemoveAll();
    CFenTexte* FindUnderCursor() const;
    void ClearSelection(BOOL redraw);

    // A window joins the list (a selection it holds is dropped).
    void Add(CFenTexte* window);
    // Forgets a window without destroying it (its destructor calls this).
    void Unlink(CFenTexte* window);
    INT_PTR GetCount() const { return m_Fenetres.GetSize(); }
    CFenTexte* GetAt(INT_PTR index) const { return m_Fenetres[index]; }

    CArray<CFenTexte*, CFenTexte*> m_Fenetres;
    CFenTexte* m_pSelected = nullptr;  // the window holding the selected word
};
