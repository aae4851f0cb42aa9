#pragma once
// CMenu: a menu handle as an object. A menu object made or attached here is
// in the permanent map (FromHandlePermanent) until it lets its handle go;
// FromHandle gives it, else a temporary object (kept until the thread's
// temporary map is cleared). Owner-drawn menu items are measured and drawn
// by default by the menu object that holds them (see menu_measure_item).
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/ui/ui.h"

class CWnd;

class CMenu : public CObject {
public:
    CMenu() = default;
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    static CMenu* FromHandle(HMENU hMenu);
    static CMenu* FromHandlePermanent(HMENU hMenu);

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const;
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    CMenu* GetSubMenu(int nPos) const;
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

    // Owner-drawn items (MF_OWNERDRAW) of a menu object that draws itself.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) { (void)lpDrawItemStruct; }
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) { (void)lpMeasureItemStruct; }
};

namespace kestrova::afx {
void delete_temporary_menus();
// The menu, `root` or one of its submenus at any depth, that holds the item
// `id`: a command id, or a submenu's handle for a popup entry. Null if none.
HMENU find_menu_holding(HMENU root, UINT id);
// The framework's default for ODT_MENU items: the popup menu tracked for
// `owner` (else its menu bar) is searched for the item's menu, whose menu
// object in the permanent map measures it. False when no object answered.
bool menu_measure_item(HWND owner, LPMEASUREITEMSTRUCT item);
// Likewise for drawing: hwndItem names the menu holding the item.
bool menu_draw_item(LPDRAWITEMSTRUCT item);
}
