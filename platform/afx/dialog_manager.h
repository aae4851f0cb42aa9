#pragma once
// The dialog manager: dialog windows made from templates, their default
// procedure (Enter, Escape, WM_CLOSE, WM_NEXTDLGCTL, the default button,
// the focus kept across activation) and IsDialogMessage, which gives Tab,
// Shift+Tab, Enter and Escape their dialog meaning before the controls.
#include "platform/afx/dialog_template.h"
#include "platform/ui/ui.h"

class CWnd;

// The dialog window class ("#32770").
extern const char AFX_DIALOG_CLASS[];

LRESULT DefDlgProcA(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessageA(HWND hDlg, LPMSG msg);
inline BOOL IsDialogMessage(HWND h, LPMSG m) { return IsDialogMessageA(h, m); }
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
BOOL MapDialogRect(HWND hDlg, LPRECT rect);
// Hides a modeless dialog; a modal one ends through its CDialog.
BOOL EndDialog(HWND hDlg, INT_PTR result);
LONG GetDialogBaseUnits();
LRESULT SendDlgItemMessageA(HWND hDlg, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextA(HWND hDlg, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND hDlg, int id, LPSTR buffer, int max_count);
BOOL CheckDlgButton(HWND hDlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND hDlg, int id);
inline LRESULT SendDlgItemMessage(HWND h, int i, UINT m, WPARAM w, LPARAM l) { return SendDlgItemMessageA(h, i, m, w, l); }
inline BOOL SetDlgItemText(HWND h, int i, LPCSTR t) { return SetDlgItemTextA(h, i, t); }
inline UINT GetDlgItemText(HWND h, int i, LPSTR b, int n) { return GetDlgItemTextA(h, i, b, n); }

namespace kestrova::afx {

// Makes the dialog window of a template and its controls, attached to
// `dialog` (which receives WM_INITDIALOG with `init_param`). A child
// template (WS_CHILD) is placed at its offset in the parent's client area;
// a popup at its offset from the owner's client origin, or centred with
// DS_CENTER. The window shows at the end when the template says
// WS_VISIBLE. Null when the window or a control could not be made.
HWND create_dialog(const DialogTemplate& t, HWND parent, CWnd* dialog, LPARAM init_param = 0);
void register_dialog_class();
// The dialog keeps the control that has the keyboard now, to give it back
// when the dialog is next made active: said before the dialog is disabled
// under a modal box, since a disabled window loses the keyboard before the
// box takes the activation.
void keep_dialog_focus(HWND hDlg);

}  // namespace kestrova::afx
