/*
 * Builds dialog windows from parsed templates and gives them their keyboard behaviour.
 * create_dialog makes the window through its CWnd, stores the base units, makes the controls in
 * template order, sends WM_INITDIALOG and only then shows the window. What must outlast a call is
 * kept in window properties of the dialog: the default button's id, the control to focus again and
 * the base units. In a message loop IsDialogMessageA has to see a message before it is dispatched;
 * it turns Tab, Enter and Escape into WM_NEXTDLGCTL and WM_COMMAND, and DefDlgProcA carries out
 * the first of these along with closing and activation.
 */
#include "platform/afx/dialog_manager.h"

#include <mutex>
#include <vector>

#include "platform/afx/afx_constants.h"
#include "platform/afx/app.h"
#include "platform/afx/controls.h"
#include "platform/afx/wnd.h"

const char AFX_DIALOG_CLASS[] = "#32770";

namespace {

const char kDefIdProp[] = "KestrovaDlgDefId";
const char kFocusProp[] = "KestrovaDlgFocus";
// Holds the width in the low word and the height in the high word, as packed by create_dialog and
// unpacked by MapDialogRect.
const char kUnitsProp[] = "KestrovaDlgUnits";

// Dialog windows with a CWnd of their own run through the framework's
// procedure; bare ones get the dialog manager's default.
LRESULT dialog_class_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Messages already arrive while the window is being created, when its handle may not yet lead
    // to a CWnd, so a creation in progress counts as well.
    if (CWnd::FromHandlePermanent(h) || kestrova::afx::window_being_created()) return AfxWndProc(h, m, w, l);
    return DefDlgProcA(h, m, w, l);
}

// Tests the control's own WS_VISIBLE bit, not IsWindowVisible, which would be false for every
// control while the dialog is still hidden. create_dialog looks for the first tab stop at just
// that time.
bool is_tab_candidate(HWND h) {
    const LONG style = GetWindowLongA(h, GWL_STYLE);
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Asks by message, so a dialog procedure can give its own answer. A reply without DC_HASDEFID
// falls back to IDOK, and the result is null when no control has the id.
HWND default_button(HWND hDlg) {
    const LRESULT r = SendMessageA(hDlg, DM_GETDEFID, 0, 0);
    const int id = HIWORD(r) == DC_HASDEFID ? LOWORD(r) : IDOK;
    return GetDlgItem(hDlg, id);
}

bool is_push_button(HWND h) {
    return h && (SendMessageA(h, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
}

// A disabled button swallows the key, but a missing one does not: the command is still sent with a
// null handle, so Escape reaches a dialog that has no IDCANCEL control.
void press_button(HWND hDlg, int id, HWND button) {
    if (button && !IsWindowEnabled(button)) return;
    SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void set_focus_control(HWND hDlg, HWND ctl) {
    if (!ctl) return;
    SetFocus(ctl);
    // An edit reached by the dialog keys has its whole text selected.
    if (SendMessageA(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(ctl, EM_SETSEL, 0, -1);
    SetPropA(hDlg, kFocusProp, ctl);
}

}  // namespace

// Searches the direct children in z-order, wrapping round at the ends. With four children and hCtl
// at index 3, the first step forward tries (3 + 1) % 4 = 0. A null hCtl, or one that is not a
// direct child, leaves start at n, and the search then runs from the first child, or from the last
// when going back.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    std::vector<HWND> order;
    for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(h);
    if (order.empty()) return nullptr;
    size_t start = order.size();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == hCtl) start = i;
    const size_t n = order.size();
    // Running up to n inclusive brings the search back to hCtl itself last, so a lone tab stop is
    // its own successor.
    for (size_t step = 1; step <= n; ++step) {
        size_t i;
        if (start == n)
            i = bPrevious ? n - step : step - 1;
        else
            i = bPrevious ? (start + n - step) % n : (start + step) % n;
        if (is_tab_candidate(order[i])) return order[i];
    }
    return hCtl;
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    // Within the group the control is in (from a WS_GROUP control to the next).
    std::vector<HWND> order;
    for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(h);
    size_t at = order.size();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == hCtl) at = i;
    if (at == order.size()) return hCtl;
    // Widens the range from the control to its group. With WS_GROUP on children 1 and 4 and the
    // control at 2, first becomes 1 and last becomes 3. Going forward from 3, the index below is 1
    // + (2 + 1) % 3 = 1, so the search wraps inside the group.
    size_t first = at, last = at;
    while (first > 0 && !(GetWindowLongA(order[first], GWL_STYLE) & WS_GROUP)) --first;
    while (last + 1 < order.size() && !(GetWindowLongA(order[last + 1], GWL_STYLE) & WS_GROUP)) ++last;
    const size_t n = last - first + 1;
    for (size_t step = 1; step < n; ++step) {
        const size_t i = first + (bPrevious ? (at - first + n - step) % n : (at - first + step) % n);
        const LONG style = GetWindowLongA(order[i], GWL_STYLE);
        // WS_TABSTOP is not asked for: in a group of radio buttons usually just one has it, yet
        // the arrow keys must reach the others.
        if ((style & WS_VISIBLE) && !(style & WS_DISABLED)) return order[i];
    }
    return hCtl;
}

LONG GetDialogBaseUnits() { return MAKELONG(8, 16); }

LRESULT SendDlgItemMessageA(HWND hDlg, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND h = GetDlgItem(hDlg, id);
    return h ? SendMessageA(h, message, wParam, lParam) : 0;
}
BOOL SetDlgItemTextA(HWND hDlg, int id, LPCSTR text) { return SetWindowTextA(GetDlgItem(hDlg, id), text); }
UINT GetDlgItemTextA(HWND hDlg, int id, LPSTR buffer, int max_count) {
    HWND h = GetDlgItem(hDlg, id);
    if (!h) {
        // A missing control reads as an empty string, so the caller's buffer is terminated either
        // way if it has room for one character.
        if (buffer && max_count > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(h, buffer, max_count));
}
BOOL CheckDlgButton(HWND hDlg, int id, UINT check) {
    return SendDlgItemMessageA(hDlg, id, BM_SETCHECK, check, 0), TRUE;
}
UINT IsDlgButtonChecked(HWND hDlg, int id) {
    return static_cast<UINT>(SendDlgItemMessageA(hDlg, id, BM_GETCHECK, 0, 0));
}

BOOL MapDialogRect(HWND hDlg, LPRECT rect) {
    if (!rect) return FALSE;
    // The property is absent on a window that create_dialog did not make, and the system font's 8
    // by 16 then applies. With units of 6 by 13, a left of 8 becomes 8 * 6 / 4 = 12 and a top of
    // 16 becomes 16 * 13 / 8 = 26.
    const LONG units = static_cast<LONG>(reinterpret_cast<INT_PTR>(GetPropA(hDlg, kUnitsProp)));
    const int bx = units ? LOWORD(units) : 8, by = units ? HIWORD(units) : 16;
    rect->left = rect->left * bx / 4;
    rect->right = rect->right * bx / 4;
    rect->top = rect->top * by / 8;
    rect->bottom = rect->bottom * by / 8;
    return TRUE;
}

// The window is hidden but not destroyed, and the result value is dropped. ShowWindow returns the
// earlier visibility, not success, hence the fixed TRUE.
BOOL EndDialog(HWND hDlg, INT_PTR) { return ShowWindow(hDlg, SW_HIDE), TRUE; }

LRESULT DefDlgProcA(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE: {
            // Closing acts as a press of Cancel, so a disabled Cancel button also blocks WM_CLOSE.
            // The command is posted, so it runs after this message has returned.
            HWND cancel = GetDlgItem(hDlg, IDCANCEL);
            if (!cancel || IsWindowEnabled(cancel))
                PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        case WM_NEXTDLGCTL: {
            // wParam has two meanings: with a nonzero low word in lParam it is the handle to
            // focus, otherwise it is the direction, nonzero for the previous tab stop.
            HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                         : GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0 ? TRUE : FALSE);
            set_focus_control(hDlg, target);
            return 0;
        }
        case DM_GETDEFID: {
            // An id of 0 cannot be told from a missing property, so both lead to the search for
            // the first child that reports itself as the default push button.
            const INT_PTR stored = reinterpret_cast<INT_PTR>(GetPropA(hDlg, kDefIdProp));
            if (stored) return MAKELONG(static_cast<WORD>(stored), DC_HASDEFID);
            for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
                if (SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
                    return MAKELONG(static_cast<WORD>(GetDlgCtrlID(h)), DC_HASDEFID);
            return 0;
        }
        case DM_SETDEFID:
            SetPropA(hDlg, kDefIdProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(wParam)));
            return TRUE;
        case WM_SETFOCUS: {
            HWND saved = static_cast<HWND>(GetPropA(hDlg, kFocusProp));
            // The saved handle may outlive its control, so it is checked before use; the first tab
            // stop stands in for it.
            if (!saved || !IsWindow(saved) || !IsChild(hDlg, saved)) saved = GetNextDlgTabItem(hDlg, nullptr, FALSE);
            if (saved) SetFocus(saved);
            return 0;
        }
        case WM_ACTIVATE: {
            // Going inactive, the dialog keeps the control that has the
            // keyboard; active again, that control has it back. This is done
            // here, not through WM_SETFOCUS, which a dialog may take for
            // itself: a box it opened gives its field back when it closes.
            if (LOWORD(wParam) == WA_INACTIVE) {
                kestrova::afx::keep_dialog_focus(hDlg);
                return 0;
            }
            HWND focus = GetFocus();
            // A focus already inside the dialog is left alone, so activation does not undo a
            // choice made by a click or by code.
            if ((focus && IsChild(hDlg, focus)) || HIWORD(wParam)) return 0;  // HIWORD: minimised
            HWND saved = static_cast<HWND>(GetPropA(hDlg, kFocusProp));
            if (saved && IsWindow(saved) && IsChild(hDlg, saved) && IsWindowVisible(saved) && IsWindowEnabled(saved))
                SetFocus(saved);
            else
                SendMessageA(hDlg, WM_SETFOCUS, 0, 0);
            return 0;
        }
        case WM_NCDESTROY:
            // WM_NCDESTROY is the last message a window gets, and Windows expects a window's
            // properties to be removed before it is gone.
            RemovePropA(hDlg, kDefIdProp);
            RemovePropA(hDlg, kFocusProp);
            RemovePropA(hDlg, kUnitsProp);
            break;
        default:
            break;
    }
    return DefWindowProcA(hDlg, message, wParam, lParam);
}

// TRUE means the message has been dealt with, by a dialog key or by dispatching it here, so the
// caller must not dispatch it again. FALSE is for messages that belong neither to the dialog nor
// to a window inside it.
BOOL IsDialogMessageA(HWND hDlg, LPMSG msg) {
    if (!hDlg || !msg || (msg->hwnd != hDlg && !IsChild(hDlg, msg->hwnd))) return FALSE;
    if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
        // The control is shown the message itself, so it can claim one key and leave the others to
        // the dialog.
        const LRESULT code = SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        const bool wants_all = (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0;
        // This is a virtual key in WM_KEYDOWN but a character in WM_CHAR, which is why the two
        // tests below compare with different constants.
        const UINT key = static_cast<UINT>(msg->wParam);
        if (msg->message == WM_KEYDOWN && !wants_all) {
            switch (key) {
                case VK_TAB:
                    if (code & DLGC_WANTTAB) break;
                    SendMessageA(hDlg, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
                    return TRUE;
                case VK_RETURN: {
                    HWND focus = GetFocus();
                    // A focused push button takes Enter ahead of the default button. If neither is
                    // found, IDOK is sent with no button.
                    HWND button = is_push_button(focus) && IsChild(hDlg, focus) ? focus : default_button(hDlg);
                    const int id = button ? GetDlgCtrlID(button) : IDOK;
                    press_button(hDlg, id, button);
                    return TRUE;
                }
                case VK_ESCAPE:
                    press_button(hDlg, IDCANCEL, GetDlgItem(hDlg, IDCANCEL));
                    return TRUE;
                default:
                    break;
            }
        }
        // The characters of the dialog keys are spent once the keys acted.
        if (msg->message == WM_CHAR && !wants_all && (key == '\t' || key == '\r' || key == 27) &&
            !(key == '\t' && (code & DLGC_WANTTAB)))
            return TRUE;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

namespace kestrova::afx {

void keep_dialog_focus(HWND hDlg) {
    HWND focus = GetFocus();
    // When the focus is outside the dialog, the control saved earlier stays saved.
    if (hDlg && focus && IsChild(hDlg, focus)) SetPropA(hDlg, kFocusProp, focus);
}

void register_dialog_class() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS | CS_SAVEBITS;
        wc.lpfnWndProc = dialog_class_proc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        // Windows takes a system colour as a class brush only as its index plus one, so that index
        // 0 does not read as no brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = AFX_DIALOG_CLASS;
        RegisterClassA(&wc);
        // The control classes must exist before create_dialog makes its first control, so they are
        // registered in the same single run.
        register_control_classes();
    });
}

HWND create_dialog(const DialogTemplate& t, HWND parent, CWnd* dialog, LPARAM init_param) {
    register_dialog_class();
    RECT rc = dialog_units_to_pixels(t, t.x, t.y, t.cx, t.cy);
    // Taken out so that the window stays hidden while it is filled and initialised; the last step
    // reads the flag from t.style again.
    const DWORD style = t.style & ~WS_VISIBLE;
    const bool child = (style & WS_CHILD) != 0;
    // The template gives the size of the client area, so borders and caption are added to it. At 8
    // points, 200 by 100 units make a client area of 300 by 162 pixels. Only the size is taken
    // from this rectangle, not its shifted origin.
    RECT frame{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    AdjustWindowRectEx(&frame, style, FALSE, t.ex_style);
    int x = rc.left, y = rc.top;
    // A popup is placed in screen coordinates and so needs the owner's client origin added; a
    // child's position is already relative to its parent.
    if (!child && parent) {
        POINT origin{0, 0};
        ClientToScreen(parent, &origin);
        x += origin.x;
        y += origin.y;
    }
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    // Centring replaces the template's position. A window of 306 by 190 on a 1024 by 768 screen
    // goes to (1024 - 306) / 2 = 359 and (768 - 190) / 2 = 289. A visible parent's rectangle is
    // used in place of the screen.
    if (!child && (t.style & DS_CENTER)) {
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (parent && IsWindowVisible(parent)) GetWindowRect(parent, &area);
        x = (area.left + area.right - w) / 2;
        y = (area.top + area.bottom - h) / 2;
    }
    const LPCSTR cls = t.class_name.empty() ? AFX_DIALOG_CLASS : t.class_name.c_str();
    // As a dialog of the framework: PreCreateWindow is not asked, so the
    // template's caption and style stand.
    CREATESTRUCT cs{};
    cs.dwExStyle = t.ex_style;
    cs.lpszClass = cls;
    cs.lpszName = t.caption.c_str();
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = w;
    cs.cy = h;
    cs.hwndParent = parent;
    cs.hInstance = AfxGetInstanceHandle();
    if (!dialog->CreateWithoutPreCreate(cs)) return nullptr;
    HWND hDlg = dialog->m_hWnd;
    const SIZE units = dialog_base_units(t);
    // Must be stored before WM_INITDIALOG is sent, since a handler may call MapDialogRect there.
    SetPropA(hDlg, kUnitsProp,
             reinterpret_cast<HANDLE>(static_cast<INT_PTR>(MAKELONG(static_cast<WORD>(units.cx),
                                                                    static_cast<WORD>(units.cy)))));
    for (const DialogItem& item : t.items) {
        RECT r = dialog_units_to_pixels(t, item.x, item.y, item.cx, item.cy);
        // A text given as an ordinal ("#123") names a picture, not a caption.
        const std::string text = !item.text.empty() && item.text[0] == '#' ? std::string() : item.text;
        HWND ctl = CreateWindowExA(item.ex_style | WS_EX_NOPARENTNOTIFY, item.class_name.c_str(), text.c_str(),
                                   item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top, hDlg,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), AfxGetInstanceHandle(),
                                   item.creation_data.empty() ? nullptr
                                                              : const_cast<BYTE*>(item.creation_data.data()));
        // One control that fails, for instance because its class is not registered, takes the
        // whole dialog down unless the template has DS_NOFAILCREATE.
        if (ctl == nullptr && !(t.style & DS_NOFAILCREATE)) {
            dialog->DestroyWindow();
            return nullptr;
        }
        // Each control goes below the ones before: the template's order is
        // the z-order from the top and the tab order.
        if (ctl) SetWindowPos(ctl, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    HWND first = GetNextDlgTabItem(hDlg, nullptr, FALSE);
    // TRUE from the handler asks for the focus to be set here, FALSE means it has placed the focus
    // itself. The handler may also have destroyed the window, so IsWindow is asked after the send
    // and again before showing and returning.
    if (SendMessageA(hDlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init_param) && first && IsWindow(hDlg))
        set_focus_control(hDlg, first);
    if (IsWindow(hDlg) && (t.style & WS_VISIBLE)) ShowWindow(hDlg, child ? SW_SHOWNA : SW_SHOWNORMAL);
    return IsWindow(hDlg) ? hDlg : nullptr;
}

}  // namespace kestrova::afx
