// The main frame: screen switching with history, and the frame commands.
#include "app/main_frame.h"

#include "app/app.h"
#include "app/home.h"
#include "app/hosts.h"
#include "app/tutor.h"
#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/settings.h"
#include "core/course/course_summary.h"
#include "core/course/exercise_catalogue.h"
#include "display/screens/sprite_screen.h"
#include "display/screens/tab_screen.h"
#include "display/widgets/information.h"
#include "platform/afx/afx_constants.h"
#include "platform/base/exception_owner.h"
#include "platform/fs/file_ops.h"
#include "platform/ui/modal_loop.h"

// Runs the window that covers the display and moves between the screens shown in it. A command
// handler picks a screen class, mostly by name, and SwitchView leaves the present screen, may
// archive it to a numbered file, and has ActivateView build the next one or, given no class, read
// the newest back. Position i in m_history belongs to history file i, so list and files must
// change together. Commands and closes that arrive during a switch or a modal loop wait until it
// is over, because the handler still on the stack uses its screen.
IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_GETMINMAXINFO()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
    ON_WM_ACTIVATEAPP()
    ON_WM_PALETTECHANGED()
    ON_WM_QUERYNEWPALETTE()
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_COMMAND(ID_FRAME_BACK, OnBack)
    ON_COMMAND(kCommandBackAlways, OnBack)
    ON_COMMAND(ID_FRAME_HOME, OnHome)
    ON_COMMAND(ID_FRAME_COURSE_CHOICE, OnCourseChoice)
    ON_COMMAND(ID_FRAME_LESSON, OnLesson)
    ON_COMMAND(kCommandDialogue, OnDialogue)
    ON_COMMAND(ID_FRAME_REFERENCE, OnReference)
    ON_COMMAND(ID_FRAME_PRONUNCIATION, OnPronunciation)
    ON_COMMAND(kCommandPronunciationChoice, OnPronunciationChoice)
    ON_COMMAND(ID_FRAME_EXERCISES, OnExercises)
    ON_COMMAND_RANGE(kCommandExerciseTypeFirst, kCommandExerciseTypeLast, OnExerciseType)
    ON_COMMAND(ID_FRAME_VIDEO, OnVideo)
    ON_COMMAND(kCommandVideoExercise, OnVideoExercise)
    ON_COMMAND(ID_FRAME_STATISTICS, OnStatistics)
    ON_COMMAND(ID_FRAME_OPTIONS, OnOptions)
    ON_COMMAND(kCommandHelpScreen, OnHelpScreen)
    ON_COMMAND(ID_FRAME_HELP, OnHelpTopic)
    ON_COMMAND(ID_FRAME_TRANSLATION, OnTranslation)
    ON_COMMAND(kCommandPresentation, OnPresentation)
    ON_COMMAND(kCommandCredits, OnCredits)
    ON_COMMAND_RANGE(kCommandScreenFirst, kCommandScreenLast, OnScreenCommand)
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_COMMAND(ID_CONTEXT_HELP, OnContextHelp)
    ON_UPDATE_COMMAND_UI(ID_FRAME_BACK, OnUpdateBack)
    ON_UPDATE_COMMAND_UI_RANGE(ID_FRAME_HOME, ID_FRAME_LESSON, OnUpdateScreenCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_FRAME_REFERENCE, ID_FRAME_EXERCISES, OnUpdateScreenCommand)
    ON_UPDATE_COMMAND_UI(ID_FRAME_VIDEO, OnUpdateVideo)
    ON_UPDATE_COMMAND_UI(ID_FRAME_TRANSLATION, OnUpdateTranslation)
    ON_UPDATE_COMMAND_UI_RANGE(ID_FRAME_STATISTICS, kCommandPresentation, OnUpdateScreenCommand)
END_MESSAGE_MAP()

namespace {

// Values the window system leaves to the framework.
constexpr WPARAM kIconSmall = 0;
constexpr WPARAM kIconBig = 1;
constexpr UINT kBarToolTips = 0x0010;

// Dereferenced unchecked, so it may be called only while the application object exists.
CPravettoApp& App() { return *GetPravettoApp(); }

// Read from the settings on each call, so a changed setting counts from the next command on.
// OnLesson and OnBack both decide by it.
BOOL IsDialogQcmEnabled() { return g_Parametres.GetProfileBool("EXERCISES", "DialogQCMEnable", FALSE); }

}  // namespace

// The answer is taken once here; OnPresentation later chooses between the marketing screen and the
// tutor by it.
CMainFrame::CMainFrame() { m_bMarketingAvailable = kestrova::app::IsMarketingAvailable() ? 1 : 0; }

CMainFrame::~CMainFrame() = default;

// The extended style is cleared after the base class has filled in its own, so that none of the
// base's bits survive.
BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    cs.dwExStyle = 0;
    return TRUE;
}

// Left empty so that the framework does not arrange bars and view over the client area; LayoutView
// places them around the centred page instead.
void CMainFrame::RecalcLayout(BOOL) {}

// WM_CREATE arrives inside CreateEx, so the task bar exists before the page buffer does;
// LayoutView therefore checks for the buffer. The style argument is ignored, and FALSE means that
// the window or the buffer could not be made.
BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD, CWnd* pParentWnd, CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    CString strings;
    strings.LoadString(nIDResource);
    // A frame's resource string may hold several parts parted by line breaks, of which the first
    // is the title: "A\nB" gives "A". Without a break the whole string is kept.
    if (int nl = strings.Find('\n'); nl >= 0) strings = strings.Left(nl);
    m_strTitle = strings;
    WNDCLASSA existing{};
    // A class name can be registered only once per instance, so a class that is already there is
    // used as it is.
    if (!GetClassInfoA(AfxGetInstanceHandle(), kestrova::app::kProgramName, &existing)) {
        WNDCLASSA wc{};
        // Without CS_DBLCLKS the window would get two single clicks and no double-click message.
        wc.style = CS_DBLCLKS | CS_BYTEALIGNWINDOW;
        wc.lpfnWndProc = AfxWndProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hIcon = AfxGetApp()->LoadIcon(nIDResource);
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        // A system colour serves as a class brush as its index plus one, since index 0 would
        // otherwise read as no brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        wc.lpszClassName = kestrova::app::kProgramName;
        RegisterClassA(&wc);
    }
    CPravettoApp& app = App();
    // The window covers the display; the page (the application's screen
    // size after the display-mode choice) is centred in it.
    HDC screen = ::GetDC(nullptr);
    // The colour depth is bits per plane times planes: 8 bits on 1 plane give 8, 1 bit on 4 planes
    // gives 4.
    const int bits = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
    const int displayWidth = ::GetDeviceCaps(screen, HORZRES), displayHeight = ::GetDeviceCaps(screen, VERTRES);
    ::ReleaseDC(nullptr, screen);
    if (!CreateEx(0, kestrova::app::kProgramName, g_CourseConfig.GetFormatName(), WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                  displayWidth, displayHeight, pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr, pContext))
        return FALSE;
    // The buffer has the size of the page, not of the display; LayoutView computes the margins
    // from the difference.
    if (!m_buffer.Create(app.m_nScreenWidth, app.m_nScreenHeight, bits)) return FALSE;
    LoadAccelTable(MAKEINTRESOURCEA(nIDResource));
    HICON icon = AfxGetApp()->LoadIcon(nIDResource);
    SendMessage(WM_SETICON, kIconBig, reinterpret_cast<LPARAM>(icon));
    SendMessage(WM_SETICON, kIconSmall, reinterpret_cast<LPARAM>(icon));
    return TRUE;
}

// Returning -1 makes CreateEx fail, and LoadFrame with it. The task bar starts hidden, and
// LayoutView shows it for a screen that has one.
int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    if (!m_taskBar.Create(this, 127, CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP | kBarToolTips, kTaskBarId)) return -1;
    m_taskBar.ShowWindow(SW_HIDE);
    ::SetPropA(m_hWnd, kestrova::app::kProgramName, reinterpret_cast<HANDLE>(1));
    return 0;
}

// Takes back the window property set in OnCreate while the handle is still valid, then empties the
// history before the base class finishes.
void CMainFrame::OnDestroy() {
    ::RemovePropA(m_hWnd, kestrova::app::kProgramName);
    // The history is this session's: none of it is left behind for the next.
    for (INT_PTR i = 0; i < static_cast<INT_PTR>(m_history.size()); ++i) ::DeleteFileA(GetHistoryFile(i));
    // File names come from positions in the list, so the list is cleared only after the files are
    // deleted.
    m_history.clear();
    CFrameWnd::OnDestroy();
}

// The active view may be a tab inside a screen, so it is asked for the screen that holds it. The
// result is null when no view of this family is active, and callers must check.
CVueBase* CMainFrame::GetTopScreen() const {
    auto* view = dynamic_cast<CVueBase*>(GetActiveView());
    return view ? view->GetTopScreen() : nullptr;
}

// `index` is a position in m_history. Writing, reading and deleting all build the name here, which
// is what keeps an entry and its file matched.
CString CMainFrame::GetHistoryFile(INT_PTR index) const {
    return g_Parametres.GetWritableFolder() + "undo." + FormatNumber(static_cast<WORD>(index), 3);
}

// ---- switching

void CMainFrame::KeepScreen(CVueBase* screen) {
    // The new entry takes the next free position: with two entries held, 0 and 1, the screen goes
    // to file 2.
    const INT_PTR index = static_cast<INT_PTR>(m_history.size());
    const CString path = GetHistoryFile(index);
    try {
        CFile file;
        // Open fills this object with the cause of a failure. When thrown, it belongs to the catch
        // below; after a successful open it is deleted here.
        CFileException* error = new CFileException;
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, error)) throw error;
        error->Delete();
        CArchive ar(&file, CArchive::store, 4096);
        ar.WriteObject(screen);
        // Closing the archive writes out what is left in its 4096-byte buffer, so it must come
        // before the file is closed.
        ar.Close();
        file.Close();
        // Added last, so an exception in an earlier step leaves the list as it was, without an
        // entry for a half-written file.
        m_history.push_back(screen->GetRuntimeClass());
    } catch (CException* raw) {
        // No entry for a screen that could not be kept: Back goes on working
        // with the entries before it.
        CaughtException<CException> e(raw);
        ::DeleteFileA(path);
        CInformation::ShowErrorNumber(4, 0);
    }
}

// The gate for commands. A closing frame swallows them, a running switch queues them for
// EndSwitch, and a modal loop has them posted again after it ends. TRUE reports the command as
// handled in these cases.
BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (m_bClosing) return TRUE;
    if (m_nSwitching > 0) {
        m_deferredCommands.emplace_back(wParam, lParam);
        return TRUE;
    }
    if (kestrova::ui::modal_loops_running() > 0) {
        // The handler that runs the loop still holds its screen.
        kestrova::ui::post_after_modal_loops(m_hWnd, WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return CFrameWnd::OnCommand(wParam, lParam);
}

// Switches can nest: when SwitchView falls back to OnHome, the count goes from 1 to 2, the inner
// end brings it to 1 and returns, and the outer end reaches 0. The commands are posted, not run
// here, so they start after the switching handler has returned.
void CMainFrame::EndSwitch() {
    if (--m_nSwitching > 0) return;
    for (const auto& [wParam, lParam] : m_deferredCommands) PostMessage(WM_COMMAND, wParam, lParam);
    m_deferredCommands.clear();
    // Posted after the queued commands, so the close comes behind them in the message queue.
    if (m_bCloseDeferred) {
        m_bCloseDeferred = FALSE;
        PostMessage(WM_CLOSE);
    }
}

// A null `next` means going back to the newest history entry. `keep` asks for the present screen
// to be stored; going back must pass FALSE, or the screen being left would be stored on top and
// read straight back.
void CMainFrame::SwitchView(CRuntimeClass* next, BOOL keep) {
    // A frame being closed makes no screen.
    if (m_bClosing) return;
    // The destructor calls EndSwitch on each way out, exceptions included; a count left above zero
    // would queue every later command for good.
    struct Switching {
        CMainFrame* frame;
        explicit Switching(CMainFrame* f) : frame(f) { ++frame->m_nSwitching; }
        ~Switching() { frame->EndSwitch(); }
    } switching(this);
    AfxGetApp()->DoWaitCursor(1);
    try {
        if (CVueBase* top = GetTopScreen()) {
            top->Deactivate();
            top->Leave();
            // Both must agree: the command that switches and the screen itself. The screen is
            // archived after Leave, so the file holds its state as left.
            if (keep && top->KeepInHistory()) KeepScreen(top);
        }
        // ActivateView turns its own failures into FALSE and has not yet touched the old window
        // then, so the top screen is still the one left above and can be resumed.
        if (!ActivateView(next))
            if (CVueBase* top = GetTopScreen()) ResumeScreen(top);
    } catch (CException* raw) {
        CaughtException<CException> e(raw);
        // A failed switch falls back to the home screen. If home itself fails, the frame closes
        // instead, which also ends what would be an endless recursion.
        if (next != RUNTIME_CLASS(CPravettoView)) {
            OnHome();
        } else {
            if (CVueBase* top = GetTopScreen()) {
                top->Deactivate();
                top->Leave();
            }
            // Posted, so that the close is handled after this switch has unwound.
            PostMessage(WM_CLOSE);
        }
    }
    AfxGetApp()->DoWaitCursor(-1);
}

// The class is looked up by its registered name. An unknown name, or a class that is no screen,
// gives the message before the present screen is deactivated, so that screen simply stays.
void CMainFrame::SwitchViewByName(LPCSTR className, BOOL keep) {
    CRuntimeClass* next = CRuntimeClass::FromName(className);
    if (!next || !next->IsDerivedFrom(RUNTIME_CLASS(CVueBase))) {
        CInformation::ShowErrorNumber(4, 0);
        return;
    }
    SwitchView(next, keep);
}

void CMainFrame::ResumeScreen(CVueBase* screen) {
    // The screen was left for a switch that did not happen: it comes back
    // as it was entered, rather than staying on the page unloaded. Leaving
    // detached the title strip, which then went to the screen that failed:
    // this one takes it back, as a screen that is switched to takes it.
    if (auto* view = dynamic_cast<CBufferView*>(screen)) {
        view->AddControl(&m_title);
        m_title.Attach(view);
    }
    // Enter, layout, Activate is the same order as for a newly made screen. A screen that refuses
    // to enter is neither laid out nor activated.
    if (!screen->Enter()) return;
    LayoutView();
    screen->Activate();
}

// Returns TRUE once the new screen has replaced the old one. On FALSE the error has been shown,
// the unfinished screen released, and the old screen is still the active view.
BOOL CMainFrame::ActivateView(CRuntimeClass* next) {
    CVueBase* old = GetTopScreen();
    // Asked of the old screen while it still exists, and only with a course file open. The object
    // belongs to this method, which deletes it on both ways out.
    CContexte* context = (old && App().CurrentCourseFile) ? old->GetContext() : nullptr;
    if (g_Parametres.TestMode) CInformation::ShowTestMessage(CContexte::GetDebugText(context));
    CCreateContext create;
    create.m_pCurrentDoc = old ? old->GetDocument() : nullptr;
    CVueBase* screen = nullptr;
    BOOL windowMade = FALSE;
    try {
        if (next) {
            // Going to the class that is newest in the history drops that entry. Choosing the
            // exercises while on CExercice, for example, first stores that screen, then removes it
            // here if there is a context, so Back does not lead to the same kind of screen.
            if (context && !m_history.empty() && next == m_history.back()) DropHistoryTop();
            CObject* made = next->CreateObject();
            screen = dynamic_cast<CVueBase*>(made);
            if (!screen) {
                // `screen` is null in this case, so the catch below could not release the object.
                delete made;
                AfxThrowUserException();
            }
            if (!screen->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, 0, &create))
                AfxThrowUserException();
            windowMade = TRUE;
            // Given before Enter, so the screen can load by it. It may be null. A screen read back
            // from the history gets no context here, as its state comes from the archive.
            screen->SetContext(context);
        } else {
            if (m_history.empty()) AfxThrowUserException();
            // Built before the entry is removed, because the name depends on the size: three
            // entries mean file 2.
            const CString path = GetHistoryFile(static_cast<INT_PTR>(m_history.size()) - 1);
            // An entry whose file cannot be read is dropped: the message comes
            // once and Back then reaches the entry before it.
            m_history.pop_back();
            CFile file;
            CFileException* error = new CFileException;
            if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, error)) {
                ::DeleteFileA(path);
                // Ownership passes to the outer catch, as with the other exceptions thrown here.
                throw error;
            }
            error->Delete();
            try {
                CArchive ar(&file, CArchive::load, 4096);
                // ReadObject itself throws when the stored class does not derive from CVueBase,
                // which is what makes the static cast valid. It can still return null for a stored
                // null pointer, hence the test further down.
                screen = static_cast<CVueBase*>(ar.ReadObject(RUNTIME_CLASS(CVueBase)));
                ar.Close();
            } catch (CException*) {
                // The entry has already been removed, so its file must go as well. The rethrow
                // leaves message and clean-up to the outer catch.
                file.Close();
                ::DeleteFileA(path);
                throw;
            }
            file.Close();
            ::DeleteFileA(path);
            if (!screen) AfxThrowUserException();
            if (!screen->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, 0, &create))
                AfxThrowUserException();
            windowMade = TRUE;
        }
        // The title strip is attached before Enter, so the screen has it while it sets itself up.
        screen->AddControl(&m_title);
        if (!screen->Enter()) AfxThrowUserException();
    } catch (CException* raw) {
        CaughtException<CException> e(raw);
        CInformation::ShowErrorNumber(4, 0);
        if (screen) {
            // A screen with a window is released through the window; delete is for one that never
            // got that far.
            if (windowMade && screen->m_hWnd)
                screen->DestroyWindow();
            else
                delete screen;
        }
        delete context;
        return FALSE;
    }
    delete context;
    // From here on nothing is undone. The new screen becomes active and visible before the old one
    // is hidden, so the frame is not left bare between the two.
    SetActiveView(screen, TRUE);
    screen->ShowWindow(SW_SHOW);
    if (old) old->ShowWindow(SW_HIDE);
    screen->SetDlgCtrlID(kPaneFirst);
    // Destroyed only now that the frame's active view is the new screen, and before the layout,
    // which asks for the top screen again.
    if (old) old->DestroyWindow();
    LayoutView();
    screen->Activate();
    return TRUE;
}

// For an entry that is skipped, not read. The path is built first, since it depends on the size
// before the removal; an empty history is left alone.
void CMainFrame::DropHistoryTop() {
    if (m_history.empty()) return;
    const CString path = GetHistoryFile(static_cast<INT_PTR>(m_history.size()) - 1);
    ::DeleteFileA(path);
    m_history.pop_back();
}

// The first screen already exists as the active view, so nothing is created or replaced here; it
// only goes through Enter, show, layout and Activate.
void CMainFrame::StartFirstView() {
    CVueBase* top = GetTopScreen();
    if (!top) return;
    top->Enter();
    top->ShowWindow(SW_SHOW);
    CPravettoApp& app = App();
    // Without a current course the title strip gets an empty language.
    m_title.SetLanguage(app.m_pCurrentCourse ? app.m_pCurrentCourse->GetLanguage() : CString());
    LayoutView();
    top->Activate();
}

// Does nothing until there are both a screen and a page buffer.
void CMainFrame::LayoutView() {
    CVueBase* top = GetTopScreen();
    if (!top || !m_buffer.m_pDib) return;
    HDC screen = ::GetDC(nullptr);
    const int width = ::GetDeviceCaps(screen, HORZRES);
    const int height = ::GetDeviceCaps(screen, VERTRES);
    ::ReleaseDC(nullptr, screen);
    const int bufferWidth = m_buffer.m_pDib->GetWidth();
    const int bufferHeight = m_buffer.m_pDib->GetHeight();
    CRect page;
    // Half the difference goes to each side: a 1024 x 768 buffer on a 1920 x 1080 display gives
    // left 448, top 156, right 1472 and bottom 924. A buffer larger than the display gives
    // negative offsets, cutting both sides alike.
    page.left = (width - bufferWidth) / 2;
    page.top = (height - bufferHeight) / 2;
    page.right = page.left + bufferWidth;
    page.bottom = page.top + bufferHeight;
    CRect area = page;
    if (top->HasTaskBar()) {
        // `area` goes in by address so that the bar can take its strip from it, while `page` stays
        // whole; the screen is then laid out in what `area` holds.
        m_taskBar.Layout(&area, &m_buffer, page, 0, 0);
        // Shown without activation, so the bar does not take the focus from the screen.
        if (!m_taskBar.IsWindowVisible()) m_taskBar.ShowWindow(SW_SHOWNOACTIVATE);
    } else if (m_taskBar.IsWindowVisible()) {
        m_taskBar.ShowWindow(SW_HIDE);
    }
    CRect out;
    top->Layout(&out, &m_buffer, area.left, area.top, area.right, area.bottom, 0, 0);
    // The button is set from the screen now on top, as the previous one may have left it in the
    // other state.
    if (top->IsTranslationShown())
        m_taskBar.SetTranslationPressed();
    else
        m_taskBar.SetTranslationReleased();
    if (m_taskBar.IsWindowVisible()) m_taskBar.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ---- messages

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
    CPravettoApp& app = App();
    LONG w = app.m_nScreenWidth, h = app.m_nScreenHeight;
    // A page wider than 1024 is held to at most 1024 x 768: 1280 x 1024 becomes 1024 x 768, while
    // 800 x 600 stays as it is.
    if (w > 1024) {
        w = 1024;
        h = std::min<LONG>(h, 768);
    }
    info->ptMaxSize = {w, h};
    // Equal smallest and largest sizes leave the user nothing to resize.
    info->ptMinTrackSize = {w, h};
    info->ptMaxTrackSize = {w, h};
    info->ptMaxPosition = {0, 0};
}

// Paints four black strips around the screen's window and leaves its own area alone, so it does
// not flicker. The side strips take the full height, the top and bottom ones just the width
// between them.
BOOL CMainFrame::OnEraseBkgnd(CDC* pDC) {
    CVueBase* top = GetTopScreen();
    if (!top) return FALSE;
    CRect client, view;
    GetClientRect(&client);
    top->GetWindowRect(&view);
    // GetWindowRect answers in display coordinates, while the strips are drawn in the frame's.
    ScreenToClient(&view);
    CBrush black(RGB(0, 0, 0));
    pDC->FillRect(CRect(client.left, client.top, view.left, client.bottom), &black);
    pDC->FillRect(CRect(view.right, client.top, client.right, client.bottom), &black);
    pDC->FillRect(CRect(view.left, client.top, view.right, view.top), &black);
    pDC->FillRect(CRect(view.left, view.bottom, view.right, client.bottom), &black);
    return TRUE;
}

LRESULT CMainFrame::OnDisplayChange(WPARAM, LPARAM) {
    CPravettoApp& app = App();
    // During a full-screen video the change is ignored, and frame and buffer keep their sizes.
    if (app.m_bFullScreenVideo) return 0;
    HDC screen = ::GetDC(nullptr);
    const int width = ::GetDeviceCaps(screen, HORZRES);
    const int height = ::GetDeviceCaps(screen, VERTRES);
    const int bits = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
    ::ReleaseDC(nullptr, screen);
    // The order matters: the window covers the new display, the application chooses its page size,
    // the buffer is made in that size, and only then can the layout centre it.
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER);
    if (!app.NegotiateDisplayMode(FALSE, TRUE)) return 0;
    if (!m_buffer.Create(app.m_nScreenWidth, app.m_nScreenHeight, bits)) return 0;
    LayoutView();
    Invalidate();
    UpdateWindow();
    return 0;
}

void CMainFrame::OnActivateApp(BOOL bActive, DWORD dwThreadID) {
    CFrameWnd::OnActivateApp(bActive, dwThreadID);
    // Losing the foreground deactivates the screen without leaving it, so it stays loaded and
    // Activate alone brings it back.
    if (CVueBase* top = GetTopScreen()) {
        if (bActive)
            top->Activate();
        else
            top->Deactivate();
    }
}

void CMainFrame::OnPaletteChanged(CWnd* pFocusWnd) {
    CFrameWnd::OnPaletteChanged(pFocusWnd);
    CVueBase* top = GetTopScreen();
    // The window that caused the change is not told of it; answering its own change could set off
    // another, without end.
    if (top && pFocusWnd != top)
        top->SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(pFocusWnd ? pFocusWnd->m_hWnd : nullptr), 0);
}

BOOL CMainFrame::OnQueryNewPalette() {
    // The screen gets its turn first, but its reply is not used: the base class gives the answer.
    if (CVueBase* top = GetTopScreen()) top->SendMessage(WM_QUERYNEWPALETTE);
    return CFrameWnd::OnQueryNewPalette();
}

void CMainFrame::OnClose() {
    if (m_bClosing) return;
    // Every modal loop ends first, with its cancel answer, and none starts
    // any more: a closing program asks nothing. Commands kept before the
    // close still come first.
    kestrova::ui::end_modal_loops();
    // EndSwitch posts the close again when the outermost switch ends.
    if (m_nSwitching > 0) {
        m_bCloseDeferred = TRUE;
        return;
    }
    if (kestrova::ui::modal_loops_running() > 0) {
        // Their callers still hold their screens: the close comes back once
        // the outermost loop has returned.
        kestrova::ui::post_after_modal_loops(m_hWnd, WM_CLOSE, 0, 0);
        return;
    }
    // From here on OnCommand swallows commands and SwitchView makes no screen, so nothing new
    // starts while the present screen is left.
    m_bClosing = TRUE;
    kestrova::app::MarkShutdownStep(0);
    if (CVueBase* top = GetTopScreen()) {
        top->Deactivate();
        top->Leave();
    }
    // Copied because the base class may destroy the frame, and this object with it; no member may
    // be read afterwards until IsWindow has shown that the window is still there.
    const HWND self = m_hWnd;
    CFrameWnd::OnClose();
    // Still there: the close was declined. Otherwise the frame is gone.
    if (::IsWindow(self)) {
        m_bClosing = FALSE;
        kestrova::ui::resume_modal_loops();
    }
}

void CMainFrame::OnPaint() {
    // An iconic frame is drawn by the desktop's own window list, never here.
    Default();
}

// ---- commands

void CMainFrame::OnBack() {
    if (m_history.empty()) return;
    CRuntimeClass* newest = m_history.back();
    const CString name = newest->m_lpszClassName;
    // The newest entry is the dialogue variant that the setting no longer selects, for example
    // CDialogue after DialogQCMEnable was turned on. It is dropped unread, and OnLesson chooses
    // anew.
    if ((name == "CDialogue" && IsDialogQcmEnabled()) || (name == "CDialogueCompre" && !IsDialogQcmEnabled())) {
        DropHistoryTop();
        OnLesson();
        return;
    }
    SwitchView(nullptr, FALSE);
}

void CMainFrame::OnHome() {
    // Every file goes, a missing one included; the history is always emptied
    // so that no entry is left without its file.
    for (INT_PTR i = 0; i < static_cast<INT_PTR>(m_history.size()); ++i) ::DeleteFileA(GetHistoryFile(i));
    m_history.clear();
    CPravettoApp& app = App();
    if (app.m_pCurrentCourse) m_title.SetLanguage(app.m_pCurrentCourse->GetLanguage());
    // The screen being left is not kept, so home starts with an empty history and Back disabled.
    SwitchView(RUNTIME_CLASS(CPravettoView), FALSE);
}

void CMainFrame::OnCourseChoice() { SwitchViewByName("CVueXCours", TRUE); }

// From the dialogue the lesson command leads on to CDiaporama. Elsewhere a synthesis context that
// came from the statistics asks for CDialogue whatever the setting says, and otherwise the setting
// decides.
void CMainFrame::OnLesson() {
    CVueBase* top = GetTopScreen();
    CContexte* context = top ? top->GetContext() : nullptr;
    CRuntimeClass* dialogue = CRuntimeClass::FromName("CDialogue");
    LPCSTR next;
    if (top && dialogue && top->IsKindOf(dialogue))
        next = "CDiaporama";
    else if (auto* synthesis = DYNAMIC_DOWNCAST(CContexteSynthese, context); synthesis && synthesis->m_bFromStatistics)
        next = "CDialogue";
    else if (IsDialogQcmEnabled())
        next = "CDialogueCompre";
    else
        next = "CDialogue";
    // Deleted only after the choice, because `synthesis` points to the same object.
    delete context;
    SwitchViewByName(next, TRUE);
}

void CMainFrame::OnDialogue() { SwitchViewByName("CDialogue", TRUE); }

void CMainFrame::OnReference() { SwitchViewByName("CVueGramDico", TRUE); }

// The context is fetched only to decide whether practice is possible, and is deleted before the
// switch. When it is not possible, the choice screen opens.
void CMainFrame::OnPronunciation() {
    CVueBase* top = GetTopScreen();
    if (!top) return;
    CContexte* context = top->GetContext();
    const BOOL training = kestrova::app::CanPractisePronunciation(context);
    delete context;
    SwitchViewByName(training ? "CEntraineDlg" : "CVueChoixPronon", TRUE);
}

// On the training screen this leads to the choice of what to practise; from any other screen it
// acts as OnPronunciation.
void CMainFrame::OnPronunciationChoice() {
    CVueBase* top = GetTopScreen();
    if (!top) return;
    CRuntimeClass* training = CRuntimeClass::FromName("CEntraineDlg");
    if (training && top->IsKindOf(training)) {
        SwitchViewByName("CVueChoixPronon", TRUE);
        return;
    }
    OnPronunciation();
}

void CMainFrame::OnExercises() { SwitchViewByName("CExercice", TRUE); }

void CMainFrame::OnExerciseType(UINT id) {
    // This id opens the pronunciation and leaves the catalogue's current type as it is.
    if (id == 3807) {
        OnPronunciation();
        return;
    }
    // The type is the distance from the first id, so the third id of the range gives 2. It is set
    // before the switch so that the new screen finds it; without a catalogue the screen opens all
    // the same.
    if (CListeExercice* catalogue = App().m_pListeExercice) catalogue->SetCurrentType(id - kCommandExerciseTypeFirst);
    SwitchViewByName("CExercice", TRUE);
}

void CMainFrame::OnVideo() { SwitchViewByName("CVueVideo", TRUE); }
void CMainFrame::OnVideoExercise() { SwitchViewByName("CVueVideoEx", TRUE); }
void CMainFrame::OnStatistics() { SwitchViewByName("CDialogueStatistiques", TRUE); }
void CMainFrame::OnOptions() { SwitchViewByName("CVueOptions", TRUE); }
void CMainFrame::OnHelpScreen() { SwitchViewByName("CVueHelp", TRUE); }

namespace {

POINT CursorPosition() {
    POINT at{};
    ::GetCursorPos(&at);
    return at;
}

}  // namespace

void CMainFrame::OnHelpTopic() {
    // Topic 1 is shown when the active view is not a sprite screen.
    DWORD context = 1;
    // The frame's active view itself: a tab once a click inside it made it
    // active, else the screen holding it.
    if (auto* sprite = dynamic_cast<CVueSprite*>(GetActiveView())) context = sprite->GetHelpId();
    App().WinHelp(context, HELP_CONTEXT);
}

void CMainFrame::OnTranslation() {
    CVueBase* top = GetTopScreen();
    // A screen that has the command disabled keeps its translation as it is.
    if (!top || !top->IsCommandEnabled(ID_FRAME_TRANSLATION)) return;
    const BOOL shown = !top->IsTranslationShown();
    if (shown)
        m_taskBar.SetTranslationPressed();
    else
        m_taskBar.SetTranslationReleased();
    top->ShowTranslation(shown);
}

void CMainFrame::OnPresentation() {
    if (m_bMarketingAvailable)
        SwitchViewByName("CMarketing", TRUE);
    else
        LaunchTutor();
}

void CMainFrame::OnCredits() { SwitchView(RUNTIME_CLASS(CVueCredit), TRUE); }

void CMainFrame::OnScreenCommand(UINT id) {
    // Posted, not sent, so the screen handles it after this handler has returned.
    if (CVueBase* top = GetTopScreen()) top->PostMessage(WM_COMMAND, id, 0);
}

LRESULT CMainFrame::OnCommandHelp(WPARAM, LPARAM lParam) {
    // F1: without a context of its own, the element under the mouse on a
    // sprite screen; a popup when that is not the screen's own topic.
    DWORD context = static_cast<DWORD>(lParam);
    UINT command = HELP_CONTEXT;
    if (context == 0)
        if (auto* sprite = dynamic_cast<CVueSprite*>(GetActiveView())) {
            POINT at = CursorPosition();
            // The screen's help hit is made where the mouse is now: without
            // it, the last one (a context menu's, say) would answer.
            sprite->ScreenToClient(&at);
            sprite->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(at.x, at.y));
            // `command` goes in by address, so the screen can choose the kind of help together
            // with the topic.
            context = sprite->GetContextHelp(&command);
        }
    // FALSE tells the framework that the request was not handled.
    if (context == 0) return FALSE;
    App().WinHelp(context, command);
    return TRUE;
}

void CMainFrame::OnContextHelp() {
    // Help mode runs until the user has picked something. A result of -1 asks for the default help
    // and 0 means that there is nothing to show.
    const DWORD context = DoHelpMode();
    if (context == static_cast<DWORD>(-1)) {
        SendMessage(WM_COMMAND, ID_DEFAULT_HELP, 0);
        return;
    }
    if (context == 0) return;
    UINT command = HELP_CONTEXT;
    if (auto* sprite = dynamic_cast<CVueSprite*>(GetActiveView()))
        if (context != sprite->GetHelpId()) command = HELP_CONTEXTPOPUP;
    App().WinHelp(context, command);
}

// An empty history disables Back whatever the screen says; otherwise the screen decides.
void CMainFrame::OnUpdateBack(CCmdUI* pCmdUI) {
    if (m_history.empty()) {
        pCmdUI->Enable(FALSE);
        return;
    }
    if (CVueBase* top = GetTopScreen()) pCmdUI->Enable(top->IsCommandEnabled(ID_FRAME_BACK));
}

// Shared by several id ranges, so the id comes from the item being updated. Without a screen the
// item keeps its state.
void CMainFrame::OnUpdateScreenCommand(CCmdUI* pCmdUI) {
    if (CVueBase* top = GetTopScreen()) pCmdUI->Enable(top->IsCommandEnabled(pCmdUI->m_nID));
}

void CMainFrame::OnUpdateVideo(CCmdUI* pCmdUI) {
    // Two conditions must hold: the screen allows the command, and the application reports a
    // video.
    if (CVueBase* top = GetTopScreen()) pCmdUI->Enable(top->IsCommandEnabled(ID_FRAME_VIDEO) && App().HasVideo());
}

void CMainFrame::OnUpdateTranslation(CCmdUI* pCmdUI) {
    CVueBase* top = GetTopScreen();
    if (!top) return;
    pCmdUI->Enable(top->IsCommandEnabled(ID_FRAME_TRANSLATION));
    // The update also brings the button back in step when the screen changed its translation
    // without OnTranslation.
    if (top->IsTranslationShown())
        m_taskBar.SetTranslationPressed();
    else
        m_taskBar.SetTranslationReleased();
}
