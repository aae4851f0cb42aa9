#pragma once
// The bounded message pump used during waits: the thread's windows stay
// alive while a caller waits, without the waiting window running its own
// handlers underneath itself.
#include "platform/ui/ui.h"

// Removes and handles at most 11 pending messages of the calling thread. A
// message for `window` is posted back to it (it is handled after the
// pump); any other is translated and dispatched. Ends early when the queue
// is empty or at WM_QUIT, which is posted again so that the application's
// main loop still ends.
void PumpMessages(HWND window);
