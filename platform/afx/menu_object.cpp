#include "platform/afx/menu_object.h"

#include <memory>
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
        for (auto& [h, m] : map) m->m_hMenu = nullptr;
        map.clear();
    }
    ~TemporaryMenus() { clear(); }
};
thread_local TemporaryMenus t_menus;
}

namespace kestrova::afx {
CMenu* menu_from_handle(HMENU menu) { return CMenu::FromHandle(menu); }
void delete_temporary_menus() { t_menus.clear(); }
}  // namespace kestrova::afx

CMenu::~CMenu() {
    // A menu object owns its menu (a temporary one never does: its handle is cleared first).
    if (m_hMenu) ::DestroyMenu(m_hMenu);
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (!hMenu) return nullptr;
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
    const BOOL ok = ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    return ok;
}
BOOL CMenu::Attach(HMENU hMenu) {
    if (!hMenu || m_hMenu) return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}
HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}
BOOL CMenu::AppendMenu(UINT f, UINT_PTR id, LPCSTR s) { return ::AppendMenuA(m_hMenu, f, id, s); }
BOOL CMenu::InsertMenu(UINT p, UINT f, UINT_PTR id, LPCSTR s) { return ::InsertMenuA(m_hMenu, p, f, id, s); }
BOOL CMenu::ModifyMenu(UINT p, UINT f, UINT_PTR id, LPCSTR s) { return ::ModifyMenuA(m_hMenu, p, f, id, s); }
BOOL CMenu::DeleteMenu(UINT p, UINT f) { return ::DeleteMenu(m_hMenu, p, f); }
BOOL CMenu::RemoveMenu(UINT p, UINT f) { return ::RemoveMenu(m_hMenu, p, f); }
UINT CMenu::EnableMenuItem(UINT id, UINT e) { return ::EnableMenuItem(m_hMenu, id, e); }
UINT CMenu::CheckMenuItem(UINT id, UINT c) { return ::CheckMenuItem(m_hMenu, id, c); }
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int pos) const { return ::GetMenuItemID(m_hMenu, pos); }
UINT CMenu::GetMenuState(UINT id, UINT f) const { return ::GetMenuState(m_hMenu, id, f); }
int CMenu::GetMenuString(UINT id, CString& s, UINT f) const {
    char buf[512] = {};
    const int n = ::GetMenuStringA(m_hMenu, id, buf, sizeof buf, f);
    s = buf;
    return n;
}
CMenu* CMenu::GetSubMenu(int pos) const { return FromHandle(::GetSubMenu(m_hMenu, pos)); }
BOOL CMenu::TrackPopupMenu(UINT f, int x, int y, CWnd* pWnd, LPCRECT r) {
    return ::TrackPopupMenu(m_hMenu, f, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, r);
}
