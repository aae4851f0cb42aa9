/*
 * Joins the screens to the engine wrapper and keeps the recognition panel in step with it. A start
 * or stop request sets the panel's state and goes on to the wrapper; the wrapper's answers return
 * through OnError and NotifyView, which change the labels and the state again. Drawing reads that
 * one state. Worker threads post numbered messages to a hidden window, where OnPanelMessage drops
 * those that are out of date. Create has to come before Init, and AttachPanel before state changes
 * have any effect.
 */
#include "media/reco_front.h"

#include "core/config/course_config.h"
#include "core/config/interface_texts.h"
#include "core/config/pump_messages.h"
#include "core/course/course_file.h"
#include "display/bitmaps/dib.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/reco_screen.h"
#include "display/screens/sprite_screen.h"
#include "display/text/text_window_list.h"
#include "display/widgets/information.h"
#include "platform/afx/win_thread.h"
#include "platform/base/clock.h"
#include "platform/base/exception_owner.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "platform/base/tick.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

CRecoQv* g_pReco = nullptr;
DWORD g_dwRecoBusyDeadline = 0;
BOOL g_bRecoMessageBox = FALSE;

namespace {

constexpr char kPanelClass[] = "KestrovaRecoPanel";
constexpr UINT kTextReady = 5100;
constexpr UINT kTextListening = 5101;
constexpr UINT kTextResult = 5102;
constexpr UINT kTextRejected = 4722;
constexpr UINT kLabelReady = 2010;
constexpr UINT kLabelListening = 2011;
constexpr UINT kLabelStatus = 2012;
// A panel that listens all along greys its "Ready" (the panel's own state
// colour, whatever ground the course's panel gives it).
constexpr COLORREF kContinuousReadyGrey = RGB(160, 160, 160);

LRESULT PanelWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // Null until EnsureWindow stores the object, so messages sent during the window's creation
    // take the default path.
    auto* front = reinterpret_cast<CRecoQv*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (front && (msg == CRecoQv::kMsgBlink || msg == CRecoQv::kMsgClearStatus))
        return front->OnPanelMessage(msg, w, l);
    return DefWindowProcA(hwnd, msg, w, l);
}

CString InterfaceText(UINT id) {
    CString text;
    g_TexteLangue.GetText(id, &text);
    return text;
}

// An alert is written into the status label. The hidden state gives 0, an id that none of the
// panel's labels has.
UINT LabelOf(int state) {
    switch (state) {
    case CRecoQv::kReady: return kLabelReady;
    case CRecoQv::kListening: return kLabelListening;
    case CRecoQv::kStatus:
    case CRecoQv::kAlert: return kLabelStatus;
    default: return 0;
    }
}

}  // namespace

CRecoQv::CRecoQv() {
    // Auto-reset: one SetEvent releases a single waiting thread.
    m_hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_pLabels = std::make_unique<CListeFenTexte>();
}

CRecoQv::~CRecoQv() {
    // The threads go first: they wait on the two events and post to the window that are destroyed
    // below.
    StopThreads();
    if (m_hWnd) DestroyWindow(m_hWnd);
    m_pLabels.reset();
    DeletePictures();
    if (m_hEvent) CloseHandle(m_hEvent);
    if (m_hStop) CloseHandle(m_hStop);
    if (g_pReco == this) g_pReco = nullptr;
}

// --- life ---

BOOL CRecoQv::Create(CString) {
    // The old wrapper is destroyed before the new one is built, so that two never exist side by
    // side.
    m_pReco.reset();
    m_pReco = std::make_unique<CReco2>();
    return m_pReco->GetStatus() == CReco2::kConstructed;
}

BOOL CRecoQv::Init() {
    if (!m_pReco) return FALSE;
    const BOOL ok = m_pReco->Init(this);
    // Kept apart from the wrapper's current status, because OpenCourseDatabases asks what the
    // initialisation found, whatever has happened since.
    m_nInitStatus = m_pReco->GetStatus();
    return ok;
}

// Without a wrapper the answer is the same as for one just constructed, so this status does not
// show whether a wrapper exists.
int CRecoQv::GetStatus() const { return m_pReco ? m_pReco->GetStatus() : CReco2::kConstructed; }

int CRecoQv::OpenCourseDatabases(CBaseCours* course, HWND window) {
    if (!course) return 1;
    // The recognition kind is the media probe's, which InitDatabases runs
    // first: what another tool stored in the file does not count.
    if (m_nInitStatus == CReco2::kEngineMissing || !m_pReco) return 0;
    return m_pReco->InitDatabases(course, window) ? 1 : 0;
}

BOOL CRecoQv::ReopenEngine() { return m_pReco ? m_pReco->ReopenEngine() : FALSE; }

// From here on the forwarding methods answer with their defaults, until Create makes another
// wrapper.
void CRecoQv::DestroyEngine() { m_pReco.reset(); }

// --- busy test ---

BOOL CRecoQv::IsBusy() {
    // An idle wrapper clears the deadline, so that the next busy spell gets its full grace.
    if (!m_pReco || !m_pReco->IsBusy()) {
        g_dwRecoBusyDeadline = 0;
        return FALSE;
    }
    // The grace starts at the first call that finds the wrapper busy, not when the work began.
    // With a first call at tick 10000 the deadline is 12000: calls up to 11999 answer TRUE, and
    // later ones FALSE for as long as the same busy spell lasts.
    const DWORD now = GetTickCount();
    if (g_dwRecoBusyDeadline == 0) {
        g_dwRecoBusyDeadline = now + kBusyGraceMs;
        if (g_dwRecoBusyDeadline == 0) g_dwRecoBusyDeadline = 1;  // 0 means "none"
        return TRUE;
    }
    // Signed difference: the tick count may wrap within the grace.
    return static_cast<int32_t>(now - g_dwRecoBusyDeadline) < 0 ? TRUE : FALSE;
}

// Ends when the wrapper is idle or when IsBusy's grace has run out, so a wrapper that stays busy
// does not hold the caller for good.
void CRecoQv::WaitWhileBusy(HWND window) {
    // Called from a message the wrapper's own loop dispatched, the wait could
    // only end when that loop does, which it cannot while this one runs.
    while (IsBusy()) {
        if (m_pReco && m_pReco->InLocalLoop()) return;
        PumpMessages(window);
    }
}

// --- panel ---

BOOL CRecoQv::EnsureWindow() {
    if (m_hWnd) return TRUE;
    // The window class belongs to the process, so a second object finds it registered and only
    // creates its own window.
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, kPanelClass, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PanelWindowProc;
        wc.lpszClassName = kPanelClass;
        if (!RegisterClassA(&wc)) return FALSE;
    }
    // Created without WS_VISIBLE and used only for its queue: posted messages are handled on the
    // thread that created the window.
    m_hWnd = CreateWindowExA(0, kPanelClass, "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!m_hWnd) return FALSE;
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return TRUE;
}

void CRecoQv::DeletePictures() {
    delete m_pImage;
    delete m_pLit;
    delete m_pAlert;
    // The null pointers let this run again at any time, and the drawing methods take a null
    // m_pImage as "no panel to draw".
    m_pImage = m_pLit = m_pAlert = nullptr;
}

void CRecoQv::AttachPanel(CVueSprite* host, CDibDC* surface, const RECT* panel, BOOL continuous,
                          CVueAvecReco* notified) {
    // Creating the window here, if there is none yet, ties the workers' messages to the thread
    // that attaches the panel.
    EnsureWindow();
    m_pHost = host;
    // Without an explicit view the host itself is told of results, provided it is a CVueAvecReco;
    // otherwise the pointer stays null and nobody is told.
    m_pNotified = notified ? notified : dynamic_cast<CVueAvecReco*>(host);
    m_bContinuous = continuous;
    m_pSurface = surface;
    m_rcPanel = panel ? CRect(*panel) : CRect();

    const CString name = g_CourseConfig.MakeScreenFileName("Pave");
    StorageStack file;
    if (!file.OpenFile(name, FALSE, FALSE, FALSE)) {
        // No layout: the panel has no pictures or labels and draws nothing.
        DeletePictures();
        m_strLayout.Empty();
        m_pLabels->RemoveAll();
    } else {
        // The pictures outlive DetachPanel and are reused while the layout file stays the same.
        // The labels are made anew each time, since they belong to the host.
        if (name != m_strLayout) {
            DeletePictures();
            if (LoadPanelLayout(file)) m_strLayout = name;
        }
        CreatePanelLabels(file);
    }
    if (m_pHost) m_pHost->AddDirtyRect(&m_rcPanel);
    // Starting from hidden, SetPanelState has no former area to restore; the whole panel has just
    // been marked dirty anyway.
    m_nState = kHidden;
    if (m_bContinuous) {
        SetPanelState(kListening);
        // The flag is 0 while ready, 1 while listening and 2 while a result or message is being
        // put up.
        m_nListening = 1;
    } else {
        SetPanelState(kReady);
        m_nListening = 0;
    }
}

BOOL CRecoQv::LoadPanelLayout(StorageStack& file) {
    try {
        // The three state boxes are relative to the panel, and the blink box is relative to the
        // listening box. If one of the four is missing, the layout is refused before any picture
        // is read.
        m_rcListening = file.GetLayoutRect(2021);
        m_rcReady = file.GetLayoutRect(2020);
        m_rcStatus = file.GetLayoutRect(2022);
        m_rcBlink = file.GetLayoutRect(2032);
    } catch (CException* e) {
        CaughtException<CException> owner(e);
        return FALSE;
    }
    m_pImage = LoadPanelPicture(file, "IMAGE");
    m_pAlert = LoadPanelPicture(file, "2030");
    m_pLit = LoadPanelPicture(file, "2031");
    ++m_nLayoutLoads;
    // Only the background is indispensable. Where the lit or alert picture is missing,
    // DrawStateArea copies the background instead.
    return m_pImage != nullptr;
}

// The picture may be stored in two ways: as one stream holding a whole image, or as a storage with
// separate streams for the header and the bits. The caller owns the result; null means that
// neither form could be read.
CDib* CRecoQv::LoadPanelPicture(StorageStack& file, const CString& name) {
    try {
        CStream whole;
        BOOL isStream = TRUE;
        try {
            // A failure here is expected for the second form: the inner handler takes the file
            // exception and the code goes on to try a storage of the same name.
            whole.OpenStream(file.GetTop(), name, FALSE);
        } catch (CFileException* e) {
            CaughtException<CFileException> owner(e);
            isStream = FALSE;
        }
        if (isStream) return CreateDibFromImageStream(whole.GetStream());

        StorageStack sub(file);
        if (!sub.OpenStorage(name, FALSE, FALSE)) return nullptr;
        CStream info;
        info.OpenStream(sub.GetTop(), "BITMAPINFO", FALSE);
        CDib* picture = CreateDibFromStream(info.GetStream());
        if (!picture) return nullptr;
        CStream bits;
        bits.OpenStream(sub.GetTop(), "DONNEES", FALSE);
        if (!picture->ReadBitsFromStream(bits.GetStream())) {
            delete picture;
            return nullptr;
        }
        // Needs the bits already read, because the transparent colour is taken from the pixel at
        // (0, 0).
        picture->SetTransparentFromPixel(0, 0);
        return picture;
    } catch (CException* e) {
        CaughtException<CException> owner(e);
        return nullptr;
    }
}

void CRecoQv::CreatePanelLabels(StorageStack& file) {
    m_pLabels->RemoveAll();
    if (!m_pHost) return;
    // Each id serves twice, as the number of the box in the layout file and as the label's control
    // id, by which GetLabel finds it.
    static const UINT ids[3] = {kLabelReady, kLabelListening, kLabelStatus};
    static const UINT texts[3] = {kTextReady, kTextListening, kTextResult};
    for (int i = 0; i < 3; ++i) {
        CRect r;
        try {
            r = file.GetLayoutRect(static_cast<int>(ids[i]));
        } catch (CException* e) {
            CaughtException<CException> owner(e);
            // A box missing from the layout costs only its own label; the others are still made.
            continue;
        }
        r.OffsetRect(m_rcPanel.left, m_rcPanel.top);
        CFenTexte* label = m_pLabels->CreateFenTexte(&r, ids[i], m_pHost, 0, FALSE, FALSE, TRUE);
        if (!label) continue;
        // Each text shrinks to its box: the boxes are sized for the
        // shorter texts, and a longer one (another language's) must not be cut.
        label->SetText(InterfaceText(texts[i]), nullptr, 0, TRUE, nullptr, FALSE, FALSE);
        if (m_bContinuous && ids[i] == kLabelReady) label->SetColors(kContinuousReadyGrey, CFenTexte::kNoColor, TRUE);
    }
}

// Null when the layout had no such box or the labels have been removed, so callers test the
// result.
CFenTexte* CRecoQv::GetLabel(UINT id) const {
    for (INT_PTR i = 0; i < m_pLabels->GetCount(); ++i) {
        CFenTexte* w = m_pLabels->GetAt(i);
        if (w && static_cast<UINT>(w->GetDlgCtrlID()) == id) return w;
    }
    return nullptr;
}

void CRecoQv::DetachPanel() {
    // The host may already have lost its window. This must come before m_pHost is cleared, or the
    // panel would stay on the screen of a host that lives on.
    if (m_pHost && m_pHost->m_hWnd && IsWindow(m_pHost->m_hWnd)) m_pHost->AddDirtyRect(&m_rcPanel);
    // The labels are the panel's: a host that stays (the exercises' other
    // tabs) keeps no text windows of a panel it no longer draws.
    m_pLabels->RemoveAll();
    m_pHost = nullptr;
    m_pNotified = nullptr;
    m_pSurface = nullptr;
    // A blinking left running would post to a panel that is gone.
    SetEvent(m_hEvent);
}

CRect CRecoQv::AreaOf(int state) const {
    CRect r;
    switch (state) {
    case kReady: r = m_rcReady; break;
    case kListening: r = m_rcListening; break;
    case kStatus:
    case kAlert: r = m_rcStatus; break;
    default: return CRect();
    }
    // From panel to host coordinates: with the panel at (100, 50), a box at (10, 5) is returned at
    // (110, 55).
    r.OffsetRect(m_rcPanel.left, m_rcPanel.top);
    return r;
}

void CRecoQv::SetPanelState(int state) {
    // Without a host nothing changes, m_nState included: the state from before DetachPanel stands
    // until the next AttachPanel.
    if (!m_pHost) return;
    const int old = m_nState;
    if (old != kHidden) {
        CRect area = AreaOf(old);
        m_pHost->AddDirtyRect(&area);
        // The label of the state being left goes back to black. An alert's red is not touched
        // here; a change to listening turns it black further down.
        if (old != kAlert)
            if (CFenTexte* label = GetLabel(LabelOf(old))) label->SetColors(RGB(0, 0, 0), CFenTexte::kNoColor);
    }
    if (state != kHidden) {
        CRect area = AreaOf(state);
        m_pHost->AddDirtyRect(&area);
        if (CFenTexte* label = GetLabel(LabelOf(state)))
            label->SetColors(state == kAlert ? RGB(255, 0, 0) : RGB(255, 255, 255), CFenTexte::kNoColor);
    }
    // Atomic because the blinking thread reads the state too, and ends once it is no longer
    // kListening. It is stored before the refresh, so that drawing sees the new state.
    __atomic_store_n(&m_nState, state, __ATOMIC_SEQ_CST);
    if (state == kListening)
        if (CFenTexte* label = GetLabel(kLabelStatus)) label->SetColors(RGB(0, 0, 0), CFenTexte::kNoColor);
    m_pHost->Refresh();
}

void CRecoQv::DrawPanel(const RECT* clip) {
    if (!m_pSurface || !m_pSurface->m_pDib || !m_pImage) return;
    CRect visible = m_rcPanel;
    if (clip && !visible.IntersectRect(&visible, clip)) return;
    // Rectangles are kept in host coordinates; adding the origin gives the place in the back
    // buffer.
    const CPoint origin = m_pHost ? m_pHost->GetBufferOrigin() : CPoint(0, 0);
    CDib* target = m_pSurface->m_pDib;
    // The background goes down first, so that it shows through the transparent pixels of the state
    // pictures. The source starts where the clip does: with the panel at 100 and a clip from 130,
    // copying begins at picture column 30.
    target->Copy(visible.left + origin.x, visible.top + origin.y, visible.Width(), visible.Height(), m_pImage,
                 visible.left - m_rcPanel.left, visible.top - m_rcPanel.top, -1, nullptr);
    // kAlert is not listed because it shares the status box; DrawStateArea picks the alert picture
    // for it.
    static const int states[3] = {kReady, kListening, kStatus};
    for (int s : states) {
        const CRect area = AreaOf(s);
        CRect meet;
        if (s != kListening && clip && !meet.IntersectRect(&area, clip)) continue;
        // Only inside the clip: the labels are drawn again there alone, and
        // a label outside it would be painted over.
        DrawStateArea(area, s, visible);
    }
    // The labels come last, or the pictures would cover their text.
    POINT at{origin.x, origin.y};
    m_pLabels->DrawAll(m_pSurface, &at, clip, nullptr);
}

void CRecoQv::DrawStateArea(const CRect& area, int state, const CRect& within) {
    CRect part;
    if (!part.IntersectRect(&area, &within)) return;
    const CPoint origin = m_pHost ? m_pHost->GetBufferOrigin() : CPoint(0, 0);
    CDib* target = m_pSurface->m_pDib;
    // Read once, so that the choice of area and the choice of picture rest on the same state.
    const int current = __atomic_load_n(&m_nState, __ATOMIC_SEQ_CST);
    const bool mine = state == current || (state == kStatus && current == kAlert);
    CDib* picture = current == kAlert ? m_pAlert : m_pLit;
    if (mine && picture) {
        // The lit and alert pictures are the size of a box, so the source offset counts from the
        // box's corner. The background below is the size of the panel and counts from the panel's
        // corner.
        target->Copy(part.left + origin.x, part.top + origin.y, part.Width(), part.Height(), picture,
                     part.left - area.left, part.top - area.top, picture->m_nTransparent, nullptr);
    } else {
        target->Copy(part.left + origin.x, part.top + origin.y, part.Width(), part.Height(), m_pImage,
                     part.left - m_rcPanel.left, part.top - m_rcPanel.top, -1, nullptr);
    }
}

void CRecoQv::ShowPanelReady() {
    // A continuous panel never rests in the ready state: listening is its resting state.
    if (m_bContinuous) {
        SetPanelState(kListening);
        m_nListening = 1;
    } else {
        SetPanelState(kReady);
        m_nListening = 0;
    }
}

void CRecoQv::HidePanel() { SetPanelState(kHidden); }

// --- worker threads ---

void CRecoQv::JoinThread(HANDLE& thread) {
    if (!thread) return;
    // Waits without limit, so the thread must already have been told to stop or be about to end by
    // itself.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
}

void CRecoQv::StopThreads() {
    SetEvent(m_hStop);
    JoinThread(m_hBlinkThread);
    JoinThread(m_hClearThread);
    // Only after both joins: the event stays set until reset here, and a thread started later
    // would end at once.
    ResetEvent(m_hStop);
}

void CRecoQv::StartBlinkThread() {
    if (!m_pSurface || !EnsureWindow()) return;
    if (m_hBlinkThread) {
        // One blinking at a time: a thread still running keeps blinking.
        if (WaitForSingleObject(m_hBlinkThread, 0) == WAIT_TIMEOUT) return;
        // The thread has ended; this only closes its handle before the variable is used again.
        JoinThread(m_hBlinkThread);
    }
    // Turns posted by an earlier thread may still be queued. They carry an older number, and
    // OnPanelMessage ignores them.
    const LONG generation = ++m_nBlinkGeneration;
    HWND window = m_hWnd;
    // The first turn is drawn here, on the interface thread: a turn posted
    // by the worker could come after a quick result has ended the listening.
    if (m_nState == kListening) {
        DrawBlink(FALSE);
        ++m_nBlinkTurns;
    }
    m_hBlinkThread = kestrova::start_worker([this, window, generation]() -> DWORD {
        const HANDLE waits[2] = {m_hEvent, m_hStop};
        // Starts with the lit turn, since the background turn was drawn above; after that the
        // value flips every 300 ms: 1, 0, 1, 0.
        for (WPARAM lit = 1;; lit ^= 1) {
            const DWORD r = WaitForMultipleObjects(2, waits, FALSE, kBlinkMs);
            // Anything but a timeout ends the blinking, whether an event was set or the wait
            // itself failed.
            if (r != WAIT_TIMEOUT) break;
            if (__atomic_load_n(&m_nState, __ATOMIC_SEQ_CST) != kListening) break;
            PostMessageA(window, kMsgBlink, lit, generation);
        }
        return 0;
    });
}

void CRecoQv::StartClearThread() {
    if (!EnsureWindow()) return;
    if (m_hClearThread) {
        if (WaitForSingleObject(m_hClearThread, 0) == WAIT_TIMEOUT) {
            // The running one clears the label; restart its wait.
            SetEvent(m_hEvent);
        }
        JoinThread(m_hClearThread);
    }
    // A thread woken above posts its message early, but with the old number. Raising the number
    // makes that message stale, so the wait really starts over.
    const LONG generation = ++m_nClearGeneration;
    HWND window = m_hWnd;
    m_hClearThread = kestrova::start_worker([this, window, generation]() -> DWORD {
        const HANDLE waits[2] = {m_hEvent, m_hStop};
        // Index 1 is m_hStop, the only outcome that posts nothing; the wake-up event and the
        // timeout both lead to a clear message.
        if (WaitForMultipleObjects(2, waits, FALSE, kClearMs) != WAIT_OBJECT_0 + 1)
            PostMessageA(window, kMsgClearStatus, 0, generation);
        return 0;
    });
}

LRESULT CRecoQv::OnPanelMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kMsgBlink) {
        // The state is tested again here because the listening may have ended between the posting
        // of a turn and its handling.
        if (static_cast<LONG>(lParam) == m_nBlinkGeneration && m_nState == kListening) {
            DrawBlink(wParam != 0);
            ++m_nBlinkTurns;
        }
        return 0;
    }
    if (msg == kMsgClearStatus) {
        // The panel may have been detached during the two seconds of waiting.
        if (static_cast<LONG>(lParam) != m_nClearGeneration || !m_pHost) return 0;
        if (CFenTexte* label = GetLabel(kLabelStatus)) {
            label->SetColors(RGB(0, 0, 0), CFenTexte::kNoColor);
            CRect r = AreaOf(kStatus);
            m_pHost->AddDirtyRect(&r);
            m_pHost->Refresh();
        }
        return 0;
    }
    return 0;
}

void CRecoQv::DrawBlink(BOOL lit) {
    if (!m_pSurface || !m_pSurface->m_pDib || !m_pImage || !m_pHost) return;
    CRect area = m_rcBlink;
    // The blink box is nested twice: with the panel at 100, the listening box at 40 and the blink
    // box at 5, its left edge is 145 in the host.
    area.OffsetRect(m_rcListening.left + m_rcPanel.left, m_rcListening.top + m_rcPanel.top);
    const CPoint origin = m_pHost->GetBufferOrigin();
    CDib* target = m_pSurface->m_pDib;
    // The background is restored on every turn. An unlit turn stops there, and a lit one lays its
    // transparent picture over it.
    target->Copy(area.left + origin.x, area.top + origin.y, area.Width(), area.Height(), m_pImage,
                 area.left - m_rcPanel.left, area.top - m_rcPanel.top, -1, nullptr);
    if (lit && m_pLit)
        target->Copy(area.left + origin.x, area.top + origin.y, area.Width(), area.Height(), m_pLit, 0, 0,
                     m_pLit->m_nTransparent, nullptr);
    // Only this small area is copied to the window, at once and without the host's dirty-rectangle
    // refresh.
    if (m_pHost->m_hWnd) {
        CClientDC dc(m_pHost->m_hWnd);
        m_pHost->BlitToDC(&dc, &area);
    }
}

// --- messages ---

void CRecoQv::ShowMessage(const CString& text) {
    if (CFenTexte* label = GetLabel(kLabelStatus)) label->SetText(text, nullptr, 0, TRUE, nullptr, FALSE, FALSE);
    m_nListening = 2;
    SetEvent(m_hEvent);
    SetPanelState(kAlert);
    // Holds the calling thread for half a second to keep the red text up. Messages posted by the
    // workers wait in the queue meanwhile.
    Sleep(kAlertMs);
    SetPanelState(kListening);
    m_nListening = 1;
    // Comes after the return to listening, so that the two seconds are counted from the end of the
    // alert.
    StartClearThread();
}

void CRecoQv::ShowRejected() { ShowMessage(InterfaceText(kTextRejected)); }

void CRecoQv::OnError(DWORD code) {
    // An empty text does not mean that nothing was shown: ReportError may already have opened and
    // closed a box.
    const CString text = ReportError(code);
    if (!text.IsEmpty()) {
        ShowMessage(text);
        return;
    }
    // Posted rather than sent, so the home command is not carried out inside the wrapper's call.
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, kHomeCommand, 0);
}

CString CRecoQv::ReportError(DWORD code) {
    // The category is the top byte of the code: 0x11000005 gives 17. The shift is unsigned, so the
    // range is 0 to 255.
    const int category = static_cast<int>(code >> 24);
    // An error that arrives while a box is open must not open a second one on top of it.
    if (g_bRecoMessageBox) return CString();
    switch (category) {
    case 1:
    case 2:
    case 3:
    // Categories 1 to 4 take the consecutive texts 5103 to 5106; category 3, for instance, shows
    // 5105.
    case 4: return InterfaceText(5103 + static_cast<UINT>(category - 1));
    // This also puts the panel back to its resting state, through ShowPanelReady.
    case 10: StopRecognition(); return CString();
    case 17:
    case 19:
        g_bRecoMessageBox = TRUE;
        CInformation::ShowMessage(category == 17 ? 4778 : 4780, 0, category == 17 ? 205 : 197);
        g_bRecoMessageBox = FALSE;
        return CString();
    default: break;
    }
    // Here remain 16 and everything from 20 up, shown by number. Category 18 and those below 16
    // without a case of their own stay silent.
    if (category > 15 && category != 18) {
        g_bRecoMessageBox = TRUE;
        CInformation::ShowErrorNumberAlt(static_cast<int>(code), 0);
        g_bRecoMessageBox = FALSE;
    }
    return CString();
}

void CRecoQv::NotifyView(int code) {
    if (code == 0) {
        // Code 0 is a result: the status label gets its text before the state change redraws the
        // panel.
        m_nListening = 2;
        SetEvent(m_hEvent);
        if (CFenTexte* label = GetLabel(kLabelStatus))
            label->SetText(InterfaceText(kTextResult), nullptr, 0, TRUE, nullptr, FALSE, FALSE);
        SetPanelState(kListening);
        m_nListening = 1;
    } else if (m_pNotified) {
        // Other codes are recorded for the student, but only while a view is attached and a
        // student record exists.
        if (CSuiviEleve* student = GetTrackingHost().GetStudentRecord()) {
            EvtRecoErreur event;
            event.m_code = static_cast<DWORD>(code);
            student->OnEvent(event);
        }
    }
    // The view is told last, when the panel and the student's record are already up to date.
    if (m_pNotified) m_pNotified->OnRecognition(code);
    // Asked only after the view's handler has run, as that may have started another recognition,
    // and then the panel has to go on listening. The handler may also have destroyed the wrapper,
    // hence the null test.
    if (!m_bContinuous && !(m_pReco && m_pReco->IsRunning())) {
        SetPanelState(kReady);
        m_nListening = 0;
    }
}

// --- recognition, forwarded ---

BOOL CRecoQv::PrepareQuestion(WORD question) { return m_pReco ? m_pReco->PrepareQuestion(question) : FALSE; }
BOOL CRecoQv::PrepareAnswerPart(WORD answer, WORD part) {
    return m_pReco ? m_pReco->PrepareAnswerPart(answer, part) : FALSE;
}
BOOL CRecoQv::PrepareAnswerList(const CWordArray& sentences) {
    return m_pReco ? m_pReco->PrepareAnswerList(sentences) : FALSE;
}
void CRecoQv::CancelRecognition() {
    if (m_pReco) m_pReco->CancelRecognition();
}
BOOL CRecoQv::PreparePhrase(WORD sentence) { return m_pReco ? m_pReco->PreparePhrase(sentence, TRUE) : FALSE; }
BOOL CRecoQv::PrepareWord(const CString& grammarText, int ignored) {
    return m_pReco ? m_pReco->PrepareWord(grammarText, ignored) : FALSE;
}
void CRecoQv::ClearCurrentPhrase() {
    if (m_pReco) m_pReco->ClearCurrentPhrase();
}
BOOL CRecoQv::StartDialogueRecognition(HWND window, WORD acceptLevel, const CString& wavePath) {
    // The panel shows listening before the wrapper is asked, and a FALSE answer does not change it
    // back; ShowPanelReady does that.
    SetPanelState(kListening);
    m_nListening = 1;
    return m_pReco ? m_pReco->StartDialogueRecognition(window, acceptLevel, wavePath) : FALSE;
}
BOOL CRecoQv::StartPronunciationRecognition(HWND window, const CString& wavePath) {
    SetPanelState(kListening);
    m_nListening = 1;
    return m_pReco ? m_pReco->StartPronunciationRecognition(window, wavePath) : FALSE;
}
void CRecoQv::StopRecognition() {
    ShowPanelReady();
    if (m_pReco) m_pReco->FinReco();
}
int CRecoQv::GetResult(WORD& phrase) {
    if (!m_pReco) {
        // Set even without a wrapper, so that the caller does not read an unset value.
        phrase = 0;
        return 0;
    }
    return m_pReco->GetResult(phrase);
}
BOOL CRecoQv::GetRecordedSamples(short*& samples, DWORD& count, DWORD& rate, WORD& bytesPerSample) {
    return m_pReco ? m_pReco->GetRecordedSamples(samples, count, rate, bytesPerSample) : FALSE;
}
BOOL CRecoQv::LoadExerciseVocabulary(const CString& name) {
    return m_pReco ? m_pReco->LoadExerciseVocabulary(name) : FALSE;
}
CString CRecoQv::GetExerciseVocabulary() { return m_pReco ? m_pReco->GetExerciseVocabulary() : CString(); }
BOOL CRecoQv::StartExerciseRecognition(BOOL single) {
    // Unlike the dialogue and pronunciation starts, an exercise begins from the resting state:
    // ready, or listening on a continuous panel.
    ShowPanelReady();
    return m_pReco ? m_pReco->StartExerciseRecognition(single) : FALSE;
}
BOOL CRecoQv::StartExerciseRecognitionOn(const CStringArray& texts, BOOL single) {
    ShowPanelReady();
    return m_pReco ? m_pReco->StartExerciseRecognitionOn(texts, single) : FALSE;
}
CString CRecoQv::GetAcceptedText(int level) { return m_pReco ? m_pReco->GetAcceptedText(level) : CString(); }
BOOL CRecoQv::StopExerciseRecognition() {
    const BOOL r = m_pReco ? m_pReco->StopExerciseRecognition() : FALSE;
    // The panel is hidden whatever the wrapper answered, and that answer is still returned to the
    // caller.
    SetPanelState(kHidden);
    return r;
}
BOOL CRecoQv::UnloadExerciseVocabulary() { return m_pReco ? m_pReco->UnloadExerciseVocabulary() : FALSE; }
BOOL CRecoQv::StartAcquisition() { return m_pReco ? m_pReco->StartAcquisition() : FALSE; }
void CRecoQv::StopAcquisition() {
    if (m_pReco) m_pReco->StopAcquisition();
}
// No wrapper counts as idle, so a caller that waits for idleness does not wait forever.
BOOL CRecoQv::IsEngineIdle() { return m_pReco ? m_pReco->IsIdle() : TRUE; }
// Without a wrapper the level is a fixed 150, so the value alone does not tell that there is no
// engine.
int CRecoQv::GetSignalLevel() { return m_pReco ? m_pReco->GetSignalLevel() : 150; }
BOOL CRecoQv::SetNoiseLevel(int level) { return m_pReco ? m_pReco->ChangerBruit(level) : FALSE; }
BOOL CRecoQv::HasGainControl() const { return m_pReco ? m_pReco->HasGainControl() : FALSE; }
