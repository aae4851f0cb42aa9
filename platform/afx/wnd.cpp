/*
 * Binds window handles to CWnd objects and carries window messages to their handlers. AfxWndProc
 * finds the object in the shared map, or attaches the one being created; AfxCallWndProc records
 * the message as current and calls WindowProc, which tries OnWndMsg and then the window's former
 * procedure or the system's. Messages about a control can be reflected to that control's object.
 * Creation, subclassing and OnNcDestroy keep handle, map and stored procedure in step, while
 * handles without an object get short-lived temporary ones. The rest wraps window calls and
 * registers window classes.
 */
#include "platform/afx/wnd.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/afx/app.h"
#include "platform/afx/controls.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/gdi_bridge.h"
#include "platform/afx/menu_object.h"
#include "platform/afx/menu_object.h"
#include "platform/afx/ui_thread_call.h"
#include "platform/afx/help.h"
#include "platform/afx/win_thread.h"
#include "platform/base/exception_owner.h"
#include "platform/base/message_box.h"
#include "platform/fs/windows_path.h"
#include "platform/ui/modal_loop.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

const char AFX_WND_CLASS[] = "AfxWnd";
const char AFX_FRAME_OR_VIEW_CLASS[] = "AfxFrameOrView";

namespace {

// Windows of every thread with an object of their own. A window's messages
// run on its thread only, but other threads look objects up (FromHandle of a
// window handed over in a message), so the map is shared and locked.
std::mutex g_map_lock;
// Does not own the objects. The lock is not recursive and is held for one lookup or change at a
// time; no window call may be made under it, since a message sent by that call would come back to
// FromHandlePermanent and block.
std::unordered_map<HWND, CWnd*> g_permanent;

// A thread's temporary objects (FromHandle of a window without one). They
// stand for windows they do not own: each forgets its handle before it goes,
// at delete_temporary_windows or when the thread ends.
struct TemporaryWindows {
    std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
    void clear() {
        for (auto& [h, w] : map) w->m_hWnd = nullptr;  // never destroys the window
        map.clear();
    }
    ~TemporaryWindows() { clear(); }
};
thread_local TemporaryWindows t_temporary;
// The object whose CreateWindowExA call is running and whose window has not had a message yet.
// AfxWndProc takes it and sets this back to null.
thread_local CWnd* t_creating = nullptr;
// Points at a local of AfxCallWndProc, so it is valid just while that message is being handled,
// and null when the thread is handling none.
thread_local const MSG* t_current_msg = nullptr;

void map_add(HWND h, CWnd* w) {
    std::lock_guard g(g_map_lock);
    g_permanent[h] = w;
}
void map_remove(HWND h, CWnd* w) {
    std::lock_guard g(g_map_lock);
    auto it = g_permanent.find(h);
    // The entry goes only if it still names w, so a late removal cannot drop another object
    // attached to the same handle value.
    if (it != g_permanent.end() && it->second == w) g_permanent.erase(it);
}

std::unordered_map<HWND, std::unique_ptr<CWnd>>& temporaries() { return t_temporary.map; }

}  // namespace

namespace kestrova::afx {
// Pointers that FromHandle made for windows without an object dangle after this call, so code must
// not keep one from one message to the next.
void delete_temporary_windows() { t_temporary.clear(); }
const MSG* current_message() { return t_current_msg; }
bool window_being_created() { return t_creating != nullptr && t_creating->m_hWnd == nullptr; }
CWnd* wnd_from_handle(HWND hwnd) { return CWnd::FromHandle(hwnd); }
}  // namespace kestrova::afx

CWnd::~CWnd() {
    // A temporary object fails this test and so never takes a window down. DestroyWindow works
    // only on the thread that created the window; on any other thread the object is merely taken
    // out of the map.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // An object going away with its window still up takes the window along.
        if (::IsWindow(m_hWnd) && GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId())
            ::DestroyWindow(m_hWnd);
        // DestroyWindow normally reaches OnNcDestroy, which has detached the object by now. The
        // handle is still set when the window was already gone or belongs to another thread.
        if (m_hWnd) map_remove(m_hWnd, this);
        m_hWnd = nullptr;
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (!hWnd) return nullptr;
    // The lock covers the lookup, not the object's lifetime: whoever owns the object must keep it
    // alive while another thread uses the pointer.
    std::lock_guard g(g_map_lock);
    auto it = g_permanent.find(hWnd);
    return it == g_permanent.end() ? nullptr : it->second;
}

// The permanent object wins over a temporary one. Otherwise the thread's temporary object for the
// handle is reused or made, so repeated calls give the same pointer until delete_temporary_windows
// runs. The result is null only for a null handle.
CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    if (CWnd* w = FromHandlePermanent(hWnd)) return w;
    auto& temp = temporaries();
    auto it = temp.find(hWnd);
    if (it != temp.end()) return it->second.get();
    auto w = std::make_unique<CWnd>();
    w->m_hWnd = hWnd;
    CWnd* raw = w.get();
    temp.emplace(hWnd, std::move(w));
    return raw;
}

BOOL CWnd::Attach(HWND hWndNew) {
    // Keeps the pairing one to one: an object holds at most one handle, and a handle that already
    // has a permanent object is refused.
    if (hWndNew == nullptr || m_hWnd != nullptr || FromHandlePermanent(hWndNew)) return FALSE;
    m_hWnd = hWndNew;
    map_add(hWndNew, this);
    return TRUE;
}

// The window itself lives on. If its procedure is still AfxWndProc, its messages now fall through
// to DefWindowProcA; UnsubclassWindow puts the former procedure back before it detaches.
HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) map_remove(h, this);
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    // Attached before the procedure is swapped, so the first message through AfxWndProc already
    // finds the object.
    if (!Attach(hWnd)) return FALSE;
    auto old = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // A window that already runs AfxWndProc has no former procedure to keep. Storing AfxWndProc
    // here would make DefWindowProc call back into it without end.
    if (old != &AfxWndProc) *GetSuperWndProcAddr() = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND h = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    WNDPROC* super = GetSuperWndProcAddr();
    // Without a stored procedure the window never had another one, so it keeps the one it has.
    if (m_hWnd && *super) ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*super));
    *super = nullptr;
    return Detach();
}

// ---- creation

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // A caller that names no class gets a framework one: the plain class for a child, the frame or
    // view class for anything else. An override can change the fields of cs before the window is
    // made.
    if (cs.lpszClass == nullptr) {
        AfxRegisterFrameworkClasses();
        cs.lpszClass = (cs.style & WS_CHILD) ? AFX_WND_CLASS : AFX_FRAME_OR_VIEW_CLASS;
    }
    return TRUE;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext) {
    // WS_CHILD is forced on, and the rectangle's corners become position and size: left 10 and
    // right 110 give x 10 and width 100. A child's id travels in the menu parameter, as
    // CreateWindowExA expects.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    if (m_hWnd) return FALSE;
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        // A refusal ends like a destroyed window, so an object that frees itself in PostNcDestroy
        // is not leaked. It may be gone afterwards, so nothing of it is touched.
        PostNcDestroy();
        return FALSE;
    }
    return CreateWithoutPreCreate(cs);
}

BOOL CWnd::CreateWithoutPreCreate(CREATESTRUCT& cs) {
    if (m_hWnd) return FALSE;
    // The framework's procedure attaches this object at the window's first
    // message, so WM_NCCREATE and WM_CREATE already reach its map.
    CWnd* outer = t_creating;
    t_creating = this;
    HWND h = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                               cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Still this when no message passed through AfxWndProc during the call, which is how a window
    // class with its own procedure shows itself.
    const bool unattached = t_creating == this;
    // Creations can nest, so an outer one that is still waiting for its first message gets its
    // place back.
    t_creating = outer;
    if (h == nullptr) {
        if (m_hWnd == nullptr) PostNcDestroy();
        return FALSE;
    }
    // A class with a procedure of its own (the controls): subclass it now.
    if (unattached && m_hWnd == nullptr) SubclassWindow(h);
    return m_hWnd == h;
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) return FALSE;
    HWND h = m_hWnd;
    // Asked before the call, because a permanent object may delete itself in PostNcDestroy. The
    // test below then stops at the local flag and does not read m_hWnd.
    const bool permanent = FromHandlePermanent(h) == this;
    BOOL ok = ::DestroyWindow(h);
    // A window that never ran through the framework's procedure (a
    // temporary object) is forgotten here; a permanent one already was.
    if (!permanent && m_hWnd == h) m_hWnd = nullptr;
    return ok;
}

void CWnd::OnNcDestroy() {
    CWinThread* thread = AfxGetThread();
    if (thread && thread->m_pMainWnd == this) {
        // The main window of a thread ends the thread's loop (the application's ends the program).
        PostQuitMessage(0);
        thread->m_pMainWnd = nullptr;
    }
    if (thread && thread->m_pActiveWnd == this) thread->m_pActiveWnd = nullptr;
    // The application's main window may be destroyed while AfxGetThread answers with a different
    // thread object, so the application's pointer is cleared separately.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    // The former procedure must see WM_NCDESTROY while it is still stored, so this comes before
    // the restore and the detach.
    Default();
    // Give the window its own procedure back and forget the handle.
    WNDPROC* super = GetSuperWndProcAddr();
    if (*super && ::IsWindow(m_hWnd)) ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*super));
    Detach();
    // Last, because an override may delete the object here.
    PostNcDestroy();
}

// ---- message dispatch

namespace {

void report_window_exception(const CException& e) {
    CString text = kestrova::fs::shown_error_message(e, 512);
    if (text.IsEmpty()) text = "An unsupported operation was attempted.";
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}

}  // namespace


LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* w = CWnd::FromHandlePermanent(hWnd);
    // The first message of a window being created finds no map entry, so the waiting object is
    // attached now. t_creating is emptied first, so a window created from inside a handler is not
    // given the same object.
    if (w == nullptr && t_creating && t_creating->m_hWnd == nullptr) {
        w = t_creating;
        t_creating = nullptr;
        w->Attach(hWnd);
    }
    // A window of a framework class whose object has been detached still gets the system's default
    // handling.
    if (w == nullptr) return ::DefWindowProcA(hWnd, message, wParam, lParam);
    return AfxCallWndProc(w, hWnd, message, wParam, lParam);
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Calls passed over from other threads are served before the message map and outside the try
    // block, so they do not become the current message and their exceptions are not reported here.
    if (message == kestrova::afx::ui_thread_call_message()) return kestrova::afx::serve_ui_thread_call(lParam);
    MSG msg{hWnd, message, wParam, lParam, 0, {}};
    // The message being handled is the thread's, not the object's: an
    // object may be deleted inside its own handler (WM_NCDESTROY sent by a
    // DestroyWindow it called), and nothing of it may be touched after.
    const MSG* outer = t_current_msg;
    t_current_msg = &msg;
    LRESULT r = 0;
    try {
        r = pWnd->WindowProc(message, wParam, lParam);
    } catch (CException* raw) {
        // A handler's failure ends the message, not the program. A user
        // exception means the student was already told; any other is told
        // here. A window whose creation failed is refused.
        CaughtException<CException> e(raw);
        if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) report_window_exception(*e.get());
        if (message == WM_CREATE) r = -1;
    }
    // Reached after a caught exception too. Default in an outer handler then sees its own message
    // again, not the one just finished.
    t_current_msg = outer;
    return r;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // A FALSE from OnWndMsg, whether no handler was found or one declined, leads to the default
    // procedure, whose answer replaces anything written to result.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The stored procedure is the one the window had before it was subclassed. Windows of the
    // framework's own classes have none and use the system default.
    WNDPROC super = *GetSuperWndProcAddr();
    if (super) return ::CallWindowProcA(super, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    // Passes on the message as it arrived, whatever the handler did with its own arguments. It
    // belongs inside a handler of this object's window; with no current message it answers 0.
    const MSG* m = t_current_msg;
    return m ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
}

namespace {

// Callers test for >= 0 and not for non-zero, because CTLCOLOR_MSGBOX is 0; -1 marks a message
// that asks for no colour.
int ctl_color_kind(UINT message) {
    switch (message) {
        case WM_CTLCOLORMSGBOX: return CTLCOLOR_MSGBOX;
        case WM_CTLCOLOREDIT: return CTLCOLOR_EDIT;
        case WM_CTLCOLORLISTBOX: return CTLCOLOR_LISTBOX;
        case WM_CTLCOLORBTN: return CTLCOLOR_BTN;
        case WM_CTLCOLORDLG: return CTLCOLOR_DLG;
        case WM_CTLCOLORSCROLLBAR: return CTLCOLOR_SCROLLBAR;
        case WM_CTLCOLORSTATIC: return CTLCOLOR_STATIC;
        default: return -1;
    }
}

// The control a parent's message is about, when it may be reflected.
HWND reflect_target(HWND self, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            // A menu item has no control window to reflect to; OnWndMsg offers it to the menu
            // object instead.
            return d && d->CtlType != ODT_MENU ? d->hwndItem : nullptr;
        }
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // This message carries just the control's id, so the handle is looked up among the
            // parent's children.
            return m && m->CtlType != ODT_MENU ? ::GetDlgItem(self, static_cast<int>(m->CtlID)) : nullptr;
        }
        case WM_COMPAREITEM: {
            auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
            return c ? c->hwndItem : nullptr;
        }
        case WM_DELETEITEM: {
            auto* d = reinterpret_cast<DELETEITEMSTRUCT*>(lParam);
            return d ? d->hwndItem : nullptr;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
            // Null for the window's own scroll bars, so nothing is reflected and the default
            // handling follows.
            return reinterpret_cast<HWND>(lParam);
        default:
            if (ctl_color_kind(message) >= 0) return reinterpret_cast<HWND>(lParam);
            (void)wParam;
            return nullptr;
    }
}

}  // namespace

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT ignored = 0;
    if (pResult == nullptr) pResult = &ignored;
    if (message == WM_COMMAND) {
        // The parameters are not kept in an AFX_MSGCALL here: OnCommand splits them itself and
        // routes the command through OnCmdMsg.
        if (OnCommand(wParam, lParam)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        *pResult = 0;
        // A null header is refused here, which lets OnNotify read it without a check.
        return lParam != 0 && OnNotify(wParam, lParam, pResult);
    }
    AFX_MSGCALL call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    const AFX_MSGMAP_ENTRY* e = nullptr;
    // The separate colour messages share one map entry, WM_CTLCOLOR, and the handler learns which
    // kind it was from nCode.
    if (int kind = ctl_color_kind(message); kind >= 0) {
        e = kestrova::afx::find_entry(GetMessageMap(), WM_CTLCOLOR, 0, 0);
        call.nCode = kind;
    } else {
        e = kestrova::afx::find_entry(GetMessageMap(), message, 0, 0);
    }
    if (e == nullptr) {
        // No handler of the parent's own: a menu item's menu object, or
        // the control, may answer (owner drawing, colours, scrolling).
        if (message == WM_DRAWITEM && kestrova::afx::menu_draw_item(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam))) {
            *pResult = TRUE;
            return TRUE;
        }
        if (message == WM_MEASUREITEM &&
            kestrova::afx::menu_measure_item(m_hWnd, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam))) {
            *pResult = TRUE;
            return TRUE;
        }
        HWND child = reflect_target(m_hWnd, message, wParam, lParam);
        // The check against m_hWnd keeps a window from reflecting a message to itself.
        // ReflectLastMsg sends the thread's current message, so this relies on being called while
        // that same message is handled.
        return child && child != m_hWnd && ReflectLastMsg(child, pResult);
    }
    *pResult = e->pfn(this, call);
    // A handler can clear handled to decline; WindowProc then runs the default procedure.
    return call.handled;
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    // The menu object is asked first, as in OnWndMsg; an item it does not draw goes to the control
    // and then to the default procedure.
    if (kestrova::afx::menu_draw_item(lpDrawItemStruct)) return;
    ReflectOrDefault();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    if (kestrova::afx::menu_measure_item(m_hWnd, lpMeasureItemStruct)) return;
    ReflectOrDefault();
}

// For handlers of the parent that want the control to answer first. It works from the current
// message, so outside message handling it returns 0.
LRESULT CWnd::ReflectOrDefault() {
    const MSG* m = t_current_msg;
    if (m == nullptr) return 0;
    LRESULT r = 0;
    HWND child = reflect_target(m_hWnd, m->message, m->wParam, m->lParam);
    if (child && child != m_hWnd && ReflectLastMsg(child, &r)) return r;
    return Default();
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    // A wParam of 0x00010064 gives id 100 and code 1. With a control handle that 1 is its
    // notification code; without one it merely marks an accelerator and is replaced below.
    int nCode = HIWORD(wParam);
    if (hWndCtrl == nullptr) {
        // A menu item or an accelerator: its update rule decides first, and
        // a command it disables is dropped.
        nCode = CN_COMMAND;
        // The update handlers run against this stand-alone state and not a real menu item. TRUE
        // for a disabled command means handled, so the default procedure does not see it either.
        CTestCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.m_bEnabled) return TRUE;
    } else {
        // The control's own object may answer first. What it leaves is routed by id, which a
        // control with id 0 does not have.
        if (ReflectLastMsg(hWndCtrl)) return TRUE;
        if (nID == 0) return FALSE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->hwndFrom && ReflectLastMsg(hdr->hwndFrom, pResult)) return TRUE;
    AFX_NOTIFY notify{pResult, hdr};
    // Packs the code and the message into one number for the map search: NM_CLICK, which is -2,
    // keeps its low word 0xFFFE and with WM_NOTIFY (0x4E) becomes 0x004EFFFE.
    const int code = static_cast<int>(MAKELONG(static_cast<WORD>(hdr->code), WM_NOTIFY));
    return OnCmdMsg(static_cast<UINT>(hdr->idFrom), code, &notify, nullptr);
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    // Only a control with a permanent object can answer. A temporary object is not looked for, as
    // it has no handlers beyond those of CWnd.
    CWnd* child = FromHandlePermanent(hWndChild);
    const MSG* m = t_current_msg;
    if (child == nullptr || m == nullptr) return FALSE;
    return child->OnChildNotify(m->message, m->wParam, m->lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT ignored = 0;
    if (pResult == nullptr) pResult = &ignored;
    // Reflected messages are looked up under WM_REFLECT_BASE plus the message number, so a
    // control's handler for its parent's message cannot be confused with its handler for the same
    // message sent to itself.
    AFX_MSGCALL call;
    call.wParam = wParam;
    call.lParam = lParam;
    const AFX_MSGMAP_ENTRY* e = nullptr;
    if (message == WM_COMMAND) {
        call.nCode = HIWORD(wParam);
        call.nID = LOWORD(wParam);
        e = kestrova::afx::find_entry(GetMessageMap(), WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0);
    } else if (message == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        call.pExtra = hdr;
        call.pResult = pResult;
        e = hdr ? kestrova::afx::find_entry(GetMessageMap(), WM_REFLECT_BASE + WM_NOTIFY, hdr->code, 0) : nullptr;
    } else if (int kind = ctl_color_kind(message); kind >= 0) {
        call.nCode = kind;
        e = kestrova::afx::find_entry(GetMessageMap(), WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0);
    } else {
        e = kestrova::afx::find_entry(GetMessageMap(), WM_REFLECT_BASE + message, 0, 0);
    }
    if (e == nullptr) return FALSE;
    call.message = WM_REFLECT_BASE + message;
    LRESULT r = e->pfn(this, call);
    // A reflected colour request that answers no brush goes on to the parent.
    if (ctl_color_kind(message) >= 0 && r == 0) return FALSE;
    // A notification handler writes its answer through call.pResult, so its return value must not
    // overwrite it.
    if (message != WM_NOTIFY) *pResult = r;
    return call.handled;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    // Goes from the message's window outwards, so the innermost object that takes the message
    // wins. hWndStop itself is still asked; a null one lets the walk run to the outermost window.
    for (HWND h = pMsg->hwnd; h != nullptr; h = ::GetParent(h)) {
        if (CWnd* w = FromHandlePermanent(h); w && w->PreTranslateMessage(pMsg)) return TRUE;
        if (h == hWndStop) break;
    }
    return FALSE;
}

// ---- modal loops

int CWnd::RunModalLoop(DWORD) {
    kestrova::ui::ModalLoop loop;
    m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
    // Copied because OnNcDestroy clears m_hWnd, while the check in the loop needs the original
    // handle.
    HWND self = m_hWnd;
    while (ContinueModal()) {
        MSG msg;
        // Run's OnIdle does not run while this loop holds the thread, so temporary objects are
        // freed here each time the queue is found empty.
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) kestrova::afx::delete_temporary_windows();
        if (!AfxPumpMessage()) {
            // The quit request belongs to the outer loop: hand it back.
            m_nModalResult = -1;
            break;
        }
        if (!::IsWindow(self)) break;
    }
    // Ended by a close rather than by EndModalLoop: the close's answer.
    if ((m_nFlags & WF_CONTINUEMODAL) && kestrova::ui::modal_loops_ending()) m_nModalResult = IDCANCEL;
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

BOOL CWnd::ContinueModal() {
    // A close asked for ends every modal loop (it waits for them).
    return (m_nFlags & WF_CONTINUEMODAL) != 0 && !kestrova::ui::modal_loops_ending();
}

void CWnd::EndModalLoop(int nResult) {
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        // A cleared flag also tells RunModalLoop that this result stands, so it is not replaced by
        // IDCANCEL. A second call changes the result but posts nothing.
        m_nFlags &= ~WF_CONTINUEMODAL;
        // Wakes the loop, which may be waiting in GetMessage.
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
    }
}

// ---- wrappers

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
    std::vector<HWND> children;
    // The children are collected first because a handler may destroy or reorder windows, which
    // would break a walk along the sibling chain. Each handle is checked again before use for the
    // same reason.
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) children.push_back(h);
    for (HWND h : children) {
        if (!::IsWindow(h)) continue;
        if (!bOnlyPerm || FromHandlePermanent(h)) ::SendMessageA(h, message, wParam, lParam);
        // The descent does not depend on bOnlyPerm: a child without a permanent object is skipped
        // as a receiver, but its own children may have objects, so it is still entered.
        if (bDeep && ::IsWindow(h)) FromHandle(h)->SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
    }
}

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::GetDlgItem(int nID, HWND* phWnd) const {
    if (phWnd) *phWnd = ::GetDlgItem(m_hWnd, nID);
}
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
// Returns the previous id, as SetWindowLongPtrA does.
int CWnd::SetDlgCtrlID(int nID) { return static_cast<int>(::SetWindowLongPtrA(m_hWnd, GWLP_ID, nID)); }

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
    CString text;
    GetDlgItemText(nID, text);
    const char* s = text;
    while (*s == ' ') ++s;
    // Unsigned reading leaves the minus in place, so "-5" then has no digits at its start and
    // fails.
    bool neg = bSigned && *s == '-';
    if (neg) ++s;
    // The limit in the loop below stops v soon after it passes 32 bits, so even a very long row of
    // digits cannot overflow the 64-bit value.
    uint64_t v = 0;
    const char* digits = s;
    while (*s >= '0' && *s <= '9' && v <= 0xFFFFFFFFull) v = v * 10 + static_cast<unsigned>(*s++ - '0');
    // There must be at least one digit and nothing after the last: "12a" fails. Signed values
    // reach 2147483647, or 2147483648 after a minus, so "-2147483648" is accepted and "2147483648"
    // is not.
    const bool ok = s != digits && *s == 0 && v <= (bSigned ? 0x7FFFFFFFull + (neg ? 1 : 0) : 0xFFFFFFFFull);
    if (lpTrans) *lpTrans = ok ? TRUE : FALSE;
    // Failure and a real zero both return 0; lpTrans is what tells them apart.
    if (!ok) return 0;
    return neg ? static_cast<UINT>(-static_cast<int64_t>(v)) : static_cast<UINT>(v);
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
    CString text;
    // The same bits print differently: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when
    // not.
    if (bSigned)
        text.Format("%d", static_cast<int>(nValue));
    else
        text.Format("%u", nValue);
    SetDlgItemText(nID, text);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    HWND h = ::GetDlgItem(m_hWnd, nID);
    // Emptied first, so a missing control leaves an empty string and not the caller's old text.
    rString.Empty();
    if (h == nullptr) return 0;
    FromHandle(h)->GetWindowText(rString);
    return rString.GetLength();
}
void CWnd::SetDlgItemText(int nID, LPCSTR lpszString) { ::SetWindowTextA(::GetDlgItem(m_hWnd, nID), lpszString); }
void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { SendDlgItemMessage(nIDButton, BM_SETCHECK, nCheck, 0); }
UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
    return static_cast<UINT>(SendDlgItemMessage(nIDButton, BM_GETCHECK, 0, 0));
}
LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const {
    HWND h = ::GetDlgItem(m_hWnd, nID);
    // A missing control answers 0, which IsDlgButtonChecked passes on as unchecked.
    return h ? ::SendMessageA(h, message, wParam, lParam) : 0;
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
    return FromHandle(::SetParent(m_hWnd, pWndNewParent ? pWndNewParent->m_hWnd : nullptr));
}
CWnd* CWnd::GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd;
    // GetParent answers with the owner for an owned popup, so the climb passes through owners as
    // well as parents.
    for (HWND p = ::GetParent(h); p; p = ::GetParent(h)) h = p;
    return FromHandle(h);
}
CWnd* CWnd::GetParentOwner() const {
    // Stops at the first window without WS_CHILD, which is this window itself if it is not a
    // child. Unlike GetTopLevelParent it does not go on to that window's owner.
    HWND h = m_hWnd;
    while (h && (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    return FromHandle(h);
}
CFrameWnd* CWnd::GetParentFrame() const {
    // Starts at the parent, so a frame is never its own parent frame. Windows without a permanent
    // object are passed over, not treated as the end.
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
        CWnd* w = FromHandlePermanent(h);
        if (w && w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
    }
    return nullptr;
}
CFrameWnd* CWnd::GetTopLevelFrame() const {
    CFrameWnd* top = IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? const_cast<CFrameWnd*>(static_cast<const CFrameWnd*>(this))
                                                        : GetParentFrame();
    // Climbs from frame to frame until one has no frame above it, so nested frames give the
    // outermost.
    while (top) {
        CFrameWnd* up = top->GetParentFrame();
        if (!up) break;
        top = up;
    }
    return top;
}
CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
CWnd* CWnd::GetNextWindow(UINT nFlag) const { return FromHandle(::GetNextWindow(m_hWnd, nFlag)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetLastActivePopup() const { return FromHandle(::GetLastActivePopup(m_hWnd)); }
BOOL CWnd::IsChild(const CWnd* pWnd) const { return pWnd ? ::IsChild(m_hWnd, pWnd->m_hWnd) : FALSE; }

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    RECT self{};
    ::GetWindowRect(m_hWnd, &self);
    const bool child = (GetStyle() & WS_CHILD) != 0;
    // The whole screen is the fallback for a popup whose owner is missing, hidden or minimized;
    // centring on such an owner would put the window somewhere unexpected.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const RECT screen = area;
    HWND center_on = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
    if (child) {
        ::GetClientRect(center_on, &area);
        ::MapWindowPoints(center_on, nullptr, reinterpret_cast<LPPOINT>(&area), 2);
    } else if (center_on && ::IsWindowVisible(center_on) && !::IsIconic(center_on)) {
        ::GetWindowRect(center_on, &area);
    }
    const int w = self.right - self.left, h = self.bottom - self.top;
    // All values are in screen coordinates here. A window 200 wide in an area from 0 to 800 gets x
    // = (0 + 800 - 200) / 2 = 300.
    int x = (area.left + area.right - w) / 2;
    int y = (area.top + area.bottom - h) / 2;
    if (!child) {
        // A popup stays on the screen.
        x = std::max<int>(screen.left, std::min<int>(x, screen.right - w));
        // The lower bound is applied last, so a window larger than the screen keeps its top left
        // corner visible: height 1200 on a screen of 1080 gives -120, then 0.
        y = std::max<int>(screen.top, std::min<int>(y, screen.bottom - h));
    }
    POINT pt{x, y};
    // SetWindowPos takes a child's position relative to its parent's client area, so the screen
    // point is converted back.
    if (child) ::ScreenToClient(::GetParent(m_hWnd), &pt);
    ::SetWindowPos(m_hWnd, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    if (lpszCaption == nullptr) {
        CWinApp* app = AfxGetApp();
        // Without an application name the caption stays null, and MessageBoxA chooses its own
        // title.
        lpszCaption = app && app->m_pszAppName ? app->m_pszAppName : nullptr;
    }
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    // A null window becomes a null handle, which SetWindowPos reads as HWND_TOP unless
    // SWP_NOZORDER is given.
    HWND after = pWndInsertAfter == nullptr ? nullptr : pWndInsertAfter->m_hWnd;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}
void CWnd::GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
void CWnd::GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
void CWnd::ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
// A RECT is laid out as two points, top left and bottom right, so mapping two points converts it
// whole. A null window stands for the screen.
void CWnd::ClientToScreen(LPRECT r) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
void CWnd::ScreenToClient(LPRECT r) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT p, UINT n) const {
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, p, n);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT r) const {
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(r), 2);
}
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT r, BOOL bErase) { ::InvalidateRect(m_hWnd, r, bErase); }
void CWnd::ValidateRect(LPCRECT r) { ::ValidateRect(m_hWnd, r); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT r, HRGN rgn, UINT flags) { return ::RedrawWindow(m_hWnd, r, rgn, flags); }
void CWnd::SetWindowText(LPCSTR s) { ::SetWindowTextA(m_hWnd, s); }
int CWnd::GetWindowText(LPSTR buf, int n) const { return ::GetWindowTextA(m_hWnd, buf, n); }
void CWnd::GetWindowText(CString& rString) const {
    const int n = ::GetWindowTextLengthA(m_hWnd);
    // One byte more than the length for the terminator. The buffer starts zeroed, so a failed read
    // yields an empty string.
    std::vector<char> buf(static_cast<size_t>(std::max(n, 0)) + 1, 0);
    ::GetWindowTextA(m_hWnd, buf.data(), static_cast<int>(buf.size()));
    rString = buf.data();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
// Returns the window that had the focus before, or null if there was none. Like the other wrappers
// through FromHandle, it may give a temporary object.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
CWnd* CWnd::FindWindow(LPCSTR c, LPCSTR n) { return FromHandle(::FindWindowA(c, n)); }
CWnd* CWnd::WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }

namespace {
BOOL modify_long(HWND h, int index, DWORD remove, DWORD add, UINT flags) {
    const DWORD old = static_cast<DWORD>(::GetWindowLongA(h, index));
    // Removal comes first, so a bit named in both sets ends up on: 0x5 with 0x1 removed and 0x2
    // added gives 0x6.
    const DWORD now = (old & ~remove) | add;
    // FALSE means that nothing changed, not that the call failed, and the window is then not
    // repositioned or redrawn.
    if (old == now) return FALSE;
    ::SetWindowLongA(h, index, static_cast<LONG>(now));
    // Position, size and order are left alone; the call exists to apply the caller's flags, such
    // as SWP_FRAMECHANGED, which makes the window recompute its frame after a style change.
    if (flags) ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return modify_long(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return modify_long(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(kestrova::afx::font_handle(pFont)), bRedraw);
}
CFont* CWnd::GetFont() const {
    return kestrova::afx::font_from_handle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0)));
}

void CWnd::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    CWinApp* app = AfxGetApp();
    ::WinHelpA(m_hWnd, app ? app->m_pszHelpFilePath : nullptr, nCmd, dwData);
}

CWnd* CWnd::GetSafeOwner(CWnd* pParent, HWND* pWndTop) {
    HWND h = pParent ? pParent->m_hWnd : nullptr;
    const bool given = h != nullptr;
    // A parent without a window counts as not given, so the main window is used for it too.
    if (!given) {
        CWinThread* t = AfxGetThread();
        CWnd* main = t ? t->GetMainWnd() : nullptr;
        h = main ? main->m_hWnd : nullptr;
    }
    while (h && (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    // Named by no one, a window belongs to the popup last active over the
    // main window (a dialog open over it), so that closing it gives that
    // dialog the activation and the keyboard back.
    if (!given && h) h = ::GetLastActivePopup(h);
    // Receives the same window as the return value, as a plain handle; both are null when there is
    // no parent and no main window.
    if (pWndTop) *pWndTop = h;
    return FromHandle(h);
}

// ---- classes

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    // One class per distinct set of values, named after them.
    static std::mutex lock;
    // Callers keep the returned pointers, so each string has its own allocation and stays put when
    // the vector grows.
    static std::vector<std::unique_ptr<std::string>> names;
    char name[96];
    std::snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", nClassStyle, static_cast<void*>(hCursor),
                  static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    // Held from the search to the insertion, so two threads asking for the same values cannot both
    // register the class.
    std::lock_guard g(lock);
    for (auto& n : names)
        if (*n == name) return n->c_str();
    WNDCLASSA wc{};
    wc.style = nClassStyle;
    wc.lpfnWndProc = AfxWndProc;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = name;
    if (!RegisterClassA(&wc)) {
        WNDCLASSA existing{};
        // Registration also fails when the name is already taken. Since the name spells out the
        // values, an existing class of that name is accepted; anything else returns null.
        if (!GetClassInfoA(nullptr, name, &existing)) return nullptr;
    }
    names.push_back(std::make_unique<std::string>(name));
    return names.back()->c_str();
}

void AfxRegisterFrameworkClasses() {
    static std::once_flag once;
    // Called on each creation without a class name, from any thread; the work runs once and
    // concurrent callers wait for it to finish.
    std::call_once(once, [] {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = AfxWndProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = AFX_WND_CLASS;
        RegisterClassA(&wc);
        // The structure is reused, so procedure and cursor carry over. The two redraw styles
        // repaint the whole window when its size changes.
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        // A system colour is passed as its index plus one, so that index 0 is not taken for no
        // brush. The plain class above has no brush and its background is not erased by default.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = AFX_FRAME_OR_VIEW_CLASS;
        RegisterClassA(&wc);
        // The standard controls exist as soon as the framework's windows do.
        kestrova::afx::register_control_classes();
    });
}
