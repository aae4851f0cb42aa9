/*
 * Wraps Win32 menu handles in CMenu objects and routes owner-draw measure and draw requests to the
 * object that owns the menu. Attaching a handle registers its object in a process-wide table
 * guarded by a mutex; a handle found nowhere there gets a temporary object from a per-thread table
 * instead. Owner-draw requests consult the process-wide table alone, so a menu known just through
 * a temporary is reported as not handled. Pointers to temporaries last until their thread clears
 * its table or ends.
 */
#include "platform/afx/menu_object.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/afx/message_map.h"
#include "platform/afx/wnd.h"

namespace {
// A thread's temporary menu objects; each forgets its handle before it goes
// (a temporary never destroys its menu), also when the thread ends.
struct TemporaryMenus {
    std::unordered_map<HMENU, std::unique_ptr<CMenu>> map;
    void clear() {
        // The handle must be nulled before the map frees the objects, or each destructor would
        // destroy a menu it does not own.
        for (auto& [h, m] : map) m->m_hMenu = nullptr;
        map.clear();
    }
    ~TemporaryMenus() { clear(); }
};
thread_local TemporaryMenus t_menus;


// Menu objects that own their handles, for every thread.
struct PermanentMenus {
    std::mutex m;
    std::unordered_map<HMENU, CMenu*> map;
};
PermanentMenus& permanent() {
    // Allocated once and never freed, so a CMenu destroyed during static destruction at exit can
    // still lock the mutex and unregister.
    static PermanentMenus* p = new PermanentMenus;
    return *p;
}
void add_permanent(HMENU h, CMenu* menu) {
    std::lock_guard g(permanent().m);
    permanent().map[h] = menu;
}
void remove_permanent(HMENU h, const CMenu* menu) {
    std::lock_guard g(permanent().m);
    auto it = permanent().map.find(h);
    // Erases the entry only if it still names this object: if A and then B registered the same
    // handle, removing A leaves B's entry in place.
    if (it != permanent().map.end() && it->second == menu) permanent().map.erase(it);
}
}  // namespace

namespace kestrova::afx {
CMenu* menu_from_handle(HMENU menu) { return CMenu::FromHandle(menu); }
// Affects the calling thread only; pointers it got earlier from FromHandle for unowned menus
// dangle afterwards.
void delete_temporary_menus() { t_menus.clear(); }

// Depth-first search for the menu that directly contains the item, not the root it was reached
// from. If root holds popup P and P holds command 100, searching for 100 returns P.
HMENU find_menu_holding(HMENU root, UINT id) {
    if (!root) return nullptr;
    const int n = ::GetMenuItemCount(root);
    for (int i = 0; i < n; ++i) {
        if (HMENU sub = ::GetSubMenu(root, i)) {
            // A popup item has no command id, so it is matched by the low 32 bits of its submenu
            // handle, and the menu containing it is returned.
            if (static_cast<UINT>(reinterpret_cast<uintptr_t>(sub)) == id) return root;
            if (HMENU deeper = find_menu_holding(sub, id)) return deeper;
        } else if (::GetMenuItemID(root, i) == id) {
            return root;
        }
    }
    return nullptr;
}

bool menu_measure_item(HWND owner, LPMEASUREITEMSTRUCT item) {
    if (!item || item->CtlType != ODT_MENU) return false;
    // The measure request carries no menu handle, so the owner is searched by item id: the popup
    // being tracked first, the window's menu bar if there is none.
    HMENU root = kestrova::ui::tracked_popup_menu(owner);
    if (!root) root = ::GetMenu(owner);
    CMenu* menu = CMenu::FromHandlePermanent(find_menu_holding(root, item->itemID));
    if (!menu) return false;
    menu->MeasureItem(item);
    return true;
}

bool menu_draw_item(LPDRAWITEMSTRUCT item) {
    if (!item || item->CtlType != ODT_MENU) return false;
    // For menu items the draw request carries the menu's handle in hwndItem, so no search is
    // needed.
    CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(item->hwndItem));
    if (!menu) return false;
    menu->DrawItem(item);
    return true;
}

}  // namespace kestrova::afx

CMenu::~CMenu() {
    // A menu object owns its menu (a temporary one never does: its handle is cleared first).
    if (m_hMenu) {
        remove_permanent(m_hMenu, this);
        ::DestroyMenu(m_hMenu);
    }
}

CMenu* CMenu::FromHandlePermanent(HMENU hMenu) {
    if (!hMenu) return nullptr;
    std::lock_guard g(permanent().m);
    auto it = permanent().map.find(hMenu);
    return it == permanent().map.end() ? nullptr : it->second;
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (!hMenu) return nullptr;
    if (CMenu* p = FromHandlePermanent(hMenu)) return p;
    // Repeated calls on one thread return the same object for a handle until the temporaries are
    // cleared.
    auto& slot = t_menus.map[hMenu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = hMenu;
    }
    return slot.get();
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    remove_permanent(m_hMenu, this);
    const BOOL ok = ::DestroyMenu(m_hMenu);
    // Cleared even when the system call fails, so the destructor will not try the handle again.
    m_hMenu = nullptr;
    return ok;
}
BOOL CMenu::Attach(HMENU hMenu) {
    // Refuses a null handle, which is how a failed creation becomes FALSE, and never replaces a
    // handle already held.
    if (!hMenu || m_hMenu) return FALSE;
    m_hMenu = hMenu;
    add_permanent(hMenu, this);
    return TRUE;
}
// Hands ownership to the caller: with the handle cleared, the destructor leaves the menu alive.
HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    if (h) remove_permanent(h, this);
    m_hMenu = nullptr;
    return h;
}
BOOL CMenu::AppendMenu(UINT f, UINT_PTR id, LPCSTR s) { return ::AppendMenuA(m_hMenu, f, id, s); }
BOOL CMenu::InsertMenu(UINT p, UINT f, UINT_PTR id, LPCSTR s) { return ::InsertMenuA(m_hMenu, p, f, id, s); }
BOOL CMenu::ModifyMenu(UINT p, UINT f, UINT_PTR id, LPCSTR s) { return ::ModifyMenuA(m_hMenu, p, f, id, s); }
BOOL CMenu::DeleteMenu(UINT p, UINT f) { return ::DeleteMenu(m_hMenu, p, f); }
// Unlike DeleteMenu, this detaches a submenu without destroying it, so its handle stays usable.
BOOL CMenu::RemoveMenu(UINT p, UINT f) { return ::RemoveMenu(m_hMenu, p, f); }
UINT CMenu::EnableMenuItem(UINT id, UINT e) { return ::EnableMenuItem(m_hMenu, id, e); }
UINT CMenu::CheckMenuItem(UINT id, UINT c) { return ::CheckMenuItem(m_hMenu, id, c); }
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int pos) const { return ::GetMenuItemID(m_hMenu, pos); }
UINT CMenu::GetMenuState(UINT id, UINT f) const { return ::GetMenuState(m_hMenu, id, f); }
int CMenu::GetMenuString(UINT id, CString& s, UINT f) const {
    // Text beyond 511 bytes is cut to leave room for the terminator; the zeroed buffer yields an
    // empty string when the call fails.
    char buf[512] = {};
    const int n = ::GetMenuStringA(m_hMenu, id, buf, sizeof buf, f);
    s = buf;
    return n;
}
CMenu* CMenu::GetSubMenu(int pos) const { return FromHandle(::GetSubMenu(m_hMenu, pos)); }
BOOL CMenu::TrackPopupMenu(UINT f, int x, int y, CWnd* pWnd, LPCRECT r) {
    // With TPM_RETURNCMD in the flags, the result is the chosen command id, or 0 for none, rather
    // than a success flag.
    return ::TrackPopupMenu(m_hMenu, f, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, r);
}
