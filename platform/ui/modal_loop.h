#pragma once
// Modal loops: a message loop run inside a handler until the user answers
// (a menu being tracked, a dialog or message box, the help mode, a move or
// a drag). Each runs inside a ModalLoop scope on its own thread.
//
// The handler that runs one still holds its window, and often `this`, when
// the loop returns. So a close, or anything else that would destroy those
// windows, does not act inside a loop: whoever receives it calls
// end_modal_loops(), which ends every loop of the thread with its cancel
// answer, and keeps the message with post_after_modal_loops(), which posts it
// again once the outermost loop has returned (when no such handler is left on
// the stack). Until resume_modal_loops() (the close was declined), a loop
// that starts on the thread ends at once: a closing program asks nothing more.
#include "platform/ui/ui_types.h"

namespace kestrova::ui {

class ModalLoop {
public:
    ModalLoop();
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

private:
    int pace_;  // a local loop's own pace, set aside while this one waits for the student
};

// How many modal loops run on the calling thread.
int modal_loops_running();
// The calling thread's modal loops are to end (a close was asked for).
bool modal_loops_ending();
// Ends the calling thread's modal loops: each running one ends at its next
// message, and one that starts ends at once.
void end_modal_loops();
// Modal loops run again as they do normally.
void resume_modal_loops();
// Posts the message once no modal loop runs on the calling thread (at once
// when none does). Messages kept go out in the order given, to the windows
// that still exist.
void post_after_modal_loops(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace kestrova::ui
