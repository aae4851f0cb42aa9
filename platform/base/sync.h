#pragma once
// Kernel objects behind HANDLE (events, mutexes, semaphores; threads come
// from thread.h), the waits on them, critical sections, the interlocked
// operations and the framework's synchronisation classes.
//
// Timeouts run on the program clock (platform/base/clock.h): under the manual
// clock a timed wait ends when another thread advances time past it.
//
// Named objects: names are shared by events, mutexes and semaphores of this
// process. A named mutex is also seen by other processes of the same user
// (the single-instance rule): each process holding it keeps a shared flock on
// a lock file under the per-user runtime folder ($KESTROVA_HOME/run, else
// $XDG_RUNTIME_DIR/kestrova, else $XDG_DATA_HOME/kestrova/run; created 0700),
// so CreateMutexA reports ERROR_ALREADY_EXISTS while any other process has
// it open. Ownership of a named mutex is per process: waits on it do not
// block threads of another process.
#include <functional>
#include <memory>

#include "platform/base/win_types.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

#define SYNCHRONIZE 0x00100000u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define EVENT_ALL_ACCESS 0x001F0003u
#define SEMAPHORE_ALL_ACCESS 0x001F0003u
#define DUPLICATE_CLOSE_SOURCE 0x00000001u
#define DUPLICATE_SAME_ACCESS 0x00000002u

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES sa, BOOL manual_reset, BOOL initial_state, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the threads waiting on the event right now (a manual event: all of
// them; an auto event: one), then leaves it unsignalled. Only waits for any
// one object are released by a pulse.
BOOL PulseEvent(HANDLE event);

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL initial_owner, LPCSTR name);
// Null with ERROR_FILE_NOT_FOUND when no process holds the name.
HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);  // ERROR_NOT_OWNER unless the caller owns it

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES sa, LONG initial_count, LONG maximum_count, LPCSTR name);
// ERROR_TOO_MANY_POSTS (count unchanged) when the maximum would be passed.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG release_count, LPLONG previous_count);

inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES sa, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
    return CreateEventA(sa, manual_reset, initial_state, name);
}
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES sa, BOOL initial_owner, LPCSTR name) {
    return CreateMutexA(sa, initial_owner, name);
}
inline HANDLE OpenMutex(DWORD access, BOOL inherit, LPCSTR name) { return OpenMutexA(access, inherit, name); }
inline HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES sa, LONG initial_count, LONG maximum_count, LPCSTR name) {
    return CreateSemaphoreA(sa, initial_count, maximum_count, name);
}

BOOL CloseHandle(HANDLE object);
HANDLE GetCurrentProcess();  // a pseudo-handle, for DuplicateHandle
// Within the current process only.
BOOL DuplicateHandle(HANDLE source_process, HANDLE source, HANDLE target_process, LPHANDLE target,
                     DWORD access, BOOL inherit, DWORD options);

// WAIT_OBJECT_0 (+ index), WAIT_ABANDONED_0 (+ index) when the caller took a
// mutex whose owner thread ended, WAIT_TIMEOUT, or WAIT_FAILED with the error.
DWORD WaitForSingleObject(HANDLE object, DWORD timeout_ms);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all, DWORD timeout_ms);

// Critical sections: recursive locks of one process.
struct CRITICAL_SECTION {
    void* impl;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);

inline LONG InterlockedIncrement(LONG volatile* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

namespace kestrova {

// A kernel object of another layer (a window thread's message queue, a
// process) that WaitFor... can wait on. Every member is called with the one
// wait lock held; change the state that is_signaled_for reads only inside
// change_wait_state, so that waiters see it.
class WaitableObject {
public:
    virtual ~WaitableObject() = default;
    virtual bool is_signaled_for(DWORD thread_id) const = 0;
    // The waiting thread takes the object after is_signaled_for held (an
    // auto-reset event resets, a semaphore counts down).
    virtual void acquire(DWORD thread_id) { (void)thread_id; }
    // True once after acquire took a mutex abandoned by its owner.
    virtual bool take_abandoned() { return false; }
};

// A new handle for the object; CloseHandle drops it.
HANDLE make_handle(std::shared_ptr<WaitableObject> object);
// The object of a handle, null when the handle is not open.
std::shared_ptr<WaitableObject> object_from_handle(HANDLE handle);
// Runs `change` under the wait lock, then wakes every waiter to look again.
void change_wait_state(const std::function<void()>& change);
// Wakes every waiter to test its `extra` condition again (see wait_handles).
void wake_waiters();

// The wait behind WaitForMultipleObjects, with one more way to end it, as the
// window layer needs for MsgWaitForMultipleObjects: `extra` (may be empty) is
// tested under the wait lock, after the handles; when it holds the result is
// WAIT_OBJECT_0 + count. With wait_all, all handles and `extra` must hold at
// once. `extra` must be quick and must not block; whoever makes it true calls
// wake_waiters() afterwards, without holding a lock that `extra` takes.
DWORD wait_handles(DWORD count, const HANDLE* handles, bool wait_all, DWORD timeout_ms,
                   const std::function<bool()>& extra);

namespace detail {
// Marks the mutexes the calling thread owns as abandoned; run when a thread ends.
void abandon_owned_mutexes();
}  // namespace detail

}  // namespace kestrova

// ------------------------------------------------- the framework's classes

class CSyncObject {
public:
    explicit CSyncObject(LPCSTR name);
    virtual ~CSyncObject();
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;

    operator HANDLE() const { return m_hObject; }
    // TRUE when the object was taken (an abandoned mutex is taken too),
    // FALSE on timeout or failure.
    virtual BOOL Lock(DWORD timeout_ms = INFINITE);
    virtual BOOL Unlock() = 0;
    virtual BOOL Unlock(LONG count, LPLONG previous = nullptr);

    HANDLE m_hObject = nullptr;
};

class CSemaphore : public CSyncObject {
public:
    CSemaphore(LONG initial_count = 1, LONG maximum_count = 1, LPCSTR name = nullptr,
               LPSECURITY_ATTRIBUTES sa = nullptr);
    BOOL Unlock() override;
    BOOL Unlock(LONG count, LPLONG previous = nullptr) override;
};

class CMutex : public CSyncObject {
public:
    CMutex(BOOL initially_own = FALSE, LPCSTR name = nullptr, LPSECURITY_ATTRIBUTES sa = nullptr);
    BOOL Unlock() override;
};

class CEvent : public CSyncObject {
public:
    // initially_own: the event starts signalled.
    CEvent(BOOL initially_own = FALSE, BOOL manual_reset = FALSE, LPCSTR name = nullptr,
           LPSECURITY_ATTRIBUTES sa = nullptr);
    BOOL SetEvent();
    BOOL PulseEvent();
    BOOL ResetEvent();
    BOOL Unlock() override;  // nothing to give back: TRUE
};

class CCriticalSection : public CSyncObject {
public:
    CCriticalSection();
    ~CCriticalSection() override;
    operator CRITICAL_SECTION*() { return &m_sect; }
    BOOL Lock();
    // A critical section cannot time out: the wait is always unbounded.
    BOOL Lock(DWORD timeout_ms) override;
    BOOL Unlock() override;

    CRITICAL_SECTION m_sect;
};

class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* object, BOOL initial_lock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    // TRUE when the object was taken, FALSE when the time ran out.
    BOOL Lock(DWORD timeout_ms = INFINITE);
    BOOL Unlock();
    BOOL Unlock(LONG count, LPLONG previous = nullptr);
    BOOL IsLocked() const { return m_bAcquired; }

    CSyncObject* m_pObject;
    HANDLE m_hObject;
    BOOL m_bAcquired = FALSE;
};

// Waits on several events, mutexes or semaphores (not critical sections).
class CMultiLock {
public:
    CMultiLock(CSyncObject* objects[], DWORD count, BOOL initial_lock = FALSE);
    ~CMultiLock();
    CMultiLock(const CMultiLock&) = delete;
    CMultiLock& operator=(const CMultiLock&) = delete;

    // The WaitForMultipleObjects result. wake_mask (message input) is not
    // served here: the window layer waits on its queues itself.
    DWORD Lock(DWORD timeout_ms = INFINITE, BOOL wait_for_all = TRUE, DWORD wake_mask = 0);
    BOOL Unlock();
    BOOL Unlock(LONG count, LPLONG previous = nullptr);
    BOOL IsLocked(DWORD index) const;

private:
    std::unique_ptr<CSyncObject*[]> objects_;
    std::unique_ptr<HANDLE[]> handles_;
    std::unique_ptr<BOOL[]> locked_;
    DWORD count_;
};
