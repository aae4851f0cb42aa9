/*
 * Runs the grammar tab in two modes: mode 0 lists the chapter titles, and mode 1 presents one
 * chapter page with its picture, rich text, sound and display time. The handlers change m_nMode,
 * m_nChapter or m_nPage and then call ShowCurrent, which stops the running page, clears the
 * screen, rebuilds it through ShowChapterList or LoadPage and, if asked, starts it with Activate.
 * A timer turns the pages once time and sound are over, and a click pauses or resumes them.
 * m_nPage counts from 1 in both modes, as a list page or a chapter page. Page material is found by
 * file names built from folder, resolution prefix, page number and language code.
 */
#include "reference/grammar_screen.h"

#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/config/language_table.h"
#include "core/config/settings.h"
#include "display/screens/sprite.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite_button.h"
#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "display/widgets/grammar_list.h"
#include "display/widgets/information.h"
#include "media/son.h"
#include "platform/afx/message_map.h"
#include "platform/afx/rich_edit.h"
#include "platform/base/exception_owner.h"
#include "platform/base/exceptions.h"
#include "platform/fs/archive.h"
#include "platform/fs/file.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/display_mode.h"
#include "platform/registry/profile.h"
#include "reference/page_rules.h"
#include "reference/reference_host.h"
#include "reference/reference_screen.h"

namespace {

constexpr UINT kNextPage = 2110, kPrevPage = 2111;
constexpr UINT kStatusWindow = 2120;
constexpr UINT kPageTimer = 1;
constexpr UINT kTextBox = 2121;
// A fixed id lets ShowCurrent remove the previous page's picture without keeping a pointer to it.
constexpr UINT kPictureSprite = 3910;
// The band below the columns: the chapter list's indicators.
constexpr int kBandBelowColumns = 32;
// The right-click menu: the chapter's first page, the chapter list.
constexpr UINT kFirstPage = 174, kChapterList = 178;
constexpr UINT kTextFirstPage = 5152, kTextChapterList = 5154;

// A missing screen or button is passed over, so UpdatePageButtons may be called without a parent.
void EnableButton(CVueSprite* screen, UINT command, BOOL enable) {
    if (CBoutonDeSprite* b = screen ? screen->FindButton(command) : nullptr) b->Enable(enable);
}

// Page 7 becomes "07" and page 12 "12"; file names and ini keys both use this form.
CString Page2(int page) {
    CString pp;
    pp.Format("%02d", page);
    return pp;
}

}  // namespace

IMPLEMENT_SERIAL(CVueGrammaire, CVueSprite, 1)

BEGIN_MESSAGE_MAP(CVueGrammaire, CVueSprite)
ON_COMMAND(kNextPage, OnNextPage)
ON_COMMAND(kPrevPage, OnPrevPage)
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CVueGrammaire::CVueGrammaire() : CVueSprite("Gram", IDD_SCREEN_FORM) { m_statusFont.CreateCopy(TableFont(1)); }

CVueGrammaire::~CVueGrammaire() = default;

void CVueGrammaire::Serialize(CArchive& ar) {
    CVueSprite::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nChapter) << static_cast<DWORD>(m_nMode);
    } else {
        DWORD chapter = 0, mode = 0;
        ar >> chapter >> mode;
        m_nChapter = static_cast<int>(chapter);
        // Any stored mode other than 1 is read as the list.
        m_nMode = mode == 1 ? 1 : 0;
        // The page number is not stored, so a restored chapter begins at its first page.
        m_nPage = 1;
    }
}

CString CVueGrammaire::GetTitle() { return GetUiText(5059); }

CVueGramDico* CVueGrammaire::Reference() const { return DYNAMIC_DOWNCAST(CVueGramDico, GetParentScreen()); }

void CVueGrammaire::EnterViewStorage(StorageStack* screenFile) { screenFile->OpenStorage("Grammaire", FALSE, FALSE); }

// Uses the first of the two course languages, and is empty when the host reports no languages.
CString CVueGrammaire::LanguageCode() const {
    unsigned char first = 0, second = 0;
    if (!kestrova::reference::GetReferenceHost().CourseLanguages(first, second)) return CString();
    return LanguageCodeFromIndex(first);
}

// Chapters count from 1 and the list from 0. The result ends in a backslash, or is empty for a
// chapter outside the list or without a name.
CString CVueGrammaire::ChapterFolder(int chapter) const {
    const CGrammaire& list = GetGrammaire();
    if (chapter < 1 || chapter > list.GetCount()) return CString();
    // The list holds the chapters' names; they lie in its "grammar\" folder.
    CString folder = list.GetFile(chapter - 1);
    if (folder.IsEmpty()) return CString();
    folder = list.GetFolder() + folder;
    // The name was checked above, so the folder has a last character to look at.
    if (folder[folder.GetLength() - 1] != '\\') folder += '\\';
    return folder;
}

// The ini file is named after the last six characters of the chapter folder: "grammar\gram05\"
// gives "grammar\gram05\gram05.ini". The backslash ChapterFolder guarantees is cut off first.
CString CVueGrammaire::IniPath(int chapter) const {
    CString folder = ChapterFolder(chapter);
    if (folder.IsEmpty()) return CString();
    const CString bare = folder.Left(folder.GetLength() - 1);
    return folder + bare.Right(6) + ".ini";
}

// The translated title has the language code in its key and the course's own title the bare
// "Title_". With translations on, an empty translated title falls back to the bare key; with
// translatedOnly the empty text is returned, which CanTranslate uses as its test.
CString CVueGrammaire::GetChapterTitle(int chapter, BOOL translatedOnly) {
    const CString ini = IniPath(chapter);
    if (ini.IsEmpty()) return CString();
    auto read = [&](const CString& key) {
        char text[256] = {};
        // The size passed includes the terminating null, so a longer title is cut to 255
        // characters.
        GetPrivateProfileStringA("main", key, "", text, sizeof text, ini);
        return CString(text);
    };
    const CString translated = read("Title_" + LanguageCode());
    if (translatedOnly) return translated;
    if (IsTranslationShown()) return translated.IsEmpty() ? read("Title_") : translated;
    return read("Title_");
}

// The flag lives in the parent when there is one; the member here serves only a screen without it.
// ShowTranslation writes to the same place.
BOOL CVueGrammaire::IsTranslationShown() {
    CVueGramDico* parent = Reference();
    return parent ? parent->m_bTranslationShown : m_bTranslationShown;
}

// The flag is only a request: ShowChapterList clears it when the titles have no translation, and
// LoadPage sets it to match the text it found. The page is rebuilt and starts afresh.
BOOL CVueGrammaire::ShowTranslation(BOOL show) {
    if (CVueGramDico* parent = Reference())
        parent->m_bTranslationShown = show ? 1 : 0;
    else
        m_bTranslationShown = show ? 1 : 0;
    ShowCurrent(TRUE);
    return TRUE;
}

// In a chapter the answer depends on the current page's translated file; in the list, chapter 1's
// title answers for all of them.
BOOL CVueGrammaire::CanTranslate() {
    if (m_nMode == 1) {
        if (m_nChapter == 0) return FALSE;
        // This must stay the same name LoadPage tries: for page 3 and code XX, the prefix followed
        // by "03XX.RTF".
        const CString file = ChapterFolder(m_nChapter) + g_CourseConfig.GetResolutionPrefix() + Page2(m_nPage) +
                             LanguageCode() + ".RTF";
        return FileExists(file);
    }
    return !GetChapterTitle(1, TRUE).IsEmpty();
}

void CVueGrammaire::SetContext(CContexte*) {
    // No lesson sentence leads to a chapter: the grammar list answers none.
}

BOOL CVueGrammaire::Enter() {
    CVueSprite::Enter();
    m_nChapterCount = GetGrammaire().GetCount();
    m_pText = std::make_unique<CRichEditCtrl>();
    // A disabled child lets mouse clicks through to its parent, so a click on the text reaches
    // OnLButtonDown. The box has no size and is not visible until Layout places it and LoadPage
    // shows it.
    if (m_pText->Create(WS_CHILD | WS_DISABLED | ES_READONLY | ES_MULTILINE, CRect(0, 0, 0, 0), this, kTextBox))
        m_pText->SetBackgroundColor(FALSE, RGB(255, 255, 255));
    return TRUE;
}

void CVueGrammaire::Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                           int originY) {
    Freeze();
    CBufferView::Layout(out, backBuffer, left, top, right, bottom, originX, originY);
    LoadScreen(g_CourseConfig.MakeScreenFileName("GraDi"));
    // The box is placed before ShowCurrent because FitTextBox takes the current size as its
    // starting height.
    if (m_pText && m_pText->m_hWnd) {
        const bool small = g_CourseConfig.GetScreenWidth() == 640;
        const CRect b = Reference() ? Reference()->ColumnInTab(Reference()->m_rcColumnB) : CRect();
        // The box stays on its page: a column narrower or lower than the
        // box's size takes the box at the column's size.
        const int w = std::min(small ? 265 : 424, static_cast<int>(b.Width()));
        const int h = std::min(small ? 200 : 320, static_cast<int>(b.Height()));
        // Centred in column B: at 640 wide, a column starting at 320 and 300 wide puts the 265 box
        // at 320 + 17 = 337.
        const int x = b.left + (b.Width() - w) / 2, y = b.top + (b.Height() - h) / 2;
        m_pText->MoveWindow(x, y, w, h, FALSE);
    }
    // The page is built but not started; that is left to a call of Activate.
    ShowCurrent(FALSE);
    Unfreeze();
}

void CVueGrammaire::ShowCurrent(BOOL start) {
    Freeze();
    // Stops timer and sound while the status window and the sound object still exist. It acts only
    // in mode 1, so a handler that leaves a running page must stop it before changing the mode.
    Deactivate();
    m_pSound.reset();
    GetTextWindows().RemoveAll();
    RemoveSprite(kPictureSprite);
    if (m_pText && m_pText->m_hWnd) m_pText->ShowWindow(SW_HIDE);
    // The columns and the band below them, where the list's indicators
    // stand: what was drawn there goes, a page's status line among it.
    CRect band;
    if (CVueGramDico* parent = Reference()) {
        const CRect a = parent->ColumnInTab(parent->m_rcColumnA), b = parent->ColumnInTab(parent->m_rcColumnB);
        band = CRect(a.left, a.bottom, b.right, b.bottom + kBandBelowColumns);
        AddDirtyRect(&a);
        AddDirtyRect(&b);
        AddDirtyRect(&band);
    }
    if (m_nMode == 0)
        ShowChapterList();
    else
        LoadPage();
    // Comes after the rebuild because ShowChapterList may change m_nPage.
    UpdatePageButtons();
    Unfreeze();
    if (!band.IsRectEmpty()) {
        AddDirtyRect(&band);
        Refresh();
    }
    // Last, because Activate writes into the status window that LoadPage has just created.
    if (start) Activate();
}

void CVueGrammaire::ShowChapterList() {
    // Coming back from a chapter opens the list page that holds it: chapter 12 gives 11 / 12 + 1 =
    // 1 and chapter 13 gives 12 / 12 + 1 = 2. With m_nChapter at 0 the list page stays.
    if (m_nChapter > 0) m_nPage = (m_nChapter - 1) / 12 + 1;
    m_nChapter = 0;
    m_nPageCount = 0;
    CVueGramDico* parent = Reference();
    if (!parent) return;
    const CRect a = parent->ColumnInTab(parent->m_rcColumnA), b = parent->ColumnInTab(parent->m_rcColumnB);
    // Six rows in each of two columns make the twelve chapters of a list page.
    const int rowHeight = a.Height() / 6;
    // Neither height exceeds kBandBelowColumns, so the band ShowCurrent marks covers the
    // indicators.
    const int indicatorHeight = g_CourseConfig.GetScreenWidth() == 640 ? 20 : 32;
    // Has to precede the font and the titles, as both depend on the flag.
    if (!CanTranslate()) parent->m_bTranslationShown = 0;
    CPolice& titleFont = TableFont(IsTranslationShown() ? 5 : 7);
    const auto [columnA, columnB] = kestrova::reference::ChapterListColumns(m_nChapterCount, m_nPage);
    for (const auto& [column, rect] : {std::pair{columnA, a}, std::pair{columnB, b}}) {
        // A first chapter of 0 marks an unused column, which gets neither titles nor an indicator.
        if (column.firstChapter == 0) continue;
        for (int chapter = column.firstChapter; chapter <= column.lastChapter; ++chapter) {
            // The row sets the cell: with a top of 60 and rows of 50, row 2 spans 160 to 210. The
            // chapter number itself becomes the window's id, from which a click learns the
            // chapter.
            const int row = chapter - column.firstChapter;
            const CRect cell(rect.left, rect.top + row * rowHeight, rect.left + a.Width(),
                             rect.top + (row + 1) * rowHeight);
            // Centred both ways in its cell (spread lines centre vertically).
            if (CFenTexte* t = GetTextWindows().CreateFenTexte(&cell, 0, this, 1, TRUE, FALSE, TRUE))
                t->SetText(GetChapterTitle(chapter, FALSE), &titleFont, static_cast<UINT>(chapter), TRUE, nullptr,
                           FALSE, FALSE);
        }
        const CRect indicator(rect.left, rect.bottom, rect.right, rect.bottom + indicatorHeight);
        if (CFenTexte* t = GetTextWindows().CreateFenTexte(&indicator, 0, this, 1, FALSE, FALSE, FALSE))
            t->SetText(column.indicator.c_str(), &m_statusFont, 0, FALSE, nullptr, FALSE, FALSE);
    }
}

// Assembles a page from its optional parts; a missing picture, text or sound does not keep the
// others from being shown.
void CVueGrammaire::LoadPage() {
    CVueGramDico* parent = Reference();
    const CString folder = ChapterFolder(m_nChapter);
    const CString ini = IniPath(m_nChapter);
    const CString pp = Page2(m_nPage);
    // Zero means the count has not been read yet, so opening a chapter resets it. Without a PageNb
    // entry it stays 0 and each page is treated as the last.
    if (m_nPageCount == 0 && !ini.IsEmpty())
        m_nPageCount = static_cast<int>(GetPrivateProfileIntA("main", "PageNb", 0, ini));
    if (!parent || folder.IsEmpty()) return;
    const CRect a = parent->ColumnInTab(parent->m_rcColumnA);
    const CString prefix = g_CourseConfig.GetResolutionPrefix();

    // Without a picture the title has the whole column, otherwise the space above it. In a column
    // from 100 to 500, a picture 200 high starts at 200 and leaves the title 100 to 200.
    int pictureTop = a.bottom;
    const CString picture = folder + prefix + "N" + pp + ".bmp";
    if (FileExists(picture)) {
        // A picture that cannot be read leaves the page without one.
        auto sprite = std::make_unique<CSprite>(kPictureSprite, nullptr);
        try {
            sprite->LoadFromFile(picture, TRUE);
            CRect r;
            sprite->GetRect(&r, FALSE);
            const int x = a.left + (a.Width() - r.Width()) / 2, y = a.top + (a.Height() - r.Height()) / 2;
            sprite->MoveTo(x, y);
            pictureTop = y;
            // Up to this point an exception makes the unique_ptr delete the sprite; only a loaded
            // and placed picture is handed to the screen.
            CSprite* kept = sprite.release();
            AddSprite(kept);
            SetPaletteFrom(kept);
        } catch (CException* e) {
            CaughtException<CException> owner(e);
        }
    }
    const CRect titleRect(a.left, a.top, a.right, pictureTop);
    if (CFenTexte* t = GetTextWindows().CreateFenTexte(&titleRect, 0, this, 1, TRUE, FALSE, TRUE))
        t->SetText(GetChapterTitle(m_nChapter, FALSE), &TableFont(IsTranslationShown() ? 5 : 7), 0, TRUE, nullptr,
                   FALSE, FALSE);
    // One line of the status font, its leading included: the text window
    // lays a line out at that height and drops a line it cannot hold.
    const int statusLine = m_statusFont.GetHeight() + m_statusFont.GetExternalLeading();
    const CRect statusRect(a.left, a.bottom - statusLine, a.right, a.bottom);
    // Created empty: Activate writes the status text into it, and Deactivate and the end of the
    // last page clear it, finding it by its id.
    GetTextWindows().CreateFenTexte(&statusRect, kStatusWindow, this, 1, FALSE, FALSE, FALSE);

    // The text: the translated page when asked for and present, else the
    // course-language page; the flag follows what is shown.
    auto stream = [&](const CString& path) {
        CFile file;
        if (!m_pText || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
        EDITSTREAM es{};
        // The callback reads from this local file. That works because StreamIn returns only after
        // the reading is finished.
        es.dwCookie = reinterpret_cast<DWORD_PTR>(&file);
        es.pfnCallback = RtfStreamInCallback;
        m_pText->StreamIn(SF_RTF, es);
        file.Close();
        return true;
    };
    bool shown = false;
    // If neither text can be opened, the translation flag keeps its value.
    if (IsTranslationShown() && stream(folder + prefix + pp + LanguageCode() + ".RTF")) {
        parent->m_bTranslationShown = 1;
        shown = true;
    } else if (stream(folder + prefix + pp + ".RTF")) {
        parent->m_bTranslationShown = 0;
        shown = true;
    }
    if (shown && m_pText->m_hWnd) {
        // Sized before it is shown, so the box appears at its final height.
        FitTextBox();
        m_pText->ShowWindow(SW_SHOW);
    }
    else if (!shown && g_Parametres.TestMode)
        CInformation::ShowMessageText("Text missing for page : " + pp, MB_OK, FALSE, 0);

    // The sound's name has no resolution prefix, unlike the picture and the text.
    const CString sound = folder + pp + ".WAV";
    if (FileExists(sound)) {
        // A sound the player refuses leaves the page silent.
        try {
            m_pSound = std::make_unique<CSon>(sound, 0, 2);
        } catch (CException* e) {
            CaughtException<CException> owner(e);
            m_pSound.reset();
        }
    }
    // Page 4 reads "Display_time_page04", in seconds. The section is spelt "main" elsewhere, but
    // ini section names ignore case.
    m_nDisplayTime = ini.IsEmpty() ? 0 : static_cast<int>(GetPrivateProfileIntA("Main", "Display_time_page" + pp, 0, ini));
    // A display time of 0 is reserved for "time is over", so a page without an entry gets one
    // second; otherwise a silent page would count as finished at once.
    if (m_nDisplayTime == 0) {
        if (g_Parametres.TestMode)
            CInformation::ShowMessageText("Display time missing for item " + ini + ", page " + pp, MB_OK, FALSE, 0);
        m_nDisplayTime = 1;
    }
}

// Searches by halving for the smallest height at which the control can format the whole text,
// between the box's present height and the column's.
void CVueGrammaire::FitTextBox() {
    // A page whose text is longer than the box lets the box grow down its
    // column, as far as the column goes, rather than cut the text off.
    CVueGramDico* parent = Reference();
    if (!parent || !m_pText || !m_pText->m_hWnd) return;
    const CRect b = parent->ColumnInTab(parent->m_rcColumnB);
    CRect box;
    m_pText->GetWindowRect(&box);
    // GetWindowRect gives screen coordinates, while MoveWindow below wants those of this window.
    ScreenToClient(&box);
    const long length = m_pText->GetTextLength();
    CClientDC dc(m_pText.get());
    // The lower limit of 1 protects the divisions below from a reported resolution of 0.
    const int dpiX = std::max(1, GetDeviceCaps(dc.GetSafeHdc(), LOGPIXELSX));
    const int dpiY = std::max(1, GetDeviceCaps(dc.GetSafeHdc(), LOGPIXELSY));
    // FormatRange only measures here (FALSE) and returns the position after the last character
    // that fits, so reaching the text length means all of it fits.
    const auto fits = [&](int height) {
        FORMATRANGE range{};
        range.hdc = range.hdcTarget = dc.GetSafeHdc();
        // The rectangle is in twips, 1440 to the inch: 424 pixels at 96 dpi are 6360.
        range.rc = RECT{0, 0, box.Width() * 1440 / dpiX, height * 1440 / dpiY};
        range.rcPage = range.rc;
        range.chrg = CHARRANGE{0, -1};
        return m_pText->FormatRange(&range, FALSE) >= length;
    };
    int low = box.Height(), high = static_cast<int>(b.Height());
    if (length > 0 && high > low && !fits(low)) {
        // When even the full column is too small, equal bounds skip the search and the box takes
        // the column's height.
        if (!fits(high)) low = high;
        // From here low does not fit and high does. For a text needing 301 between 200 and 400,
        // the middles 300, 350, 325, 312, 306, 303 and 301 end with low 300 and high 301, and 301
        // is used.
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            (fits(middle) ? high : low) = middle;
        }
        const int h = fits(low) ? low : high;
        m_pText->MoveWindow(box.left, b.top + (b.Height() - h) / 2, box.Width(), h, FALSE);
    }
    // A null range makes the control free what it cached for formatting, which is required after a
    // series of FormatRange calls.
    m_pText->FormatRange(nullptr, FALSE);
}

// In a chapter both buttons stay on, because going past either end leads back to the list. In the
// list they stop at its first and last page.
void CVueGrammaire::UpdatePageButtons() {
    CVueSprite* parent = Reference();
    if (m_nMode == 1) {
        EnableButton(parent, kNextPage, TRUE);
        EnableButton(parent, kPrevPage, TRUE);
    } else {
        EnableButton(parent, kPrevPage, m_nPage > 1);
        EnableButton(parent, kNextPage, m_nPage < kestrova::reference::LastChapterListPage(m_nChapterCount));
    }
}

// If no timer can be set, sound and time are dropped. The page then counts as finished, and a
// click returns to the list instead of waiting for a timer that never comes.
BOOL CVueGrammaire::StartTimer(UINT ms) {
    if (!m_hWnd || SetTimer(kPageTimer, ms) == 0) {
        CInformation::ShowErrorNumber(1, MB_OK);
        m_pSound.reset();
        m_nDisplayTime = 0;
        return FALSE;
    }
    return TRUE;
}

// Starts or resumes a page. It does nothing in the list or on a page whose time and sound are both
// over.
BOOL CVueGrammaire::Activate() {
    if (m_nMode != 1 || (m_nDisplayTime == 0 && !m_pSound)) return TRUE;
    m_bStopped = 0;
    if (CWnd* status = GetControl(kStatusWindow))
        if (auto* t = DYNAMIC_DOWNCAST(CFenTexte, status)) t->SetText(GetUiText(5150), &m_statusFont, kStatusWindow, FALSE, nullptr, TRUE, FALSE);
    if (m_pSound) {
        const int speed = g_Parametres.GetProfileInt("MAIN", "Speed", 0);
        m_pSound->Play(speed == 1 ? 18000 : speed == 2 ? 15000 : 0, 0.0, 1.0, FALSE);
    }
    // A page paused before its time ran out gets the full time again: 5 seconds set a timer of
    // 5000. If only the sound remains, the timer checks on it after 200 ms.
    StartTimer(m_nDisplayTime ? static_cast<UINT>(m_nDisplayTime) * 1000 : 200);
    return TRUE;
}

// Keeps the sound object and the display time, so Activate can resume the page.
BOOL CVueGrammaire::Deactivate() {
    if (m_nMode == 1) {
        if (m_hWnd) KillTimer(kPageTimer);
        m_bStopped = 1;
        if (auto* t = DYNAMIC_DOWNCAST(CFenTexte, GetControl(kStatusWindow))) t->Clear(TRUE);
        if (m_pSound) m_pSound->Stop();
    }
    return TRUE;
}

void CVueGrammaire::OnTimer(UINT_PTR id) {
    if (id != kPageTimer) {
        CVueSprite::OnTimer(id);
        return;
    }
    // KillTimer does not remove a timer message already in the queue, so one may still arrive
    // after a pause.
    if (m_bStopped) return;
    // The display time has passed. Zeroing it makes later starts of this page wait for the sound
    // alone.
    m_nDisplayTime = 0;
    KillTimer(kPageTimer);
    // Any position other than -1 is taken as still playing, and the page is checked again every
    // 200 ms until the sound ends.
    if (m_pSound && m_pSound->GetPosition() != -1) {
        StartTimer(200);
        return;
    }
    m_pSound.reset();
    // The last page stays on screen. With neither time nor sound left, the next click goes back to
    // the list.
    if (m_nPage >= m_nPageCount) {
        if (auto* t = DYNAMIC_DOWNCAST(CFenTexte, GetControl(kStatusWindow))) t->Clear(TRUE);
        return;
    }
    ++m_nPage;
    ShowCurrent(TRUE);
}

void CVueGrammaire::OnNextPage() {
    const int last = m_nMode == 0 ? kestrova::reference::LastChapterListPage(m_nChapterCount) : m_nPageCount;
    if (m_nPage < last) {
        ++m_nPage;
        ShowCurrent(TRUE);
    } else if (m_nMode == 1) {
        // Must run while the mode is still 1, since Deactivate ignores the list mode and the
        // page's timer would go on running.
        if (!m_bStopped) Deactivate();
        m_nMode = 0;
        ShowCurrent(TRUE);
    }
}

void CVueGrammaire::OnPrevPage() {
    if (m_nPage > 1) {
        --m_nPage;
        // Turning back starts the earlier page again, with its sound and its full display time.
        ShowCurrent(TRUE);
    } else if (m_nMode == 1) {
        if (!m_bStopped) Deactivate();
        m_nMode = 0;
        ShowCurrent(TRUE);
    }
}

void CVueGrammaire::OnLButtonDown(UINT flags, CPoint point) {
    if (m_nMode == 0) {
        CFenTexte* hit = GetTextWindows().FindUnderCursor();
        // Only titles have an id other than 0; the indicators below the columns do not open a
        // chapter.
        if (hit && hit->m_nId != 0) {
            m_nChapter = static_cast<int>(hit->m_nId);
            m_nMode = 1;
            m_nPage = 1;
            // Makes LoadPage read the page count of the new chapter.
            m_nPageCount = 0;
            ShowCurrent(TRUE);
            return;
        }
        CVueSprite::OnLButtonDown(flags, point);
        return;
    }
    // A click on a page has three outcomes: a finished page returns to the list, a running one
    // pauses and a paused one resumes. The finished state is tested first because m_bStopped does
    // not show it.
    if (m_nDisplayTime == 0 && !m_pSound) {
        m_nMode = 0;
        ShowCurrent(TRUE);
    } else if (!m_bStopped) {
        Deactivate();
    } else {
        Activate();
    }
}

void CVueGrammaire::Draw(const RECT* clip) {
    CVueSprite::Draw(clip);
    CVueGramDico* parent = Reference();
    CDibDC* buffer = GetBackBuffer();
    if (m_nMode != 1 || !parent || !buffer) return;
    // A rule under the page's picture, a third of column A wide.
    const CRect& a = parent->m_rcColumnA;
    // The pen grows with the screen: 640 / 300 gives 2 pixels and 1024 / 300 gives 3, never less
    // than 1.
    const int width = std::max(1, g_CourseConfig.GetScreenWidth() / 300);
    const int y = a.bottom - 30;
    HDC dc = buffer->GetSafeHdc();
    HPEN pen = CreatePen(PS_SOLID, width, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, a.left + a.Width() / 3, y, nullptr);
    LineTo(dc, a.left + 2 * a.Width() / 3, y);
    // The pen has to leave the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
    // The text box stays above what the screen draws.
    if (m_pText && m_pText->m_hWnd && m_pText->IsWindowVisible()) {
        CRect box;
        m_pText->GetWindowRect(&box);
        // The rule is in the parent's coordinates, so the box is converted to the same before they
        // are compared.
        parent->ScreenToClient(&box);
        const CRect rule(a.left + a.Width() / 3, y - width, a.left + 2 * a.Width() / 3, y + width);
        CRect meet;
        // The box is repainted only if the rule crosses it, not at each drawing.
        if (meet.IntersectRect(&box, &rule)) m_pText->Invalidate(FALSE);
    }
}

void CVueGrammaire::AddContextMenuItems(CMonMenu* menu, CMonMenu*, CWnd* clicked, int, int) {
    // Opening the menu pauses the page. OnContextMenuCommand relies on this, as it switches to the
    // list without stopping anything itself.
    if (m_nMode == 1 && !m_bStopped) Deactivate();
    m_nMenuChapter = 0;
    if (m_nMode == 0) {
        CFenTexte* title = nullptr;
        for (INT_PTR i = 0; clicked && i < GetTextWindows().GetCount(); ++i)
            if (GetTextWindows().GetAt(i) == clicked) title = GetTextWindows().GetAt(i);
        // Falls back on the title under the cursor when the clicked window is not one of the text
        // windows.
        if (!title) title = GetTextWindows().FindUnderCursor();
        if (title && title->m_nId != 0) {
            m_nMenuChapter = static_cast<int>(title->m_nId);
            menu->AppendItem(kTextFirstPage, kFirstPage, kFirstPage, CString());
        }
        return;
    }
    // On a page the menu refers to the chapter being shown, and the first-page item is left out
    // when that page is already there.
    m_nMenuChapter = m_nChapter;
    if (m_nPage > 1) menu->AppendItem(kTextFirstPage, kFirstPage, kFirstPage, CString());
    menu->AppendItem(kTextChapterList, kChapterList, kChapterList, CString());
}

// A handled command is set to 0; any other is left unchanged for the caller.
void CVueGrammaire::OnContextMenuCommand(UINT* command) {
    const int chapter = m_nMenuChapter;
    // Cleared at once, so a later command cannot act on the chapter of an earlier menu.
    m_nMenuChapter = 0;
    if (*command == kFirstPage && chapter != 0) {
        m_nChapter = chapter;
        m_nMode = 1;
        m_nPage = 1;
        m_nPageCount = 0;
        ShowCurrent(TRUE);
        *command = 0;
    } else if (*command == kChapterList) {
        // m_nChapter is kept, which lets the list open at the page holding this chapter.
        m_nMode = 0;
        ShowCurrent(TRUE);
        *command = 0;
    }
}
