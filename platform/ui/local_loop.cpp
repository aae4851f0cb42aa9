#include "platform/ui/modal_loop.h"
#include "platform/ui/wm_internal.h"

namespace kestrova::ui::detail {

namespace {
bool is_input(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_KEYFIRST && m <= WM_KEYLAST) ||
           (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}
}  // namespace

void local_loop(const std::function<bool(MSG&)>& handle, int filter_code) {
    ModalLoop loop;
    // A close asked for inside the loop ends it (the close waits for it).
    for (; !modal_loops_ending();) {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            MSG idle{};
            if (!handle(idle)) return;
            WaitMessage();
            continue;
        }
        if (m.message == WM_QUIT) {
            // The outer loop must still see the quit.
            PostQuitMessage(static_cast<int>(m.wParam));
            return;
        }
        if (CallMsgFilterA(&m, filter_code)) continue;
        if (is_input(m.message)) {
            if (!handle(m)) return;
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
        MSG idle{};
        if (!handle(idle)) return;
    }
}

}  // namespace kestrova::ui::detail
