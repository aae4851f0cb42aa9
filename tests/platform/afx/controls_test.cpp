// The standard controls driven only by injected clicks and keys under the
// headless screen: a dialog with an edit, a list box, an owner-drawn button
// and OK/Cancel returns what was typed and chosen.
#include <string>
#include <vector>

#include "afx_fixture.h"
#include "platform/afx/control_paint.h"
#include "platform/backend/screen_surface.h"
#include "platform/ui/gdi_seam.h"

namespace kestrova::test {
namespace {

using kestrova::afx::DialogItem;
using kestrova::afx::DialogTemplate;

// The ids tie the template, the message map and the scripts together, and must stay clear of IDOK
// and IDCANCEL, which the dialog handles itself.
constexpr int kEdit = 100, kList = 101, kDrawn = 102;
constexpr UINT_PTR kScriptTimer = 77;

// Adds the child and visible styles that a dialog item needs, so callers pass only what differs.
// Position and size are in dialog units, not pixels.
DialogItem item(const char* cls, DWORD style, short x, short y, short cx, short cy, DWORD id, const char* text = "") {
    DialogItem i;
    i.class_name = cls;
    i.style = WS_CHILD | WS_VISIBLE | style;
    i.x = x;
    i.y = y;
    i.cx = cx;
    i.cy = cy;
    i.id = id;
    i.text = text;
    return i;
}

// The order of the items is the tab order, which the Tab test relies on: edit, list, drawn button,
// OK, Cancel. The test of Enter in a multi-line edit also changes items[0] and expects the edit
// there.
DialogTemplate form_dialog() {
    DialogTemplate t;
    t.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.x = 20;
    t.y = 20;
    t.cx = 200;
    t.cy = 150;
    t.point_size = 8;
    t.caption = "Form";
    t.items = {
        item("Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 120, 14, kEdit),
        item("ListBox", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 10, 30, 120, 40, kList),
        item("Button", WS_TABSTOP | BS_OWNERDRAW, 140, 30, 50, 20, kDrawn, "Drawn"),
        item("Button", WS_TABSTOP | BS_DEFPUSHBUTTON, 40, 120, 50, 14, IDOK, "OK"),
        item("Button", WS_TABSTOP, 100, 120, 50, 14, IDCANCEL, "Cancel"),
    };
    return t;
}

// One step of the user's script: runs inside the dialog's modal loop.
using Step = std::function<void(CDialog&, display::HeadlessBackend&)>;

// Runs a script of user actions from inside DoModal, one step per timer message, and copies the
// outcome into plain members. The windows are gone when DoModal returns, so tests read those
// members and not the controls.
class FormDialog : public CDialog {
public:
    std::vector<Step> script;
    CString typed, chosen;
    int chosen_index = -1;
    int drawn_clicks = 0, selchanges = 0, dblclks = 0, edit_changes = 0;
    std::vector<UINT> draw_states;  // itemState of each WM_DRAWITEM of the drawn button

    BOOL OnInitDialog() override {
        CListBox list;
        list.Attach(::GetDlgItem(m_hWnd, kList));
        for (const char* word : {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"})
            list.AddString(word);
        // A CListBox that still holds a handle destroys that window in its destructor. Detaching
        // leaves the dialog's list alive when this local object goes.
        list.Detach();
        // The script runs from a timer: WM_TIMER comes only when the input
        // of the step before has been handled.
        SetTimer(kScriptTimer, 10, nullptr);
        // The clock is frozen, so time passes between steps only because it is moved here and
        // after each step.
        next_step_time();
        return TRUE;
    }
    // The controls are read before the base class ends the dialog. With no row chosen GetCurSel
    // gives LB_ERR, which is negative, and chosen stays empty. Cancelling does not come through
    // here, so typed and chosen keep their initial values.
    void OnOK() override {
        GetDlgItemText(kEdit, typed);
        CListBox list;
        list.Attach(::GetDlgItem(m_hWnd, kList));
        chosen_index = list.GetCurSel();
        if (chosen_index >= 0) list.GetText(chosen_index, chosen);
        list.Detach();
        CDialog::OnOK();
    }

protected:
    afx_msg void OnTimer(UINT_PTR id) {
        if (id != kScriptTimer) return;
        if (next_ < script.size()) {
            // The index moves on before the step runs, so a timer message that arrives while the
            // step is still working cannot start the same step twice. Once the script is used up
            // the timer does nothing more, so a script has to end the dialog itself or DoModal
            // would not return.
            script[next_++](*this, *ui::headless_display());
            next_step_time();
        }
    }
    // Steps lie further apart than a double click.
    static void next_step_time() { clock::advance_ms(GetDoubleClickTime() + 10); }
    afx_msg void OnDrawn() { ++drawn_clicks; }
    afx_msg void OnSelChange() { ++selchanges; }
    afx_msg void OnDblClk() { ++dblclks; }
    afx_msg void OnEditChange() { ++edit_changes; }
    // Only records the state it was asked to draw and paints nothing, so the tests judge the
    // requests and not the picture.
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT d) {
        if (id == kDrawn) draw_states.push_back(d->itemState);
    }
    size_t next_ = 0;
    DECLARE_MESSAGE_MAP()
};
// The two list entries depend on LBS_NOTIFY in the template: without that style a list box sends
// its parent neither selection changes nor double clicks.
BEGIN_MESSAGE_MAP(FormDialog, CDialog)
    ON_WM_TIMER()
    ON_BN_CLICKED(kDrawn, OnDrawn)
    ON_LBN_SELCHANGE(kList, OnSelChange)
    ON_LBN_DBLCLK(kList, OnDblClk)
    ON_EN_CHANGE(kEdit, OnEditChange)
    ON_WM_DRAWITEM()
END_MESSAGE_MAP()

POINT centre_of(CDialog& d, int id) {
    RECT r{};
    ::GetWindowRect(::GetDlgItem(d.m_hWnd, id), &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void click_on(CDialog& d, display::HeadlessBackend& s, int id) {
    const POINT p = centre_of(d, id);
    s.click(p.x, p.y);
}

// A list row's centre in screen coordinates.
POINT row_centre(CDialog& d, int row) {
    // LB_GETITEMRECT answers in the list's client coordinates and takes scrolling into account, so
    // the point must be converted to the screen and can only be clicked while the row is in view.
    HWND list = ::GetDlgItem(d.m_hWnd, kList);
    RECT r{};
    ::SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(list, &p);
    return p;
}

// The character goes with the key press, because an edit takes text from characters and not from
// key codes. The default of -1 is for a key without one.
void key(display::HeadlessBackend& s, UINT vk, int ch = -1) {
    s.key_down(vk, ch);
    s.key_up(vk);
}

class Controls : public AfxTest {};

TEST_F(Controls, ADialogReturnsWhatWasTypedAndChosenByClicksAndKeys) {
    FormDialog dlg;
    dlg.InitModalIndirect(form_dialog());
    dlg.script = {
        [](CDialog& d, display::HeadlessBackend& s) {
            // The click gives the edit the focus, without which the typed text would go elsewhere.
            click_on(d, s, kEdit);
            s.type_text("hello world");
            // Five backspaces take "world" away and leave "hello " with its space, so typing
            // "there" gives "hello there".
            key(s, VK_BACK, '\b');
            key(s, VK_BACK, '\b');
            key(s, VK_BACK, '\b');
            key(s, VK_BACK, '\b');
            key(s, VK_BACK, '\b');
            s.type_text("there");
        },
        [](CDialog& d, display::HeadlessBackend& s) {
            // Rows count from 0, so row 2 is "charlie".
            const POINT p = row_centre(d, 2);
            s.click(p.x, p.y);
        },
        [](CDialog& d, display::HeadlessBackend& s) {
            // Press and release are separate steps, which gives the dialog's loop a turn to draw
            // the button held down before it is let go.
            const POINT p = centre_of(d, kDrawn);
            s.press(display::MouseButton::left, p.x, p.y);
        },
        [](CDialog& d, display::HeadlessBackend& s) {
            const POINT p = centre_of(d, kDrawn);
            s.release(display::MouseButton::left, p.x, p.y);
        },
        [](CDialog& d, display::HeadlessBackend& s) { click_on(d, s, IDOK); },
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_STREQ(dlg.typed, "hello there");
    EXPECT_EQ(dlg.chosen_index, 2);
    EXPECT_STREQ(dlg.chosen, "charlie");
    EXPECT_EQ(dlg.drawn_clicks, 1);
    EXPECT_GE(dlg.selchanges, 1);
    EXPECT_GE(dlg.edit_changes, 1);
    // The owner-drawn button was drawn pressed while the mouse held it, and
    // with the focus the press gave it.
    bool pressed = false, released_after = false, focused_when_pressed = false;
    // Draws before the first pressed one are passed over, and an unpressed draw counts as the
    // release only after a pressed one. States of unpressed, pressed, unpressed set both flags.
    // The focus flag holds the value of the latest pressed draw.
    for (UINT state : dlg.draw_states) {
        if (state & ODS_SELECTED) {
            pressed = true;
            focused_when_pressed = (state & ODS_FOCUS) != 0;
        } else if (pressed) {
            released_after = true;
        }
    }
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(focused_when_pressed);
    EXPECT_TRUE(released_after);
    // Clicking OK took the focus away from it.
    EXPECT_FALSE(dlg.draw_states.back() & ODS_FOCUS);
}

TEST_F(Controls, EnterPressesTheDefaultButtonAndEscapeCancels) {
    for (auto [keyname, expected] : {std::pair{VK_RETURN, IDOK}, std::pair{VK_ESCAPE, IDCANCEL}}) {
        FormDialog dlg;
        dlg.InitModalIndirect(form_dialog());
        // A plain copy for the lambda below, because C++17 does not let a lambda capture a
        // structured binding.
        const UINT vk = keyname;
        dlg.script = {[](CDialog& d, display::HeadlessBackend& s) {
                          click_on(d, s, kEdit);
                          s.type_text("abc");
                      },
                      [vk](CDialog&, display::HeadlessBackend& s) { key(s, vk, vk == VK_RETURN ? '\r' : 27); }};
        EXPECT_EQ(dlg.DoModal(), expected);
        // Escape leaves typed empty although "abc" stood in the edit, because only OnOK copies the
        // text.
        EXPECT_STREQ(dlg.typed, expected == IDOK ? "abc" : "");
    }
}

TEST_F(Controls, TabMovesTheFocusThroughTheTabStopsAndSelectsAnEditsText) {
    FormDialog dlg;
    dlg.InitModalIndirect(form_dialog());
    // The focus is noted at the start of the step after the key, since an injected key takes
    // effect only when the dialog's loop has handled it.
    std::vector<int> focus_ids;
    DWORD edit_sel = 0;
    dlg.script = {
        [](CDialog& d, display::HeadlessBackend& s) {
            click_on(d, s, kEdit);
            s.type_text("xyz");
        },
        [](CDialog&, display::HeadlessBackend& s) { key(s, VK_TAB, '\t'); },
        [&](CDialog&, display::HeadlessBackend& s) {
            focus_ids.push_back(::GetDlgCtrlID(::GetFocus()));
            key(s, VK_TAB, '\t');
        },
        [&](CDialog&, display::HeadlessBackend& s) {
            focus_ids.push_back(::GetDlgCtrlID(::GetFocus()));
            // Shift is held over two Tabs, which walk back from the drawn button past the list to
            // the edit.
            s.key_down(VK_SHIFT);
            key(s, VK_TAB, '\t');
            key(s, VK_TAB, '\t');
            s.key_up(VK_SHIFT);
        },
        [&](CDialog& d, display::HeadlessBackend&) {
            focus_ids.push_back(::GetDlgCtrlID(::GetFocus()));
            // EM_GETSEL packs the start into the low word and the end into the high word. Entering
            // the edit by Tab selects all of "xyz", hence 0 and 3.
            edit_sel = static_cast<DWORD>(::SendDlgItemMessageA(d.m_hWnd, kEdit, EM_GETSEL, 0, 0));
            d.EndDialog(IDCANCEL);
        },
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(focus_ids, (std::vector<int>{kList, kDrawn, kEdit}));
    EXPECT_EQ(edit_sel, static_cast<DWORD>(MAKELONG(0, 3)));
}

TEST_F(Controls, TheListScrollsByItsBarAndReportsDoubleClicks) {
    FormDialog dlg;
    dlg.InitModalIndirect(form_dialog());
    int top_after_arrow = -1;
    dlg.script = {
        [](CDialog& d, display::HeadlessBackend& s) {
            // The lower arrow of the bar: the rightmost strip's bottom.
            HWND list = ::GetDlgItem(d.m_hWnd, kList);
            RECT c{};
            ::GetClientRect(list, &c);
            // The point is 4 pixels in from the right and bottom of the client rectangle, so the
            // test expects the scroll bar to lie inside that rectangle.
            POINT p{c.right - 4, c.bottom - 4};
            ::ClientToScreen(list, &p);
            s.click(p.x, p.y);
        },
        [&](CDialog& d, display::HeadlessBackend& s) {
            top_after_arrow = static_cast<int>(::SendDlgItemMessageA(d.m_hWnd, kList, LB_GETTOPINDEX, 0, 0));
            // One click on the arrow has made row 1 the topmost row, so it is in view and can be
            // hit.
            const POINT p = row_centre(d, 1);
            // Keeps the click on the arrow well apart from the double click that follows.
            clock::advance_ms(1000);
            s.double_click(p.x, p.y);
        },
        [](CDialog& d, display::HeadlessBackend&) { d.EndDialog(IDOK + 100); },
    };
    // A result that neither OK nor Cancel gives shows that the script reached its last step.
    EXPECT_EQ(dlg.DoModal(), IDOK + 100);
    EXPECT_EQ(top_after_arrow, 1);
    EXPECT_EQ(dlg.dblclks, 1);
}

TEST_F(Controls, EditMessagesKeepTheSelectionLimitAndLines) {
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200)));
    // Handing the frame to the application lets TearDown destroy it, also when an assertion leaves
    // the test early.
    app_->m_pMainWnd = frame;
    CEdit single, multi;
    ASSERT_TRUE(single.Create(WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 100, 20), frame, 1));
    ASSERT_TRUE(multi.Create(WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, CRect(0, 30, 200, 80), frame, 2));
    single.SetWindowText("abcdef");
    // Characters 1 and 2 are selected, since the end is exclusive. Replacing "bc" with "XY" gives
    // "aXYdef" and leaves an empty selection behind the new text, at 3.
    single.SetSel(1, 3);
    single.ReplaceSel("XY");
    CString s;
    single.GetWindowText(s);
    EXPECT_STREQ(s, "aXYdef");
    int a = 0, b = 0;
    single.GetSel(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);
    single.SetLimitText(7);
    single.SetSel(0, 0);
    single.ReplaceSel("1234");  // only one character fits
    single.GetWindowText(s);
    EXPECT_STREQ(s, "1aXYdef");
    // ReplaceSel counts as a change by the user, while setting the whole text does not, as the
    // same check on the other edit shows below.
    EXPECT_TRUE(single.GetModify());

    multi.SetWindowText("one\r\ntwo\r\nthree");
    EXPECT_EQ(multi.GetLineCount(), 3);
    // Offsets count both characters of each line break: "one" starts at 0, "two" at 5 and "three"
    // at 10. LineLength takes such a character offset and not a line number.
    EXPECT_EQ(multi.LineIndex(2), 10);
    EXPECT_EQ(multi.LineLength(10), 5);
    EXPECT_EQ(multi.LineFromChar(6), 1);
    char line[16] = {};
    // GetLine gives the number of characters and does not promise a closing zero, so the text is
    // built with an explicit length.
    EXPECT_EQ(multi.GetLine(1, line, sizeof line), 3);
    EXPECT_EQ(std::string(line, 3), "two");
    EXPECT_FALSE(multi.GetModify());
}

// Plays the owner of an owner-drawn, sorted list: it supplies the order and the row height and
// counts how often it is asked.
class OwnerFrame : public CFrameWnd {
public:
    int compares = 0, measured = 0, drawn = 0;

protected:
    afx_msg int OnCompareItem(int, LPCOMPAREITEMSTRUCT c) {
        ++compares;
        // Compared and not subtracted, because the item data is an unsigned pointer-sized value
        // whose difference may not fit an int.
        return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
    }
    afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT m) {
        ++measured;
        m->itemHeight = 21;
    }
    afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT d) {
        // Other kinds of owner-drawn control are left out, so the count stands for list rows
        // alone.
        if (d->CtlType == ODT_LISTBOX) ++drawn;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OwnerFrame, CFrameWnd)
    ON_WM_COMPAREITEM()
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
END_MESSAGE_MAP()

TEST_F(Controls, SortedListsCompareTextWithoutCase) {
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200)));
    app_->m_pMainWnd = frame;
    CListBox sorted;
    ASSERT_TRUE(sorted.Create(WS_VISIBLE | LBS_SORT, CRect(0, 0, 100, 80), frame, 1));
    for (const char* w : {"pear", "Apple", "fig"}) sorted.AddString(w);
    CString first;
    sorted.GetText(0, first);
    EXPECT_STREQ(first, "Apple");
    // The sorted order is Apple, fig, pear, so "FIG" is found at 1 and the prefix "pe" at 2. A
    // start of -1 searches from the first row.
    EXPECT_EQ(sorted.FindStringExact(-1, "FIG"), 1);
    EXPECT_EQ(sorted.FindString(-1, "pe"), 2);
    // Index 5 is past the three rows: the call fails and leaves no row selected.
    EXPECT_EQ(sorted.SetCurSel(5), LB_ERR);
    EXPECT_EQ(sorted.GetCurSel(), LB_ERR);
}

TEST_F(Controls, OwnerDrawnRowsAreMeasuredSortedAndDrawnByTheParent) {
    auto* frame = new OwnerFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200)));
    app_->m_pMainWnd = frame;
    CListBox list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_SORT, CRect(0, 0, 100, 100), frame, 1));
    // A list with rows of fixed height asks for the height once, while it is being created, so the
    // parent must be able to answer by then.
    EXPECT_EQ(frame->measured, 1);
    EXPECT_EQ(list.GetItemHeight(0), 21);
    // Without LBS_HASSTRINGS the list keeps the pointer value itself as the item's data and does
    // not read it as text, so plain numbers can be passed and are sorted by OnCompareItem.
    for (ULONG_PTR v : {30u, 10u, 20u}) list.AddString(reinterpret_cast<LPCSTR>(v));
    EXPECT_GT(frame->compares, 0);
    EXPECT_EQ(list.GetItemData(0), 10u);
    EXPECT_EQ(list.GetItemData(2), 30u);
    pump();
    // Three rows of 21 pixels take 63 of the 100 available, so all are in view and each is drawn
    // once.
    EXPECT_EQ(frame->drawn, 3);
}

// The brush ColourParent answers with for an edit. It has to be set before the windows are made,
// as they may ask for it with their first painting.
HBRUSH g_edit_brush = nullptr;

class ColourParent : public CWnd {
protected:
    afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT kind) { return kind == CTLCOLOR_EDIT ? g_edit_brush : nullptr; }
    afx_msg BOOL OnEraseBkgnd(CDC*) {
        // The parent's own picture: palette index 3 over its whole client area.
        RECT r;
        GetClientRect(&r);
        // The surface is addressed in screen coordinates while GetClientRect starts at 0, so the
        // client origin is added.
        POINT o = ui::client_origin(m_hWnd);
        display::SurfaceLock lock;  // after the window system's calls: its lock comes first
        lock.fill(RECT{o.x, o.y, o.x + r.right, o.y + r.bottom}, 3);
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ColourParent, CWnd)
    ON_WM_CTLCOLOR()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TEST_F(Controls, AnEditsBackgroundIsTheOneItsParentChooses) {
    // The brush the parent returns and what must then be seen: either the parent's own fill, or
    // the system colour with the given index. The index is ignored when parent_shows is set.
    struct Case {
        HBRUSH brush;
        bool parent_shows;
        int colour;
    };
    // A system colour is passed as a brush by its index plus one, which keeps index 0 from looking
    // like a null brush. A null answer falls back to the window colour.
    for (const Case& c : {Case{nullptr, false, COLOR_WINDOW},
                          Case{reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_HIGHLIGHT + 1)), false, COLOR_HIGHLIGHT},
                          Case{reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(0x5000)), true, 0}}) {
        g_edit_brush = c.brush;
        ColourParent parent;
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "P", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
        CEdit edit;
        ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(10, 10, 110, 30), &parent, 1));
        pump();
        // The parent has no border and stands at 0,0, so the edit covers 10 to 110 across and 10
        // to 30 down, and this point lies inside it. The temporary lock is released at the end of
        // the statement, before the colour calls below.
        const uint32_t inside = display::SurfaceLock().pixel(60, 25);
        if (c.parent_shows)
            EXPECT_EQ(inside, 3u);
        else
            EXPECT_EQ(inside, ui::surface_value_for(GetSysColor(c.colour)));
        // Both windows go before the next round makes new ones in the same place, the child first.
        edit.DestroyWindow();
        parent.DestroyWindow();
    }
}

TEST_F(Controls, EnterInAMultiLineEditIsANewLineOnlyWithWantReturn) {
    for (bool want_return : {false, true}) {
        DialogTemplate t = form_dialog();
        // The edit is the template's first item. Without ES_WANTRETURN the dialog keeps Enter for
        // its default button.
        t.items[0].style |= ES_MULTILINE | (want_return ? ES_WANTRETURN : 0);
        FormDialog dlg;
        dlg.InitModalIndirect(t);
        dlg.script = {
            [](CDialog& d, display::HeadlessBackend& s) {
                click_on(d, s, kEdit);
                s.type_text("ab");
                key(s, VK_RETURN, '\r');
                s.type_text("c");
            },
            [](CDialog& d, display::HeadlessBackend&) {
                // This step is needed for the run with ES_WANTRETURN, where Enter leaves the
                // dialog open and something else has to end it.
                if (::IsWindow(d.m_hWnd)) d.EndDialog(IDCANCEL);
            },
        };
        const INT_PTR r = dlg.DoModal();
        if (want_return) {
            EXPECT_EQ(r, IDCANCEL);
        } else {
            EXPECT_EQ(r, IDOK);
            // Enter pressed OK and OnOK read the edit at that moment, so the "c" typed after it is
            // not in the result.
            EXPECT_STREQ(dlg.typed, "ab");
        }
    }
}

// Counts the scroll and update notices of the control with id 2, the id the edit must be created
// with.
class EditParent : public CFrameWnd {
public:
    int vscrolls = 0, updates = 0;

protected:
    afx_msg void OnVScroll2() { ++vscrolls; }
    afx_msg void OnUpdate2() { ++updates; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(EditParent, CFrameWnd)
    ON_EN_VSCROLL(2, OnVScroll2)
    ON_EN_UPDATE(2, OnUpdate2)
END_MESSAGE_MAP()

TEST_F(Controls, AMultiLineEditScrollsToItsCaretAndSaysSo) {
    auto* frame = new EditParent;
    ASSERT_TRUE(frame->Create(nullptr, "Main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200)));
    app_->m_pMainWnd = frame;
    CEdit multi;
    // Three lines of the system font (16 pixels each), which an edit without
    // a font of its own draws and measures in, show at a time.
    ASSERT_TRUE(multi.Create(WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, CRect(0, 0, 200, 50), frame, 2));
    multi.SetWindowText("1\r\n2\r\n3\r\n4\r\n5\r\n6");
    EXPECT_EQ(multi.GetFirstVisibleLine(), 0);
    // Setting the text may already have sent updates, so only those after this point are compared.
    const int updates_before = frame->updates;
    multi.SetSel(-1, -1);
    multi.SetSel(multi.LineIndex(5), multi.LineIndex(5));
    EXPECT_EQ(multi.GetFirstVisibleLine(), 3);
    EXPECT_EQ(frame->vscrolls, 1);
    multi.LineScroll(-2);
    EXPECT_EQ(multi.GetFirstVisibleLine(), 1);
    EXPECT_EQ(frame->vscrolls, 2);
    multi.ReplaceSel("x");
    EXPECT_GT(frame->updates, updates_before);
}

TEST_F(Controls, CaptionsAndRowsAreDrawnInTheTextColour) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "P", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    CButton button;
    ASSERT_TRUE(button.Create("Continue", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &parent, 1));
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(10, 60, 110, 120), &parent, 2));
    list.AddString("Wordlist");
    pump();
    auto count = [](const RECT& r, COLORREF colour) {
        // The colour is converted before the surface is locked, in keeping with the order of locks
        // that OnEraseBkgnd follows.
        const uint32_t value = ui::surface_value_for(colour);
        display::SurfaceLock lock;
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += lock.pixel(x, y) == value;
        return n;
    };
    // The rectangle lies 4 pixels inside the button's edges, so dark border pixels cannot pass for
    // the caption. More than 10 matching pixels are asked for, not an exact glyph shape.
    EXPECT_GT(count(RECT{14, 14, 106, 36}, GetSysColor(COLOR_BTNTEXT)), 10);
    EXPECT_GT(count(RECT{12, 60, 108, 74}, GetSysColor(COLOR_WINDOWTEXT)), 10);
    // Destroying the parent takes its child windows along while the button and list objects still
    // exist.
    parent.DestroyWindow();
}

}  // namespace
}  // namespace kestrova::test
