/*
 * Supplies the neutral answers a screen gives until a derived class overrides them, and decides
 * which frame commands apply. IsCommandEnabled first asks IsNavigationAllowed, which reads the
 * flag strings of the course and of the settings under the screen's name, then checks what the
 * command needs from the display host, the configuration or the screen itself. Create links a
 * screen to its parent screen, and Layout records its rectangle.
 */
#include "display/screens/screen_base.h"

#include "core/config/course_config.h"
#include "core/config/settings.h"
#include "display/screens/display_host.h"
#include "platform/afx/menu_object.h"
#include "platform/ui/menu.h"

namespace {

// The frame commands the navigation flags stand for, in the flags' order.
constexpr UINT kNavigationCommands[] = {ID_FRAME_BACK,  ID_FRAME_HOME,        ID_FRAME_VIDEO,      ID_FRAME_PRONUNCIATION,
                                        ID_FRAME_LESSON, ID_FRAME_EXERCISES,   ID_FRAME_REFERENCE,  ID_FRAME_TRANSLATION,
                                        ID_FRAME_STATISTICS, ID_FRAME_OPTIONS, ID_FRAME_HELP};

// The flag at position 2 x i; a position past a short string counts as the
// default's '1'.
char FlagAt(const CString& flags, int i) {
    // Flags sit at even positions with one character between them: in "1,0,1", i = 1 reads
    // position 2, a '0'.
    const int at = 2 * i;
    return at < flags.GetLength() ? flags[at] : '1';
}

}  // namespace

IMPLEMENT_SERIAL(CVueBase, CFormView, 1)

BEGIN_MESSAGE_MAP(CVueBase, CFormView)
    ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

CVueBase::CVueBase() : CVueBase("", IDD_SCREEN_FORM) {}

CVueBase::CVueBase(LPCTSTR name, UINT idd) : CFormView(idd), m_lpszName(name ? name : "") {}

CVueBase::~CVueBase() = default;

void CVueBase::Serialize(CArchive&) {}

BOOL CVueBase::KeepInHistory() { return TRUE; }
BOOL CVueBase::HasTaskBar() { return TRUE; }
void CVueBase::AddControl(CInterfaceControle*) {}

CString CVueBase::GetCaption() {
    DisplayHost& host = GetDisplayHost();
    return host.HasCurrentCourse() ? host.GetCurrentCourseTitle() : CString();
}

CString CVueBase::GetTitle() { return CString(); }
BOOL CVueBase::CanTranslate() { return FALSE; }

void CVueBase::Layout(CRect* out, CDibDC*, int left, int top, int right, int bottom, int, int) {
    // The rectangle is recorded even without a window; the buffer and the origin are ignored here.
    if (m_hWnd) MoveWindow(left, top, right - left, bottom - top, TRUE);
    m_rcView = CRect(left, top, right, bottom);
    if (out) *out = m_rcView;
}

BOOL CVueBase::Enter() { return TRUE; }
BOOL CVueBase::Leave() { return TRUE; }
BOOL CVueBase::Activate() { return TRUE; }
BOOL CVueBase::Deactivate() { return TRUE; }
CContexte* CVueBase::GetContext() { return nullptr; }
void CVueBase::SetContext(CContexte*) {}

BOOL CVueBase::IsNavigationAllowed(UINT command) {
    int i = 0;
    while (i < static_cast<int>(std::size(kNavigationCommands)) && kNavigationCommands[i] != command) ++i;
    // ID_FRAME_VIDEO is entry 2, so its flag is character 4; ID_FRAME_COURSE_CHOICE is not in the
    // table and passes here.
    if (i == static_cast<int>(std::size(kNavigationCommands))) return TRUE;
    if (FlagAt(g_CourseConfig.GetNavigation(m_lpszName), i) == '0') return FALSE;
    return FlagAt(g_Parametres.GetNavigation(m_lpszName), i) == '1';
}

BOOL CVueBase::IsCommandEnabled(UINT command) {
    if (!IsNavigationAllowed(command)) return FALSE;
    DisplayHost& host = GetDisplayHost();
    switch (command) {
        case ID_FRAME_COURSE_CHOICE:
            return host.HasSeveralHomeImages();
        case ID_FRAME_LESSON:
        case ID_FRAME_REFERENCE:
        case ID_FRAME_PRONUNCIATION:
        case ID_FRAME_EXERCISES:
        case ID_FRAME_STATISTICS:
            return host.HasCurrentCourse();
        case ID_FRAME_VIDEO:
            return host.HasVideo();
        case ID_FRAME_TRANSLATION:
            // CanTranslate is FALSE in this class, so the command stays off until a screen
            // overrides it, whatever the setting.
            return g_Parametres.GetProfileBool("PRO", "TranslationEnable", TRUE) && CanTranslate();
        case ID_FRAME_HELP:
            return g_CourseConfig.IsHelpEnabled();
        default:
            return TRUE;
    }
}

BOOL CVueBase::ShowTranslation(BOOL show) {
    m_bTranslationShown = show != 0;
    return m_bTranslationShown;
}

BOOL CVueBase::IsTranslationShown() { return m_bTranslationShown; }

BOOL CVueBase::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD, const RECT& rect, CWnd* pParentWnd,
                      UINT nID, CCreateContext* pContext) {
    // Set before the window is created, so handlers that run during creation already find the
    // parent screen; another kind of parent leaves the pointer as it was.
    if (pParentWnd && pParentWnd->IsKindOf(RUNTIME_CLASS(CVueBase)))
        m_pParentScreen = static_cast<CVueBase*>(pParentWnd);
    // The caller's style is ignored: a screen is created as a visible child.
    const BOOL created =
        CFormView::Create(lpszClassName, lpszWindowName, WS_CHILD | WS_VISIBLE, rect, pParentWnd, nID, pContext);
    if (created) SetWindowText(GetRuntimeClass()->m_lpszClassName);
    return created;
}

void CVueBase::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT mis) {
    if (mis && mis->CtlType == ODT_MENU) {
        // The item id is tried as a menu handle, which is what it holds for a submenu; ids that
        // IsMenu rejects go to the base class.
        const HMENU menu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(mis->itemID));
        if (::IsMenu(menu)) {
            if (CMenu* object = CMenu::FromHandle(menu)) {
                object->MeasureItem(mis);
                return;
            }
        }
    }
    CFormView::OnMeasureItem(nIDCtl, mis);
}
