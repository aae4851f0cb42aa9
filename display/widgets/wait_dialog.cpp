/*
 * Runs a function on a worker thread while a modal dialog plays an animation from a screen file.
 * RunWithWaitDialog starts the worker and enters the modal loop; when the function returns,
 * WorkerDone allows closing, waits until the window is known and posts WM_CLOSE, which ends the
 * loop through OnCancel. Each timer tick decodes one frame into m_pFrame and copies it onto
 * m_pBackground, the picture OnPaint draws. The dialog and the start data live on the caller's
 * stack, so the caller waits for the worker's end before it returns.
 */
#include "display/widgets/wait_dialog.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/config/course_config.h"
#include "display/bitmaps/dib.h"
#include "display/bitmaps/dib_dc.h"
#include "platform/afx/win_thread.h"
#include "platform/base/clock.h"
#include "platform/base/byte_order.h"
#include "platform/base/exception_owner.h"
#include "platform/base/exceptions.h"
#include "platform/gdi/afx_dc.h"

namespace {

constexpr UINT_PTR kFrameTimer = 1;
// No real animation frame is larger than a screen.
constexpr int kLargestFrame = 4096;

bool palette_exists() { return g_pDisplayPalette && g_pDisplayPalette->GetSafeHandle(); }

CString read_whole_text(IStorage* storage, LPCSTR name) {
    CStream stream;
    stream.OpenStream(storage, name, FALSE);
    CString text;
    char buffer[256];
    // The length is tested after each read: sixteen full pieces make 4096 characters, and a
    // seventeenth is read but not added. The explicit count is needed because the buffer has no
    // terminating zero.
    for (UINT n; (n = stream.Read(buffer, sizeof buffer)) > 0 && text.GetLength() < 4096;)
        text += CString(buffer, static_cast<int>(n));
    return text;
}

// Counts calls inside RunWithWaitDialog, from before the dialog exists until after the worker has
// ended.
std::atomic<int> g_running{0};

// A driver's hold on the workers (real time: the driver is outside the
// program's clock).
struct WorkerHold {
    std::mutex lock;
    std::condition_variable released;
    bool on = false;
    std::chrono::milliseconds limit{0};
    // Atomic because WaitWorkersHeld reads it without the lock.
    std::atomic<int> held{0};
};

WorkerHold& worker_hold() {
    static WorkerHold hold;
    return hold;
}

// Whether the worker about to start is held; counted at once.
bool take_hold() {
    // Runs on the starting thread, so a held worker is counted before its thread exists;
    // await_release takes the count back, or RunWithWaitDialog does if no thread could be made.
    WorkerHold& h = worker_hold();
    std::lock_guard g(h.lock);
    if (!h.on) return false;
    ++h.held;
    return true;
}

void await_release() {
    WorkerHold& h = worker_hold();
    kestrova::clock::settle_thread();  // held on purpose: no advance waits for it
    std::unique_lock g(h.lock);
    // Ends at the release or after the limit, whichever comes first; a limit of 0 does not hold
    // the worker at all. The limit is taken when the wait begins, so a later change does not reach
    // a worker already waiting.
    h.released.wait_for(g, h.limit, [&] { return !h.on; });
    --h.held;
}

// What the worker thread is handed: the dialog's information, and whether
// the driver holds it before it starts.
struct WorkerStart {
    ProgressThreadInfo* info = nullptr;
    bool held = false;
};

UINT wait_worker(LPVOID parameter) {
    auto* start = static_cast<WorkerStart*>(parameter);
    if (start->held) await_release();
    ProgressThreadInfo* info = start->info;
    info->m_pFunction(info->m_pArgument, info->m_pDialog);
    info->m_pDialog->WorkerDone();
    return 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(DialogueAttente, CDialog)
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_ERASEBKGND()
ON_WM_PALETTECHANGED()
ON_WM_QUERYNEWPALETTE()
END_MESSAGE_MAP()

DialogueAttente::DialogueAttente(CWnd* parent) : CDialog(kWaitDialogTemplate, parent) {}

DialogueAttente::~DialogueAttente() {
    m_pBackground.reset();
    m_pFrame.reset();
    KillFrameTimer();
    // Closed innermost first, the reverse of the order in which LoadScreen opens them.
    m_animationStack.CloseAll();
    m_buttonStack.CloseAll();
    m_fileStack.CloseAll();
}

void DialogueAttente::KillFrameTimer() {
    if (m_nTimer && m_hWnd) KillTimer(kFrameTimer);
    // Zeroed so that the destructor's call does nothing more after OnCancel has already stopped
    // the timer.
    m_nTimer = 0;
}

void DialogueAttente::WindowReady(BOOL made) {
    // Stored before the event is set, so the woken worker reads the final value. Null tells it
    // that no window came and there is nothing to close.
    m_hWndShared = made ? m_hWnd : nullptr;
    m_windowReady.SetEvent();
}

// Called on the worker thread. A short function can finish before the dialog has its window;
// without the wait the close message would have no target and the dialog would stay open for good.
void DialogueAttente::WorkerDone() {
    // Set before the message goes, read when it is handled.
    m_bFlags.fetch_or(kClosingAllowed);
    ::WaitForSingleObject(m_windowReady.m_hObject, INFINITE);
    if (HWND hwnd = m_hWndShared.load()) ::PostMessageA(hwnd, WM_CLOSE, 0, 0);
}

// Throws when a part is missing or too short; OnInitDialog catches that and goes on without a
// picture.
void DialogueAttente::LoadScreen() {
    const CString path = g_CourseConfig.MakeScreenFileName("Att");
    m_fileStack.OpenFile(path, FALSE, TRUE, FALSE);
    m_buttonStack.OpenStorageOf(m_fileStack, "1751", FALSE, TRUE);
    m_animationStack.OpenStorageOf(m_buttonStack, "FOCUS", FALSE, TRUE);
    {
        CStream info;
        info.OpenStream(m_buttonStack.GetTop(), "INFO", FALSE);
        BYTE bytes[12] = {};
        if (info.Read(bytes, sizeof bytes) != sizeof bytes) AfxThrowFileException(CFileException::endOfFile, -1, path);
        kestrova::ByteReader r(bytes, sizeof bytes);
        // Of the 12 bytes the first 4 are passed over; x is at offset 4 and y at offset 8.
        r.skip(4);
        m_position.x = r.i32();
        m_position.y = r.i32();
    }
    // "FIC-8-10-1-0-": kind prefix, then frame count, frames per second,
    // run-length flag and fields this dialog does not use.
    const CString type = read_whole_text(m_animationStack.GetTop(), "TYPE");
    // "FIC-8-10-1-0-" loses its first four characters and gives 8, 10 and 1. A text that ends
    // early leaves the remaining fields at 0.
    int fields[3] = {0, 0, 0};
    const char* p = type.GetLength() > 4 ? static_cast<LPCSTR>(type) + 4 : "";
    for (int& f : fields) {
        f = std::atoi(p);
        const char* dash = std::strchr(p, '-');
        if (!dash) break;
        p = dash + 1;
    }
    // At most 1000 frames means indexes 0 to 999, which fit the three digits of the storage names
    // LoadFrame builds. Any other count becomes 0: no animation.
    m_nFrameCount = fields[0] > 0 && fields[0] <= 1000 ? fields[0] : 0;
    // 10 frames per second give 100 ms. A rate above 1000 divides down to 0, and then no timer is
    // started.
    m_nPeriod = fields[1] > 0 ? static_cast<UINT>(1000 / fields[1]) : 0;
    if (fields[2]) m_bFlags.fetch_or(kRleFrames);
    {
        CStream image;
        image.OpenStream(m_fileStack.GetTop(), "IMAGE", FALSE);
        m_pBackground.reset(CreateDibFromImageStream(image.GetStream()));
    }
    {
        CStream header;
        header.OpenStream(m_animationStack.GetTop(), "BITMAPINFO", FALSE);
        m_pFrame.reset(CreateDibFromStream(header.GetStream()));
    }
    if (!m_pBackground || !m_pFrame) AfxThrowFileException(CFileException::invalidFile, -1, path);
    m_nCurrentFrame = 0;
    if (m_nFrameCount > 0) LoadFrame();
}

// Each early return comes before the copy, so a frame with a bad position or bad rows leaves the
// background as it was.
void DialogueAttente::LoadFrame() {
    char name[16];
    std::snprintf(name, sizeof name, "IMAGE%03d", m_nCurrentFrame);
    StorageStack frame(m_animationStack);
    frame.OpenStorage(name, FALSE, TRUE);
    RECT rect{};
    {
        CStream position;
        position.OpenStream(frame.GetTop(), "POSITION", FALSE);
        BYTE bytes[16] = {};
        if (position.Read(bytes, sizeof bytes) != sizeof bytes) return;
        kestrova::ByteReader r(bytes, sizeof bytes);
        rect.left = r.i32();
        rect.top = r.i32();
        rect.right = r.i32();
        rect.bottom = r.i32();
    }
    // Subtracted in 64 bits because the file may hold any values: 2147483647 minus -1 does not fit
    // in 32 bits.
    const long long w = static_cast<long long>(rect.right) - rect.left;
    const long long h = static_cast<long long>(rect.bottom) - rect.top;
    if (w <= 0 || h <= 0 || w > kLargestFrame || h > kLargestFrame) return;
    m_pFrame->SetWidth(static_cast<int>(w));
    m_pFrame->SetHeight(static_cast<int>(h));
    CStream rows;
    rows.OpenStream(frame.GetTop(), "DONNEES", FALSE);
    if (!m_pFrame->LoadBits(rows.GetStream(), (m_bFlags.load() & kRleFrames) != 0, TRUE)) return;
    // The frame's rectangle is relative to m_position: with x 100 and left 5 it lands at 105. It
    // is copied over the previous frame, and nothing restores the background in between.
    m_pBackground->Copy(m_position.x + rect.left, m_position.y + rect.top, static_cast<int>(w), static_cast<int>(h),
                        m_pFrame.get(), 0, 0, -1, nullptr);
}

BOOL DialogueAttente::OnInitDialog() {
    CDialog::OnInitDialog();
    try {
        LoadScreen();
    } catch (CException* e) {
        // A damaged or missing "Att": a plain waiting window, still closed
        // by the worker.
        CaughtException<CException> owner(e);
        m_pBackground.reset();
        m_nFrameCount = 0;
    }
    if (m_pBackground) {
        SetWindowPos(nullptr, 0, 0, m_pBackground->GetWidth(), m_pBackground->GetHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
        CenterWindow();
        // fps or frame count 0: the first picture stays.
        if (m_nFrameCount > 0 && m_nPeriod > 0) {
            m_bFlags.fetch_or(kTimerStarted);
            m_nTimer = SetTimer(kFrameTimer, m_nPeriod);
        }
    }
    // Reached with or without a picture, since the worker waits for this event before it can close
    // the dialog.
    WindowReady(TRUE);
    return TRUE;
}

BOOL DialogueAttente::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

// Empty so that the Enter key cannot end the dialog while the worker still runs.
void DialogueAttente::OnOK() {}

void DialogueAttente::OnCancel() {
    // Escape and WM_CLOSE both arrive here and are ignored until WorkerDone has set the flag.
    if (!(m_bFlags.load() & kClosingAllowed)) return;
    KillFrameTimer();
    EndDialog(IDCANCEL);
}

void DialogueAttente::OnTimer(UINT_PTR id) {
    if (id != kFrameTimer) {
        CDialog::OnTimer(id);
        return;
    }
    if (!m_pBackground || m_nFrameCount <= 0) return;
    // With 8 frames the index runs from 0 to 7 and starts again at 0. It moves on before loading,
    // so an unreadable frame does not stop the ones after it.
    if (++m_nCurrentFrame >= m_nFrameCount) m_nCurrentFrame = 0;
    try {
        LoadFrame();
    } catch (CException* e) {
        // A frame that cannot be read is skipped.
        CaughtException<CException> owner(e);
    }
    Invalidate(TRUE);
}

BOOL DialogueAttente::OnEraseBkgnd(CDC* pDC) {
    // The window was given the picture's size and OnPaint covers it, so erasing first would only
    // flicker.
    if (m_pBackground) return TRUE;
    return CDialog::OnEraseBkgnd(pDC);
}

void DialogueAttente::OnPaint() {
    CPaintDC dc(this);
    if (!m_pBackground) return;
    CPalette* old = nullptr;
    if (palette_exists()) {
        old = dc.SelectPalette(g_pDisplayPalette, FALSE);
        dc.RealizePalette();
    }
    m_pBackground->Draw(&dc, 0, 0);
    if (old) dc.SelectPalette(old, FALSE);
}

BOOL DialogueAttente::OnQueryNewPalette() {
    if (!palette_exists()) return FALSE;
    CClientDC dc(this);
    CPalette* old = dc.SelectPalette(g_pDisplayPalette, FALSE);
    const UINT changed = dc.RealizePalette();
    if (old) dc.SelectPalette(old, FALSE);
    if (changed) Invalidate(TRUE);
    return changed ? TRUE : FALSE;
}

void DialogueAttente::OnPaletteChanged(CWnd* pFocusWnd) {
    // The window's own change is ignored: realizing again in answer to it could send the same
    // message round without end.
    if (pFocusWnd == this || (pFocusWnd && pFocusWnd->m_hWnd == m_hWnd) || !palette_exists()) return;
    CClientDC dc(this);
    CPalette* old = dc.SelectPalette(g_pDisplayPalette, TRUE);
    dc.RealizePalette();
    if (old) dc.SelectPalette(old, TRUE);
    Invalidate(TRUE);
}

int WaitDialogsRunning() { return g_running.load(); }

void HoldWaitWorkers(bool hold, int limit_ms) {
    WorkerHold& h = worker_hold();
    {
        std::lock_guard g(h.lock);
        // Changed under the lock so that a worker between its test and its sleep cannot miss the
        // notification below.
        h.on = hold;
        h.limit = std::chrono::milliseconds(std::max(limit_ms, 0));
    }
    if (!hold) h.released.notify_all();
}

int WaitWorkersHeld() { return worker_hold().held.load(); }

// FALSE means that the thread could not be made and the function did not run. TRUE means that it
// ran to its end, even if no window could be shown.
BOOL RunWithWaitDialog(WaitFunction function, LPVOID argument, int priority, CWnd* parent) {
    struct Running {
        Running() { ++g_running; }
        ~Running() { --g_running; }
    } running;
    // The parent is looked at again only if its window outlived the wait.
    const kestrova::afx::WindowGuard parentAlive(parent);
    DialogueAttente dialog(parent);
    ProgressThreadInfo info;
    info.m_pDialog = &dialog;
    info.m_pFunction = function;
    info.m_pArgument = argument;
    // Kept (not deleted at its end) so that the dialog outlives the worker's
    // last touch of it.
    WorkerStart start;
    start.info = &info;
    start.held = take_hold();
    // Started suspended so that automatic deletion is switched off before the thread can run; a
    // short worker could otherwise delete its object before the handle is waited on below.
    CWinThread* worker = AfxBeginThread(wait_worker, &start, priority, 0, CREATE_SUSPENDED);
    if (!worker) {
        if (start.held) --worker_hold().held;
        return FALSE;
    }
    worker->m_bAutoDelete = FALSE;
    worker->ResumeThread();
    try {
        // With no window the worker must still get past its wait in WorkerDone, or the wait for
        // its end below would never finish. The same holds for the exception path.
        if (dialog.DoModal() == -1) dialog.WindowReady(FALSE);
    } catch (CFileException* e) {
        CaughtException<CFileException> owner(e);
        dialog.WindowReady(FALSE);
    }
    ::WaitForSingleObject(worker->m_hThread, INFINITE);
    delete worker;
    if (parentAlive.alive()) parent->UpdateWindow();
    return TRUE;
}
