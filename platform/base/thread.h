#pragma once
// Threads as waitable handles: a thread's handle is signalled when it ends,
// and the mutexes it still owns are abandoned then.
#include <functional>

#include "platform/base/win_types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15

// The stack size and security attributes are ignored.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stack_size, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD thread_id);
DWORD ResumeThread(HANDLE thread);  // starts a CREATE_SUSPENDED thread; previous suspend count
// A number unique to the calling thread for the life of the process, never 0.
DWORD GetCurrentThreadId();
HANDLE GetCurrentThread();  // a pseudo-handle meaning "the calling thread"
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code);  // STILL_ACTIVE while it runs
// Priorities are not applied (one user's desktop program); the call succeeds.
BOOL SetThreadPriority(HANDLE thread, int priority);

namespace kestrova {
// Runs body on a new thread; the handle (closed by the caller with
// CloseHandle) is signalled when body returns, its result the exit code.
// Null when no thread could be started.
HANDLE start_worker(std::function<DWORD()> body, DWORD* thread_id = nullptr);
// Registers fn to run on the calling thread when its body has returned,
// before its handle is signalled (as Windows destroys a thread's windows
// before waiters see its end); once per thread, by the layer that gives the
// thread what must go first. Threads not started here never run it.
void at_thread_end(void (*fn)());
}  // namespace kestrova
