/*
 * Pages through the glossary one letter at a time, with a row of text windows for each entry: the
 * word in column A and, when allowed, its translation in column B. Layout raises the current
 * letter's tab, measures the entries into page ranges and fills the page. The tab and page-button
 * handlers change m_nLetter and m_nPage and call FillPage again, while a click only recolours
 * windows and plays the word. Window ids encode the row, so a click is turned back into an entry
 * through the current page's first entry. The columns and page buttons belong to the parent
 * CVueGramDico, without which no page is measured or filled.
 */
#include "reference/glossary_screen.h"

#include <memory>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/course/glossary.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "platform/afx/message_map.h"
#include "platform/base/byte_order.h"
#include "platform/fs/archive.h"
#include "platform/gdi/gdi.h"
#include "reference/dictionary.h"
#include "reference/page_rules.h"
#include "reference/reference_screen.h"

namespace kestrova::reference {

// The offset is read from bytes 0-3 and the length from bytes 4-5, low byte first: 01 02 00 00 05
// 00 asks for 5 bytes at offset 513.
CString GetFormeNeutreNote(const CGlossaire& glossary, int form) {
    if (form < 0 || static_cast<size_t>(form) >= glossary.m_forms.size()) return CString();
    const BYTE* raw = glossary.m_forms[form].unused1;
    const DWORD offset = load_le32(raw);
    const WORD length = load_le16(raw + 4);
    // A zero length means the entry has no remark, so the text is not consulted at all.
    if (length == 0) return CString();
    return glossary.GetWordText(offset, length, glossary.m_strTextPath, glossary.m_textBuffer.get());
}

CString GetLetterChar(const CGlossaire& glossary, int letter) {
    if (letter < 0 || static_cast<size_t>(letter) >= glossary.m_letters.size()) return CString();
    // A character value of 0x0141 keeps only 0x41 and gives "A".
    const char c = static_cast<char>(glossary.m_letters[letter].character & 0xFF);
    // The explicit length is needed because c is a single character with no terminating null.
    return CString(&c, 1);
}

// A letter stores only where it starts, so its end is taken from the next letter's start, and the
// last letter runs to the end of the table. Starts 0, 12, 30 with 40 forms give 0-11, 12-29 and
// 30-39. This relies on the letters being in the order of their first words.
std::pair<int, int> LetterEntries(const CGlossaire& glossary, int letter) {
    if (letter < 0 || static_cast<size_t>(letter) >= glossary.m_letters.size()) return {0, -1};
    const int first = glossary.m_letters[letter].firstWord;
    const int last = static_cast<size_t>(letter + 1) < glossary.m_letters.size()
                         ? glossary.m_letters[letter + 1].firstWord - 1
                         : static_cast<int>(glossary.m_forms.size()) - 1;
    // The limit keeps last inside m_forms even if the next letter starts beyond the table. A first
    // beyond the table then exceeds last, which callers read as an empty letter.
    return {first, std::min(last, static_cast<int>(glossary.m_forms.size()) - 1)};
}

}  // namespace kestrova::reference

namespace {

// A tab's command is this base plus its letter index: 1503 is letter 3, and OnLetter subtracts the
// base to get the index back.
constexpr UINT kFirstLetter = 1500;
constexpr UINT kNextPage = 2110, kPrevPage = 2111, kDictionaryTab = 2102;
constexpr UINT kTranslate = 3793;
// The right-click menu: pronunciation training of the word, its dictionary
// article, the exercises.
constexpr UINT kPronunciation = 3790, kExercises = 3791;
constexpr UINT kTextPronounceWord = 4889, kTextDictionary = 5060;
constexpr WORD kIconPronounce = 184, kIconDictionary = 186;
constexpr COLORREF kSelectedBack = RGB(0, 0, 255);

// A null screen or a command without a button is passed over, so callers need not check either.
void EnableButton(CVueSprite* screen, UINT command, BOOL enable) {
    if (CBoutonDeSprite* b = screen ? screen->FindButton(command) : nullptr) b->Enable(enable);
}

// The cap keeps the tab commands within the range the message map handles. Paging from letter to
// letter stops at the same limit, so with 60 letters the count is 50.
int LetterCount() {
    return static_cast<int>(std::min<size_t>(g_Glossaire.m_letters.size(), kestrova::reference::kMaxLetterTabs));
}

}  // namespace

IMPLEMENT_SERIAL(CVueGlossaire, CVueSprite, 1)

BEGIN_MESSAGE_MAP(CVueGlossaire, CVueSprite)
ON_COMMAND_RANGE(kFirstLetter, kFirstLetter + kestrova::reference::kMaxLetterTabs - 1, OnLetter)
ON_COMMAND(kNextPage, OnNextPage)
ON_COMMAND(kPrevPage, OnPrevPage)
ON_COMMAND(kDictionaryTab, OnShowDictionary)
ON_MESSAGE(WM_TEXTCLICK, OnEntryClicked)
END_MESSAGE_MAP()

CVueGlossaire::CVueGlossaire() : CVueSprite("Gloss", IDD_SCREEN_FORM) {
    // SetSize is applied to the member and not to the font TableFont returns, because table fonts
    // are used by other screens as well.
    m_tabFont.CreateCopy(TableFont(9));
    m_tabFont.SetSize(13, TRUE, FALSE);
    m_headingFont.CreateCopy(TableFont(9));
    m_headingFont.SetSize(13, TRUE, FALSE);
    m_wordFont.CreateCopy(TableFont(9));
    m_translationFont.CreateCopy(TableFont(11));
}

CVueGlossaire::~CVueGlossaire() = default;

// Only the selected entry is stored. Layout derives the letter and the page from it again. The
// base class's data comes first in both directions.
void CVueGlossaire::Serialize(CArchive& ar) {
    CVueSprite::Serialize(ar);
    if (ar.IsStoring()) {
        // No selection survives the unsigned form: -1 is written as 0xFFFFFFFF and the cast on
        // reading gives -1 again.
        ar << static_cast<DWORD>(m_nSelected);
    } else {
        DWORD selected = 0;
        ar >> selected;
        m_nSelected = static_cast<int>(selected);
    }
}

CString CVueGlossaire::GetTitle() { return GetUiText(5003); }
BOOL CVueGlossaire::CanTranslate() { return g_Glossaire.m_state == 2; }
// Null when the parent screen is not a CVueGramDico; each caller tests for that before using the
// columns or buttons.
CVueGramDico* CVueGlossaire::Reference() const { return DYNAMIC_DOWNCAST(CVueGramDico, GetParentScreen()); }
void CVueGlossaire::EnterViewStorage(StorageStack* screenFile) { screenFile->OpenStorage("Glossaire", FALSE, FALSE); }

// A context the glossary does not know leaves the selection as it was. The letter and page follow
// at the next Layout, not here.
void CVueGlossaire::SetContext(CContexte* context) {
    int form = -1;
    if (context && g_Glossaire.IsFormAvailable(context, &form) && form >= 0) m_nSelected = form;
}

// Returns null without a selection, otherwise a new object that is not kept here, so the receiver
// has to release it.
CContexte* CVueGlossaire::GetContext() {
    if (m_nSelected < 0) return nullptr;
    auto* context = new CContexte();
    // The selection may come from a stored state, so it is checked against the glossary now
    // loaded; an index outside it gives a context with word -1.
    const bool valid = static_cast<size_t>(m_nSelected) < g_Glossaire.m_forms.size();
    context->SetGlossaryIndex(valid ? g_Glossaire.m_forms[m_nSelected].word : -1);
    return context;
}

// Measuring and filling both take their text from here. If they differed, the measured heights
// would no longer match the rows shown.
CString CVueGlossaire::WordLine(int entry) const {
    CString line = g_Glossaire.GetFormeNeutreText(entry);
    const CString note = kestrova::reference::GetFormeNeutreNote(g_Glossaire, entry);
    if (!note.IsEmpty()) line += " " + note;
    return line;
}

void CVueGlossaire::BuildSprites(StorageStack* screenFile) {
    CVueSprite::BuildSprites(screenFile);
    const CRect band = screenFile->GetLayoutRect(1492);
    const int count = LetterCount();
    int step = 0;
    for (int i = 0; i < count; ++i) {
        auto* button = new CBoutonDeSprite();
        // A button that fails is not yet in m_buttons and has to be deleted here. The loop ends
        // because the other tabs would be made from the same "1500" item.
        if (!button->Create(this, screenFile, "1500")) {
            delete button;
            break;
        }
        CRect r;
        button->GetSprite()->GetRect(&r, FALSE);
        // The first tab's width fixes the spacing for the whole row. A band from 10 to 610 with 25
        // tabs 24 wide gives (610 - 24 - 10) / 24 = 24, so the last tab starts at 586 and ends at
        // 610. A single letter skips the division by zero.
        if (i == 0 && count > 1) step = (band.right - r.Width() - band.left) / (count - 1);
        const int left = band.left + i * step;
        // The button's own place moves with its sprite, so that a change of
        // picture (the raised tab, or back) keeps the tab where it is.
        CSprite* sprite = button->GetSprite();
        // The offset between sprite and button must be taken before MoveTo changes the sprite: a
        // sprite at 105 with its button at 100 gives 5, so a tab wanted at 300 puts the button at
        // 295.
        const int dx = sprite->m_x - button->m_position.x, dy = sprite->m_y - button->m_position.y;
        button->m_position = POINT{left - dx, band.top - dy};
        sprite->MoveTo(left, band.top);
        // Neighbouring tabs differ by one in depth, so the 2 subtracted from the raised tab takes
        // it past its neighbour: tab 5 goes to 3, below tab 4.
        button->GetSprite()->SetDepth(i);
        // All tabs come from one screen item, so each needs its own command before it can be found
        // or told apart.
        button->m_nCommand = kFirstLetter + static_cast<UINT>(i);
        button->SetLabel(left, band.top + 4, left + r.Width(), band.bottom,
                         kestrova::reference::GetLetterChar(g_Glossaire, i), &m_tabFont);
        m_buttons.Add(button);
    }
}

// The order matters: the screen is loaded before its tabs are looked up, and the row step and
// letter are set before the pages are measured, since both belong to the pages' key.
void CVueGlossaire::Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                           int originY) {
    Freeze();
    CBufferView::Layout(out, backBuffer, left, top, right, bottom, originX, originY);
    LoadScreen(g_CourseConfig.MakeScreenFileName("GraDi"));
    m_nRowStep = g_CourseConfig.GetScreenWidth() == 640 ? 25 : 40;
    // A valid selection decides the letter, with 0 used if the lookup gives a negative one.
    // Otherwise the current letter stays.
    if (m_nSelected >= 0 && static_cast<size_t>(m_nSelected) < g_Glossaire.m_forms.size())
        m_nLetter = std::max(0, g_Glossaire.GetLetterOfWord(g_Glossaire.m_forms[m_nSelected].word));
    if (CBoutonDeSprite* tab = FindButton(kFirstLetter + static_cast<UINT>(m_nLetter))) {
        // State 2 and the depth change belong together: SwitchTab undoes both with state 1 and +2
        // when another letter is chosen.
        tab->SetState(tab->GetState(), 2);
        tab->GetSprite()->SetDepth(tab->GetSprite()->GetDepth() - 2);
    }
    BuildLetterPages();
    // Turns to the page that holds the selected entry. Without a selection m_nPage stays where it
    // was.
    if (m_nSelected >= 0)
        for (size_t p = 0; p < m_pages.size(); ++p)
            if (m_pages[p].first <= m_nSelected && m_nSelected <= m_pages[p].second) m_nPage = static_cast<int>(p);
    FillPage();
    Unfreeze();
}

// Lays out every entry of the letter in two temporary windows, collects the heights and lets the
// page rule cut them into entry ranges. Both texts are measured even when translations are hidden,
// so the ranges do not depend on that setting.
void CVueGlossaire::BuildLetterPages() {
    CVueGramDico* parent = Reference();
    if (!parent) {
        m_pages.clear();
        return;
    }
    CRect measure = parent->ColumnInTab(parent->m_rcColumnA);
    // The heading row takes the top of the column; FillPage starts its rows at the same distance
    // down.
    measure.top += m_nRowStep;
    // Measuring a large letter takes long: a layout that changes neither
    // the letter nor the column (a tab switch) keeps its pages.
    const PagesKey key{m_nLetter, measure};
    // Empty pages never count as a match, so clearing m_pages is enough to force a new
    // measurement.
    if (!m_pages.empty() && m_pagesKey == key) return;
    m_pages.clear();
    m_pagesKey = key;
    const auto [first, last] = kestrova::reference::LetterEntries(g_Glossaire, m_nLetter);
    if (last < first) return;
    // Loaded once for the whole loop, which fetches text for each entry. The early returns all
    // come before this line, so each load here meets its release below.
    g_Glossaire.LoadTextBuffer();
    // A list of its own keeps the measuring windows out of the page's windows.
    CListeFenTexte measuring;
    CFenTexte* word = measuring.CreateFenTexte(&measure, 0, this, 0, FALSE, FALSE, TRUE);
    CFenTexte* translation = measuring.CreateFenTexte(&measure, 0, this, 0, FALSE, FALSE, TRUE);
    std::vector<int> heights;
    for (int entry = first; entry <= last; ++entry) {
        int h = 0;
        if (word) {
            word->Show(0);
            h = word->SetText(WordLine(entry), &m_wordFont, 0, FALSE, nullptr, FALSE, FALSE).cy;
        }
        if (translation) {
            translation->Show(0);
            // A row is as high as its taller text: a word of 18 beside a translation of 36 counts
            // as 36. FillPage advances by the same rule.
            h = std::max<int>(h, translation->SetText(g_Glossaire.GetFormeNeutreForms(entry), &m_translationFont, 0,
                                                      FALSE, nullptr, FALSE, FALSE)
                                     .cy);
        }
        // A height is stored for each entry, even if it is 0, because position i stands for entry
        // first + i.
        heights.push_back(h);
    }
    measuring.RemoveAll();
    g_Glossaire.ReleaseTextBuffer();
    m_pages = kestrova::reference::BuildLetterPages(first, heights, measure.Height());
}

// Rebuilds both columns from m_nLetter, m_nPage and m_nSelected, then brings the page buttons into
// line with them.
void CVueGlossaire::FillPage() {
    CVueGramDico* parent = Reference();
    if (!parent) return;
    Freeze();
    const CRect a = parent->ColumnInTab(parent->m_rcColumnA), b = parent->ColumnInTab(parent->m_rcColumnB);
    AddDirtyRect(&a);
    // Column B is marked even when translations are off, since the previous fill may have left
    // some there.
    AddDirtyRect(&b);
    GetTextWindows().RemoveAll();
    if (m_pages.empty()) BuildLetterPages();
    const CRect left(a.left, a.top, a.left + a.Width() / 2, a.top + m_nRowStep);
    const CRect right(a.left + a.Width() / 2, a.top, a.right, a.top + m_nRowStep);
    // Both halves of the heading row are centred vertically in the row.
    if (CFenTexte* t = GetTextWindows().CreateFenTexte(&left, 0, this, 0, TRUE, FALSE, FALSE))
        t->SetText(kestrova::reference::GetLetterChar(g_Glossaire, m_nLetter), &m_headingFont, 0, FALSE, nullptr,
                   FALSE, FALSE);
    CString indicator;
    // m_nPage counts from 0 and the reader from 1: page 0 of 3 shows "1/3".
    indicator.Format("%d/%d", m_nPage + 1, static_cast<int>(m_pages.size()));
    if (CFenTexte* t = GetTextWindows().CreateFenTexte(&right, 0, this, 2, TRUE, FALSE, FALSE))
        t->SetText(indicator, &m_headingFont, 0, FALSE, nullptr, FALSE, FALSE);

    if (m_nPage >= 0 && static_cast<size_t>(m_nPage) < m_pages.size()) {
        g_Glossaire.LoadTextBuffer();
        const bool translate = parent->IsCommandEnabled(kTranslate) && CanTranslate();
        int y = a.top + m_nRowStep;
        const auto [first, last] = m_pages[m_nPage];
        for (int entry = first; entry <= last; ++entry) {
            // The row is coded into the window ids: row + 1 for the word and 10001 + row for the
            // translation, so row 4 has 5 and 10005. Id 0 is left to the heading, which is how a
            // click on it is told apart.
            const UINT row = static_cast<UINT>(entry - first);
            // The window first gets the rest of the column, because its height is known only once
            // SetText has laid out the text.
            const CRect wr(a.left, y, a.right, a.bottom);
            int height = 0;
            CFenTexte* wordWindow = GetTextWindows().CreateFenTexte(&wr, 0, this, 0, FALSE, FALSE, TRUE);
            if (wordWindow) {
                height = wordWindow->SetText(WordLine(entry), &m_wordFont, row + 1, FALSE, nullptr, FALSE, FALSE).cy;
                if (entry == m_nSelected) wordWindow->SetColors(RGB(255, 255, 255), kSelectedBack);
            }
            CFenTexte* translationWindow = nullptr;
            if (translate) {
                const CRect tr(b.left, y, b.right, b.bottom);
                translationWindow = GetTextWindows().CreateFenTexte(&tr, 0, this, 0, FALSE, FALSE, TRUE);
                if (translationWindow) {
                    height = std::max<int>(height, translationWindow
                                                       ->SetText(g_Glossaire.GetFormeNeutreForms(entry),
                                                                 &m_translationFont, 10001 + row, FALSE, nullptr,
                                                                 FALSE, FALSE)
                                                       .cy);
                    if (entry == m_nSelected) translationWindow->SetColors(RGB(255, 255, 255), kSelectedBack);
                }
            }
            // Each entry's windows take its row only: a selection colours
            // the entry, not the column below it, and clicks below the last
            // entry reach no entry.
            if (wordWindow) wordWindow->SetRect(a.left, y, a.right, y + height);
            if (translationWindow) translationWindow->SetRect(b.left, y, b.right, y + height);
            y += height;
        }
        g_Glossaire.ReleaseTextBuffer();
    }
    // The buttons also cross letters, so Previous is off only on the first page of the first
    // letter and Next only on the last page of the last. The handlers test the same conditions.
    EnableButton(parent, kPrevPage, m_nPage > 0 || m_nLetter > 0);
    EnableButton(parent, kNextPage,
                 static_cast<size_t>(m_nPage + 1) < m_pages.size() || m_nLetter + 1 < LetterCount());
    Unfreeze();
}

// Lowers the old tab while m_nLetter still names it, then raises the new one and measures its
// pages. The caller must set m_nPage and call FillPage afterwards.
void CVueGlossaire::SwitchTab(int letter) {
    if (CBoutonDeSprite* old = FindButton(kFirstLetter + static_cast<UINT>(m_nLetter))) {
        old->SetState(old->GetState(), 1);
        old->GetSprite()->SetDepth(old->GetSprite()->GetDepth() + 2);
    }
    if (CBoutonDeSprite* tab = FindButton(kFirstLetter + static_cast<UINT>(letter))) {
        tab->SetState(tab->GetState(), 2);
        tab->GetSprite()->SetDepth(tab->GetSprite()->GetDepth() - 2);
    }
    m_nLetter = letter;
    m_nSelected = -1;
    m_pages.clear();
    BuildLetterPages();
}

void CVueGlossaire::OnLetter(UINT id) {
    const int letter = static_cast<int>(id - kFirstLetter);
    // A click on the current tab keeps the page and selection. The command range is wider than the
    // number of tabs, hence the upper check.
    if (letter == m_nLetter || letter >= LetterCount()) return;
    Freeze();
    SwitchTab(letter);
    m_nPage = 0;
    FillPage();
    Unfreeze();
}

void CVueGlossaire::OnNextPage() {
    if (static_cast<size_t>(m_nPage + 1) < m_pages.size()) {
        ++m_nPage;
        // If the selection were kept, the next Layout would turn back to the page that holds it.
        m_nSelected = -1;
        FillPage();
    } else if (m_nLetter + 1 < LetterCount()) {
        SwitchTab(m_nLetter + 1);
        m_nPage = 0;
        FillPage();
    }
}

void CVueGlossaire::OnPrevPage() {
    if (m_nPage > 0) {
        --m_nPage;
        m_nSelected = -1;
        FillPage();
    } else if (m_nLetter > 0) {
        SwitchTab(m_nLetter - 1);
        // Going back opens the previous letter at its end. SwitchTab has already measured it, so
        // the page count is known; a letter without pages gives 0.
        m_nPage = std::max(0, static_cast<int>(m_pages.size()) - 1);
        FillPage();
    }
}

void CVueGlossaire::OnShowDictionary() {
    // Posted rather than sent, so this handler has returned before the parent acts on the command.
    if (CVueGramDico* parent = Reference()) parent->PostMessage(WM_COMMAND, kDictionaryTab, 0);
}

// Value is the id of the clicked window. Ids 5 and 10005 both decode to row 4; on a page starting
// at entry 30 that is entry 34.
LRESULT CVueGlossaire::OnEntryClicked(WPARAM, LPARAM value) {
    if (value == 0 || m_nPage < 0 || static_cast<size_t>(m_nPage) >= m_pages.size()) return 0;
    const int row = value > 10000 ? static_cast<int>(value) - 10001 : static_cast<int>(value) - 1;
    const int entry = m_pages[m_nPage].first + row;
    if (entry > m_pages[m_nPage].second) return 0;
    // Clicking the selected entry again changes no colours but still plays its word.
    if (entry != m_nSelected) {
        for (INT_PTR i = 0; i < GetTextWindows().GetCount(); ++i) {
            CFenTexte* t = GetTextWindows().GetAt(i);
            if (!t || t->m_nId == 0) continue;
            // Word and translation windows decode to the same row, so both halves of an entry
            // change colour together.
            const int r = t->m_nId > 10000 ? static_cast<int>(t->m_nId) - 10001 : static_cast<int>(t->m_nId) - 1;
            if (r == row)
                t->SetColors(RGB(255, 255, 255), kSelectedBack);
            else if (m_nSelected >= 0 && r == m_nSelected - m_pages[m_nPage].first)
                t->SetColors(RGB(0, 0, 0), CFenTexte::kNoColor);
        }
        m_nSelected = entry;
    }
    Refresh();
    const int word = g_Glossaire.m_forms[entry].word;
    if (g_Glossaire.HasSound(word) && FileExists(g_GlossarySoundFile)) g_Glossaire.PlayWord(word);
    return 0;
}

void CVueGlossaire::AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int, int) {
    // A right-click on an entry selects it as a click does (its sound plays).
    for (INT_PTR i = 0; clicked && i < GetTextWindows().GetCount(); ++i) {
        CFenTexte* t = GetTextWindows().GetAt(i);
        if (t && t == clicked && t->m_nId != 0) {
            OnEntryClicked(0, static_cast<LPARAM>(t->m_nId));
            break;
        }
    }
    if (m_nSelected >= 0 && static_cast<size_t>(m_nSelected) < g_Glossaire.m_forms.size()) {
        const int word = g_Glossaire.m_forms[m_nSelected].word;
        const CString text = g_Glossaire.GetMotText(word);
        CVueGramDico* parent = Reference();
        // The tests run from left to right, so the context text is read only when the word has a
        // sound and both files exist.
        const bool pronounceable = g_Glossaire.HasSound(word) && FileExists(g_GlossarySoundFile) &&
                                   FileExists(g_GlossaryContextFile) && g_Glossaire.ReadContextText(word, nullptr) > 1;
        if (parent && parent->IsCommandEnabled(kPronunciation) && pronounceable)
            menu->AppendItem(kTextPronounceWord, kIconPronounce, kPronunciation, text);
        if (IsDictionaryLoaded()) menu->AppendItem(kTextDictionary, kIconDictionary, kDictionaryTab, text);
    }
    // The exercises need no selected entry. Their permission is asked of this screen, not of the
    // parent as for pronunciation.
    if (secondMenu && IsCommandEnabled(kExercises)) menu->AppendExerciseMenu(*secondMenu, this);
}

void CVueGlossaire::Draw(const RECT* clip) {
    CVueSprite::Draw(clip);
    CVueGramDico* parent = Reference();
    CDibDC* buffer = GetBackBuffer();
    if (!parent || !buffer) return;
    // The rectangle is used as the parent holds it, whereas the text windows get theirs through
    // ColumnInTab.
    const CRect& a = parent->m_rcColumnA;
    HDC dc = buffer->GetSafeHdc();
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, a.left, a.top + m_nRowStep, nullptr);
    LineTo(dc, a.right, a.top + m_nRowStep);
    // The earlier pen goes back into the buffer's device context. The black pen is a stock object
    // and needs no deletion.
    SelectObject(dc, old);
}
