// Menu objects: the permanent map, and owner-drawn items measured and
// drawn by the menu object that holds them while a popup menu is tracked
// for a window with no handlers of its own.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "afx_fixture.h"

namespace kestrova::test {
namespace {

class RecordingMenu : public CMenu {
public:
    std::vector<UINT> measured, drawn;
    void MeasureItem(LPMEASUREITEMSTRUCT mi) override {
        measured.push_back(mi->itemID);
        mi->itemWidth = 120;
        mi->itemHeight = 21;
    }
    void DrawItem(LPDRAWITEMSTRUCT di) override {
        EXPECT_EQ(reinterpret_cast<HMENU>(di->hwndItem), m_hMenu);
        drawn.push_back(di->itemID);
    }
};

using MenuObjects = AfxTest;

TEST_F(MenuObjects, OwnedHandlesAreInThePermanentMapUntilLetGo) {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    const HMENU h = menu.m_hMenu;
    EXPECT_EQ(CMenu::FromHandlePermanent(h), &menu);
    EXPECT_EQ(CMenu::FromHandle(h), &menu);
    EXPECT_EQ(menu.Detach(), h);
    EXPECT_EQ(CMenu::FromHandlePermanent(h), nullptr);
    CMenu* temporary = CMenu::FromHandle(h);
    ASSERT_NE(temporary, nullptr);
    EXPECT_NE(temporary, &menu);
    kestrova::afx::delete_temporary_menus();
    EXPECT_TRUE(IsMenu(h));  // a temporary object never destroys its menu
    {
        CMenu again;
        ASSERT_TRUE(again.Attach(h));
        EXPECT_EQ(CMenu::FromHandlePermanent(h), &again);
    }
    EXPECT_FALSE(IsMenu(h));
    EXPECT_EQ(CMenu::FromHandlePermanent(h), nullptr);
}

TEST_F(MenuObjects, TheMenuHoldingAnItemIsFoundAtAnyDepth) {
    HMENU top = CreatePopupMenu(), mid = CreatePopupMenu(), deep = CreatePopupMenu();
    AppendMenuA(deep, MF_STRING, 30, "deep");
    AppendMenuA(mid, MF_STRING, 20, "mid");
    AppendMenuA(mid, MF_POPUP, reinterpret_cast<UINT_PTR>(deep), "to deep");
    AppendMenuA(top, MF_STRING, 10, "top");
    AppendMenuA(top, MF_POPUP, reinterpret_cast<UINT_PTR>(mid), "to mid");
    auto id_of = [](HMENU m) { return static_cast<UINT>(reinterpret_cast<uintptr_t>(m)); };
    const struct {
        UINT id;
        HMENU holder;
    } cases[] = {{10, top}, {20, mid}, {30, deep}, {id_of(mid), top}, {id_of(deep), mid}, {99, nullptr}};
    for (const auto& c : cases) EXPECT_EQ(kestrova::afx::find_menu_holding(top, c.id), c.holder) << c.id;
    EXPECT_EQ(kestrova::afx::find_menu_holding(nullptr, 10), nullptr);
    DestroyMenu(top);
}

// Keys for the tracked menu, one at each tick of the owner's timer.
std::vector<UINT> g_keys;
size_t g_next_key = 0;
void press_next_key(HWND, UINT, UINT_PTR, DWORD) {
    if (g_next_key < g_keys.size()) {
        const UINT vk = g_keys[g_next_key++];
        ui::headless_display()->key_down(vk, 0);
        ui::headless_display()->key_up(vk);
    }
}

TEST_F(MenuObjects, OwnerDrawnItemsGoToTheirMenuObjectByDefault) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
    RecordingMenu top, sub;
    ASSERT_TRUE(top.CreatePopupMenu());
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_OWNERDRAW, 3002, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(0)));
    top.AppendMenu(MF_OWNERDRAW, 3001, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(0)));
    top.AppendMenu(MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(sub.m_hMenu),
                   reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(1)));
    // Down to the popup entry, open it, close it, close the menu.
    g_keys = {VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_ESCAPE};
    g_next_key = 0;
    SetTimer(owner.m_hWnd, 1, 100, press_next_key);
    std::atomic<bool> done{false};
    std::thread mover([&] {
        while (!done) {
            clock::advance_ms(50);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const BOOL chosen = top.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, 10, 10, &owner);
    done = true;
    mover.join();
    KillTimer(owner.m_hWnd, 1);
    EXPECT_EQ(chosen, 0);
    const UINT sub_id = static_cast<UINT>(reinterpret_cast<uintptr_t>(sub.m_hMenu));
    EXPECT_EQ(top.measured, (std::vector<UINT>{3001, sub_id}));
    EXPECT_EQ(sub.measured, (std::vector<UINT>{3002}));
    EXPECT_FALSE(top.drawn.empty());
    EXPECT_FALSE(sub.drawn.empty());
    for (UINT id : top.drawn) EXPECT_TRUE(id == 3001 || id == sub_id) << id;
    for (UINT id : sub.drawn) EXPECT_EQ(id, 3002u);
    // Once the menu is gone, nothing is tracked for the owner.
    EXPECT_EQ(kestrova::ui::tracked_popup_menu(owner.m_hWnd), nullptr);
    sub.Detach();  // destroyed with the top menu
    owner.DestroyWindow();
}

}  // namespace
}  // namespace kestrova::test
