// Text window input by injected clicks under the headless screen: selection
// within a window and a group, the one-press hook, and what reaches the
// parent and the owner.
#include "text_window_fixture.h"

namespace kestrova::test {
namespace {

using display::MouseButton;

class TextInput : public TextWindowTest {
protected:
    // A pressable window holding "Bonjour monde" (words 0 and 2).
    CFenTexte* pressable(CListeFenTexte* group = nullptr, POINT at = {10, 10}) {
        CFenTexte* w = make(20, 2, TRUE, 0, FALSE, 0, group, at);
        w->SetText("Bonjour monde", &font, 300, FALSE, nullptr, FALSE, FALSE);
        w->m_dwStyle |= CFenTexte::kPressable;
        return w;
    }
    // A point of word `k` of line 0, in screen coordinates.
    static POINT word_point(const CFenTexte* w, int k) {
        CPoint p(w->m_Lignes[0].m_Mots[k].m_nX + 1, w->m_Lignes[0].m_nTop + 2);
        w->ClientToScreen(&p);
        return p;
    }
    // Each click comes well after the last, so none makes a double click.
    void click(POINT p, MouseButton b = MouseButton::left) {
        clock::advance_ms(1000);
        ui::headless_display()->click(p.x, p.y, b);
        pump();
    }
    void press(POINT p) {
        clock::advance_ms(1000);
        ui::headless_display()->press(MouseButton::left, p.x, p.y);
        pump();
    }
    void release(POINT p) {
        ui::headless_display()->release(MouseButton::left, p.x, p.y);
        pump();
    }
    static CPoint selection(const CFenTexte* w) { return CPoint(w->m_nSelWord, w->m_nSelLine); }
};

TEST_F(TextInput, PressAndReleaseOnAWordTogglesItsSelection) {
    CFenTexte* w = pressable();
    click(word_point(w, 2));
    EXPECT_EQ(selection(w), CPoint(2, 0));
    EXPECT_EQ(CFenTexte::s_hHook, nullptr);
    click(word_point(w, 2));
    EXPECT_EQ(selection(w), CPoint(-1, -1));
    // Another word replaces the selection.
    click(word_point(w, 0));
    click(word_point(w, 2));
    EXPECT_EQ(selection(w), CPoint(2, 0));
}

TEST_F(TextInput, AReleaseElsewhereChangesNothingAndLeavesNoHook) {
    CFenTexte* w = pressable();
    struct Case {
        const char* where;
        POINT release;
    };
    const Case cases[] = {
        {"another word", word_point(w, 0)},
        {"the blank between them", word_point(w, 1)},
        {"outside the window", POINT{400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        press(word_point(w, 2));
        EXPECT_NE(CFenTexte::s_hHook, nullptr);
        EXPECT_EQ(CFenTexte::s_pPressed, w);
        release(c.release);
        EXPECT_EQ(selection(w), CPoint(-1, -1));
        EXPECT_EQ(CFenTexte::s_hHook, nullptr);
        EXPECT_EQ(CFenTexte::s_pPressed, nullptr);
        EXPECT_EQ(w->m_nPressedWord, -1);
    }
}

TEST_F(TextInput, TwoWindowsOfOneGroupHoldOneSelection) {
    CListeFenTexte group;
    CFenTexte* first = pressable(&group, {10, 10});
    CFenTexte* second = pressable(&group, {10, 200});
    click(word_point(first, 0));
    EXPECT_EQ(group.m_pSelected, first);
    click(word_point(second, 2));
    EXPECT_EQ(selection(first), CPoint(-1, -1));
    EXPECT_EQ(selection(second), CPoint(2, 0));
    EXPECT_EQ(group.m_pSelected, second);
    click(word_point(second, 2));
    EXPECT_EQ(group.m_pSelected, nullptr);
    EXPECT_EQ(selection(second), CPoint(-1, -1));
    // The group's windows are the fixture's: let them go before the group.
    group.Unlink(first);
    group.Unlink(second);
    first->m_pGroup = second->m_pGroup = nullptr;
}

TEST_F(TextInput, ARightClickSelectsBeforeTheParentsMenu) {
    CFenTexte* w = pressable();
    int selectedWhenMenuArrived = -2;
    parent.on_message = [&](UINT message) {
        if (message == WM_CONTEXTMENU) selectedWhenMenuArrived = w->m_nSelWord;
    };
    const POINT p = word_point(w, 2);
    click(p, MouseButton::right);
    EXPECT_EQ(selection(w), CPoint(2, 0));
    EXPECT_EQ(selectedWhenMenuArrived, 2);
    ASSERT_FALSE(parent.log.empty());
    const auto& menu = parent.log.back();
    EXPECT_EQ(menu.message, static_cast<UINT>(WM_CONTEXTMENU));
    EXPECT_EQ(menu.wParam, reinterpret_cast<WPARAM>(w->m_hWnd));
    EXPECT_EQ(menu.lParam, MAKELPARAM(p.x, p.y));  // the screen point
    // A right click on no word drops it.
    CPoint empty(w->m_Lignes[0].m_Mots[2].m_nX + w->m_Lignes[0].m_Mots[2].m_nWidth + 3 * advance, 2);
    w->ClientToScreen(&empty);
    click(empty, MouseButton::right);
    EXPECT_EQ(selection(w), CPoint(-1, -1));
}

TEST_F(TextInput, AWindowWithoutPressableWordsStillTellsParentAndOwner) {
    CFenTexte* w = make(20, 2);
    w->SetText("Bonjour monde", &font, 300, FALSE, nullptr, FALSE, FALSE);
    const POINT p = word_point(w, 0);
    click(p);
    EXPECT_EQ(selection(w), CPoint(-1, -1));
    EXPECT_EQ(CFenTexte::s_hHook, nullptr);
    std::vector<RecordingParent::Message> down, text;
    for (const auto& m : parent.log) {
        if (m.message == WM_LBUTTONDOWN) down.push_back(m);
        if (m.message == WM_TEXTCLICK) text.push_back(m);
    }
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].lParam, MAKELPARAM(p.x, p.y));  // the parent sits at the screen's origin
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].wParam, reinterpret_cast<WPARAM>(w));
    EXPECT_EQ(text[0].lParam, 300);
}

TEST_F(TextInput, ADoubleClickPostsItsNoticeAndPassesTheClickOn) {
    CFenTexte* w = pressable();
    const POINT p = word_point(w, 0);
    clock::advance_ms(1000);
    ui::headless_display()->double_click(p.x, p.y);
    pump();
    int dbl = 0, notices = 0;
    for (const auto& m : parent.log) {
        if (m.message == WM_LBUTTONDBLCLK) {
            ++dbl;
            EXPECT_EQ(m.lParam, MAKELPARAM(p.x, p.y));
        }
        if (m.message == WM_TEXTDBLCLICK) {
            ++notices;
            EXPECT_EQ(m.wParam, reinterpret_cast<WPARAM>(w));
            EXPECT_EQ(m.lParam, 300);
        }
    }
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(notices, 1);
}

TEST_F(TextInput, AWindowDestroyedWhileItsWordIsPressedTakesThePressWithIt) {
    CFenTexte* w = pressable();
    const POINT p = word_point(w, 2);
    press(p);
    ASSERT_EQ(CFenTexte::s_pPressed, w);
    windows.clear();  // destroys the window and deletes the object
    EXPECT_EQ(CFenTexte::s_pPressed, nullptr);
    EXPECT_EQ(CFenTexte::s_hHook, nullptr);
    release(p);
    release(POINT{300, 300});
}

TEST_F(TextInput, HitBandsReachHalfALineUpAndOneAndAHalfDown) {
    CFenTexte* w = make(20, 6);
    w->SetText("aa b\ncc", &font, 0, FALSE, nullptr, FALSE, FALSE);
    ASSERT_EQ(w->m_Lignes.GetSize(), 2);
    const int h = font.GetAscent() + font.GetDescent();
    // Lines placed by hand: tops h and 4 h, in a window 6 line heights tall.
    w->m_Lignes[0].m_nTop = h;
    w->m_Lignes[1].m_nTop = 4 * h;
    const int half = static_cast<int>(0.5 * h);
    const int oneAndHalf = static_cast<int>(1.5 * h);
    const int middle = (h + h + 4 * h) / 2;  // between the lines: 3 h
    CRect client;
    w->GetClientRect(&client);
    const int a = advance;
    struct Case {
        int x, y;
        CPoint hit;
    };
    const Case cases[] = {
        {2, h - half, {0, 0}},             // the band's upper end
        {2, h - half - 1, {-1, -1}},       // above it
        {2, std::min(h + oneAndHalf, middle), {0, 0}},
        {2 + 2 * a, h, {0, 0}},            // the word's right end
        {2 + 2 * a + 1, h, {-1, -1}},      // the blank after it
        {2 + 3 * a, h, {-1, -1}},          // the blank's right end comes first
        {2 + 3 * a + 1, h, {2, 0}},        // "b"
        {2 + 4 * a + 1, h, {-1, -1}},      // past the last word
        {2, h + oneAndHalf + 1, {-1, -1}},  // between the bands
        {2, std::max(4 * h - half, middle), {0, 1}},
        {2, std::min(4 * h + oneAndHalf, static_cast<int>(client.bottom)), {0, 1}},
        {2, 4 * h + oneAndHalf + 1, {-1, -1}},
        {0, h, {-1, -1}},                  // the margin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(w->HitTest(CPoint(c.x, c.y)), c.hit);
    }
}

}  // namespace
}  // namespace kestrova::test
