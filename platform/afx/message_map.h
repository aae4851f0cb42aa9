#pragma once
// Message maps: each class that handles messages holds one static table of
// entries and a link to its base class's table; dispatch walks the tables
// from the most derived class down. An entry says what it matches (a window
// message, a command id or id range with a notification code, a WM_NOTIFY
// code, a registered message, a reflected message) and carries a small
// function that unpacks the message's parameters and calls the member.
//
// A class declares its map with DECLARE_MESSAGE_MAP() and writes it in its
// .cpp file between BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP()
// with the framework's entry names:
//
//     BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
//         ON_WM_CREATE()                         // int OnCreate(LPCREATESTRUCT)
//         ON_COMMAND(3785, OnHome)               // void OnHome()
//         ON_UPDATE_COMMAND_UI(3785, OnUpdateHome)  // void OnUpdateHome(CCmdUI*)
//         ON_COMMAND_RANGE(3798, 3808, OnExercise)  // void OnExercise(UINT nID)
//         ON_MESSAGE(WM_USER + 24, OnReopen)     // LRESULT OnReopen(WPARAM, LPARAM)
//         ON_LBN_SELCHANGE(1400, OnPick)         // void OnPick()
//         ON_WM_DRAWITEM_REFLECT()               // void DrawItem(LPDRAWITEMSTRUCT), in the control
//     END_MESSAGE_MAP()
//
// Each ON_WM_xxx entry calls the member of the usual name and signature
// (listed beside the macro below).
#include "platform/afx/afx_constants.h"
#include "platform/base/geometry.h"
#include "platform/ui/ui_types.h"

class CCmdTarget;
class CCmdUI;
class CWnd;
class CDC;

// One message being dispatched, as the entry functions see it.
struct AFX_MSGCALL {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT nID = 0;          // commands: the id
    int nCode = 0;         // commands: the notification code
    void* pExtra = nullptr;  // CCmdUI* for update rules, NMHDR* for notifications
    LRESULT* pResult = nullptr;  // notifications: where the handler's result goes
    BOOL handled = TRUE;   // _EX handlers may leave a message to the next one
};
using AFX_PMSG = LRESULT (*)(CCmdTarget*, AFX_MSGCALL&);

// nMessage: the window message; WM_COMMAND for commands and update rules;
// WM_NOTIFY for notifications; WM_REFLECT_BASE + message for messages a
// parent reflects to its control; AFX_REGISTERED_MESSAGE with pRegistered
// for registered messages.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    const UINT* pRegistered;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define AFX_REGISTERED_MESSAGE 0xC000u
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (-1)
#define CN_EVENT 0xFFFFFFFA

// Marks a handler in class declarations, as the framework's code writes it.
#define afx_msg

namespace kestrova::afx {
// The device-context object for a handle, for handlers that take a CDC*
// (through GdiBridgeHost, platform/afx/gdi_bridge.h); null for a null handle.
CDC* dc_from_handle(HDC dc);
CWnd* wnd_from_handle(HWND hwnd);
}  // namespace kestrova::afx

#define DECLARE_MESSAGE_MAP()                      \
protected:                                         \
    static const AFX_MSGMAP* GetThisMessageMap();  \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }  \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                  \
        using ThisClass [[maybe_unused]] = theClass;                                                  \
        using TheBaseClass = baseClass;                                                \
        static const AFX_MSGMAP_ENTRY afx_entries[] = {
#define END_MESSAGE_MAP()                                                     \
    { 0, 0, 0, 0, nullptr, nullptr }                                          \
    };                                                                        \
    static const AFX_MSGMAP afx_map = {&TheBaseClass::GetThisMessageMap, afx_entries}; \
    return &afx_map;                                                          \
    }

// The entry builder: the body runs with `p` the object and `c` the call.
#define AFX_ENTRY(msg, code, id, last, reg, ...)                                                          \
    {static_cast<UINT>(msg), static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(last), reg, \
     [](CCmdTarget* afx_t, AFX_MSGCALL& c) -> LRESULT {                                                   \
         [[maybe_unused]] ThisClass* p = static_cast<ThisClass*>(afx_t);                                 \
         [[maybe_unused]] AFX_MSGCALL& cc = c;                                                            \
         __VA_ARGS__                                                                                      \
     }},
#define AFX_WM(msg, ...) AFX_ENTRY(msg, 0, 0, 0, nullptr, __VA_ARGS__)
#define AFX_PT(lp) CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp))
#define AFX_WND(h) kestrova::afx::wnd_from_handle(reinterpret_cast<HWND>(h))
#define AFX_DC(h) kestrova::afx::dc_from_handle(reinterpret_cast<HDC>(h))

// ---- window messages
#define ON_WM_CREATE() AFX_WM(WM_CREATE, return p->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam));)
#define ON_WM_DESTROY() AFX_WM(WM_DESTROY, p->OnDestroy(); return 0;)
#define ON_WM_NCDESTROY() AFX_WM(WM_NCDESTROY, p->OnNcDestroy(); return 0;)
#define ON_WM_CLOSE() AFX_WM(WM_CLOSE, p->OnClose(); return 0;)
#define ON_WM_PAINT() AFX_WM(WM_PAINT, p->OnPaint(); return 0;)
#define ON_WM_NCPAINT() AFX_WM(WM_NCPAINT, p->OnNcPaint(); return 0;)
#define ON_WM_ERASEBKGND() AFX_WM(WM_ERASEBKGND, return p->OnEraseBkgnd(AFX_DC(c.wParam));)
#define ON_WM_TIMER() AFX_WM(WM_TIMER, p->OnTimer(static_cast<UINT_PTR>(c.wParam)); return 0;)
#define ON_WM_SIZE() \
    AFX_WM(WM_SIZE, p->OnSize(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_MOVE() AFX_WM(WM_MOVE, p->OnMove(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)); return 0;)
#define AFX_MOUSE(msg, fn) AFX_WM(msg, p->fn(static_cast<UINT>(c.wParam), AFX_PT(c.lParam)); return 0;)
#define ON_WM_MOUSEMOVE() AFX_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE(WM_MBUTTONUP, OnMButtonUp)
#define AFX_NCMOUSE(msg, fn) AFX_WM(msg, p->fn(static_cast<UINT>(c.wParam), AFX_PT(c.lParam)); return 0;)
#define ON_WM_NCLBUTTONDOWN() AFX_NCMOUSE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCRBUTTONDOWN() AFX_NCMOUSE(WM_NCRBUTTONDOWN, OnNcRButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_NCMOUSE(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCMOUSEMOVE() AFX_NCMOUSE(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCHITTEST() AFX_WM(WM_NCHITTEST, return p->OnNcHitTest(AFX_PT(c.lParam));)
#define ON_WM_NCACTIVATE() AFX_WM(WM_NCACTIVATE, return p->OnNcActivate(static_cast<BOOL>(c.wParam));)
#define ON_WM_MOUSEWHEEL()                                                                                \
    AFX_WM(WM_MOUSEWHEEL, return p->OnMouseWheel(GET_KEYSTATE_WPARAM(c.wParam), GET_WHEEL_DELTA_WPARAM(c.wParam), \
                                                 AFX_PT(c.lParam));)
#define ON_WM_SETCURSOR() \
    AFX_WM(WM_SETCURSOR, return p->OnSetCursor(AFX_WND(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));)
#define ON_WM_MOUSEACTIVATE()                                                                                  \
    AFX_WM(WM_MOUSEACTIVATE, return p->OnMouseActivate(AFX_WND(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));)
#define ON_WM_SETFOCUS() AFX_WM(WM_SETFOCUS, p->OnSetFocus(AFX_WND(c.wParam)); return 0;)
#define ON_WM_KILLFOCUS() AFX_WM(WM_KILLFOCUS, p->OnKillFocus(AFX_WND(c.wParam)); return 0;)
#define AFX_KEY(msg, fn)                                                                                   \
    AFX_WM(msg, p->fn(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_KEYDOWN() AFX_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSCOMMAND() AFX_WM(WM_SYSCOMMAND, p->OnSysCommand(static_cast<UINT>(c.wParam), c.lParam); return 0;)
#define ON_WM_ACTIVATE()                                                                                   \
    AFX_WM(WM_ACTIVATE, p->OnActivate(LOWORD(c.wParam), AFX_WND(c.lParam), static_cast<BOOL>(HIWORD(c.wParam))); \
           return 0;)
#define ON_WM_ACTIVATEAPP() \
    AFX_WM(WM_ACTIVATEAPP, p->OnActivateApp(static_cast<BOOL>(c.wParam), static_cast<DWORD>(c.lParam)); return 0;)
#define ON_WM_SHOWWINDOW() \
    AFX_WM(WM_SHOWWINDOW, p->OnShowWindow(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam)); return 0;)
#define ON_WM_ENABLE() AFX_WM(WM_ENABLE, p->OnEnable(static_cast<BOOL>(c.wParam)); return 0;)
#define ON_WM_GETMINMAXINFO() \
    AFX_WM(WM_GETMINMAXINFO, p->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c.lParam)); return 0;)
#define ON_WM_WINDOWPOSCHANGED() \
    AFX_WM(WM_WINDOWPOSCHANGED, p->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c.lParam)); return 0;)
#define ON_WM_WINDOWPOSCHANGING() \
    AFX_WM(WM_WINDOWPOSCHANGING, p->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(c.lParam)); return 0;)
#define AFX_SCROLL(msg, fn)                                                                             \
    AFX_WM(msg, p->fn(LOWORD(c.wParam), static_cast<UINT>(static_cast<SHORT>(HIWORD(c.wParam))), AFX_WND(c.lParam)); \
           return 0;)
#define ON_WM_HSCROLL() AFX_SCROLL(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() AFX_SCROLL(WM_VSCROLL, OnVScroll)
#define ON_WM_CONTEXTMENU() AFX_WM(WM_CONTEXTMENU, p->OnContextMenu(AFX_WND(c.wParam), AFX_PT(c.lParam)); return 0;)
#define ON_WM_CAPTURECHANGED() AFX_WM(WM_CAPTURECHANGED, p->OnCaptureChanged(AFX_WND(c.lParam)); return 0;)
#define ON_WM_GETDLGCODE() AFX_WM(WM_GETDLGCODE, return static_cast<LRESULT>(p->OnGetDlgCode());)
#define ON_WM_QUERYNEWPALETTE() AFX_WM(WM_QUERYNEWPALETTE, return p->OnQueryNewPalette();)
#define ON_WM_PALETTECHANGED() AFX_WM(WM_PALETTECHANGED, p->OnPaletteChanged(AFX_WND(c.wParam)); return 0;)
#define ON_WM_INITMENUPOPUP()                                                                               \
    AFX_WM(WM_INITMENUPOPUP, p->OnInitMenuPopup(kestrova::afx::menu_from_handle(reinterpret_cast<HMENU>(c.wParam)), \
                                                LOWORD(c.lParam), static_cast<BOOL>(HIWORD(c.lParam))); return 0;)
#define ON_WM_CTLCOLOR()                                                                                    \
    AFX_WM(WM_CTLCOLOR, return reinterpret_cast<LRESULT>(p->OnCtlColor(AFX_DC(c.wParam), AFX_WND(c.lParam),  \
                                                                     static_cast<UINT>(c.nCode)));)
#define ON_WM_DRAWITEM() \
    AFX_WM(WM_DRAWITEM, p->OnDrawItem(static_cast<int>(c.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); return TRUE;)
#define ON_WM_MEASUREITEM()                                                                            \
    AFX_WM(WM_MEASUREITEM, p->OnMeasureItem(static_cast<int>(c.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)); \
           return TRUE;)
#define ON_WM_COMPAREITEM() \
    AFX_WM(WM_COMPAREITEM, return p->OnCompareItem(static_cast<int>(c.wParam), reinterpret_cast<LPCOMPAREITEMSTRUCT>(c.lParam));)
#define ON_WM_DELETEITEM() \
    AFX_WM(WM_DELETEITEM, p->OnDeleteItem(static_cast<int>(c.wParam), reinterpret_cast<LPDELETEITEMSTRUCT>(c.lParam)); return TRUE;)

// ---- messages reflected by the parent to the control that caused them
#define ON_WM_CTLCOLOR_REFLECT() \
    AFX_WM(WM_REFLECT_BASE + WM_CTLCOLOR, return reinterpret_cast<LRESULT>(p->CtlColor(AFX_DC(c.wParam), static_cast<UINT>(c.nCode)));)
#define ON_WM_DRAWITEM_REFLECT() \
    AFX_WM(WM_REFLECT_BASE + WM_DRAWITEM, p->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); return TRUE;)
#define ON_WM_MEASUREITEM_REFLECT() \
    AFX_WM(WM_REFLECT_BASE + WM_MEASUREITEM, p->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)); return TRUE;)
#define ON_WM_COMPAREITEM_REFLECT() \
    AFX_WM(WM_REFLECT_BASE + WM_COMPAREITEM, return p->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(c.lParam));)
#define ON_CONTROL_REFLECT(code, fn) \
    AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, nullptr, p->fn(); return 0;)
#define ON_NOTIFY_REFLECT(code, fn) \
    AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, nullptr, p->fn(static_cast<NMHDR*>(c.pExtra), c.pResult); return 0;)

// ---- user and registered messages: LRESULT fn(WPARAM, LPARAM)
#define ON_MESSAGE(msg, fn) AFX_WM(msg, return p->fn(c.wParam, c.lParam);)
#define ON_REGISTERED_MESSAGE(var, fn) \
    AFX_ENTRY(AFX_REGISTERED_MESSAGE, 0, 0, 0, &(var), return p->fn(c.wParam, c.lParam);)
// Thread messages (posted with no window): void fn(WPARAM, LPARAM)
#define ON_THREAD_MESSAGE(msg, fn) AFX_WM(msg, p->fn(c.wParam, c.lParam); return 0;)
#define ON_REGISTERED_THREAD_MESSAGE(var, fn) \
    AFX_ENTRY(AFX_REGISTERED_MESSAGE, 0, 0, 0, &(var), p->fn(c.wParam, c.lParam); return 0;)

// ---- commands: ids, ranges and control notifications
#define ON_COMMAND(id, fn) AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, nullptr, p->fn(); return 0;)
// BOOL fn(UINT nID): FALSE lets the command go on to the next target.
#define ON_COMMAND_EX(id, fn) AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, nullptr, c.handled = p->fn(c.nID); return 0;)
#define ON_COMMAND_RANGE(id, last, fn) AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, last, nullptr, p->fn(c.nID); return 0;)
#define ON_COMMAND_EX_RANGE(id, last, fn) \
    AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, last, nullptr, c.handled = p->fn(c.nID); return 0;)
#define ON_UPDATE_COMMAND_UI(id, fn) \
    AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, nullptr, p->fn(static_cast<CCmdUI*>(c.pExtra)); return 0;)
#define ON_UPDATE_COMMAND_UI_RANGE(id, last, fn) \
    AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, last, nullptr, p->fn(static_cast<CCmdUI*>(c.pExtra)); return 0;)
#define ON_CONTROL(code, id, fn) AFX_ENTRY(WM_COMMAND, code, id, id, nullptr, p->fn(); return 0;)
#define ON_CONTROL_RANGE(code, id, last, fn) AFX_ENTRY(WM_COMMAND, code, id, last, nullptr, p->fn(c.nID); return 0;)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_VSCROLL(id, fn) ON_CONTROL(EN_VSCROLL, id, fn)
#define ON_EN_HSCROLL(id, fn) ON_CONTROL(EN_HSCROLL, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_LBN_SETFOCUS(id, fn) ON_CONTROL(LBN_SETFOCUS, id, fn)
#define ON_LBN_KILLFOCUS(id, fn) ON_CONTROL(LBN_KILLFOCUS, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)

// ---- notifications (WM_NOTIFY): void fn(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, fn) \
    AFX_ENTRY(WM_NOTIFY, code, id, id, nullptr, p->fn(static_cast<NMHDR*>(c.pExtra), c.pResult); return 0;)
#define ON_NOTIFY_RANGE(code, id, last, fn) \
    AFX_ENTRY(WM_NOTIFY, code, id, last, nullptr, p->fn(c.nID, static_cast<NMHDR*>(c.pExtra), c.pResult); return 0;)
// BOOL fn(UINT nID, NMHDR*, LRESULT*)
#define ON_NOTIFY_EX(code, id, fn) \
    AFX_ENTRY(WM_NOTIFY, code, id, id, nullptr, c.handled = p->fn(c.nID, static_cast<NMHDR*>(c.pExtra), c.pResult); return 0;)

class CMenu;
namespace kestrova::afx {
CMenu* menu_from_handle(HMENU menu);
}
