/*
 * Drives the crossword tab around one FenMotsCroises grid, which builds the puzzle, takes the
 * letters and judges them. Enter settles size, letters and sound mode, has the grid initialised
 * and reports the start; BuildSprites and Layout read that mode to set up the definition window,
 * letter keys and positions. The grid answers in two ways: a posted WM_WORDSELECTED, which leads
 * to ShowDefinition, and the finish callback, which leads to OnFinish. Check, ShowSolution and
 * Leave take the score from the grid before they send the end event.
 */
#include "exercises/crossword.h"

#include <algorithm>

#include "core/config/context.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/config/text_1252.h"
#include "core/course/exercise_catalogue.h"
#include "core/course/glossary.h"
#include "core/storage/storage_stack.h"
#include "display/screens/dib_button.h"
#include "display/text/font_table.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "exercises/crossword_rules.h"
#include "exercises/exercise_windows.h"
#include "media/son.h"
#include "platform/base/ctime.h"
#include "platform/base/exception_owner.h"
#include "platform/base/exceptions.h"
#include "platform/fs/archive.h"
#include "tracking/exercise_content.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

IMPLEMENT_SERIAL(CType11, CTypeBase, 1)

BEGIN_MESSAGE_MAP(CType11, CTypeBase)
    ON_MESSAGE(WM_WORDSELECTED, OnWordSelected)
    ON_COMMAND(CType11::kRepeat, OnRepeatDefinition)
    ON_COMMAND_RANGE(CType11::kFirstKey, CType11::kFirstKey + 99, OnLetterKey)
END_MESSAGE_MAP()

namespace {

constexpr const char* kFirstBlock = "abcdefghijklmnopqrstuvwxyz";
constexpr const char* kDefaultLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Each char goes through BYTE first, so that an accented letter above 127 reaches ToUpper1252 as a
// positive code and not as a negative number.
CString upper_1252(CString text) {
    for (int i = 0; i < text.GetLength(); ++i)
        text.SetAt(i, static_cast<char>(ToUpper1252(static_cast<BYTE>(text[i]))));
    return text;
}

// Finds a window of the list by its control id, skipping entries that have no window handle at the
// moment. Null when none matches, so callers test the result before they set text.
CFenTexte* text_window(CListeFenTexte& list, UINT id) {
    for (INT_PTR i = 0; i < list.GetCount(); ++i) {
        CFenTexte* w = list.GetAt(i);
        if (w && w->m_hWnd && static_cast<UINT>(w->GetDlgCtrlID()) == id) return w;
    }
    return nullptr;
}

// The grid as the student filled it, to the record.
void send_entries(FenMotsCroises& grid) {
    EvtExo11 answer;
    Matrice<char> entries;
    grid.CopyEntries(entries);
    answer.m_grid = GridBytesOf(entries);
    exo::SendEvent(answer);
}

}  // namespace

// The clock gives a fresh crossword its seed; Serialize replaces it with the stored one when an
// exercise is loaded.
CType11::CType11()
    : m_nSeed(static_cast<DWORD>(kestrova::crt_time())), m_nSizeSetting(SizeSetting()) {}

// The map holds bare pointers to the buttons that m_keys owns, so it is emptied first. The grid's
// window is destroyed while the grid object still exists.
CType11::~CType11() {
    m_pSound.reset();
    m_letterMap.clear();
    m_keys.clear();
    if (m_pGrid && m_pGrid->m_hWnd) m_pGrid->DestroyWindow();
}

int CType11::SizeSetting() { return g_Parametres.GetCrossWordDim(); }

// The cast drops the fraction: size 5 gives 0, size 8 gives 4 (from 4.5) and size 11 gives 9.
int CType11::LevelOf(int size) { return static_cast<int>((size - 5) * 1.5); }

CString CType11::GetTitle() {
    CString s;
    LoadUiText(s, 5024);
    return s;
}

// Grows with the number of cells: 5 * 5 * 250 = 6250 for the smallest size, 11 * 11 * 250 = 30250
// for the largest. It reads the setting as it is now, not the size kept in m_nSizeSetting.
DWORD CType11::GetTimeAllowance() {
    const DWORD dim = static_cast<DWORD>(SizeSetting());
    return dim * dim * 250;
}

// Appends a blank result to both records and keeps its place, slot 1 for the TRUE record and slot
// 0 for the FALSE one. Without a record the slot stays as it was, -1 at first, and UpdateResults
// then leaves the results alone.
BOOL CType11::LoadExercise() {
    for (BOOL second : {TRUE, FALSE})
        if (ExoRecord* record = GetResultRecord(second)) {
            record->results.push_back(ExoResult{});
            m_nResultEntry[second ? 1 : 0] = static_cast<int>(record->results.size()) - 1;
        }
    m_nLevel = LevelOf(m_nSizeSetting);
    return TRUE;
}

// Writes the score to both records. The last score is overwritten, while the best score and the
// highest state can only rise. Nothing is written without a catalogue or when either of its groups
// is empty.
void CType11::UpdateResults() {
    CListeExercice* catalogue = GetTrackingHost().GetCatalogue();
    if (!catalogue || catalogue->Group(FALSE).empty() || catalogue->Group(TRUE).empty()) return;
    const float final = ComputeFinalScore();
    for (BOOL second : {TRUE, FALSE}) {
        ExoRecord* record = GetResultRecord(second);
        if (!record) continue;
        record->last = final;
        record->best = std::max(record->best, final);
        // Only an entry this crossword made (a damaged record has fewer).
        const int entry = m_nResultEntry[second ? 1 : 0];
        if (entry < 0 || static_cast<size_t>(entry) >= record->results.size()) continue;
        ExoResult& result = record->results[static_cast<size_t>(entry)];
        result.state = m_bState;
        result.highest = std::max<DWORD>(result.highest, m_bState);
    }
}

// May be called again at no cost: an existing grid and window are kept. The callback is set each
// time because a grid made by Serialize has none yet, and the window waits until this view has one
// to be its parent.
void CType11::MakeGrid() {
    if (!m_pGrid) m_pGrid = std::make_unique<FenMotsCroises>();
    m_pGrid->SetFinishCallback(&CType11::FinishFromGrid, this);
    if (!m_pGrid->m_hWnd && m_hWnd)
        m_pGrid->Create(nullptr, "Mots-Crois\xE9s", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kGridId);
}

// The grid calls back whenever a typed letter leaves it complete, so a finished exercise is
// filtered out here to keep OnFinish from running again.
void CType11::FinishFromGrid(void* view) {
    auto* self = static_cast<CType11*>(view);
    if (!self->IsFinished()) self->OnFinish();
}

BOOL CType11::Enter() {
    CWaitCursor wait;
    // The size is clamped again because the grid and its archive format hold no side above 11.
    m_nSize = std::clamp(m_nSizeSetting, 5, 11);
    m_strGridLetters = upper_1252(ReadIniString(m_strPath, "Type11", "ALL_LETTERS"));
    // Without letters in the file the whole alphabet is allowed; Init derives the characters it
    // forbids from this string.
    if (m_strGridLetters.IsEmpty()) m_strGridLetters = kDefaultLetters;
    MakeGrid();
    m_bSoundMode = g_Parametres.GetProfileInt("EXERCISES", "CrossWordMode", 0) >= 1 ? 1 : 0;
    // This glossary state overrules the student's setting and forces the sound mode.
    if (g_Glossaire.m_state == 1) m_bSoundMode = 1;
    // A grid restored from the archive keeps its words and entries through this call; a new one is
    // generated from the seed.
    m_pGrid->Init(CSize(m_nSize, m_nSize), m_strGridLetters, m_nSeed, m_bSoundMode);
    EvtDebutExo11 start;
    start.m_pView = this;
    start.m_number = static_cast<BYTE>(GetExerciseNumber());
    start.m_mode = m_bSoundMode;
    Matrice<char> solution;
    // The solution can be copied only now, after Init has generated the words. The start event
    // carries it for the record.
    m_pGrid->CopySolution(solution);
    start.m_grid = GridBytesOf(solution);
    exo::SendEvent(start);
    return CVueAvecReco::Enter();
}

void CType11::BuildSprites(StorageStack* screenFile) {
    CTypeBase::BuildSprites(screenFile);
    m_rcGrid = screenFile->GetLayoutRect(3051);
    if (!m_bSoundMode) {
        CRect rect = screenFile->GetLayoutRect(kDefinition);
        // The old window goes first, so that two windows never answer to the same id in
        // text_window.
        GetTextWindows().DestroyById(kDefinition);
        if (CFenTexte* w = m_hWnd ? GetTextWindows().CreateFenTexte(&rect, kDefinition, this, 1, TRUE, TRUE, TRUE)
                                  : nullptr) {
            w->SetColors(RGB(0, 0, 0), CFenTexte::kNoColor);
            auto* font = new CPolice;
            font->CreateCopy(TableFont(6));
            w->SetText("", font, 0, FALSE, nullptr, FALSE, TRUE);
        }
        // Definitions are read, not spoken: nothing to repeat.
        RemoveButton(kRepeat);
    }
    m_strFirstBlock = kFirstBlock;
    m_strSecondBlock = upper_1252(ReadIniString(m_strPath, "Type11", "LETTERS"));
    // The joined string and the positions from LayLetterKeys run in the same order, first block
    // then second, so an index means the same key in both.
    m_strKeyLetters = m_strFirstBlock + m_strSecondBlock;
    m_rcLetters = screenFile->GetLayoutRect(3056);
    LayoutLetterButtons(m_rcLetters);
}

// Builds the keys anew. The map is cleared before the buttons it points to are freed, and without
// a window there is no parent for new ones.
void CType11::LayoutLetterButtons(const CRect& area) {
    m_letterMap.clear();
    m_keys.clear();
    if (!m_hWnd) return;
    const SIZE key = CBoutonLettre::GetKeySize();
    const std::vector<CPoint> at =
        exo::LayLetterKeys(m_strFirstBlock.GetLength(), m_strSecondBlock.GetLength(), area, CSize(key));
    for (size_t i = 0; i < at.size() && i < static_cast<size_t>(m_strKeyLetters.GetLength()); ++i) {
        const BYTE letter = static_cast<BYTE>(m_strKeyLetters[static_cast<int>(i)]);
        const CRect r(at[i].x, at[i].y, at[i].x + key.cx, at[i].y + key.cy);
        // The id is kFirstKey plus the button's place in m_keys; OnLetterKey subtracts it to find
        // the key again. The message map covers 100 ids, 1500 to 1599.
        auto button = std::make_unique<CBoutonLettre>(static_cast<char>(ToUpper1252(letter)), this, &r,
                                                      kFirstKey + static_cast<UINT>(m_keys.size()));
        // Both cases lead to the same button. For a letter that occurs twice, emplace keeps the
        // first button and the second still works by mouse.
        for (int form : {ToLower1252(letter), ToUpper1252(letter)})
            m_letterMap.emplace(static_cast<char>(form), button.get());
        m_keys.push_back(std::move(button));
    }
}

// Looks up without inserting: operator[] would add a null entry for each unknown character.
CBoutonLettre* CType11::KeyOf(char c) const {
    const auto found = m_letterMap.find(c);
    return found == m_letterMap.end() ? nullptr : found->second;
}

void CType11::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                     int originY) {
    Freeze();
    CTypeBase::Layout(out, buffer, left, top, right, bottom, originX, originY);
    UpdateButtons();
    if (m_pGrid) m_pGrid->PlaceInRect(m_rcGrid, &TableFont(13));
    // The text is set again after the base class has laid out the windows, from the copy that
    // ShowDefinition keeps.
    if (CFenTexte* w = text_window(GetTextWindows(), kDefinition))
        w->SetText(m_strDefinition, nullptr, 0, FALSE, nullptr, TRUE, FALSE);
    if (!IsFinished()) SetTextById(1290, m_bSoundMode ? 5203 : 5202);
    Unfreeze();
}

// Shows the chosen word's definition again; in sound mode this plays the word once more.
BOOL CType11::Activate() {
    if (m_pGrid && m_pGrid->m_hWnd) m_pGrid->SetFocus();
    if (m_nDefinition >= 0) ShowDefinition(m_strDefinition, m_nDefinition);
    return CTypeBase::Activate();
}

BOOL CType11::Deactivate() {
    m_pSound.reset();
    return CTypeBase::Deactivate();
}

// Builds a new context at each call. The glossary word is added only when the grid gives a solved
// context, which it does once the solution is shown, so the context doesn't give away an answer
// before that.
CContexte* CType11::GetContext() {
    auto* context = new CContexteExercice;
    context->SetExercise(11, -1);
    context->m_strExercisePath = m_strPath;
    std::unique_ptr<CContexte> solved(m_pGrid ? m_pGrid->GetSolvedContext() : nullptr);
    if (solved && solved->GetGlossaryIndex() >= 0) {
        context->SetGlossaryIndex(solved->GetGlossaryIndex());
        context->SetText(g_Glossaire.GetMotText(solved->GetGlossaryIndex()));
    }
    return context;
}

// The score is a fraction and is sent as whole per cent, cut off and not rounded: 2 right of 3 is
// sent as 66. Callers set m_fScore and the state first.
void CType11::SendEndEvent() {
    EvtFinExo11 end;
    end.m_checks = static_cast<BYTE>(m_nChecks);
    end.m_score = static_cast<BYTE>(m_fScore * 100.0);
    end.m_state = m_bState;
    exo::SendEvent(end);
}

BOOL CType11::Leave() {
    if (m_pGrid) m_fScore = static_cast<float>(m_pGrid->GetRightFraction());
    SendEndEvent();
    return CTypeBase::Leave();
}

// wParam is the word's place in PlacedWords and lParam its glossary form. Both must still agree
// with the grid, otherwise the message belongs to an earlier set of words and is dropped.
LRESULT CType11::OnWordSelected(WPARAM wParam, LPARAM lParam) {
    if (!m_hWnd || !IsWindowVisible() || !m_pGrid) return 0;
    // The message was posted: the grid may have been made again since.
    const size_t index = static_cast<size_t>(wParam);
    const std::vector<MotGrille>& words = m_pGrid->PlacedWords();
    if (index >= words.size() || words[index].form != static_cast<int>(lParam)) return 0;
    ShowDefinition(words[index].definition, words[index].form);
    return 0;
}

void CType11::ShowDefinition(const CString& definition, int form) {
    // Kept before anything is shown or played, because Layout, Activate and the repeat button
    // present the word again from these two fields.
    m_strDefinition = definition;
    m_nDefinition = form;
    if (m_bSoundMode) {
        m_pSound.reset();
        // The form can come from a saved exercise, so it is checked against the glossary loaded
        // now.
        if (form < 0 || static_cast<size_t>(form) >= g_Glossaire.m_forms.size()) return;
        const int speed = g_Parametres.Speed;
        // Speed 1 plays at 18000 and speed 2 at 15000; other settings pass 0.
        const UINT rate = speed == 1 ? 18000 : speed == 2 ? 15000 : 0;
        try {
            m_pSound.reset(g_Glossaire.CreateWordSound(g_Glossaire.m_forms[static_cast<size_t>(form)].word));
            if (m_pSound) m_pSound->Play(rate, 0.0, 1.0, FALSE);
        } catch (CException* e) {
            // A sound the player cannot use plays nothing.
            CaughtException<CException> owned(e);
            m_pSound.reset();
        }
        return;
    }
    if (CFenTexte* w = text_window(GetTextWindows(), kDefinition))
        w->SetText(definition, nullptr, 0, FALSE, nullptr, TRUE, FALSE);
}

void CType11::OnRepeatDefinition() {
    if (m_nDefinition >= 0) ShowDefinition(m_strDefinition, m_nDefinition);
}

// The subtraction is unsigned, so an id below kFirstKey would become a huge index and fail the
// range test too.
void CType11::OnLetterKey(UINT id) {
    const size_t index = id - kFirstKey;
    if (index >= m_keys.size() || !m_pGrid || !m_pGrid->m_hWnd) return;
    // Sent, not posted: it goes straight to the grid's window procedure and its OnChar, and the
    // letter is in place when the call returns.
    m_pGrid->SendMessage(WM_CHAR, static_cast<BYTE>(m_keys[index]->m_cLetter), 1);
    // The letter may have completed the grid and run the finish callback, hence the second look at
    // the handle. The focus returns from the clicked key to the grid so that typing can go on.
    if (m_pGrid->m_hWnd) m_pGrid->SetFocus();
    if (m_bState == 2) SetState(3);
}

// Blinks the matching key for a typed character and then hands the message on to the base class,
// so the character is not used up here.
BOOL CType11::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_CHAR) {
        if (CBoutonLettre* key = KeyOf(static_cast<char>(pMsg->wParam))) key->Blink();
        if (m_bState == 2) SetState(3);
    }
    return CVueAvecReco::PreTranslateMessage(pMsg);
}

// Records the entries as they stand, then has them coloured. State 6 and the end event follow only
// for a complete grid; otherwise the student can go on typing.
void CType11::Check() {
    if (!m_pGrid) return;
    send_entries(*m_pGrid);
    m_fScore = static_cast<float>(m_pGrid->GetRightFraction());
    if (m_pGrid->CheckEntries()) {
        SetState(6);
        SendEndEvent();
    }
}

void CType11::ShowSolution() {
    if (!m_pGrid) return;
    send_entries(*m_pGrid);
    // Taken before RevealSolution, which blanks the entries of an incomplete grid; afterwards the
    // fraction would be 0. State 6 means the student had everything right, state 5 that the
    // solution was needed.
    m_fScore = static_cast<float>(m_pGrid->GetRightFraction());
    SetState(m_pGrid->RevealSolution() ? 6 : 5);
    SendEndEvent();
}

SuiviExo* CType11::CreateSuiviExo() { return new SuiviExo11; }

// Loading must read the fields in the order of storing. A definition index of -1 travels as the
// largest DWORD and turns back into -1 through the cast.
void CType11::Serialize(CArchive& ar) {
    CTypeBase::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_nSeed << static_cast<DWORD>(m_nSize) << m_strDefinition << static_cast<DWORD>(m_nDefinition)
           << static_cast<DWORD>(m_nSizeSetting);
        if (m_pGrid) {
            m_pGrid->Serialize(ar);
        } else {
            // An empty grid is written in place of a missing one, so the grid's fields always
            // follow the header.
            FenMotsCroises empty;
            empty.Serialize(ar);
        }
        return;
    }
    // The result's place isn't archived: the last entry of each record is taken. The FALSE record
    // gets an entry if it has none; an empty TRUE record gives -1, which UpdateResults skips.
    for (BOOL second : {FALSE, TRUE}) {
        ExoRecord* record = GetResultRecord(second);
        if (!record) continue;
        if (!second && record->results.empty()) record->results.push_back(ExoResult{});
        m_nResultEntry[second ? 1 : 0] = static_cast<int>(record->results.size()) - 1;
    }
    DWORD size = 0, index = 0, setting = 0;
    ar >> m_nSeed >> size >> m_strDefinition >> index >> setting;
    // Clamped while still unsigned, so a stored value with the top bit set becomes 11 instead of a
    // negative size.
    m_nSize = static_cast<int>(std::clamp<DWORD>(size, 5, 11));
    m_nDefinition = static_cast<int>(index);
    m_nSizeSetting = static_cast<int>(std::clamp<DWORD>(setting, 5, 11));
    if (!m_pGrid) m_pGrid = std::make_unique<FenMotsCroises>();
    m_pGrid->Serialize(ar);
    // The saved crossword was made for another size than the one the student has now chosen.
    if (SizeSetting() != m_nSizeSetting) m_nRechoose = 2;
}
