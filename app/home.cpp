// The home screen, its document and the credits screen.
#include "app/home.h"

#include "app/app.h"
#include "app/hosts.h"
#include "app/tutor.h"
#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/course/course_summary.h"
#include "display/text/credits_text.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "platform/base/clock.h"
#include "platform/base/tick.h"
#include "app/main_frame.h"
#include "platform/gdi/afx_gdi.h"
#include "platform/gdi/text_watch.h"

// Adapts two sprite screens to the application's state. The home screen makes sure the course list
// is usable when it is built, then disables buttons once its screen file is loaded. The credits
// screen renders its text once while its sprites are built, and from then on a timer only moves a
// position and marks the area dirty. Drawing plays the rendered picture at that position, so timer
// and painting share nothing but the scroll fields.
IMPLEMENT_DYNCREATE(CPravettoDoc, CDocument)

BOOL CPravettoDoc::OnNewDocument() { return CDocument::OnNewDocument() ? TRUE : FALSE; }

// ---- home

IMPLEMENT_SERIAL(CPravettoView, CVueSprite, 1)

CPravettoView::CPravettoView() : CVueSprite("Acc", IDD_SCREEN_FORM) {
    CPravettoApp* app = GetPravettoApp();
    if (!app) return;
    const CResumeCours* course = app->m_pCurrentCourse;
    // A course can vanish between two visits, for example with a removed drive. The list is then
    // read again and the choice cleared, so that no later step opens a folder that is gone.
    if (!course || !IsDirectory(course->GetPath() + course->GetFolderName())) {
        app->LoadCourses();
        app->m_pCurrentCourse = nullptr;
    }
}

BOOL CPravettoView::Deactivate() {
    if (CPravettoApp* app = GetPravettoApp()) app->m_exos.StopSound();
    CVueSprite::Deactivate();
    return TRUE;
}

void CPravettoView::Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                           int originY) {
    CBufferView::Layout(out, backBuffer, left, top, right, bottom, originX, originY);
    // The buttons come from the screen file, so FindButton has to wait until this has run.
    LoadScreen(g_CourseConfig.MakeScreenFileName("Acc"));
    CPravettoApp* app = GetPravettoApp();
    if (app) {
        CObArray* selection = app->m_courses.SelectCourses(CString(), 0);
        const INT_PTR usable = selection ? selection->GetSize() : 0;
        delete selection;
        // With fewer than two courses there is nothing to choose. A missing list counts as zero
        // courses.
        if (usable < 2)
            if (CBoutonDeSprite* b = FindButton(ID_FRAME_COURSE_CHOICE)) b->Enable(FALSE);
        if (!app->HasVideo())
            if (CBoutonDeSprite* b = FindButton(ID_FRAME_VIDEO)) b->Enable(FALSE);
    }
    if (!kestrova::app::IsMarketingAvailable()) {
        // Without the marketing part the presentation button gets text 5025 and is enabled only
        // while a tutor is present.
        if (CBoutonDeSprite* b = FindButton(kCommandPresentation)) {
            b->m_nTextId = 5025;
            b->Enable(IsTutorPresent());
        }
    }
    *out = m_rcView;
}

// ---- credits

IMPLEMENT_DYNCREATE(CVueCredit, CVueSprite)

BEGIN_MESSAGE_MAP(CVueCredit, CVueSprite)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CVueCredit::CVueCredit() : CVueSprite("CREDI", IDD_SCREEN_FORM) {}

CVueCredit::~CVueCredit() { delete m_pContext; }

// Keeps a copy, so the caller's context stays the caller's. Null is ignored and leaves the earlier
// context in place.
void CVueCredit::SetContext(CContexte* context) {
    if (!context) return;
    delete m_pContext;
    m_pContext = context->Clone();
}

// Hands out a fresh copy that the caller must delete, or null when none was set.
CContexte* CVueCredit::GetContext() { return m_pContext ? m_pContext->Clone() : nullptr; }

CString CVueCredit::GetTitle() { return GetUiText(5026); }

void CVueCredit::Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                        int originY) {
    Freeze();
    CBufferView::Layout(out, backBuffer, left, top, right, bottom, originX, originY);
    LoadScreen(g_CourseConfig.MakeScreenFileName("CREDI"));
    Unfreeze();
    *out = m_rcView;
}

void CVueCredit::BuildSprites(StorageStack* screenFile) {
    const CRect intro = screenFile->GetLayoutRect(kCreditsIntroText);
    if (CFenTexte* text = GetTextWindows().CreateFenTexte(&intro, kCreditsIntroText, this, 1, TRUE, FALSE, TRUE))
        text->SetText(g_CourseConfig.GetIntroText(), nullptr, 0, TRUE, nullptr, TRUE, FALSE);
    LoadSprite(screenFile, kCreditsPicture);
    m_scrollArea = screenFile->GetLayoutRect(kCreditsScrollArea);
    CPravettoApp* app = GetPravettoApp();
    CTexteCredit* credits = app ? app->m_pCredits : nullptr;
    if (credits) {
        credits->Render(m_scrollArea.right - m_scrollArea.left, m_scrollArea.bottom - m_scrollArea.top,
                        GetBackBuffer());
        // The full height of the text, for example 40 lines of 20 pixels make 800. OnTimer needs
        // it to tell when the last line has left the area; without credits it stays 0.
        m_nPictureHeight = credits->GetLineCount() * credits->GetLineHeight();
    }
    m_nScrollPosition = m_scrollArea.bottom;
}

BOOL CVueCredit::Activate() {
    CVueSprite::Activate();
    SetTimer(kCreditsTimer, 50, nullptr);
    // The start time is taken anew on each activation, so the credits begin again from the bottom
    // edge when the screen is shown again.
    m_dwStartTime = GetTickCount();
    m_nScrollPosition = m_scrollArea.bottom;
    return TRUE;
}

BOOL CVueCredit::Deactivate() {
    KillTimer(kCreditsTimer);
    CVueSprite::Deactivate();
    return TRUE;
}

void CVueCredit::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kCreditsTimer) {
        const DWORD now = GetTickCount();
        // The position is worked out from the time passed, not by counting messages, so late or
        // merged timer messages cause a jump and no slowing down. Unsigned subtraction stays right
        // when the tick count wraps round to zero.
        const DWORD elapsed = now - m_dwStartTime;
        m_nScrollPosition = m_scrollArea.bottom - static_cast<int32_t>(elapsed / 50);
        // With the area from 100 to 400 and a picture 800 high, the run restarts once the position
        // falls below -700, which is 1101 steps or about 55 seconds.
        if (m_nScrollPosition < m_scrollArea.top - m_nPictureHeight) {
            m_dwStartTime = now;
            m_nScrollPosition = m_scrollArea.bottom;
        }
        AddDirtyRect(&m_scrollArea);
    }
    // Passed on for every timer, so that the timers of the base class keep working.
    CVueSprite::OnTimer(nIDEvent);
}

void CVueCredit::Draw(const RECT* clip) {
    CVueSprite::Draw(clip);
    CPravettoApp* app = GetPravettoApp();
    CTexteCredit* credits = app ? app->m_pCredits : nullptr;
    CDibDC* buffer = GetBackBuffer();
    if (!credits || !credits->GetMetaFile() || !buffer) return;
    const CPoint origin = GetBufferOrigin();
    CRect area(m_scrollArea);
    // The clip region is in device coordinates, unlike the layout rectangle, so the buffer's
    // origin is added first.
    area.OffsetRect(origin);
    CRgn clipRegion;
    clipRegion.CreateRectRgnIndirect(&area);
    buffer->SelectClipRgn(&clipRegion);
    // Moves the picture's zero point: with an origin of 60 and a position of 300 it starts at 360.
    // The old origin and an empty clip are put back afterwards, since the buffer is shared with
    // the other drawing.
    const CPoint previous = buffer->SetViewportOrg(area.left, origin.y + m_nScrollPosition);
    {
        // The credits' colours are their own, whatever the course's ground.
        const kestrova::gdi::GivenColours given;
        buffer->PlayMetaFile(credits->GetMetaFile());
    }
    buffer->SetViewportOrg(previous);
    buffer->SelectClipRgn(nullptr);
}
