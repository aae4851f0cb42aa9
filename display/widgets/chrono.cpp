/*
 * Runs a time limit and a question count and paints both as bars into the owner screen's back
 * buffer. Start records the times and may launch a worker thread, which refreshes m_now about once
 * a second and posts messages back to the window; their handlers mark areas dirty or notify the
 * owner on the window's thread. Stop turns the tick counts into an elapsed time and a limit, so
 * the bar can still be drawn afterwards. The stop event serves as the key of a run: Stop acts only
 * for the key that is current.
 */
#include "display/widgets/chrono.h"

#include <algorithm>

#include "core/config/interface_texts.h"
#include "core/storage/storage_stack.h"
#include "display/bitmaps/dib.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_screen.h"
#include "display/text/font_table.h"
#include "platform/afx/win_thread.h"
#include "platform/base/exceptions.h"
#include "platform/base/tick.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/gdi.h"

namespace {

// Layout rectangles other than the panel's are relative to the panel: a left of 10 in a panel at
// 200 becomes 210.
RECT moved(const CRect& r, const RECT& panel) {
    return RECT{r.left + panel.left, r.top + panel.top, r.right + panel.left, r.bottom + panel.top};
}

// Keeps the left part, rounded down: 0.25 of a width of 90 gives 22. A fraction of 0 gives an
// empty rectangle, which Draw skips.
RECT cut(const RECT& r, double fraction) {
    RECT out = r;
    out.right = r.left + static_cast<LONG>(fraction * (r.right - r.left));
    return out;
}

}  // namespace

BEGIN_MESSAGE_MAP(CChrono, CWnd)
ON_WM_DESTROY()
ON_MESSAGE(WM_CHRONOTICK, OnChronoTick)
ON_MESSAGE(WM_CHRONOTIMEUP, OnChronoTimeUp)
END_MESSAGE_MAP()

CChrono::CChrono() = default;

CChrono::~CChrono() {
    m_bViewGone = true;
    Stop(m_pStopEvent.load(), TRUE);
    // Stop returns early when no count is running, so the worker is joined here as well. It uses
    // this object and must be gone before the members are.
    JoinWorker();
    m_pFont.reset();
    m_pictures.clear();
    if (m_hWnd) DestroyWindow();
}

void CChrono::Attach(CBufferView* view) {
    if (!CreateEx(0, AfxRegisterWndClass(0), "Chrono", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                  view ? view->m_hWnd : nullptr, nullptr))
        AfxThrowUserException();  // no resource exception in this framework
    // The worker posts to this atomic copy of the handle instead of reading the window object.
    m_hWndShared = m_hWnd;
    m_pOwner = view;
    m_bViewGone = false;
}

BOOL CChrono::LoadFromScreen(CVueSprite*, StorageStack* stack) {
    m_pictures.clear();
    // These point into m_pictures without owning, so they are cleared along with it.
    for (auto& p : m_byMode) p = nullptr;
    if (!stack) return FALSE;
    for (UINT id = kChronoFirstPicture; id < kChronoFirstPicture + 3; ++id) {
        CString name;
        name.Format("%u", id);
        StorageStack sub(*stack);
        sub.OpenStorage(name, FALSE, TRUE);
        auto sprite = std::make_unique<CSprite>(id, nullptr);
        sprite->LoadFromStorage(&sub, FALSE);
        m_pictures.push_back(std::move(sprite));
    }
    m_byMode[0] = m_pictures[0].get();
    // The two modes with a single bar share a picture.
    m_byMode[1] = m_byMode[2] = m_pictures[1].get();
    m_byMode[3] = m_pictures[2].get();
    // Has to be read before the other rectangles, which are moved by it.
    m_panel = stack->GetLayoutRect(kChronoPanel);
    m_questionBarBoth = moved(stack->GetLayoutRect(kChronoQuestionBarBoth), m_panel);
    m_questionCaptionBoth = moved(stack->GetLayoutRect(kChronoQuestionCaptionBoth), m_panel);
    m_bar = moved(stack->GetLayoutRect(kChronoBar), m_panel);
    m_caption = moved(stack->GetLayoutRect(kChronoCaption), m_panel);
    m_pFont = std::make_unique<CPolice>();
    // Without a table font m_pFont keeps no handle, and Draw then uses the font already in the DC.
    if (TableFont(0).GetSafeHandle() && m_pFont->CreateCopy(TableFont(0))) m_pFont->SetSize(7, TRUE, FALSE);
    if (m_hWnd)
        SetWindowPos(nullptr, m_panel.left, m_panel.top, m_panel.right - m_panel.left, m_panel.bottom - m_panel.top,
                     SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    return TRUE;
}

// Gives the same value before and after Stop. Running with start 1000, end 11000 and now 3500 it
// is 2500 / 10000 = 0.25; stopped, now is 2500 and end is 10000, again 0.25.
double CChrono::TimeFraction() const {
    const long long start = m_start, end = m_end, now = m_now;
    if (!m_bCounting) {
        // Stopped: now holds the elapsed time and end the limit.
        if (end <= 0 || now <= 0) return 0.0;
        return std::min(1.0, static_cast<double>(now) / static_cast<double>(end));
    }
    if (end > start && now > start)
        return std::min(1.0, static_cast<double>(now - start) / static_cast<double>(end - start));
    return 0.0;
}

double CChrono::QuestionFraction() const {
    const int a = m_nQuestionDone, b = m_nQuestionCount;
    // The last question fills the bar: of 5 questions, 2 done gives 2 / 4 = 0.5 and 4 done gives
    // 1. With one question or none, or with a at or past b, it is full.
    if (b > 1 && a < b) return static_cast<double>(a) / (b - 1);
    return 1.0;
}

COLORREF CChrono::TimeColour(double f) {
    if (f < 0.33) return RGB(255, 244, 1);
    if (f < 0.66) return RGB(255, 122, 1);
    return RGB(255, 1, 1);
}

void CChrono::MarkDirty(const RECT& r) {
    if (m_pOwner) m_pOwner->AddDirtyRect(&r);
}

void CChrono::Draw(const RECT* clip) {
    if (!m_hWnd || !IsWindowVisible() || !m_pBuffer || !m_pOwner) return;
    RECT place{};
    GetWindowRect(&place);
    ::MapWindowPoints(nullptr, m_pOwner->m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    RECT meet{};
    if (clip && !::IntersectRect(&meet, clip, &place)) return;
    const CPoint origin = m_pOwner->GetBufferOrigin();
    // The mask keeps the index within the four entries; a mode without a picture takes the one for
    // both bars.
    CSprite* picture = m_byMode[m_nMode & 3] ? m_byMode[m_nMode & 3] : m_byMode[3];
    if (picture && picture->m_pDib && m_pBuffer->m_pDib) {
        CDib* d = picture->m_pDib;
        m_pBuffer->m_pDib->Copy(m_panel.left + origin.x, m_panel.top + origin.y, d->GetWidth(), d->GetHeight(), d, 0, 0,
                                d->m_nTransparent, nullptr);
    }
    CDC& dc = *m_pBuffer;
    CFont* oldFont = m_pFont && m_pFont->GetSafeHandle() ? dc.SelectObject(m_pFont.get()) : nullptr;
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.SetTextColor(RGB(255, 255, 255));
    auto shifted = [&](RECT r) {
        ::OffsetRect(&r, origin.x, origin.y);
        return r;
    };
    const UINT format = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
    CString caption;
    // With both bars on, the question bar has its own rectangles, and the time bar keeps the ones
    // a single bar uses.
    if (m_nMode == 2 || m_nMode == 3) {
        LoadUiText(caption, kTextChronoQuestions);
        RECT c = shifted(m_nMode == 3 ? m_questionCaptionBoth : m_caption);
        dc.DrawText(caption, &c, format);
        const RECT bar = shifted(cut(m_nMode == 3 ? m_questionBarBoth : m_bar, QuestionFraction()));
        if (!::IsRectEmpty(&bar)) dc.FillSolidRect(&bar, RGB(18, 141, 1));
    }
    if (m_nMode == 1 || m_nMode == 3) {
        LoadUiText(caption, kTextChronoTime);
        RECT c = shifted(m_caption);
        dc.DrawText(caption, &c, format);
        const double f = TimeFraction();
        const RECT bar = shifted(cut(m_bar, f));
        if (!::IsRectEmpty(&bar)) dc.FillSolidRect(&bar, TimeColour(f));
    }
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    if (oldFont) dc.SelectObject(oldFont);
}

void CChrono::JoinWorker() {
    // The exchange hands the pointer to one caller, so the thread object is deleted once.
    CWinThread* worker = m_pWorker.exchange(nullptr);
    if (!worker) return;
    m_wake.SetEvent();
    while (::WaitForSingleObject(worker->m_hThread, 5000) == WAIT_TIMEOUT) {
    }
    delete worker;
    // The event is manual-reset: left set, it would end the next worker at its first wait.
    m_wake.ResetEvent();
}

void CChrono::Start(CSyncObject* stopEvent, int mode, DWORD limitMs, DWORD elapsedMs, int a, int b, BOOL withWorker) {
    if (!m_pOwner) return;
    // The earlier count ends first, because its worker reads the values rewritten below.
    Stop(m_pStopEvent.load(), TRUE);
    if (mode != m_nMode) {
        MarkDirty(m_panel);
        m_nMode = mode;
    }
    m_nQuestionDone = a;
    m_nQuestionCount = b;
    if (limitMs != 0) {
        const long long now = static_cast<long long>(GetTickCount64());
        m_pStopEvent = stopEvent;
        // Time already spent moves the start back: at tick 50000 with 3000 elapsed and a limit of
        // 10000, the run goes from 47000 to 57000.
        m_start = now - static_cast<long long>(elapsedMs);
        m_end = m_start + static_cast<long long>(limitMs);
        m_now = now;
        m_bCounting = true;
        MarkDirty(m_panel);
        // With the limit already used up no worker starts, so no time-up message is posted.
        if (withWorker && now < m_end.load()) {
            // Created suspended so that m_bAutoDelete and m_pWorker are set before it runs;
            // JoinWorker needs the object to outlive the thread.
            CWinThread* worker = AfxBeginThread(WorkerProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
            if (worker) {
                worker->m_bAutoDelete = FALSE;
                m_pWorker = worker;
                worker->ResumeThread();
            }
        }
    } else {
        m_start = m_end = m_now = 0;
        m_bCounting = false;
        MarkDirty(m_panel);
    }
}

DWORD CChrono::Stop(CSyncObject* stopEvent, BOOL waitForWorker) {
    if (!m_pStopEvent.load() || stopEvent != m_pStopEvent.load()) return 0;
    // Cleared before the join, so a worker between two waits also sees that its key is gone.
    m_pStopEvent = nullptr;
    if (!m_bCounting) return 0;
    // Without a worker m_now still holds the tick of Start, so the result is the elapsedMs given
    // there.
    const long long now = m_pWorker.load() ? static_cast<long long>(GetTickCount64()) : m_now.load();
    const long long elapsed = std::max<long long>(0, now - m_start.load());
    m_now = elapsed;
    // Must be computed before m_start is zeroed.
    m_end = m_end - m_start;
    m_start = 0;
    m_bCounting = false;
    if (waitForWorker) JoinWorker();
    // A DWORD cannot hold more, so a longer time is capped.
    return static_cast<DWORD>(std::min<long long>(elapsed, 0xFFFFFFFFLL));
}

// Unchanged values cause no repaint.
void CChrono::SetValues(BOOL enable, int a, int b) {
    if (!m_pOwner || !enable) return;
    if (a == m_nQuestionDone && b == m_nQuestionCount) return;
    m_nQuestionDone = a;
    m_nQuestionCount = b;
    MarkDirty(m_nMode == 3 ? m_questionBarBoth : m_bar);
}

UINT CChrono::WorkerProc(LPVOID self) {
    auto* c = static_cast<CChrono*>(self);
    // The key is read once, so Start must store it before resuming the thread. The event has to
    // stay open while the worker waits on it.
    CSyncObject* key = c->m_pStopEvent.load();
    if (!key) return 0;
    const HANDLE handles[2] = {key->m_hObject, c->m_wake.m_hObject};
    for (;;) {
        const DWORD r = ::WaitForMultipleObjects(2, handles, FALSE, 1000);
        if (r != WAIT_TIMEOUT) break;  // the key signalled, or the count stopped
        if (c->m_bViewGone || c->m_pStopEvent.load() != key) break;
        const long long now = static_cast<long long>(GetTickCount64());
        c->m_now = now;
        const HWND hwnd = c->m_hWndShared.load();
        // Posted, not sent: the window's thread may be blocked in JoinWorker, and a sent message
        // would leave both waiting.
        if (hwnd) ::PostMessageA(hwnd, WM_CHRONOTICK, 0, 0);
        // Checked at a tick, so the report can come up to about a second after the limit. The
        // worker then ends, which makes it a single report.
        if (c->m_end < now) {
            if (hwnd) ::PostMessageA(hwnd, WM_CHRONOTIMEUP, 0, 0);
            break;
        }
    }
    return 0;
}

LRESULT CChrono::OnChronoTick(WPARAM wParam, LPARAM) {
    // The worker posts 0, which repaints just the time bar.
    MarkDirty(wParam ? m_panel : m_bar);
    return 0;
}

LRESULT CChrono::OnChronoTimeUp(WPARAM, LPARAM) {
    if (m_pOwner) m_pOwner->OnControlNotify(this, 0);
    return 0;
}

void CChrono::OnDestroy() {
    // The worker is joined while the handle it posts to still exists.
    Stop(m_pStopEvent.load(), TRUE);
    JoinWorker();
    m_hWndShared = nullptr;
    CWnd::OnDestroy();
}

// ---- CCercle

BEGIN_MESSAGE_MAP(CCercle, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CCercle::Create(UINT id, CWnd* parent) {
    return CreateEx(0, AfxRegisterWndClass(0), "Cercle", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                    parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id & 0xFFFF)));
}

void CCercle::ShowAt(int x, int y) {
    // Centred on the point: (100, 80) gives 80, 60 to 120, 100.
    m_rect = RECT{x - 20, y - 20, x + 20, y + 20};
    m_bVisible = TRUE;
    SetWindowPos(nullptr, m_rect.left, m_rect.top, 40, 40, SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CCercle::OnPaint() {
    // Constructed even when nothing is drawn: it validates the window, and without that WM_PAINT
    // would keep coming.
    CPaintDC dc(this);
    if (!m_bVisible) return;
    CPen pen;
    pen.CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    // The full ellipse of the window, as an arc from and to its corner.
    dc.Arc(0, 0, 40, 40, 0, 0, 0, 0);
    // The pen is destroyed before dc, so it must be out of the DC by then.
    if (oldPen) dc.SelectObject(oldPen);
}
