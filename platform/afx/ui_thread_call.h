#pragma once
// Running a piece of work on the user-interface thread for another thread:
// a dialog or message box that a worker asks for is shown by the thread
// that owns the windows, while the worker waits for the answer.
#include <functional>

#include "platform/base/win_types.h"

namespace kestrova::afx {

// Whether the calling thread is the application's user-interface thread
// (or no application exists, so any thread may act as one).
bool on_ui_thread();
// Runs `work` on the user-interface thread and returns when it is done:
// directly when already there; otherwise sent to the application's main
// window (the UI thread serves it even inside its modal loops). FALSE, the
// work not run, when no main window takes it: there is none yet or any
// more, or its thread has ended. The work never runs on another thread.
bool run_on_ui_thread(const std::function<void()>& work);

// The message that carries the work, and its handler (the framework's
// window procedure calls it).
UINT ui_thread_call_message();
LRESULT serve_ui_thread_call(LPARAM work);

}  // namespace kestrova::afx
