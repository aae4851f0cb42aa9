#pragma once
// CVueBase: the root of every screen. Its virtual operations are the
// contract between the main frame and the screens: the frame creates a
// screen, hands it the place in the course, has it lay itself out into the
// shared back buffer, starts and stops it, asks whether a frame command
// applies, archives it into the back history and destroys it, always in
// this order:
//   leaving A: Deactivate, Leave, (KeepInHistory: archived), GetContext;
//   entering B: CreateObject + Create (or ReadObject + Create), SetContext
//   (new screens only), AddControl (the title strip), Enter, Layout (after
//   HasTaskBar), IsTranslationShown, Activate.
// Derived classes add their virtual operations after the last one of their
// base; the order below is fixed.
#include "platform/afx/view.h"
#include "platform/base/cstring.h"
#include "platform/base/geometry.h"

class CContexte;
class CDibDC;
class CInterfaceControle;

// The form template of every screen (an empty form).
constexpr UINT IDD_SCREEN_FORM = 127;

// Frame commands the screens know by number.
enum : UINT {
    ID_FRAME_BACK = 3784,
    ID_FRAME_HOME = 3785,
    ID_FRAME_COURSE_CHOICE = 3786,
    ID_FRAME_LESSON = 3787,
    ID_FRAME_REFERENCE = 3789,
    ID_FRAME_PRONUNCIATION = 3790,
    ID_FRAME_EXERCISES = 3791,
    ID_FRAME_VIDEO = 3792,
    ID_FRAME_TRANSLATION = 3793,
    ID_FRAME_STATISTICS = 3794,
    ID_FRAME_OPTIONS = 3795,
    ID_FRAME_HELP = 3796,
};

class CVueBase : public CFormView {
    DECLARE_SERIAL(CVueBase)
public:
    // The name is kept as a pointer (a constant string): the stem of the
    // screen file and the key of the screen's navigation flags.
    CVueBase(LPCTSTR name, UINT idd);
    ~CVueBase() override;

    void Serialize(CArchive& ar) override;

    // 1..16, in this order.
    virtual BOOL KeepInHistory();
    virtual BOOL HasTaskBar();
    virtual void AddControl(CInterfaceControle* control);
    virtual CString GetCaption();
    virtual CString GetTitle();
    virtual BOOL CanTranslate();
    virtual void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                        int originY);
    virtual BOOL Enter();
    virtual BOOL Leave();
    virtual BOOL Activate();
    virtual BOOL Deactivate();
    // A new context the caller owns, or NULL.
    virtual CContexte* GetContext();
    // The argument stays the caller's.
    virtual void SetContext(CContexte* context);
    virtual BOOL IsCommandEnabled(UINT command);
    virtual BOOL ShowTranslation(BOOL show);
    virtual BOOL IsTranslationShown();

    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;

    // The course's '0' forbids a command whatever the settings say;
    // otherwise only the settings' '1' allows it. Commands outside the
    // navigation table are allowed.
    BOOL IsNavigationAllowed(UINT command);

    CVueBase* GetParentScreen() const { return m_pParentScreen; }
    // The parent screen when there is one, else this screen.
    CVueBase* GetTopScreen() { return m_pParentScreen ? m_pParentScreen : this; }
    LPCTSTR GetName() const { return m_lpszName; }

    // The fields, in the class's order.
    CVueBase* m_pParentScreen = nullptr;
    CRect m_rcView;
    LPCTSTR m_lpszName;
    BYTE m_bTranslationShown = 0;

protected:
    // The runtime class's own creation: an empty name and the form 127.
    CVueBase();

    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    DECLARE_MESSAGE_MAP()
};
