/*
 * Fills one list box in one of three modes and turns the selected row into a training context.
 * SetContext derives the mode and starting row from an earlier context, Enter creates the list
 * window, and Layout loads the screen and calls FillList, which builds the rows. Row order or item
 * data ties each row to its sentence, word or rule, and GetContext relies on that tie. FillList
 * and the selection handlers keep m_nSelection in step with the list box, and the Practise button
 * follows it.
 */
#include "lessons/pron_choice.h"

#include <vector>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/course/course_file.h"
#include "core/course/exercise_catalogue.h"
#include "core/course/glossary.h"
#include "core/session/session_host.h"
#include "display/screens/sprite_button.h"
#include "display/text/font_table.h"
#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "lessons/pron_rules.h"
#include "platform/afx/app.h"

using namespace kestrova::lessons;

IMPLEMENT_DYNCREATE(CVueChoixPronon, CVueSprite)

BEGIN_MESSAGE_MAP(CVueChoixPronon, CVueSprite)
    ON_COMMAND(CVueChoixPronon::kSentences, OnSentences)
    ON_COMMAND(CVueChoixPronon::kWords, OnWords)
    ON_COMMAND(CVueChoixPronon::kRules, OnRules)
    ON_COMMAND(CVueChoixPronon::kPractise, OnPractise)
    ON_LBN_SELCHANGE(CVueChoixPronon::kList, OnSelChangeList)
    ON_LBN_DBLCLK(CVueChoixPronon::kList, OnPractise)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {
constexpr UINT kTextTitle = 4256;
// Indexed by m_nMode, so the order must stay sentences, words, rules.
constexpr UINT kModeTitles[] = {4257, 4258, 4259};
constexpr UINT kCmdPronunciation = 3790, kCmdReference = 3789, kCmdHome = 3785;

CBaseCours* Course() {
    return kestrova::session::GetSessionHost().CurrentCourseFile();
}

// A glossary word the training screen can play, the glossary's sound and
// recognition files being there (looked for once per list, not per word:
// a glossary of thousands of words would cost as many file look-ups).
bool PlayableWord(int word, const CString& text) {
    return g_Glossaire.HasSound(word) && g_Glossaire.m_words[static_cast<size_t>(word)].contextLength != 0 &&
           !text.IsEmpty();
}
}  // namespace

CVueChoixPronon::CVueChoixPronon() : CVueSprite("CHOP", 127) { m_white.CreateSolidBrush(RGB(255, 255, 255)); }

CVueChoixPronon::~CVueChoixPronon() {
    if (m_list.m_hWnd) m_list.DestroyWindow();
}

CString CVueChoixPronon::GetTitle() {
    CString title;
    return LoadUiText(title, kTextTitle);
}

// Works back from a context to a mode and a starting row; a null context gives the first sentence.
// The list box is not touched here: the next Layout applies the result.
void CVueChoixPronon::SetContext(CContexte* context) {
    m_nMode = kModeSentences;
    m_nSelection = 0;
    m_nPreselection = -1;
    if (!context) return;
    if (context->IsType10Item()) {
        m_nMode = kModeRules;
        // Exercise numbers start at 1 and the preselection at 0, so rule 4 becomes 3.
        m_nPreselection = context->GetExerciseNumber() - 1;
    } else if (context->GetGlossaryIndex() != -1) {
        m_nMode = kModeWords;
        int form = -1;
        g_Glossaire.IsFormAvailable(context, &form);
        // This is a form index, neither a word nor a row: FillList looks up the form's word once
        // the list is sorted.
        m_nPreselection = form;
    } else {
        const int kind = context->GetKind();
        if (kind == 2 || kind == 3 || kind == 10) {
            m_nMode = kModeSentences;
            CBaseCours* course = Course();
            // Only kind 3 gives back its sentence; kinds 2 and 10 start at the first row. Sentence
            // ids count from 1, so id 12 is row 11.
            if (kind == 3 && course)
                m_nSelection = course->GetSentenceId(static_cast<WORD>(context->GetSentence()),
                                                     static_cast<WORD>(context->GetLocution())) -
                               1;
        }
    }
}

BOOL CVueChoixPronon::Enter() {
    CVueSprite::Enter();
    // The window is created once, invisible and without a size: BuildSprites places it and Layout
    // shows it. LBS_SORT acts only on rows added with AddString; InsertString keeps the order
    // given.
    if (!m_list.m_hWnd) {
        m_list.Create(WS_CHILD | WS_VSCROLL | WS_TABSTOP | LBS_USETABSTOPS | LBS_SORT | LBS_NOTIFY, CRect(0, 0, 0, 0),
                      this, kList);
        int stops[2] = {20, 48};
        m_list.SetTabStops(2, stops);
        m_list.SetFont(&TableFont(9), FALSE);
    }
    return TRUE;
}

void CVueChoixPronon::BuildSprites(StorageStack* screenFile) {
    CVueSprite::BuildSprites(screenFile);
    CRect list, title;
    try {
        list = screenFile->GetLayoutRect(1184);
        title = screenFile->GetLayoutRect(1188);
    } catch (CException* e) {
        e->Delete();
    }
    if (m_list.m_hWnd) m_list.MoveWindow(&list, FALSE);
    // Loading the screen dropped every text window, the title's too: a
    // screen laid out again (back from a switch that failed) makes it anew.
    m_pTitle = GetTextWindows().CreateFenTexte(&title, kTitleText, this, 0, FALSE, FALSE, TRUE);
}

void CVueChoixPronon::Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                             int originY) {
    Freeze();
    CBufferView::Layout(out, backBuffer, left, top, right, bottom, originX, originY);
    if (!TryLoadScreen(g_CourseConfig.MakeScreenFileName("CHOP"))) {
        Unfreeze();
        // Posted, not sent, so the move to the home screen starts after this Layout has returned.
        if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, kCmdHome, 0);
        if (out) out->SetRectEmpty();
        return;
    }
    const bool noWords = g_Glossaire.m_words.empty();
    CListeExercice* catalogue = kestrova::session::GetSessionHost().ExerciseCatalogue();
    const int rules = catalogue ? catalogue->CountExercises(0, 10, nullptr, FALSE, FALSE) : 0;
    if (noWords)
        if (CBoutonDeSprite* b = FindButton(kWords)) b->SetEnabled(FALSE);
    // Rules are shut off without a glossary too, even when the catalogue counts some.
    if (noWords || rules == 0)
        if (CBoutonDeSprite* b = FindButton(kRules)) b->SetEnabled(FALSE);
    UpdateModeButtons();
    // A preselection left by SetContext takes precedence over this row.
    FillList(m_nSelection);
    m_nPreselection = -1;
    Unfreeze();
    if (m_list.m_hWnd) m_list.ShowWindow(SW_SHOW);
    if (out) *out = GetViewRect();
}

// The position in ids is the mode number, so the array must follow the kMode order.
void CVueChoixPronon::UpdateModeButtons() {
    const UINT ids[] = {kSentences, kWords, kRules};
    for (int m = 0; m < 3; ++m)
        if (CBoutonDeSprite* b = FindButton(ids[m])) b->SetState(b->GetState(), m == m_nMode ? 2 : 1);
}

// Choosing the current mode again keeps the selected row; a real change starts at the first one.
void CVueChoixPronon::SetMode(int mode) {
    if (mode == m_nMode) return;
    m_nMode = mode;
    UpdateModeButtons();
    Refresh(nullptr);
    FillList(0);
}

// Rebuilds the rows for m_nMode, then selects the preselected row if it was found, else the row
// given. The list is hidden meanwhile, and the two DoWaitCursor calls must stay balanced.
void CVueChoixPronon::FillList(int select) {
    if (!m_list.m_hWnd) return;
    ++m_nFills;
    if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(1);
    m_list.ShowWindow(SW_HIDE);
    m_list.ResetContent();
    CString title;
    if (m_pTitle)
        m_pTitle->SetText(LoadUiText(title, kModeTitles[m_nMode]), &TableFont(1), kTitleText, FALSE, nullptr, TRUE,
                          FALSE);
    int preselected = -1;
    CBaseCours* course = Course();
    if (m_nMode == kModeSentences && course) {
        // Course order: the list must not sort what it is given here.
        const WORD count = course->GetTotalSentenceCount();
        // Inserting at -1 appends without sorting, so sentence n is row n - 1; GetContext counts
        // on this, as these rows carry no item data.
        for (WORD n = 1; n <= count; ++n) m_list.InsertString(-1, course->GetSentenceText(n));
    } else if (m_nMode == kModeWords) {
        g_Glossaire.LoadTextBuffer();
        int wantedWord = -1;
        if (m_nPreselection >= 0 && static_cast<size_t>(m_nPreselection) < g_Glossaire.m_forms.size())
            wantedWord = g_Glossaire.m_forms[static_cast<size_t>(m_nPreselection)].word;
        const bool media = FileExists(g_GlossarySoundFile) && FileExists(g_GlossaryContextFile);
        // The headword of each neutral form, when it can be played: a word
        // heading several forms has an entry for each.
        for (size_t f = 0; media && f < g_Glossaire.m_forms.size(); ++f) {
            const int word = g_Glossaire.m_forms[f].word;
            if (word < 0 || static_cast<size_t>(word) >= g_Glossaire.m_words.size()) continue;
            const CString text = g_Glossaire.GetMotText(word);
            if (!PlayableWord(word, text)) continue;
            const int row = m_list.AddString(text);
            if (row < 0) continue;
            // Sorting by text breaks the link between row and glossary order, so the word index
            // travels with the row.
            m_list.SetItemData(row, static_cast<DWORD_PTR>(word));
        }
        // Searched only when all words are in, because a sorted insertion can shift rows already
        // there. The first of several equal words is taken; a word left out as unplayable falls
        // back to the row given.
        if (wantedWord >= 0)
            for (int row = 0; row < m_list.GetCount() && preselected < 0; ++row)
                if (static_cast<int>(m_list.GetItemData(row)) == wantedWord) preselected = row;
        g_Glossaire.ReleaseTextBuffer();
    } else if (m_nMode == kModeRules && course) {
        const std::vector<CString> titles = ReadRuleTitles(course->GetFolder());
        for (size_t i = 0; i < titles.size(); ++i) {
            const int row = m_list.InsertString(-1, RuleListText(titles[i]));
            if (row < 0) continue;
            // Stored from 1, the number GetContext passes to SetExercise: preselection 3 picks the
            // row carrying 4.
            m_list.SetItemData(row, static_cast<DWORD_PTR>(i + 1));
            if (m_nPreselection >= 0 && static_cast<size_t>(m_nPreselection) == i) preselected = row;
        }
    }
    // Used once, so a later change of mode does not jump to an old row.
    m_nPreselection = -1;
    if (preselected >= 0)
        m_list.SetCurSel(preselected);
    else
        m_list.SetCurSel(select);
    m_list.ShowWindow(SW_SHOW);
    // Read back rather than assumed: on an empty list SetCurSel fails, GetCurSel gives -1 and
    // Practise is disabled.
    m_nSelection = m_list.GetCurSel();
    UpdatePractise();
    if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
}

void CVueChoixPronon::UpdatePractise() {
    if (CBoutonDeSprite* b = FindButton(kPractise)) b->SetEnabled(m_nSelection >= 0);
}

void CVueChoixPronon::OnSentences() { SetMode(kModeSentences); }
void CVueChoixPronon::OnWords() { SetMode(kModeWords); }
void CVueChoixPronon::OnRules() { SetMode(kModeRules); }

void CVueChoixPronon::OnSelChangeList() {
    m_nSelection = m_list.m_hWnd ? m_list.GetCurSel() : -1;
    UpdatePractise();
}

void CVueChoixPronon::OnPractise() {
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, kCmdPronunciation, 0);
}

// Returns a new object that the caller must delete.
CContexte* CVueChoixPronon::GetContext() {
    auto* context = new CContextePronon();
    // Nothing selected: the first entry (Practise is then disabled, but the
    // list's menu and a posted command still ask).
    const int entry = m_nSelection >= 0 ? m_nSelection : 0;
    if (m_nMode == kModeWords) {
        // An empty list answers LB_ERR, and no glossary word is then set; in rules mode the same
        // case falls back to rule 1.
        const DWORD_PTR data = m_list.m_hWnd ? m_list.GetItemData(entry) : static_cast<DWORD_PTR>(LB_ERR);
        if (data != static_cast<DWORD_PTR>(LB_ERR)) context->SetGlossaryIndex(static_cast<int>(data));
    } else if (m_nMode == kModeRules) {
        const DWORD_PTR data = m_list.m_hWnd ? m_list.GetItemData(entry) : static_cast<DWORD_PTR>(LB_ERR);
        context->SetExercise(10, data != static_cast<DWORD_PTR>(LB_ERR) ? static_cast<int>(data) : 1);
        context->SetItemNumber(1);
    } else if (CBaseCours* course = Course()) {
        const WORD n = static_cast<WORD>(entry + 1);
        WORD lesson = 0;
        course->LocateSentence(n, &lesson, nullptr, nullptr);
        CContexte phrase(static_cast<int>(lesson));
        phrase.SetKind(3);
        // Converts the course-wide number to one counted within the lesson: if the lesson's first
        // sentence is 21, sentence 25 becomes 25 - 21 + 1 = 5.
        phrase.SetLocution(n - course->GetPartId(lesson, 1, 1) + 1);
        *context = phrase;
        // The training screen runs through every sentence of the course.
        context->m_dwMode = 0;
    }
    return context;
}

void CVueChoixPronon::AddContextMenuItems(CMonMenu* menu, CMonMenu*, CWnd* clicked, int x, int y) {
    if (!menu || !m_list.m_hWnd || clicked != &m_list) return;
    CPoint point(x, y);
    m_list.ScreenToClient(&point);
    BOOL outside = TRUE;
    const int row = static_cast<int>(m_list.ItemFromPoint(point, outside));
    // A click on a row selects it first, so that the context built below concerns the row under
    // the mouse. A click outside the rows keeps the selection.
    if (!outside && row >= 0) {
        m_list.SetCurSel(row);
        m_nSelection = row;
        UpdatePractise();
    }
    if (m_nMode == kModeSentences) {
        if (IsCommandEnabled(kCmdPronunciation)) menu->AppendItem(4888, 184, kCmdPronunciation, CString());
        return;
    }
    std::unique_ptr<CContexte> context(GetContext());
    int word = -1, form = -1;
    if (IsCommandEnabled(kCmdPronunciation) && g_Glossaire.IsWordAvailable(context.get(), &word))
        menu->AppendItem(4889, 184, kCmdPronunciation, g_Glossaire.GetMotText(word));
    if (IsCommandEnabled(kCmdReference) && g_Glossaire.IsFormAvailable(context.get(), &form))
        menu->AppendItem(4891, 186, kCmdReference, g_Glossaire.GetFormeNeutreText(form));
}

HBRUSH CVueChoixPronon::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    HBRUSH brush = CBufferView::OnCtlColor(pDC, pWnd, nCtlColor);
    // The brush is a member because Windows paints with it after this handler has returned.
    if (pWnd && pWnd->m_hWnd == m_list.m_hWnd) return static_cast<HBRUSH>(m_white.GetSafeHandle());
    return brush;
}
