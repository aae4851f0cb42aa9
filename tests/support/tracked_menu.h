#pragma once
// The right-click menu the running program tracks, read as a student sees
// it (each entry's command, its text and the text inserted into it), and
// an entry chosen by the keys as a student would.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {

struct MenuItem {
    UINT command;
    std::string text, inserted;
};

// The entries of the menu being tracked for the main window, in order;
// none when no menu is open.
inline std::vector<MenuItem> TrackedMenuItems(ProgramRun& run) {
    std::vector<MenuItem> items;
    HMENU menu = ui::tracked_popup_menu(run.probe().main_window());
    CMonMenu* own = menu ? CMonMenu::FromMenuHandle(menu) : nullptr;
    if (!own) return items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        items.push_back({GetMenuItemID(menu, i), own->GetItemText(i).GetString(), own->GetInsertedText(i).GetString()});
    return items;
}

// The entry with this command, or null.
inline const MenuItem* FindMenuItem(const std::vector<MenuItem>& items, UINT command) {
    for (const MenuItem& i : items)
        if (i.command == command) return &i;
    return nullptr;
}

// The open menu as the display shows it: its window (class "#32768") and
// the rows of its `count` items, all of one height; no window when none shows.
struct ShownMenu {
    HWND window = nullptr;
    RECT outer{};    // the window, its frame included
    POINT origin{};  // the top left of its items
    int item_height = 0;
    int top_of(int item) const { return origin.y + item * item_height; }
};

inline BOOL FindShownMenuWindow(HWND hwnd, LPARAM lParam) {
    char name[16] = {};
    ::GetClassNameA(hwnd, name, sizeof name);
    if (::IsWindowVisible(hwnd) && std::string(name) == "#32768") {
        *reinterpret_cast<HWND*>(lParam) = hwnd;
        return FALSE;
    }
    return TRUE;
}

inline ShownMenu MenuOnScreen(int count) {
    ShownMenu m;
    ::EnumWindows(FindShownMenuWindow, reinterpret_cast<LPARAM>(&m.window));
    if (!m.window || count <= 0) return m;
    RECT client{};
    ::GetWindowRect(m.window, &m.outer);
    ::GetClientRect(m.window, &client);
    ::ClientToScreen(m.window, &m.origin);
    m.item_height = (client.bottom - client.top) / count;
    return m;
}

// The colours an item of the shown menu holds left of its icon: its
// background alone.
inline std::set<uint32_t> ItemBackground(const display::RgbFrame& shot, const ShownMenu& menu, int item) {
    std::set<uint32_t> seen;
    const int top = menu.top_of(item);
    for (int y = top; y < top + menu.item_height; ++y)
        for (int x = menu.origin.x; x < menu.origin.x + 10; ++x) seen.insert(shot.at(x, y));
    return seen;
}

// The top left of an item's 20x20 icon square, in screen coordinates.
inline POINT ItemIconCorner(const ShownMenu& menu, int item) {
    const int top = menu.top_of(item);
    return POINT{menu.origin.x + 10, (top + top + menu.item_height - 20) / 2};
}

// The centre of a word of a text window, in screen coordinates.
inline CPoint WordCentre(CFenTexte* text, INT_PTR line, INT_PTR word) {
    const auto& l = text->m_Lignes[line];
    const auto& w = l.m_Mots[word];
    CPoint p(w.m_nX + w.m_nWidth / 2, l.m_nTop + text->GetLineHeight() / 2);
    text->ClientToScreen(&p);
    return p;
}

// The open menu's entry with this command, chosen by the keys (down to it,
// then Enter); the menu is closed after.
inline void ChooseMenuItem(ProgramRun& run, const std::vector<MenuItem>& items, UINT command) {
    size_t index = 0;
    while (index < items.size() && items[index].command != command) ++index;
    ASSERT_LT(index, items.size()) << "no entry with the command " << command;
    for (size_t i = 0; i <= index; ++i) ASSERT_TRUE(run.probe().press_key(VK_DOWN));
    ASSERT_TRUE(run.probe().press_key(VK_RETURN));
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(ui::tracked_popup_menu(run.probe().main_window()), nullptr);
}

}  // namespace kestrova::test
