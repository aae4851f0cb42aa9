#include "core/config/pump_messages.h"

void PumpMessages(HWND window) {
    for (int handled = 0; handled < 11; ++handled) {
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (window != nullptr && msg.hwnd == window) {
            // A paint is no message to post: it stays pending until the
            // window paints, and the queue gives nothing else before it.
            if (msg.message == WM_PAINT) return;
            PostMessageA(window, msg.message, msg.wParam, msg.lParam);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
