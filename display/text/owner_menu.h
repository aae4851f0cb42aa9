#pragma once
// CMonMenu: the owner-drawn right-click menu of the screens. Every item has
// a small icon and an interface text in which a word of the course may be
// inserted at "%s" in the course's font, drawn on the course's menu
// background picture ("FONMENUL.BMP" on displays of 8 bits per pixel or
// fewer, else "FONMENUE.BMP", in the configuration folder).
#include "platform/afx/menu_object.h"
#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"

class CDC;
class CPolice;
class CVueBase;

// Interface texts and icons of the exercise submenu.
constexpr UINT kTextExercisesMenu = 5006;
constexpr UINT kTextFirstExerciseType = 5014;
constexpr WORD kIconExercisesMenu = 182;
constexpr WORD kIconFirstExerciseType = 188;
constexpr UINT kCommandFirstExerciseType = 3798;

class CMonMenu : public CMenu {
public:
    CMonMenu();
    ~CMonMenu() override;

    // Appends an owner-drawn item whose data is the item's index. Every '&'
    // of the inserted text is doubled (it is a course word, never a
    // shortcut mark); with course charset 0 a byte 0x92 becomes "'".
    void AppendText(CString text, WORD icon, UINT commandId, CString inserted);
    // AppendText with the interface text of the id.
    void AppendItem(UINT textId, WORD icon, UINT commandId, CString inserted);
    // An owner-drawn popup item opening the submenu; a submenu that is a
    // CMonMenu gets this menu as its parent.
    void AppendPopupItem(CString text, WORD icon, HMENU submenu, CString inserted);
    void AppendPopupItem(UINT textId, WORD icon, HMENU submenu, CString inserted);
    // The exercises available at the screen's place (nothing without a
    // catalogue or a context).
    void AppendExerciseMenu(CMonMenu& submenu, CVueBase* screen);

    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    int GetItemHeight() const { return m_nItemHeight; }
    int GetItemWidth() const { return m_nItemWidth; }
    CMonMenu* GetParentMenu() const { return m_pParent; }
    const CString& GetItemText(int i) const { return m_texts[i]; }
    const CString& GetInsertedText(int i) const { return m_inserted[i]; }
    WORD GetItemIcon(int i) const { return m_icons[i]; }
    int GetItemCount() const { return static_cast<int>(m_texts.GetSize()); }

    // The menu background (for tests: forget it so the next menu loads it).
    static void ForgetBackground();
    // The CMonMenu of a menu handle, or null (the dialogs' measuring looks
    // their menus up by handle).
    static CMonMenu* FromMenuHandle(HMENU menu);
    // The CMonMenu holding the item id: the menu being tracked, else
    // `windowMenu`, searched through their submenus at any depth.
    static CMonMenu* FindHolderOf(UINT itemId, HMENU windowMenu);

private:
    // Measures (dc given, draw FALSE) or draws the texts of item i from the
    // rectangle's left edge; the size of the whole.
    SIZE DrawTexts(CDC& dc, int i, RECT rect, BOOL draw);
    static CMonMenu* FindMenuOf(HMENU menu);

    CStringArray m_texts;
    CStringArray m_inserted;
    CWordArray m_icons;
    int m_nItemHeight = 0;
    int m_nItemWidth = 0;
    CPolice* m_pTextFont = nullptr;
    CPolice* m_pInsertedFont = nullptr;
    CMonMenu* m_pParent = nullptr;
};
