/*
 * Shows the installed courses that have a home picture, six to a page with their titles, and opens
 * the one chosen. BuildCourseList fills parallel lists of pictures and titles, and Activate turns
 * the current page of them into sprites and text windows. With more than 18 courses a language
 * button limits the list to one language and unfolds into a column of languages. Layout loads the
 * screen file that the later steps read their rectangles and sprites from. Opening runs the course
 * switch in a worker behind a wait dialog, then posts the home command.
 */
#include "reference/course_choice_screen.h"

#include <algorithm>
#include <memory>

#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/course/course_list.h"
#include "core/course/course_summary.h"
#include "core/session/cursor_mode.h"
#include "core/session/session_host.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "display/widgets/information.h"
#include "display/widgets/wait_dialog.h"
#include "media/engine_locator.h"
#include "media/reco_front.h"
#include "media/reco_wrapper.h"
#include "platform/afx/message_map.h"
#include "platform/afx/win_thread.h"
#include "platform/base/exception_owner.h"
#include "platform/fs/archive.h"
#include "reference/course_pages.h"

using kestrova::reference::CourseSlotRectIds;
using kestrova::reference::NextCoursePage;
using kestrova::reference::PageOfSelection;
using kestrova::reference::PreviousCoursePage;

namespace {

constexpr UINT kNextPage = 10460, kPrevPage = 10461, kOpenCourse = 10462;
constexpr UINT kPageDown = 51, kPageUp = 50;
constexpr UINT kCommandHome = 3785;
constexpr UINT kTitleText = 5011;
// The picture sprite and the title window of a slot share one id, 1281 to 1286 for the six slots,
// so either is found from the slot number.
constexpr UINT kFirstSlotId = 1281;
constexpr UINT kTitleBox = 10570;
constexpr UINT kLanguageColumn = 6001;
// A language button's id is this base plus the language id. OnLButtonDown subtracts it again to
// get the language's name.
constexpr UINT kLanguageButtonBase = 2000;
constexpr int kCoursesForLanguageList = 18;
constexpr int kPageSize = 6;
constexpr int kFrameMargin = 6;
constexpr COLORREF kCurrentColour = RGB(0, 128, 0);
constexpr COLORREF kSelectedColour = RGB(40, 67, 158);
constexpr COLORREF kTitleColour = RGB(0, 0, 0);
constexpr int kTitleFontIndex = 13;
constexpr int kTitlePoints = 20;

kestrova::session::SessionHost& Session() { return kestrova::session::GetSessionHost(); }

// Removes every trailing backslash, so a folder made of nothing else becomes empty.
CString WithoutSlash(CString folder) {
    while (!folder.IsEmpty() && folder[folder.GetLength() - 1] == '\\') folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

CString CourseFolder(const CResumeCours& course) {
    CString root = course.GetPath();
    if (!root.IsEmpty() && root[root.GetLength() - 1] != '\\') root += '\\';
    return WithoutSlash(root + course.GetFolderName());
}

// The letter leads the file name: for folder D:\Basic and letter E the path is D:\Basic\image\E,
// then the resolution prefix, then Home.bmp.
CString PicturePath(const CResumeCours& course, char colour) {
    CString path;
    path.Format("%s\\image\\%c%sHome.bmp", (LPCSTR)CourseFolder(course), colour, g_CourseConfig.GetResolutionPrefix());
    return path;
}

UINT LanguageButtonOf(const CString& code) {
    return kLanguageButtonBase + static_cast<UINT>(CTexteLangue::LanguageIdFromName(code));
}

// The courses of a language (all when empty), as the list gives them.
std::unique_ptr<CObArray> Courses(const CString& language) {
    // The caller owns the array but not the courses in it, as a CObArray does not delete its
    // elements. It is null without an installed list, so callers test it.
    CCoursLst* installed = Session().Courses();
    return std::unique_ptr<CObArray>(installed ? installed->SelectCourses(language, 0) : nullptr);
}

// Posted rather than sent, so the command is handled after the constructor, layout or click that
// asked for it has returned.
void PostToMain(UINT command) {
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, command, 0);
}

// What the course switch hands its worker, and what comes back of it.
struct SwitchRequest {
    HWND window = nullptr;
    // Kept apart from the text because an exception that is not a CException sets this and leaves
    // the text empty.
    bool failed = false;
    CString error;
};

}  // namespace

// Restoring from an archive runs the default constructor first, so Serialize loads over a list
// that has just been built.
IMPLEMENT_SERIAL(CVueXCours, CVueSprite, 1)

BEGIN_MESSAGE_MAP(CVueXCours, CVueSprite)
ON_COMMAND(kNextPage, OnNextPage)
ON_COMMAND(kPageDown, OnNextPage)
ON_COMMAND(kPrevPage, OnPrevPage)
ON_COMMAND(kPageUp, OnPrevPage)
ON_COMMAND(kOpenCourse, OnOpenCourse)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDBLCLK()
ON_MESSAGE(WM_ENGINEREOPEN, OnReopenRecognizer)
END_MESSAGE_MAP()

CVueXCours::CVueXCours() : CVueSprite("ChoC", IDD_SCREEN_FORM) {
    kestrova::session::SessionHost& session = Session();
    if (!session.Courses()) return;
    // A current course whose folder has gone is dropped and the list loaded again, so the screen
    // does not start on a course that cannot be opened.
    if (!session.CurrentCourse() || !IsDirectory(CourseFolder(*session.CurrentCourse()))) {
        session.LoadCourses();
        session.SetCurrentCourse(nullptr);
    }
    // Counted over every language: the total decides whether the language list is needed at all.
    // Above 18 the array cannot be empty, so taking its first element below is sound.
    const auto all = Courses(CString());
    const int installed = all ? static_cast<int>(all->GetSize()) : 0;
    if (installed > kCoursesForLanguageList) {
        m_bLanguageList = 1;
        if (session.CurrentCourse())
            m_strLanguage = session.CurrentCourse()->GetLanguage();
        else
            m_strLanguage = static_cast<CResumeCours*>((*all)[0])->GetLanguage();
        m_nSelectedLanguage = LanguageButtonOf(m_strLanguage);
    }
    m_strStartLanguage = m_strLanguage;
    // A single course leaves nothing to choose, so the program goes straight home. Enter deals
    // with an empty list.
    if (!BuildCourseList() && m_nTotal == 1) PostToMain(kCommandHome);
    if (m_bLanguageList) BuildLanguageList();
    // Taken last, because both builds above may change the selected language. From here on it
    // marks the language the screen started with.
    m_nCurrentLanguage = m_nSelectedLanguage;
}

CVueXCours::~CVueXCours() = default;

void CVueXCours::Serialize(CArchive& ar) {
    CVueSprite::Serialize(ar);
    if (ar.IsStoring()) {
        // Loading reads these in the same order and widths, so a field added here must be added
        // there at the same place.
        ar << m_strStartLanguage << m_strLanguage;
        ar << static_cast<DWORD>(m_bLanguageList) << static_cast<DWORD>(m_bLanguagesShown);
        ar << static_cast<DWORD>(m_nSelectedLanguage) << static_cast<DWORD>(m_nCurrentLanguage);
        ar << static_cast<DWORD>(m_nTotal) << static_cast<DWORD>(m_nOnPage) << static_cast<DWORD>(m_nFirst)
           << static_cast<DWORD>(m_nSelected);
        for (const CStringArray* list : {&m_pictures, &m_titles}) {
            ar.WriteCount(static_cast<DWORD_PTR>(list->GetSize()));
            for (INT_PTR i = 0; i < list->GetSize(); ++i) ar << (*list)[i];
        }
        // Written only with the language list on. The flag stands earlier in the stream, so
        // loading knows whether to expect these.
        if (m_bLanguageList) {
            ar.WriteCount(static_cast<DWORD_PTR>(m_languageButtons.GetSize()));
            for (INT_PTR i = 0; i < m_languageButtons.GetSize(); ++i) ar << m_languageButtons[i];
        }
        return;
    }
    DWORD wanted = 0, shown = 0, selectedLanguage = 0, currentLanguage = 0, total = 0, onPage = 0, first = 0,
          selected = 0;
    ar >> m_strStartLanguage >> m_strLanguage >> wanted >> shown >> selectedLanguage >> currentLanguage >> total >>
        onPage >> first >> selected;
    m_bLanguageList = wanted != 0;
    m_bLanguagesShown = shown != 0;
    m_nSelectedLanguage = selectedLanguage;
    m_nCurrentLanguage = currentLanguage;
    for (CStringArray* list : {&m_pictures, &m_titles}) {
        const DWORD_PTR count = ar.ReadCount();
        list->RemoveAll();
        for (DWORD_PTR i = 0; i < count; ++i) {
            CString s;
            ar >> s;
            list->Add(s);
        }
    }
    if (m_bLanguageList) {
        const DWORD_PTR count = ar.ReadCount();
        m_languageButtons.RemoveAll();
        for (DWORD_PTR i = 0; i < count; ++i) {
            WORD id = 0;
            ar >> id;
            m_languageButtons.Add(id);
        }
    }
    // The archive is the student's place; a list that no longer holds it
    // (courses removed meanwhile) keeps the one just built.
    const int archivedTotal = static_cast<int>(std::min<INT_PTR>(m_pictures.GetSize(), m_titles.GetSize()));
    // The archived total must match the shorter of the two lists and the selection must lie inside
    // it: of 12 courses index 11 passes and 12 throws. An empty list with selection 0 throws as
    // well.
    if (static_cast<int>(total) != archivedTotal || static_cast<int>(selected) >= archivedTotal)
        AfxThrowArchiveException(CArchiveException::badIndex);
    m_nTotal = archivedTotal;
    m_nSelected = static_cast<int>(selected);
    // The page is worked out again from the checked total. The archived count of courses on the
    // page is read just to keep the stream in step.
    const auto page = PageOfSelection(m_nTotal, static_cast<int>(first));
    m_nFirst = page.first;
    m_nOnPage = page.onPage;
    (void)onPage;
}

CString CVueXCours::GetTitle() { return GetUiText(kTitleText); }

// From 16 bits of colour the E picture is preferred and the L one is the fallback; below that only
// L is tried. An empty result keeps the course off the list. The path also identifies a course in
// Layout and OnOpenCourse.
CString CVueXCours::GetHomePicturePath(const CResumeCours& course) {
    const char colour = g_CourseConfig.GetColorDepth() >= 16 ? 'E' : 'L';
    CString path = PicturePath(course, colour);
    if (FileExists(path)) return path;
    if (colour == 'E') {
        path = PicturePath(course, 'L');
        if (FileExists(path)) return path;
    }
    return CString();
}

// Rebuilds both lists, the selection and the page, and returns FALSE when there is nothing to
// choose: no language list and fewer than two courses.
BOOL CVueXCours::BuildCourseList() {
    // The font was fitted to the old titles, so Activate has to measure the new ones.
    m_bTitleFontFitted = false;
    m_nSelected = -1;
    m_titles.RemoveAll();
    m_pictures.RemoveAll();
    const CResumeCours* open = Session().CurrentCourse();
    const auto courses = Courses(m_bLanguageList ? m_strLanguage : CString());
    if (courses) {
        for (CObject* o : *courses) {
            const auto* course = static_cast<CResumeCours*>(o);
            const CString picture = GetHomePicturePath(*course);
            if (picture.IsEmpty()) continue;
            if (open && open->GetFolderName().CompareNoCase(course->GetFolderName()) == 0) {
                // The size before the picture is added is the index this course is about to get.
                m_nSelected = static_cast<int>(m_pictures.GetSize());
                m_nSelectedLanguage = LanguageButtonOf(course->GetLanguage());
            }
            // Picture and title are added together, so one index serves both lists.
            m_pictures.Add(picture);
            m_titles.Add(course->GetTitle());
        }
    }
    // Stays -1 when the open course is not listed, while the selection falls back to 0. The two
    // then differ and the open button is enabled.
    m_nCurrent = m_nSelected;
    if (m_nSelected < 0) m_nSelected = 0;
    m_nTotal = static_cast<int>(m_pictures.GetSize());
    const auto page = PageOfSelection(m_nTotal, m_nSelected);
    m_nFirst = page.first;
    m_nOnPage = page.onPage;
    // With a language list even one course or none counts as a choice, since another language can
    // be picked.
    return !(!m_bLanguageList && m_nTotal < 2);
}

void CVueXCours::BuildLanguageList() {
    m_nSelectedLanguage = LanguageButtonOf(m_strLanguage);
    m_languageButtons.RemoveAll();
    CCoursLst* installed = Session().Courses();
    if (!installed) return;
    for (WORD i = 0; i < installed->GetCount(); ++i) {
        const CLangueRsm* group = installed->GetAt(static_cast<SHORT>(i));
        if (!group) continue;
        const WORD id = static_cast<WORD>(LanguageButtonOf(group->GetName()));
        bool known = false;
        // Groups that map to the same language id share one button.
        for (INT_PTR k = 0; k < m_languageButtons.GetSize(); ++k) known = known || m_languageButtons[k] == id;
        if (!known) m_languageButtons.Add(id);
    }
}

void CVueXCours::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                        int originY) {
    CBufferView::Layout(out, buffer, left, top, right, bottom, originX, originY);
    LoadScreen(g_CourseConfig.MakeScreenFileName("ChoC"));
    // The student's place (a page left for another screen and restored, or
    // a layout again) stays when its course is still listed.
    const CString keptPicture = m_nSelected >= 0 && m_nSelected < m_pictures.GetSize() ? m_pictures[m_nSelected] : CString();
    // BuildCourseList resets the selection and the page, so both are saved before it runs.
    const int keptFirst = m_nFirst;
    if (!BuildCourseList() && m_nTotal == 1) PostToMain(kCommandHome);
    for (int i = 0; i < m_nTotal && !keptPicture.IsEmpty(); ++i) {
        if (m_pictures[i] != keptPicture) continue;
        m_nSelected = i;
        // The old page is kept while the course is still on it: with a first index of 6, course 9
        // keeps the page, while course 13 gets a page worked out from its own index.
        const auto page = PageOfSelection(m_nTotal, keptFirst <= i && i < keptFirst + kPageSize ? keptFirst : i);
        m_nFirst = page.first;
        m_nOnPage = page.onPage;
        break;
    }
    if (m_bLanguageList) {
        // BuildLanguageList resets the selected language from m_strLanguage, so the value is
        // carried across the call.
        const UINT selectedLanguage = m_nSelectedLanguage;
        BuildLanguageList();
        m_nSelectedLanguage = selectedLanguage;
    }
    // A negative x marks the origin as unread, so it is taken from the screen file just loaded.
    m_columnOrigin = CPoint(-1, -1);
    if (out) *out = m_rcView;
}

BOOL CVueXCours::Enter() {
    CVueSprite::Enter();
    if (m_nTotal == 0) PostToMain(kCommandHome);
    return TRUE;
}

BOOL CVueXCours::Leave() {
    // Coming back to the screen finds the column folded.
    m_bLanguagesShown = 0;
    return CVueSprite::Leave();
}

BOOL CVueXCours::IsSelectionCurrent() const {
    // The index alone is not enough: it starts from 0 again in each language.
    return m_nSelectedLanguage == m_nCurrentLanguage && m_nSelected == m_nCurrent;
}

CPoint CVueXCours::LanguageColumnOrigin() {
    if (m_columnOrigin.x >= 0) return m_columnOrigin;
    // Set before the model is loaded, so a model that fails leaves the column at 0,0 and is not
    // tried on every call.
    m_columnOrigin = CPoint(0, 0);
    std::unique_ptr<CSprite> model;
    try {
        model.reset(CSprite::CreateFromStorage(&m_screenFile, static_cast<int>(kLanguageColumn)));
    } catch (CException* raw) {
        CaughtException<CException> e(raw);
    }
    if (model) {
        CRect r;
        model->GetRect(&r, FALSE);
        m_columnOrigin = CPoint(model->GetX(), model->GetY());
        // The model's height is the distance between buttons, so this method has to run before
        // ShowLanguageColumn places any.
        m_nColumnStep = r.Height();
    }
    return m_columnOrigin;
}

void CVueXCours::RemoveLanguageButtons() {
    for (INT_PTR i = 0; i < m_languageButtons.GetSize(); ++i) RemoveSprite(m_languageButtons[i]);
    // Removed by its own id as well, in case it is not among the listed buttons.
    RemoveSprite(m_nSelectedLanguage);
}

void CVueXCours::ShowLanguageColumn() {
    const CPoint origin = LanguageColumnOrigin();
    for (INT_PTR i = 0; i < m_languageButtons.GetSize(); ++i) {
        const UINT id = m_languageButtons[i];
        if (!FindSprite(id)) {
            try {
                LoadSprite(&m_screenFile, static_cast<int>(id));
            } catch (CException* raw) {
                CaughtException<CException> e(raw);
                continue;
            }
        }
        // The place comes from the index: the third button stands two steps below the origin, and
        // a sprite that failed to load leaves a gap.
        if (CSprite* s = FindSprite(id)) s->MoveTo(origin.x, origin.y + static_cast<int>(i) * m_nColumnStep);
    }
    m_bLanguagesShown = 1;
}

// Activate removes the page buttons when one page is enough, so a change of language has to fetch
// them again.
void CVueXCours::ReloadPageButtons() {
    RemoveButton(kNextPage);
    RemoveButton(kPrevPage);
    // Tries Bouton1, Bouton2 and so on until one cannot be created, so the numbering in the screen
    // file must have no gap. Buttons other than the two page buttons are freed at once.
    for (int n = 1;; ++n) {
        CString name;
        name.Format("Bouton%d", n);
        auto button = std::make_unique<CBoutonDeSprite>();
        if (!button->Create(this, &m_screenFile, name)) break;
        if (button->GetCommand() == kNextPage || button->GetCommand() == kPrevPage) m_buttons.Add(button.release());
    }
}

void CVueXCours::RemovePage() {
    // Clears all six slots rather than m_nOnPage, because the page shown before may have held more
    // courses than the new one.
    for (UINT slot = 0; slot < kPageSize; ++slot) {
        RemoveSprite(kFirstSlotId + slot);
        if (m_pTextWindows) m_pTextWindows->DestroyById(kFirstSlotId + slot);
    }
}

// Finds one size at which every title fits, by setting each in a hidden window and keeping the
// smallest font used. Runs once per course list.
void CVueXCours::FitTitleFont() {
    if (m_bTitleFontFitted) return;
    m_bTitleFontFitted = true;
    m_titleFont.CreateCopy(TableFont(kTitleFontIndex));
    m_titleFont.SetSize(kTitlePoints, FALSE, TRUE);
    const CRect box = m_screenFile.GetLayoutRect(static_cast<int>(kTitleBox));
    // Half the title box's height, the same size Activate gives each title window.
    const CRect measure(0, 0, box.Width(), box.Height() / 2);
    CListeFenTexte measuring;
    CFenTexte* window = measuring.CreateFenTexte(&measure, 0, this, 1, FALSE, FALSE, TRUE);
    if (!window) return;
    window->Show(0);
    for (INT_PTR i = 0; i < m_titles.GetSize(); ++i) {
        window->SetText(m_titles[i], &m_titleFont, 0, TRUE, nullptr, FALSE, FALSE);
        const CPolice* used = window->GetPolice();
        // The window shrank its own copy: the next titles start from it.
        if (used && used != &m_titleFont && used->GetSize() < m_titleFont.GetSize()) {
            m_titleFont.CreateCopy(*used, used->GetRatio());
            m_titleFont.UpdateMetrics();
        }
    }
    measuring.RemoveAll();
}

void CVueXCours::ColourTitle(int index) {
    // Also turns away -1, the value of m_nCurrent when the open course is not listed.
    if (index < m_nFirst || index >= m_nFirst + m_nOnPage || !m_pTextWindows) return;
    auto* title = dynamic_cast<CFenTexte*>(GetControl(kFirstSlotId + static_cast<UINT>(index - m_nFirst)));
    if (!title) return;
    COLORREF colour = kTitleColour;
    // The open course's colour wins over the selection's, and only in the language the screen
    // started with.
    if (index == m_nCurrent && m_nSelectedLanguage == m_nCurrentLanguage)
        colour = kCurrentColour;
    else if (index == m_nSelected)
        colour = kSelectedColour;
    title->SetColors(colour, CFenTexte::kNoColor);
}

BOOL CVueXCours::Activate() {
    // Leaves before Freeze, so Freeze and Unfreeze stay paired.
    if (!m_bLanguageList && m_nTotal < 2) return TRUE;
    Freeze();
    if (m_bLanguagesShown) {
        ShowLanguageColumn();
    } else if (m_bLanguageList && m_languageButtons.GetSize() >= 2 && !FindSprite(m_nSelectedLanguage)) {
        try {
            // Folded, the chosen language's button stands alone at the top of the column. With
            // fewer than two languages none is shown.
            LoadSprite(&m_screenFile, static_cast<int>(m_nSelectedLanguage));
            const CPoint origin = LanguageColumnOrigin();
            if (CSprite* s = FindSprite(m_nSelectedLanguage)) s->MoveTo(origin.x, origin.y);
        } catch (CException* raw) {
            CaughtException<CException> e(raw);
        }
    }
    if (m_nTotal > kPageSize) {
        if (CBoutonDeSprite* b = FindButton(kPrevPage)) b->SetEnabled(m_nFirst > 0);
        // With 14 courses, Next is enabled at a first index of 6, which is below 8, and disabled
        // at 12.
        if (CBoutonDeSprite* b = FindButton(kNextPage)) b->SetEnabled(m_nFirst < m_nTotal - kPageSize);
    } else {
        RemoveButton(kNextPage);
        RemoveButton(kPrevPage);
    }
    // The new sprites and titles reuse the slot ids, so the old ones go first.
    RemovePage();
    FitTitleFont();
    const CRect box = m_screenFile.GetLayoutRect(static_cast<int>(kTitleBox));
    // The rectangles depend on how many courses are on the page, so a short page has its own
    // arrangement.
    const std::vector<UINT> slots = CourseSlotRectIds(m_nOnPage);
    for (int i = 0; i < m_nOnPage && i < static_cast<int>(slots.size()); ++i) {
        const int index = m_nFirst + i;
        const CRect r = m_screenFile.GetLayoutRect(static_cast<int>(slots[i]));
        const UINT id = kFirstSlotId + static_cast<UINT>(i);
        // Stays 0 when the picture cannot be loaded, which moves the title up to the top of the
        // slot.
        int pictureHeight = 0;
        // Owned here until AddSprite takes it, so a failed load frees it.
        auto picture = std::make_unique<CSprite>(id, nullptr);
        try {
            picture->LoadFromFile(m_pictures[index], TRUE);
            picture->MoveTo(r.left, r.top);
            CRect pr;
            picture->GetRect(&pr, FALSE);
            pictureHeight = pr.Height();
            AddSprite(picture.release());
            AddDirtyRect(&pr);
        } catch (CException* raw) {
            // A picture damaged since the list was built: the title stays.
            CaughtException<CException> e(raw);
        }
        if (!m_pTextWindows) continue;
        const CRect place(r.left, r.top + pictureHeight, r.left + box.Width(), r.top + pictureHeight + box.Height() / 2);
        if (CFenTexte* title = m_pTextWindows->CreateFenTexte(&place, id, this, 1, FALSE, FALSE, TRUE)) {
            title->SetColors(kTitleColour, CFenTexte::kNoColor);
            title->SetText(m_titles[index], &m_titleFont, 0, TRUE, nullptr, TRUE, FALSE);
        }
    }
    ColourTitle(m_nCurrent);
    ColourTitle(m_nSelected);
    MarkSelectionDirty();
    if (CBoutonDeSprite* open = FindButton(kOpenCourse)) open->SetEnabled(!IsSelectionCurrent());
    Unfreeze();
    return TRUE;
}

// Empty when the selection is on another page or its picture did not load; callers test for that.
// The picture must already be a sprite, so Activate calls this after filling the slots.
CRect CVueXCours::SelectionFrame() {
    if (m_nSelected < m_nFirst || m_nSelected >= m_nFirst + m_nOnPage) return CRect();
    CSprite* picture = FindSprite(kFirstSlotId + static_cast<UINT>(m_nSelected - m_nFirst));
    if (!picture) return CRect();
    CRect r;
    picture->GetRect(&r, FALSE);
    r.InflateRect(kFrameMargin, kFrameMargin);
    return r;
}

void CVueXCours::MarkSelectionDirty() {
    CRect r = SelectionFrame();
    if (r.IsRectEmpty()) return;
    // The pen is centred on the outline: half its width lies outside.
    const int pen = std::max(1, g_CourseConfig.GetScreenWidth() / 200);
    // Growing by the whole pen width covers the outer half with room to spare: a screen 1024 wide
    // has a pen of 5.
    r.InflateRect(pen, pen);
    AddDirtyRect(&r);
}

void CVueXCours::Draw(const RECT* clip) {
    // The base class draws first, so the frame lies over the pictures.
    CVueSprite::Draw(clip);
    CDibDC* buffer = GetBackBuffer();
    CRect frame = SelectionFrame();
    if (!buffer || frame.IsRectEmpty()) return;
    // The frame is in view coordinates and the drawing goes to the back buffer.
    frame.OffsetRect(GetBufferOrigin());
    const int width = std::max(1, g_CourseConfig.GetScreenWidth() / 200);
    HPEN pen = ::CreatePen(PS_SOLID, width, IsSelectionCurrent() ? kCurrentColour : kSelectedColour);
    HDC dc = buffer->GetSafeHdc();
    // The old pen and brush are put back before the pen is deleted, as GDI cannot delete a pen
    // still selected. The null brush leaves the picture inside the frame untouched.
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, frame.left, frame.top, frame.right, frame.bottom);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
}

void CVueXCours::AddContextMenuItems(CMonMenu* menu, CMonMenu*, CWnd*, int, int) {
    if (menu) menu->AppendItem(kOpenCourse, 0, kOpenCourse, CString());
}

// Returns the place on the page, not the course's index, or -1. Callers add m_nFirst.
int CVueXCours::SlotUnder(CPoint point) {
    for (int slot = 0; slot < m_nOnPage; ++slot) {
        const UINT id = kFirstSlotId + static_cast<UINT>(slot);
        if (CSprite* picture = FindSprite(id)) {
            CRect r;
            picture->GetRect(&r, FALSE);
            if (r.PtInRect(point)) return slot;
        }
        if (CWnd* title = GetControl(id)) {
            CRect r;
            // The title is a window of its own, so its rectangle comes in screen coordinates and
            // is converted before the test.
            title->GetWindowRect(&r);
            ScreenToClient(&r);
            if (r.PtInRect(point)) return slot;
        }
    }
    return -1;
}

// Returns 0 for no button. Folded, only the selected language's button can be hit.
UINT CVueXCours::LanguageButtonUnder(CPoint point) {
    if (!m_bLanguageList) return 0;
    auto hit = [&](UINT id) {
        CSprite* s = FindSprite(id);
        if (!s) return false;
        CRect r;
        s->GetRect(&r, FALSE);
        return r.PtInRect(point) != FALSE;
    };
    if (m_bLanguagesShown) {
        for (INT_PTR i = 0; i < m_languageButtons.GetSize(); ++i)
            if (hit(m_languageButtons[i])) return m_languageButtons[i];
        return 0;
    }
    return hit(m_nSelectedLanguage) ? m_nSelectedLanguage : 0;
}

void CVueXCours::UpdateSelection(int slot) {
    const int previous = m_nSelected;
    // Called before the index moves and again after, so both the old frame and the new one are
    // redrawn.
    MarkSelectionDirty();
    m_nSelected = m_nFirst + slot;
    // The course just left goes back to the plain colour, or to the current one if it is the open
    // course.
    ColourTitle(previous);
    ColourTitle(m_nCurrent);
    ColourTitle(m_nSelected);
    if (CBoutonDeSprite* open = FindButton(kOpenCourse)) open->SetEnabled(!IsSelectionCurrent());
    MarkSelectionDirty();
    Refresh(nullptr);
}

void CVueXCours::OnLButtonDown(UINT flags, CPoint point) {
    // With the column unfolded, a click beside it goes on to the course slots and leaves the
    // column open.
    if (m_bLanguagesShown) {
        if (const UINT id = LanguageButtonUnder(point)) {
            Freeze();
            if (CSprite* s = FindSprite(id)) {
                CRect r;
                s->GetRect(&r, FALSE);
                // Marked while the sprite still exists, since its rectangle cannot be had after
                // the removal below.
                AddDirtyRect(&r);
            }
            m_nSelectedLanguage = id;
            m_strLanguage = CTexteLangue::LanguageNameFromId(static_cast<int>(id - kLanguageButtonBase));
            RemoveLanguageButtons();
            try {
                LoadSprite(&m_screenFile, static_cast<int>(id));
                const CPoint origin = LanguageColumnOrigin();
                if (CSprite* s = FindSprite(id)) s->MoveTo(origin.x, origin.y);
            } catch (CException* raw) {
                CaughtException<CException> e(raw);
            }
            BuildCourseList();
            // BuildCourseList may set the language from the open course, so the clicked one is put
            // back.
            m_nSelectedLanguage = id;
            ReloadPageButtons();
            // Cleared before Activate, which would otherwise unfold the column again.
            m_bLanguagesShown = 0;
            Activate();
            Unfreeze();
            return;
        }
    } else if (m_bLanguageList && LanguageButtonUnder(point)) {
        Freeze();
        RemoveSprite(m_nSelectedLanguage);
        ShowLanguageColumn();
        Unfreeze();
        return;
    }
    const int slot = SlotUnder(point);
    if (slot >= 0) {
        UpdateSelection(slot);
        return;
    }
    CVueSprite::OnLButtonDown(flags, point);
}

void CVueXCours::OnLButtonDblClk(UINT, CPoint point) {
    const int slot = SlotUnder(point);
    if (slot < 0) {
        Default();
        return;
    }
    // Selects first, because OnOpenCourse works on m_nSelected.
    UpdateSelection(slot);
    OnOpenCourse();
}

void CVueXCours::OnMouseMove(UINT flags, CPoint point) {
    if (LanguageButtonUnder(point) || SlotUnder(point) >= 0)
        kestrova::session::SetCursorMode(kestrova::session::kCursorHand);
    else if (kestrova::session::GetCursorMode() != kestrova::session::kCursorArrow)
        kestrova::session::SetCursorMode(kestrova::session::kCursorArrow);
    CVueSprite::OnMouseMove(flags, point);
}

BOOL CVueXCours::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    return kestrova::session::ShowCursorMode(this, wnd, hitTest, message);
}

LRESULT CVueXCours::OnReopenRecognizer(WPARAM, LPARAM) { return g_pReco && g_pReco->ReopenEngine() ? TRUE : FALSE; }

void CVueXCours::OnNextPage() {
    const auto page = NextCoursePage(m_nTotal, m_nFirst);
    // Nothing comes back when there is no further page, so the page-key commands are harmless at
    // the end of the list.
    if (!page) return;
    // Marked before m_nFirst changes, because the frame is located from the page on show. The
    // selection keeps its course while paging.
    MarkSelectionDirty();
    m_nFirst = page->first;
    m_nOnPage = page->onPage;
    Activate();
}

void CVueXCours::OnPrevPage() {
    const auto page = PreviousCoursePage(m_nTotal, m_nFirst);
    if (!page) return;
    if (m_nSelected >= m_nFirst) MarkSelectionDirty();
    m_nFirst = page->first;
    m_nOnPage = page->onPage;
    Activate();
}

UINT CVueXCours::SwitchCourseWorker(LPVOID argument, CDialog*) {
    auto* request = static_cast<SwitchRequest*>(argument);
    kestrova::session::SessionHost& session = Session();
    // Whatever goes wrong here is told after the waiting dialog has closed:
    // the dialog closes only once this function returns.
    try {
        if (session.Courses()) {
            session.ChooseCourse(request->window);
            session.OpenCourseTracking();
        }
    } catch (CException* raw) {
        // Caught here, so a CException ends as a flag in the request rather than leaving the
        // worker.
        CaughtException<CException> e(raw);
        char text[512] = {};
        raw->GetErrorMessage(text, sizeof text);
        request->failed = true;
        request->error = text;
    } catch (...) {
        request->failed = true;
    }
    return 0;
}

void CVueXCours::OnOpenCourse() {
    if (m_nSelected < 0 || m_nSelected >= m_pictures.GetSize()) return;
    kestrova::session::SessionHost& session = Session();
    if (!session.Courses()) return;
    // The screen keeps pictures and titles, not courses, so the list is fetched again and searched
    // by picture path. Without a language list m_strLanguage is empty and all courses are
    // searched.
    const auto courses = Courses(m_strLanguage);
    CResumeCours* found = nullptr;
    if (courses)
        for (CObject* o : *courses) {
            auto* course = static_cast<CResumeCours*>(o);
            if (GetHomePicturePath(*course) == m_pictures[m_nSelected]) {
                found = course;
                break;
            }
        }
    // A course that is no longer installed leaves the screen as it is.
    if (!found) return;
    // Choosing the course already open skips the switch and goes straight home.
    if (m_strLanguage != m_strStartLanguage || m_nSelected != m_nCurrent) {
        if (m_bLanguageList) m_strLanguage = found->GetLanguage();
        // Copied before the switch for use in the failure message.
        const CString folder = found->GetFolderName();
        session.SetCurrentCourse(found);
        DestroyStaleAsrWindow();
        // On the stack, which works because the dialog closes only after the worker has returned.
        SwitchRequest request;
        request.window = GetSafeHwnd();
        {
            CWaitCursor wait;
            RunWithWaitDialog(&CVueXCours::SwitchCourseWorker, &request, 0, this);
        }
        if (request.failed) {
            // The course could not be opened whole: none is current.
            session.SetCurrentCourse(nullptr);
            CInformation::ShowMessageF(4719, folder, 0, 269);
        }
    }
    // Reached after a failed switch too, with no course current by then.
    PostToMain(kCommandHome);
}
