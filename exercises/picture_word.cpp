/*
 * Runs the exercise in which one of several words names a picture, from loading to saving its
 * state. LoadExercise fills m_shown and Layout builds one row per entry, so one index serves
 * m_shown, m_words and, added to kFirstButton, the word buttons. Clicks, buttons and speech meet
 * in SelectItem, which moves m_nPhase from 0 to 1 and may go on to judging through OnCheck. A
 * right answer in Check, or ShowSolution, sets phase 2, after which SelectItem takes no choice.
 * UpdateWordTexts turns selection, judgement and phase into texts and colours, so it must run
 * after they change.
 */
#include "exercises/picture_word.h"

#include <algorithm>
#include <cstdlib>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/course/exercise_catalogue.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/storage/storage_stack.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "display/widgets/information.h"
#include "exercises/exercise_files.h"
#include "exercises/exercise_windows.h"
#include "media/reco_front.h"
#include "platform/base/crt_rand.h"
#include "platform/base/ctime.h"
#include "platform/base/exception_owner.h"
#include "platform/base/exceptions.h"
#include "platform/fs/archive.h"
#include "tracking/exercise_content.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"
#include "platform/fs/windows_path.h"

IMPLEMENT_SERIAL(CType9, CTypeBase, 1)

BEGIN_MESSAGE_MAP(CType9, CTypeBase)
    ON_MESSAGE(WM_TEXTCLICK, OnTextClick)
    ON_COMMAND_RANGE(CType9::kFirstButton, CType9::kFirstButton + 50, OnItemButton)
END_MESSAGE_MAP()

namespace {

// Without recognition this button only lends its size to the rows; with recognition kMarkerSprite
// gives the size and is also the marker put on each row.
constexpr UINT kMarkerButton = 3101;
constexpr UINT kMarkerSprite = 3100;
// Mode 2 shows this sprite until the first word is said or the exercise is ended.
constexpr UINT kSpokenSprite = 3080;
// Lies between the word windows, 50000 to 50050, and the word buttons, 50100 to 50150, so the
// three kinds share no id.
constexpr UINT kSpokenWindow = 50099;

}  // namespace

// Recognition switched off gives mode 0 whatever the word mode says; with it on, a nonzero word
// mode gives 1 and zero gives 2.
int CType9::ModeFromSettings() {
    if (!g_Parametres.RecoEnable) return 0;
    return g_Parametres.GetImageWordMode() ? 1 : 2;
}

// The mode is taken from the settings once, here; neither loading nor an archive replaces it
// later. The shown count is provisional until the words are known.
CType9::CType9() : m_nMode(ModeFromSettings()), m_nShownSetting(g_Parametres.GetImageWordNbActif()) {
    m_nShownCount = m_nShownSetting;
}

CType9::~CType9() = default;

CString CType9::GetTitle() {
    CString s;
    LoadUiText(s, 5022);
    return s;
}

// Seeds the generator first, because the loader draws the words and their order with it. On
// failure the view's own members keep their values and the unusable section and key are reported.
BOOL CType9::LoadExercise() {
    crt_srand(static_cast<unsigned>(kestrova::crt_time()));
    exo::PictureWordFile file;
    exo::LoadFailure failure;
    if (!exo::LoadPictureWordFile(m_strPath, m_nMode, m_nShownSetting, g_Parametres.TestReco, file, failure)) {
        ReportUnusableFile(failure.section, failure.key);
        return FALSE;
    }
    m_strFolder = file.pictureFolder;
    m_strSource = file.source;
    m_shown = file.shown;
    // The number really shown may differ from the setting: a setting of 4 with three usable words
    // gives 3, and test mode shows them all.
    m_nShownCount = static_cast<int>(m_shown.size());
    m_nSelected = -1;
    m_bJudged = 0;
    m_nPhase = 0;
    m_nLevel = m_nMode;
    m_bRecoUsed = m_nMode != 0;
    return TRUE;
}

void CType9::BuildSprites(StorageStack* screenFile) {
    CTypeBase::BuildSprites(screenFile);
    // LoadPicture centres the picture in the first rectangle, and Layout divides the second into
    // word rows.
    m_rcPicture = screenFile->GetLayoutRect(3071);
    m_rcWords = screenFile->GetLayoutRect(3072);
}

// Gives nullptr for an index out of range and also for a row laid out while the view had no
// window, so callers must test the result.
CFenTexte* CType9::WordWindow(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_words.size() ? m_words[static_cast<size_t>(index)] : nullptr;
}

// ---- what the words show

CString CType9::WordText(int index) const {
    // The index is not checked here: it must name an entry of m_shown.
    const exo::PictureWord& w = m_shown[static_cast<size_t>(index)];
    if (m_nMode == 0 || IsFinished()) {
        CString text;
        // The blank belongs to the comment: comment "a" and word "cat" give "a cat", while an
        // empty comment gives "cat" with no leading blank.
        text.Format("%s%s%s", static_cast<LPCSTR>(w.comment), w.comment.IsEmpty() ? "" : " ",
                    static_cast<LPCSTR>(w.word));
        return text;
    }
    return w.word;
}

// Before phase 2 only the selected word is coloured, and its judgement shows only once m_bJudged
// is set. In phase 2 m_bJudged no longer counts, which is why ShowSolution need not set it.
COLORREF CType9::WordColour(int index) const {
    const bool selected = index == m_nSelected;
    const bool right = m_shown[static_cast<size_t>(index)].number == 1;
    if (m_nPhase < 2) {
        if (!selected) return RGB(0, 0, 0);
        if (!m_bJudged) return kSelected;
        return right ? kRight : kWrong;
    }
    if (selected) return right ? kRight : kWrong;
    // The right word, when it was not the one chosen, is green if some other word was chosen and
    // red if none was. With words numbered 3, 1, 2 and Finish pressed at once, the second row
    // turns red and the others stay black.
    if (right) return m_nSelected >= 0 ? kRight : kWrong;
    return RGB(0, 0, 0);
}

void CType9::UpdateWordTexts() {
    for (size_t i = 0; i < m_words.size() && i < m_shown.size(); ++i) {
        CFenTexte* w = m_words[i];
        if (!w) continue;
        const COLORREF colour = WordColour(static_cast<int>(i));
        w->SetColors(colour, CFenTexte::kNoColor, colour != RGB(0, 0, 0));
        auto* font = new CPolice;
        if (m_font.m_hObject) font->CreateCopy(m_font, m_font.GetRatio());
        // The word's place in the exercise: column 1 with its comment, 0 alone.
        CContexte cell;
        cell.SetExercise(9, GetExerciseNumber());
        // The cell carries the word's number in the exercise file, not its row, so the shuffle
        // does not change what the context refers to.
        cell.SetExerciseCell(m_nMode == 0 || IsFinished() ? 1 : 0, m_shown[i].number);
        w->SetText(WordText(static_cast<int>(i)), font, cell.GetCode(), FALSE, nullptr, TRUE, TRUE);
        if (m_nMode != 2) exo::MakePressable(w);
    }
    if (m_nMode == 2) ShowSpokenWord();
}

void CType9::ShowSpokenWord() {
    // Three displays replace one another: the sprite while nothing is said, the spoken word while
    // the exercise runs, and the full rows once it is finished.
    if (m_nMode != 2) return;
    // A word counts as selected once the display phase has left 0: Finish
    // with no word said shows the rows and the right word too.
    const bool chosen = m_nPhase != 0;
    const bool said = m_nSelected >= 0;
    if (m_pSpoken) {
        auto* font = new CPolice;
        if (m_font.m_hObject) font->CreateCopy(m_font, m_font.GetRatio());
        m_pSpoken->SetText(said ? m_shown[static_cast<size_t>(m_nSelected)].word : CString(), font, 0, TRUE,
                           nullptr, TRUE, TRUE);
    }
    const BOOL rows = chosen && IsFinished();
    // The text windows draw into the screen's buffer: their places are drawn again.
    const auto show = [this](CFenTexte* w, BOOL shown) {
        // Rows made without a window are null entries in m_words and are skipped here.
        if (!w || !w->m_hWnd) return;
        CRect r;
        w->GetWindowRect(&r);
        ScreenToClient(&r);
        AddDirtyRect(&r);
        w->Show(shown ? 1 : 0);
        w->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    };
    for (CFenTexte* w : m_words) show(w, rows);
    for (CSprite* m : m_markers) m->SetVisible(rows);
    // In phase 1 the spoken word stays visible until the exercise is finished; then the rows take
    // its place.
    show(m_pSpoken, chosen ? !IsFinished() : said);
    if (CSprite* s = FindSprite(kSpokenSprite)) s->SetVisible(!chosen && !said);
    Refresh(nullptr);
}

// ---- choosing

void CType9::SelectItem(int index) {
    // Phase 2 is final: a late click or spoken word must not alter a judged answer.
    if (m_nPhase == 2 || index < 0 || index >= static_cast<int>(m_shown.size())) return;
    if (m_bState == 2) SetState(3);
    // The old button is released before the new one is marked, so choosing the same word twice
    // leaves it marked.
    if (m_nSelected >= 0 && m_nSelected < m_nButtons)
        if (CBoutonDeSprite* b = FindButton(kFirstButton + static_cast<UINT>(m_nSelected))) b->SetState(b->GetState(), 1);
    if (index < m_nButtons)
        if (CBoutonDeSprite* b = FindButton(kFirstButton + static_cast<UINT>(index))) b->SetState(b->GetState(), 2);
    m_nSelected = index;
    // A new choice drops the previous judgement; otherwise the word would be coloured right or
    // wrong before being checked.
    m_bJudged = 0;
    m_nPhase = 1;
    UpdateWordTexts();
    // Mode 0 judges each choice at once. Mode 1 goes on only for the right word, so a wrong one
    // just stays marked, and mode 2 waits for the student to finish. This comes last because
    // judging reads the selection set above.
    if (m_nMode == 0 || (m_nMode == 1 && m_shown[static_cast<size_t>(index)].number == 1)) OnCheck();
}

void CType9::OnItemButton(UINT id) {
    // The message map passes ids up to kFirstButton + 50, so i runs from 0 to 50, one value for
    // each of the kMaxPictureWords possible words; those past the shown words are dropped.
    const int i = static_cast<int>(id - kFirstButton);
    if (i < 0 || i >= static_cast<int>(m_shown.size())) return;
    if (m_bState == 2) SetState(3);
    if (m_bState == 3) SelectItem(i);
}

LRESULT CType9::OnTextClick(WPARAM wParam, LPARAM) {
    if (m_nMode != 0) return 0;
    // Posted: the window may have gone since, so it is only looked for.
    const auto* clicked = reinterpret_cast<const CFenTexte*>(wParam);
    for (size_t i = 0; i < m_words.size(); ++i)
        if (m_words[i] == clicked && clicked->m_hWnd) {
            SelectItem(static_cast<int>(i));
            break;
        }
    return 0;
}

void CType9::OnRecognition(int code) {
    if (IsFinished() || !g_pReco) return;
    if (code == 0) {
        SetState(3);
        // The accepted text is a word's file number, as given out by StartItemRecognition, and has
        // to be turned into a row. With shown numbers 3, 1, 2 the text "1" selects index 1. Text
        // that is no number gives 0, matches nothing and ends in ShowRejected.
        const int n = std::atoi(g_pReco->GetAcceptedText(g_Parametres.AcceptLevel));
        for (size_t i = 0; i < m_shown.size(); ++i)
            if (m_shown[i].number == n && n > 0) {
                SelectItem(static_cast<int>(i));
                return;
            }
    }
    g_pReco->ShowRejected();
}

void CType9::SendAnswerEvent() {
    EvtExo9 answer;
    // The event holds the row in the shown order, not the file number; 255 stands for no choice.
    // The order sent by Enter links the two.
    answer.m_value = m_nSelected >= 0 ? static_cast<BYTE>(m_nSelected) : 255;
    exo::SendEvent(answer);
}

void CType9::SendEndEvent() {
    EvtFinExo9 end;
    end.m_checks = static_cast<BYTE>(m_nChecks);
    // The score goes out as a whole percentage: 1.0 is sent as 100.
    end.m_score = static_cast<BYTE>(m_fScore * 100.0);
    end.m_state = m_bState;
    exo::SendEvent(end);
}

// Reports the answer first, then judges it. A wrong word leaves state, score and phase alone, so
// the student can choose again; the end event is sent after each check either way.
void CType9::Check() {
    SendAnswerEvent();
    m_bJudged = 1;
    if (m_nSelected >= 0 && m_shown[static_cast<size_t>(m_nSelected)].number == 1) {
        StopRecognition();
        if (m_nMode == 0)
            for (int i = 0; i < m_nButtons; ++i)
                if (CBoutonDeSprite* b = FindButton(kFirstButton + static_cast<UINT>(i))) b->Enable(FALSE);
        SetState(6);
        m_fScore = 1.0f;
        m_nPhase = 2;
    }
    UpdateWordTexts();
    SendEndEvent();
}

// Ends the exercise whatever is selected. State 5 with score 0 is assumed first and replaced by
// state 6 and score 1 when the right word was already selected, as can happen in mode 2, where
// SelectItem does not judge.
void CType9::ShowSolution() {
    StopRecognition();
    SendAnswerEvent();
    m_fScore = 0;
    SetState(5);
    m_nPhase = 2;
    if (m_nSelected >= 0 && m_shown[static_cast<size_t>(m_nSelected)].number == 1) {
        m_fScore = 1.0f;
        SetState(6);
    }
    if (m_nMode == 0)
        for (int i = 0; i < m_nButtons; ++i)
            if (CBoutonDeSprite* b = FindButton(kFirstButton + static_cast<UINT>(i))) b->Enable(FALSE);
    UpdateWordTexts();
    SendEndEvent();
}

// ---- screen

void CType9::LoadPicture() {
    // The previous picture goes first, since each layout comes through here and would otherwise
    // add another sprite under the same id.
    RemoveSprite(kPicture);
    const CString path = exo::PictureWordPicturePath(m_strFolder, g_CourseConfig.GetResolutionPrefix(), m_strSource,
                                                     g_CourseConfig.GetColorDepth());
    auto* sprite = new CSprite(kPicture, nullptr);
    try {
        sprite->LoadFromFile(path, TRUE);
    } catch (CException* e) {
        // The exception is owned here and the sprite is not yet in the list, so both are released
        // on this path. The layout then carries on without a picture.
        CaughtException<CException> owned(e);
        delete sprite;
        CString format, text;
        LoadUiText(format, 4747);
        text.Format(format, static_cast<LPCSTR>(kestrova::fs::shown_path(path)));
        CInformation::ShowMessageText(text, MB_OK | MB_ICONEXCLAMATION, FALSE, 0);
        return;
    }
    SetPaletteFrom(sprite);
    CRect r;
    sprite->GetRect(&r, FALSE);
    const int width = r.Width(), height = r.Height();
    const CRect& p = m_rcPicture;
    const int x = (p.left + p.right - width) / 2, y = (p.top + p.bottom - height) / 2;
    sprite->MoveTo(x, y);
    CRect clip(x, y, x + width, y + height);
    // A picture too large for its rectangle keeps its middle part. With a rectangle from 100 to
    // 300 and a width of 260, x is 70 and the clip runs from 70 + 30 = 100 to 300. Height works
    // the same way.
    if (width > p.Width()) clip.left = x + (width - p.Width()) / 2, clip.right = clip.left + p.Width();
    if (height > p.Height()) clip.top = y + (height - p.Height()) / 2, clip.bottom = clip.top + p.Height();
    sprite->SetClipRect(&clip);
    AddSprite(sprite);
}

void CType9::RemoveMarkers() {
    for (CSprite* m : m_markers)
        if (GetSprites().Remove(m)) {
            CRect r;
            m->GetRect(&r, TRUE);
            AddDirtyRect(&r);
            delete m;
        }
    m_markers.clear();
    for (int i = 0; i < m_nButtons; ++i) RemoveButton(kFirstButton + static_cast<UINT>(i));
    m_nButtons = 0;
}

void CType9::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                    int originY) {
    // Rebuilds everything on the screen from the members, so it can run at any point of the
    // exercise. The order matters: marker size, then row geometry, then the font fitted to a row,
    // then the rows, and last the texts that use them all.
    Freeze();
    // The markers, word buttons and word windows go now: the screen's reload
    // below deletes every sprite, button and text window, and a marker kept
    // past it would name freed memory (or a new sprite made at its address).
    RemoveMarkers();
    m_words.clear();
    m_pSpoken = nullptr;
    CTypeBase::Layout(out, buffer, left, top, right, bottom, originX, originY);
    const BOOL reco = m_nMode != 0;
    // A second layout finds the marker button gone: the size stays.
    if (reco) {
        if (CSprite* s = CSprite::CreateFromStorage(&GetScreenFile(), static_cast<int>(kMarkerSprite))) {
            CRect r;
            s->GetRect(&r, FALSE);
            m_markerSize = r.Size();
            delete s;
        }
    } else if (CBoutonDeSprite* b = FindButton(kMarkerButton)) {
        if (CSprite* s = b->GetSprite()) {
            CRect r;
            s->GetRect(&r, FALSE);
            m_markerSize = r.Size();
        }
    }
    // The marker button is a pattern only (with recognition it has no use).
    RemoveButton(kMarkerButton);
    if (!IsFinished()) SetTextById(1290, 3073 + static_cast<UINT>(m_nMode));

    // The word geometry.
    const int k = std::max<int>(static_cast<int>(m_shown.size()), 1);
    // The max above keeps k at 1 or more, so the division below is defined even with no words.
    const CRect& W = m_rcWords;
    m_nTextWidth = W.right - m_markerSize.cx - W.left - 2;
    // Rows are separated by 3 pixels, and k rows need only k - 1 gaps. For a height of 200 and
    // four words this gives (200 - 12 + 3) / 4 = 47.
    m_nRowHeight = (W.bottom - W.top - 3 * k + 3) / k;
    if (TableFont(9).m_hObject) {
        m_font.CreateCopy(TableFont(9), TableFont(9).GetRatio());
        // Each layout starts again from size 22, so the fitting below never begins with a font
        // already shrunk for an earlier layout.
        m_font.SetSize(22.0, TRUE, FALSE);
        FitWordFont();
    }
    if (reco) RemoveButton(1291);  // answered by voice: no Check

    for (UINT id = kFirstWord; id < kFirstWord + 51; ++id) GetTextWindows().DestroyById(id);
    GetTextWindows().DestroyById(kSpokenWindow);
    const int h = m_nRowHeight;
    for (int i = 0; i < static_cast<int>(m_shown.size()); ++i) {
        // Centres the block of rows, sharing out the pixels lost in the division. With height 200,
        // h 47 and k 4 the offset is (200 - 200 + 3) / 2 = 1, so rows start at 1, 51, 101 and 151
        // and the last ends at 198.
        const int rowTop = W.top + (W.Height() - (h + 3) * k + 3) / 2 + i * (h + 3);
        const CPoint marker(W.left, rowTop + (h - m_markerSize.cy) / 2);
        if (reco) {
            if (CSprite* s = CSprite::CreateFromStorage(&GetScreenFile(), static_cast<int>(kMarkerSprite))) {
                s->MoveTo(marker.x, marker.y);
                m_markers.push_back(s);
                AddSprite(s);
            }
        } else {
            // The pointer frees the button if Create fails; on success release hands it to
            // m_buttons.
            auto button = std::make_unique<CBoutonDeSprite>();
            if (button->Create(this, &GetScreenFile(), "Bouton2")) {
                button->m_nCommand = kFirstButton + static_cast<UINT>(i);
                button->m_position = marker;
                const int state = button->GetState();
                button->m_nState = CBoutonDeSprite::kNone;
                // The second argument restores the mark SelectItem gave, 2 for the selected word
                // and 1 for the others, so a new layout keeps the choice visible.
                button->SetState(state < 0 ? CBoutonDeSprite::kUp : state, i == m_nSelected ? 2 : 1);
                m_buttons.Add(button.release());
                ++m_nButtons;
            }
        }
        CRect text(W.left + m_markerSize.cx + 2, rowTop, W.left + m_markerSize.cx + 2 + m_nTextWidth, rowTop + h);
        // An entry is added even without a window, which keeps m_words in step with m_shown.
        m_words.push_back(m_hWnd ? GetTextWindows().CreateFenTexte(&text, kFirstWord + static_cast<UINT>(i), this, 0,
                                                                   TRUE, FALSE, TRUE)
                                 : nullptr);
    }
    if (m_nMode == 2) {
        LoadSprite(&GetScreenFile(), static_cast<int>(kSpokenSprite));
        const int middle = (W.top + W.bottom) / 2;
        CRect spoken(W.left + m_markerSize.cx + 2, middle - h / 2, W.left + m_markerSize.cx + 2 + m_nTextWidth,
                     middle - h / 2 + h);
        m_pSpoken = m_hWnd ? GetTextWindows().CreateFenTexte(&spoken, kSpokenWindow, this, 1, TRUE, FALSE, TRUE)
                           : nullptr;
        if (m_pSpoken) m_pSpoken->SetColors(kSelected, CFenTexte::kNoColor, TRUE);
    }
    UpdateButtons();
    LoadPicture();
    UpdateWordTexts();
    Unfreeze();
}

void CType9::FitWordFont() {
    // One font for every word: each word's full text in turn, in a window
    // of a row's size, shrinks it until that word fits.
    std::vector<CString> texts;
    // The comment is measured too, although modes 1 and 2 show it only at the end, so the font
    // need not change when it appears.
    for (const exo::PictureWord& w : m_shown) {
        CString full;
        full.Format("%s%s%s", static_cast<LPCSTR>(w.comment), w.comment.IsEmpty() ? "" : " ",
                    static_cast<LPCSTR>(w.word));
        texts.push_back(full);
    }
    exo::FitOneFont(GetTextWindows(), this, m_font, CSize(m_nTextWidth, m_nRowHeight), texts, 0);
}

BOOL CType9::IsCommandEnabled(UINT command) {
    if (command == 3789 && !IsFinished()) return FALSE;
    return CTypeBase::IsCommandEnabled(command);
}

BOOL CType9::Enter() {
    EvtDebutExo9 start;
    start.m_pView = this;
    start.m_number = static_cast<BYTE>(GetExerciseNumber());
    start.m_flag = static_cast<BYTE>(m_nMode);
    // Sends the file numbers in shown order, which gives meaning to the row index in the answer
    // events.
    for (const exo::PictureWord& w : m_shown) start.m_order.push_back(static_cast<BYTE>(w.number));
    exo::SendEvent(start);
    // Calls CVueAvecReco directly, so an Enter defined in CTypeBase is not run.
    return CVueAvecReco::Enter();
}

// The words are offered to recognition as their file numbers, in shown order; OnRecognition reads
// the same numbers back.
void CType9::StartItemRecognition() {
    CStringArray texts;
    for (const exo::PictureWord& w : m_shown) {
        CString t;
        t.Format("%d", w.number);
        texts.Add(t);
    }
    StartRecognition(0, &texts);
}

BOOL CType9::Activate() {
    StartItemRecognition();
    return CTypeBase::Activate();
}

BOOL CType9::Deactivate() {
    PauseRecognition();
    return CTypeBase::Deactivate();
}

BOOL CType9::Leave() {
    StopRecognition();
    SendEndEvent();
    return CTypeBase::Leave();
}

// Describes the whole exercise file, not just the words drawn for this view, so it reads the file
// again instead of using m_shown.
SuiviExo* CType9::CreateSuiviExo() {
    auto* content = new SuiviExo9;
    content->m_source = ReadIniString(m_strPath, "Type9", "SRC");
    content->m_source.Trim();
    for (int n = 1; n <= exo::kMaxPictureWords; ++n) {
        const CString word = exo::PictureWordValue(m_strPath, "DEST%d", n);
        if (word.IsEmpty()) break;
        content->m_destinations.push_back(word);
        content->m_comments.push_back(exo::PictureWordValue(m_strPath, "COMMENT%d", n));
        CString key;
        key.Format("DIFFICULT%d", n);
        const CString difficult = ReadIniString(m_strPath, "Type9", key);
        // A word without a DIFFICULT entry is kept with its comment but ends the list, so
        // m_difficult can be one shorter than m_destinations.
        if (difficult.IsEmpty()) break;
        content->m_difficult.push_back(static_cast<BYTE>(std::atoi(difficult)));
    }
    return content;
}

// Fields are read back in exactly the order they are written, so any change must be made in both
// halves.
void CType9::Serialize(CArchive& ar) {
    CTypeBase::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nMode) << static_cast<DWORD>(m_nShownCount) << static_cast<DWORD>(m_nShownSetting)
           << m_strFolder << m_nChronoA;
        const RECT p = m_rcPicture, w = m_rcWords;
        ar.Write(&p, sizeof p);
        ar.Write(&w, sizeof w);
        // No selection, -1, is stored as 255 and turned back into -1 on loading.
        ar << static_cast<DWORD>(m_nRowHeight) << m_strSource << static_cast<BYTE>(m_nSelected)
           << static_cast<DWORD>(m_bJudged ? 1 : 0) << static_cast<DWORD>(m_shown.size());
        for (const exo::PictureWord& word : m_shown)
            ar << word.comment << word.word << static_cast<BYTE>(word.number);
        ar << static_cast<DWORD>(m_nPhase) << static_cast<DWORD>(g_Parametres.GetImageWordNbActif())
           << static_cast<DWORD>(g_Parametres.GetImageWordMode()) << static_cast<DWORD>(g_Parametres.RecoEnable);
        return;
    }
    DWORD mode = 0, shown = 0, setting = 0, rowHeight = 0, judged = 0, count = 0, phase = 0, nbActif = 0,
          wordMode = 0, recoEnable = 0;
    BYTE selected = 0;
    RECT p{}, w{};
    ar >> mode >> shown >> setting >> m_strFolder >> m_nChronoA;
    if (ar.Read(&p, sizeof p) != sizeof p || ar.Read(&w, sizeof w) != sizeof w)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    ar >> rowHeight >> m_strSource >> selected >> judged >> count;
    // The count is checked before it sizes m_shown, so a damaged archive can neither ask for a
    // huge list nor leave an empty one.
    if (count > static_cast<DWORD>(exo::kMaxPictureWords) || count == 0)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    m_shown.assign(count, exo::PictureWord{});
    for (exo::PictureWord& word : m_shown) {
        BYTE number = 0;
        ar >> word.comment >> word.word >> number;
        word.number = number;
    }
    ar >> phase >> nbActif >> wordMode >> recoEnable;
    // Bytes 128 to 254 become negative: 254 gives -2, which the test below refuses. What passes is
    // either -1 or a valid index into m_shown.
    m_nSelected = selected == 255 ? -1 : static_cast<int>(static_cast<signed char>(selected));
    if (m_nSelected >= static_cast<int>(count) || m_nSelected < -1 || phase > 2)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    m_rcPicture = p;
    m_rcWords = w;
    m_nRowHeight = static_cast<int>(rowHeight);
    m_bJudged = judged != 0;
    m_nPhase = static_cast<int>(phase);
    // The number of words read replaces the shown count stored earlier in the archive.
    m_nShownCount = static_cast<int>(count);
    m_nShownSetting = static_cast<int>(setting);
    m_nLevel = m_nMode;
    m_bRecoUsed = m_nMode != 0;
    // The archive's mode is only compared, never adopted. If it was saved in mode 1 and the
    // settings now give mode 2, m_nRechoose becomes 1, or 2 when recognition is on and the file's
    // RECO is missing or not above 0.
    if (setting != static_cast<DWORD>(g_Parametres.GetImageWordNbActif())) m_nRechoose = 1;
    if (mode != static_cast<DWORD>(m_nMode)) {
        m_nRechoose = 1;
        if (g_Parametres.RecoEnable && std::atoi(ReadIniString(m_strPath, "Type9", "RECO")) <= 0) m_nRechoose = 2;
    }
}
