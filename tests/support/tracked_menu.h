#pragma once
// The right-click menu the running program tracks, read as a student sees
// it (each entry's command, its text and the text inserted into it), and
// an entry chosen by the keys as a student would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "platform/ui/menu.h"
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
