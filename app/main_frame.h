#pragma once
// CMainFrame: the one top-level window. It shows one screen at a time,
// switches screens in the screen base's order, keeps the screens the Back
// command returns to in history files of the writable folder, owns the back
// buffer, the title strip and the task bar, and carries out the frame
// commands. Screens of other areas are created by their class names; a name
// the program does not hold is reported (4746 with 4) and nothing changes.
#include <utility>
#include <vector>

#include "app/task_bar.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/screen_base.h"
#include "display/widgets/title_strip.h"
#include "platform/afx/afx.h"

class CContexte;

// Frame commands beyond the screen base's.
enum : UINT {
    kCommandPresentation = 3797,
    kCommandExerciseTypeFirst = 3798,
    kCommandExerciseTypeLast = 3808,
    kCommandPronunciationChoice = 3810,
    kCommandBackAlways = 3811,
    kCommandDialogue = 3812,
    kCommandVideoExercise = 3902,
    kCommandHelpScreen = 5010,
    kCommandCredits = 5026,
    kCommandScreenFirst = 50,
    kCommandScreenLast = 52,
};

// The pane id of the active screen.
constexpr UINT kPaneFirst = 0xE900;
// The task bar's control id.
constexpr UINT kTaskBarId = 0xE820;

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_POPUP, CWnd* pParentWnd = nullptr,
                   CCreateContext* pContext = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The frame lays its screen and bar out itself (LayoutView).
    void RecalcLayout(BOOL bNotify = TRUE) override;

    void SwitchView(CRuntimeClass* next, BOOL keep);
    // SwitchView to a screen class named by the program; a class not in the
    // program shows 4746 with 4 and leaves the current screen as it is.
    void SwitchViewByName(LPCSTR className, BOOL keep);
    BOOL ActivateView(CRuntimeClass* next);
    void DropHistoryTop();
    void StartFirstView();
    void LayoutView();

    // The active view, or the screen that contains it; null without one.
    CVueBase* GetTopScreen() const;
    CString GetHistoryFile(INT_PTR index) const;
    const std::vector<CRuntimeClass*>& GetHistory() const { return m_history; }
    CDibDC& GetBackBuffer() { return m_buffer; }
    CBarreDesTaches& GetTaskBar() { return m_taskBar; }
    CTitreVue& GetTitleStrip() { return m_title; }

    // The fields, in the class's order.
    CBarreDesTaches m_taskBar;
    CTitreVue m_title;
    std::vector<CRuntimeClass*> m_history;
    CDibDC m_buffer;
    BYTE m_bMarketingAvailable = 0;

protected:
    // Archives the screen into a new history entry; a screen that cannot be
    // written leaves no entry (4746 with 4).
    void KeepScreen(CVueBase* screen);
    // Puts a screen that was left back on the page after a failed switch.
    void ResumeScreen(CVueBase* screen);
    // A screen being left or destroyed may wait in a message loop of its own
    // (the recognizer finishing), and a screen's handler may run a modal loop
    // (a menu, a box, a dialog, the waiting dialog of a course switch). A
    // frame command or a close reaching the frame from there would destroy
    // the screen or the frame under the code that waits: during a switch
    // they are kept and posted again once it is over, inside modal loops
    // once the outermost has returned; a close also ends the modal loops
    // first. Once closing has begun, commands are dropped.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void EndSwitch();
    int m_nSwitching = 0;
    BOOL m_bClosing = FALSE;
    BOOL m_bCloseDeferred = FALSE;
    std::vector<std::pair<WPARAM, LPARAM>> m_deferredCommands;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
    afx_msg BOOL OnQueryNewPalette();
    afx_msg void OnClose();
    afx_msg void OnPaint();

    afx_msg void OnBack();
    afx_msg void OnHome();
    afx_msg void OnCourseChoice();
    afx_msg void OnLesson();
    afx_msg void OnDialogue();
    afx_msg void OnReference();
    afx_msg void OnPronunciation();
    afx_msg void OnPronunciationChoice();
    afx_msg void OnExercises();
    afx_msg void OnExerciseType(UINT id);
    afx_msg void OnVideo();
    afx_msg void OnVideoExercise();
    afx_msg void OnStatistics();
    afx_msg void OnOptions();
    afx_msg void OnHelpScreen();
    afx_msg void OnHelpTopic();
    afx_msg void OnTranslation();
    afx_msg void OnPresentation();
    afx_msg void OnCredits();
    afx_msg void OnScreenCommand(UINT id);
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    afx_msg void OnContextHelp();

    afx_msg void OnUpdateBack(CCmdUI* pCmdUI);
    afx_msg void OnUpdateScreenCommand(CCmdUI* pCmdUI);
    afx_msg void OnUpdateVideo(CCmdUI* pCmdUI);
    afx_msg void OnUpdateTranslation(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};
