/*
 * Shows a series of numbered presentation pages, each a folder with an ini file and optional
 * picture, RTF text and sound, and prints their text. Enter finds the base folder and counts the
 * pages, Layout creates the text control, and Activate shows the current page. The commands change
 * m_nCurrentPage or m_bLinkPage and then call ShowPage, which redraws everything from those two
 * values. ShowPage must choose the ini section first, because the title, text and sound are all
 * looked up by m_strSection. OnPrint borrows the same text control, so for a link page it has to
 * restore the text afterwards.
 */
#include "reference/presentation_screen.h"

#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/font_table.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "media/son.h"
#include "display/widgets/information.h"
#include "platform/afx/message_map.h"
#include "platform/afx/print_dialog.h"
#include "platform/afx/win_thread.h"
#include "platform/afx/rich_edit.h"
#include "platform/base/exception_owner.h"
#include "platform/base/exceptions.h"
#include "platform/fs/archive.h"
#include "platform/fs/file.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/printing.h"
#include "platform/registry/profile.h"
#include "reference/page_rules.h"

namespace {

constexpr UINT kNext = 10450, kPrev = 10451, kPrint = 10452, kLink = 10453;
constexpr UINT kTextRect = 10454, kTitleWindow = 10455, kPictureRect = 10456;
constexpr UINT kPictureSprite = 3902;
// The framework's message for a print job that cannot start.
constexpr UINT kTextPrintFailed = 61702;

}  // namespace

IMPLEMENT_SERIAL(CMarketing, CVueSprite, 1)

BEGIN_MESSAGE_MAP(CMarketing, CVueSprite)
ON_COMMAND(kNext, OnNextPage)
ON_COMMAND(kPrev, OnPrevPage)
ON_COMMAND(kPrint, OnPrint)
ON_COMMAND(kLink, OnLinkPage)
END_MESSAGE_MAP()

CMarketing::CMarketing() : CVueSprite("Mark", IDD_SCREEN_FORM) {}
CMarketing::~CMarketing() = default;

CString CMarketing::GetCaption() { return GetUiText(5012); }
CString CMarketing::GetTitle() { return GetUiText(5058); }

// Both branches must keep the same order of fields. A loaded page number below 1 becomes 1, since
// the page folders are numbered from 1.
void CMarketing::Serialize(CArchive& ar) {
    CVueSprite::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_nCurrentPage << m_nPageCount;
    } else {
        ar >> m_nCurrentPage >> m_nPageCount;
        if (m_nCurrentPage < 1) m_nCurrentPage = 1;
    }
}

BOOL CMarketing::Enter() {
    CVueSprite::Enter();
    // Only the object is made here; its window waits for Layout, which knows the rectangle.
    m_pText = std::make_unique<CRichEditCtrl>();
    CString base = "Marketin";
    if (!g_Parametres.LocateFolder(base)) kestrova::throw_file_exception(CFileException::badPath, "Marketin");
    // The page number is appended directly to the base, so a final separator has to go:
    // "Marketin\" would give "Marketin\1" instead of "Marketin1".
    if (!base.IsEmpty() && (base[base.GetLength() - 1] == '\\' || base[base.GetLength() - 1] == '/'))
        base = base.Left(base.GetLength() - 1);
    m_strBase = base;
    // Counting goes on from the count already held, so a restored count is not tested again from
    // folder 1.
    m_nPageCount = static_cast<DWORD>(kestrova::reference::CountPresentationPages(m_strBase, static_cast<int>(m_nPageCount)));
    return TRUE;
}

BOOL CMarketing::Leave() {
    m_pSound.reset();
    // The window is destroyed while its object still exists; the object may never have had one if
    // Layout did not run.
    if (m_pText && m_pText->m_hWnd) m_pText->DestroyWindow();
    m_pText.reset();
    return CVueSprite::Leave();
}

void CMarketing::Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                        int originY) {
    CBufferView::Layout(out, backBuffer, left, top, right, bottom, originX, originY);
    LoadScreen(g_CourseConfig.MakeScreenFileName("Mark"));
    // Layout can run more than once: the control is created only while it has no window, and later
    // runs keep it with its text. LoadScreen must come first, as the rectangle is read from the
    // screen file.
    if (m_pText && !m_pText->m_hWnd) {
        const CRect r = GetScreenFile().GetLayoutRect(kTextRect);
        if (m_pText->Create(WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE, r, this, kTextRect))
            m_pText->SetBackgroundColor(FALSE, RGB(205, 208, 226));
    }
}

// Deactivate releases the sound, so coming back shows the whole page again and starts its sound
// anew.
BOOL CMarketing::Activate() {
    if (m_nPageCount >= 1) ShowPage();
    return TRUE;
}

BOOL CMarketing::Deactivate() {
    m_pSound.reset();
    return TRUE;
}

// With a base ending in "Marketin", page 3 gives "Marketin3" and a link directory "Info" gives
// "MarketinInfo". LoadPageText and OnPrint build the same folder names themselves, so a change
// here must be made there too.
CString CMarketing::PageFolder() const {
    CString folder;
    if (m_bLinkPage)
        folder.Format("%s%s", static_cast<LPCSTR>(m_strBase), static_cast<LPCSTR>(m_strLinkDir));
    else
        folder.Format("%s%d", static_cast<LPCSTR>(m_strBase), static_cast<int>(m_nCurrentPage));
    return folder;
}

CString CMarketing::IniPath() const { return PageFolder() + "\\Marketin.ini"; }

BOOL CMarketing::ReadPageSection() {
    const CString lastCourse = g_Parametres.GetMainString(g_CourseConfig.GetIdPrefix() + "Course");
    return kestrova::reference::ChoosePresentationSection(IniPath(), g_Parametres.GetStudentLang(), lastCourse,
                                                          m_strSection);
}

// Needs the section chosen by ReadPageSection. A key that is absent reads as an empty string, and
// a value is cut at 99 characters.
void CMarketing::ReadPageKeys() {
    auto read = [&](LPCSTR key) {
        char value[100] = {};
        GetPrivateProfileStringA(m_strSection, key, "", value, sizeof value, IniPath());
        return CString(value);
    };
    m_strTitle = read("Title");
    m_strPrintFile = read("Print_File");
    // A link page leaves m_strLinkDir alone: PageFolder uses it to find that very page, so
    // replacing it here would change the folder halfway through ShowPage.
    if (!m_bLinkPage) {
        CString link = read("Link_Dir");
        // "\Info\" becomes "Info". A lone "\" is already empty after this line, hence the second
        // emptiness test before reading the first character.
        if (!link.IsEmpty() && link[link.GetLength() - 1] == '\\') link = link.Left(link.GetLength() - 1);
        if (!link.IsEmpty() && link[0] == '\\') link = link.Mid(1);
        m_strLinkDir = link;
    }
}

void CMarketing::ShowPage() {
    Freeze();
    m_bPageShown = ReadPageSection() ? 1 : 0;
    // Without a section nothing on the screen is replaced, and the zero in m_bPageShown makes
    // OnPrint return at once. This exit needs its own Unfreeze to match the Freeze above.
    if (!m_bPageShown) {
        Unfreeze();
        return;
    }
    auto enable = [&](UINT command, BOOL on) {
        if (CBoutonDeSprite* b = FindButton(command)) b->Enable(on);
    };
    // All three are enabled first, so that states left by the previous page do not persist; the
    // cases below only switch off. On a link page the previous button stays on, as it leads back
    // to the ordinary page.
    enable(kLink, TRUE);
    enable(kNext, TRUE);
    enable(kPrev, TRUE);
    if (m_bLinkPage) {
        enable(kLink, FALSE);
        enable(kNext, FALSE);
    } else {
        if (m_nCurrentPage >= m_nPageCount) enable(kNext, FALSE);
        if (m_nCurrentPage <= 1) enable(kPrev, FALSE);
    }
    ReadPageKeys();
    // This test has to follow ReadPageKeys, which has just set the link directory for the page.
    if (m_strLinkDir.IsEmpty()) enable(kLink, FALSE);
    // The title window is known by its control id: the screen file's text
    // it shows first gives it that text's id.
    for (INT_PTR i = 0; i < GetTextWindows().GetCount(); ++i) {
        CFenTexte* t = GetTextWindows().GetAt(i);
        if (t && t->m_hWnd && static_cast<UINT>(t->GetDlgCtrlID()) == kTitleWindow)
            t->SetText(m_strTitle, &TableFont(0), kTitleWindow, TRUE, nullptr, TRUE, FALSE);
    }
    ShowPagePicture();
    LoadPageText();
    PlayPageSound();
    Unfreeze();
}

void CMarketing::ShowPagePicture() {
    // The old picture goes before the search, so a page without a picture file does not keep the
    // previous one.
    RemoveSprite(kPictureSprite);
    const CString folder = PageFolder();
    const CString prefix = g_CourseConfig.GetResolutionPrefix();
    const int depth = GetDeviceCaps(nullptr, BITSPIXEL);
    CString path;
    BOOL opaque = TRUE;
    // From a depth of 16 the E files are tried before the L files; below it only L files are. For
    // each letter the plain name wins over the T name, and only the T file is loaded as not
    // opaque.
    for (char letter : {depth >= 16 ? 'E' : 'L', 'L'}) {
        CString plain, keyed;
        plain.Format("%s\\%c%sMark.bmp", static_cast<LPCSTR>(folder), letter, prefix);
        keyed.Format("%s\\T%c%sMark.bmp", static_cast<LPCSTR>(folder), letter, prefix);
        if (FileExists(plain)) {
            path = plain;
            break;
        }
        if (FileExists(keyed)) {
            path = keyed;
            opaque = FALSE;
            break;
        }
    }
    if (path.IsEmpty()) return;
    auto sprite = std::make_unique<CSprite>(kPictureSprite, nullptr);
    try {
        sprite->LoadFromFile(path, opaque);
        CRect r, area = GetScreenFile().GetLayoutRect(kPictureRect);
        sprite->GetRect(&r, FALSE);
        // Centres the picture: in an area 300 wide, one of 200 starts 50 in. One of 400 would give
        // -50, which the max turns into 0, so it starts at the area's edge.
        sprite->MoveTo(area.left + std::max(0, (area.Width() - r.Width()) / 2),
                       area.top + std::max(0, (area.Height() - r.Height()) / 2));
        // Until this release the unique_ptr frees the sprite if loading or placing it throws.
        AddSprite(sprite.release());
    } catch (CException* e) {
        // A picture that fails to load is not reported; ShowPage goes on with the text and the
        // sound.
        CaughtException<CException> owner(e);
    }
}

// Replaces the control's whole content with the file. FALSE means there was no control window or
// the file did not open, and the content is then unchanged.
BOOL CMarketing::StreamFile(const CString& path) {
    CFile file;
    if (!m_pText || !m_pText->m_hWnd || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
    EDITSTREAM es{};
    // The callback gets the address of a local CFile; this works because StreamIn returns only
    // after the reading is over.
    es.dwCookie = reinterpret_cast<DWORD_PTR>(&file);
    es.pfnCallback = RtfStreamInCallback;
    m_pText->StreamIn(SF_RTF, es);
    file.Close();  // closed after each stream-in
    return TRUE;
}

void CMarketing::LoadPageText() {
    if (!m_pText || !m_pText->m_hWnd) return;
    // A null range makes the control drop the formatting data it cached for a printer.
    m_pText->FormatRange(nullptr, FALSE);
    // OnPrint hides the control while it holds a print file; this makes it visible again.
    m_pText->ShowWindow(SW_SHOW);
    CString path;
    if (m_bLinkPage)
        path.Format("%s%s\\%s.rtf", static_cast<LPCSTR>(m_strBase), static_cast<LPCSTR>(m_strLinkDir),
                    static_cast<LPCSTR>(m_strSection));
    else
        path.Format("%s%d\\%s%s.rtf", static_cast<LPCSTR>(m_strBase), static_cast<int>(m_nCurrentPage),
                    g_CourseConfig.GetResolutionPrefix(), static_cast<LPCSTR>(m_strSection));
    if (FileExists(path)) StreamFile(path);
}

void CMarketing::PlayPageSound() {
    // Released before the file test, so the last page's sound does not carry on into a page that
    // has none.
    m_pSound.reset();
    CString path;
    path.Format("%s\\%s.wav", static_cast<LPCSTR>(PageFolder()), static_cast<LPCSTR>(m_strSection));
    if (!FileExists(path)) return;
    try {
        m_pSound = std::make_unique<CSon>(path, 0, 2);
        m_pSound->Play(0, 0.0, 1.0, FALSE);
    } catch (CException* e) {
        CaughtException<CException> owner(e);
        // A sound that cannot be opened or played leaves the page silent but otherwise complete.
        m_pSound.reset();
    }
}

void CMarketing::OnNextPage() {
    if (m_nCurrentPage < m_nPageCount) {
        ++m_nCurrentPage;
        ShowPage();
    }
}

// From a link page this returns to the ordinary page it was opened from, since m_nCurrentPage did
// not change meanwhile.
void CMarketing::OnPrevPage() {
    if (m_bLinkPage) {
        m_bLinkPage = 0;
        ShowPage();
    } else if (m_nCurrentPage >= 2) {
        --m_nCurrentPage;
        ShowPage();
    }
}

// Relies on the m_strLinkDir that ReadPageKeys stored when the ordinary page was shown.
void CMarketing::OnLinkPage() {
    m_bLinkPage = 1;
    ShowPage();
}

void CMarketing::OnPrint() {
    if (!m_bPageShown || !m_pText || !m_pText->m_hWnd) return;
    // 1. The file: a link page prints its print file, streamed into the
    // hidden text control; an ordinary page its text, already shown.
    CString path;
    bool linkText = false;
    if (m_bLinkPage) {
        if (m_strPrintFile.IsEmpty()) return;
        path.Format("%s%s\\%s", static_cast<LPCSTR>(m_strBase), static_cast<LPCSTR>(m_strLinkDir),
                    static_cast<LPCSTR>(m_strPrintFile));
        // Tested before the control is hidden, so a missing print file leaves the screen as it
        // was.
        if (!FileExists(path)) return;
        m_pText->ShowWindow(SW_HIDE);
        linkText = true;
        if (!StreamFile(path)) {
            // The control is already hidden here, so the page text must be reloaded to show it
            // again.
            LoadPageText();
            return;
        }
    } else {
        path.Format("%s%d\\%s%s.rtf", static_cast<LPCSTR>(m_strBase), static_cast<int>(m_nCurrentPage),
                    g_CourseConfig.GetResolutionPrefix(), static_cast<LPCSTR>(m_strSection));
        if (!FileExists(path)) return;
    }
    // Every way out from here gives a link page its own text back.
    HDC printer = nullptr;
    // Captures by reference: `printer` is read when finish runs, so before the dialog has given a
    // DC only the text is restored.
    auto finish = [&] {
        if (printer) DeleteDC(printer);
        if (linkText) LoadPageText();
    };
    auto failed = [&] {
        CString text;
        if (!text.LoadString(kTextPrintFailed)) text = "The print job could not be started.";
        CInformation::ShowMessageText(text, MB_OK, FALSE, 0);
    };
    // 2. The printer. The dialog and the boxes below run modal loops: a
    // screen gone meanwhile is not touched again.
    const kestrova::afx::WindowGuard alive(this);
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr;
    // PD_RETURNDC makes the dialog create a printer DC, which this function must delete on every
    // path.
    pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
    pd.nCopies = 1;
    const BOOL chosen = PrintDlg(&pd);
    // With the screen gone, finish must not run, as LoadPageText uses its members; only the local
    // DC is deleted.
    if (!alive.alive()) {
        if (pd.hDC) DeleteDC(pd.hDC);
        return;
    }
    if (!chosen || !pd.hDC) {
        finish();
        return;
    }
    printer = pd.hDC;
    // 3. The document, named by the file.
    DOCINFO doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = path;
    if (StartDoc(printer, &doc) <= 0) {
        failed();
        // The message box may have outlived the screen, so the same test is needed again before
        // finish.
        if (!alive.alive()) {
            DeleteDC(printer);
            return;
        }
        finish();
        return;
    }
    // 4. One page, its origin on the paper's edge.
    if (StartPage(printer) <= 0) {
        // The document has been started by now, so it is cancelled before finish deletes its DC.
        AbortDoc(printer);
        finish();
        return;
    }
    // A printer DC starts at the corner of the printable area; moving the origin back by the
    // physical offsets lets the margins below count from the paper's corner.
    SetViewportOrgEx(printer, -GetDeviceCaps(printer, PHYSICALOFFSETX), -GetDeviceCaps(printer, PHYSICALOFFSETY),
                     nullptr);
    // 5. The text inside the page's margins; what does not fit is left out.
    FORMATRANGE range{};
    range.hdc = printer;
    range.hdcTarget = printer;
    // FORMATRANGE measures in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches. The
    // text area leaves 567 twips, about 1 cm, at the top and at the bottom (15840 - 15273).
    range.rcPage = RECT{0, 0, 12240, 15840};
    range.rc = RECT{500, 567, 11000, 15273};
    // From 0 to -1 means the whole text.
    range.chrg = CHARRANGE{0, -1};
    m_pText->FormatRange(&range, TRUE);
    // The control keeps formatting data for the printer after drawing; this frees it before the DC
    // is deleted.
    m_pText->FormatRange(nullptr, FALSE);
    // 6. A job the print system did not take is said so.
    EndPage(printer);
    if (EndDoc(printer) <= 0) {
        failed();
        if (!alive.alive()) {
            DeleteDC(printer);
            return;
        }
    }
    finish();
}
