/*
 * Puts the hidden-word game on screen: hint and word windows, letter buttons, hangman pictures,
 * sounds and tracking events. A click on a letter and a typed character both arrive as a button
 * command and go through PlayKey to m_game, whose verdict OnLetter turns into redrawing or into
 * one of the two endings. The drawing methods choose what to show from m_bState, so the order of
 * SetState and the calls around it matters. BuildSprites supplies the rectangles that Layout needs
 * for its text windows.
 */
#include "exercises/hidden_word.h"

#include <algorithm>

#include "core/config/context.h"
#include "core/config/dbcs_text.h"
#include "core/config/interface_texts.h"
#include "core/config/text_1252.h"
#include "core/course/exercise_catalogue.h"
#include "core/storage/storage_stack.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/dib_button.h"
#include "display/screens/sprite.h"
#include "display/text/font_table.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "exercises/exercise_files.h"
#include "exercises/exercise_windows.h"
#include "media/exos.h"
#include "platform/base/exceptions.h"
#include "platform/fs/archive.h"
#include "tracking/exercise_content.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

IMPLEMENT_SERIAL(CType4, CTypeBase, 1)

BEGIN_MESSAGE_MAP(CType4, CTypeBase)
    ON_COMMAND_RANGE(1500, 1599, OnLetterCommand)
END_MESSAGE_MAP()

namespace {

constexpr UINT kHintWindow = 1360;
constexpr UINT kWordWindow = 1361;
constexpr COLORREF kRight = RGB(0, 128, 0);
constexpr COLORREF kWrong = RGB(255, 0, 0);

}  // namespace

CType4::CType4() = default;
CType4::~CType4() = default;

CString CType4::GetTitle() {
    CString s;
    LoadUiText(s, 5017);
    return s;
}

// The game starts only from a file that loaded; on failure m_game and the hint keep what they
// held.
BOOL CType4::LoadExercise() {
    exo::HiddenWordFile file;
    exo::LoadFailure failure;
    if (!exo::LoadHiddenWordFile(m_strPath, file, failure)) {
        ReportUnusableFile(failure.section, failure.key);
        return FALSE;
    }
    m_strHint = file.hint;
    m_game.Start(file);
    return TRUE;
}

DWORD CType4::GetTimeAllowance() { return static_cast<DWORD>(m_game.TimeAllowance()); }

// The state at the time of the call selects the sound: a solution already shown gives the bad
// sound, a game just being lost gives the hangman one.
void CType4::OnSolutionShown() {
    CExos* exos = CExos::Current();
    if (!exos) return;
    if (m_bState == exo::kSolutionShown)
        exos->PlayBadSound();
    else
        exos->PlayHangmanSound();
}

// The state is set first so that DrawHangman takes its solution branch. FinishLost then runs
// without sound, which also skips its UpdateButtons call.
void CType4::ShowSolution() {
    SetState(exo::kSolutionShown);
    DrawHangman();
    FinishLost(FALSE);
}

// Reads the file again instead of using the game, so the title comes without the quotation marks
// that the hint has around it.
SuiviExo* CType4::CreateSuiviExo() {
    auto* content = new SuiviExo4;
    const CString section = exo::ExerciseSection(m_strPath, 4, "");
    content->m_title = ReadIniString(m_strPath, section, "TITLE");
    content->m_text = ReadIniString(m_strPath, section, "TEXT");
    return content;
}

// ---- playing

BOOL CType4::PlayKey(int key) {
    if (key < 0 || key >= m_game.KeyCount()) return FALSE;
    // The first key played moves a loaded exercise into answering; in a finished one the next test
    // refuses the key.
    if (m_bState == exo::kLoaded) SetState(exo::kAnswering);
    if (m_bState != exo::kAnswering) return FALSE;
    // There may be no button for the key, since LayoutLetters makes none while the view has no
    // window; the game can still be played by key index.
    if (static_cast<size_t>(key) < m_buttons.size() && m_buttons[static_cast<size_t>(key)])
        if (m_buttons[static_cast<size_t>(key)]->m_hWnd) m_buttons[static_cast<size_t>(key)]->EnableWindow(FALSE);
    if (!m_game.IsAvailable(key)) return FALSE;
    // The letter's event goes out before OnLetter, because OnLetter may finish the game and send
    // the end event, which has to follow it.
    EvtExo4 played;
    played.m_value = static_cast<BYTE>(m_game.KeyEventLetter(key));
    exo::SendEvent(played);
    OnLetter(key);
    if (m_hWnd) SetFocus();
    return TRUE;
}

// An uncovered letter needs only the word redrawn and a wrong one only the hangman. On a solved
// game ShowWord comes after FinishSolved, so that it already sees the solved state and shows the
// answer in green.
void CType4::OnLetter(int key) {
    switch (m_game.PlayKey(key)) {
        case exo::HiddenWordGame::Play::wrong:
            DrawHangman();
            break;
        case exo::HiddenWordGame::Play::lost:
            DrawHangman();
            FinishLost(TRUE);
            break;
        case exo::HiddenWordGame::Play::solved:
            FinishSolved(TRUE);
            ShowWord();
            break;
        case exo::HiddenWordGame::Play::uncovered:
            ShowWord();
            break;
        case exo::HiddenWordGame::Play::ignored:
            break;
    }
}

void CType4::SendEndEvent() {
    EvtFinExo4 end;
    end.m_checks = static_cast<BYTE>(m_nChecks);
    // The score runs from 0 to 1 and is sent as a percentage, so a solved game sends 100.
    end.m_score = static_cast<BYTE>(m_fScore * 100.0);
    end.m_state = m_bState;
    exo::SendEvent(end);
}

void CType4::FinishSolved(BOOL sound) {
    SetState(exo::kSolved);
    // Solved, UpdateButtons writes the results: with the score already.
    m_fScore = 1.0f;
    StopChrono();
    DrawHangman();
    UpdateButtons();
    if (sound) OnSolved();
    SendEndEvent();
    if (m_hWnd) UpdateWindow();
}

// Ends a game as lost, either after the last wrong letter (with sound) or on request from
// ShowSolution (without).
void CType4::FinishLost(BOOL sound) {
    // Must come before SetState: once the state is kSolutionShown, OnSolutionShown would play the
    // other sound.
    if (sound) OnSolutionShown();
    SetState(exo::kSolutionShown);
    StopChrono();
    ShowWord();
    if (sound) UpdateButtons();
    for (auto& b : m_buttons)
        if (b) b->Deactivate();
    // Cleared before the event, which carries the score.
    m_fScore = 0;
    SendEndEvent();
}

void CType4::ShowWord() {
    CFenTexte* w = exo::FindTextWindow(GetTextWindows(), kWordWindow);
    if (!w) return;
    // While the game runs the window gets the mask and text code 0; once finished it gets the
    // whole answer, a real text code and the colour of the result.
    CString text = IsFinished() ? m_game.m_answer : m_game.m_mask;
    FixDbcsTrailingLeadByte(text);
    const UINT code = IsFinished() ? exo::TextCode(4, GetExerciseNumber(), 1, 0) : 0;
    w->SetText(text, nullptr, code, FALSE, nullptr, FALSE, FALSE);
    if (IsFinished())
        w->SetColors(m_bState == exo::kSolved ? kRight : kWrong, CFenTexte::kNoColor, TRUE);
    exo::MakePressable(w);
    if (w->m_hWnd) w->InvalidateRect(nullptr, FALSE);
    CRect r;
    // The window's rectangle is in screen coordinates and has to be converted to the view's before
    // it is marked dirty.
    w->GetWindowRect(&r);
    ScreenToClient(&r);
    AddDirtyRect(&r);
}

// Brings the hangman sprites in line with the state and the number of wrong letters. The early
// return stands before Freeze, so each Freeze here meets its Unfreeze.
void CType4::DrawHangman() {
    if (!GetScreenFile().IsStorageOpen()) return;
    Freeze();
    const int w = m_game.m_nWrong;
    // Pictures 1370 to 1376 stand for 0 to 6 wrong letters; the limit keeps a lost game, with its
    // seventh, from reaching 1377, the picture loaded below for a shown solution.
    const UINT picture = static_cast<UINT>(1370 + std::min(w, 6));
    if (m_bState == exo::kSolved) {
        if (!FindSprite(picture)) LoadSprite(&GetScreenFile(), static_cast<int>(picture));
        SetPaletteFrom(FindSprite(picture));
        ShowSolvedMark();
    } else if (m_bState == exo::kSolutionShown) {
        RemoveSprite(picture);
        if (!FindSprite(1377)) LoadSprite(&GetScreenFile(), 1377);
        SetPaletteFrom(FindSprite(1377));
        ShowSolutionMark();
    } else {
        // During play only the difference from the previous step is applied, and the palette comes
        // from the first picture loaded.
        const exo::HangmanChange change = exo::HangmanStep(w);
        for (UINT id : change.remove) RemoveSprite(id);
        for (size_t i = 0; i < change.load.size(); ++i) {
            LoadSprite(&GetScreenFile(), static_cast<int>(change.load[i]));
            if (i == 0) SetPaletteFrom(FindSprite(change.load[i]));
            mark_dirty(FindSprite(change.load[i]));
        }
    }
    Unfreeze();
}

// ---- keys

void CType4::LayoutLetters(const CRect& area) {
    // The map holds plain pointers to buttons that m_buttons owns, so both are emptied together
    // before new ones are made.
    m_letterMap.clear();
    m_buttons.clear();
    const CSize key = CBoutonLettre::GetKeySize();
    const CString letters = m_game.KeyLetters();
    m_keyRects = exo::LayoutKeys(static_cast<int>(std::char_traits<char>::length(exo::kHiddenWordAlphabet)),
                                 m_game.m_extraLetters.GetLength(), area, key);
    // Without a window the key rectangles are still computed, but no buttons are created.
    if (!m_hWnd) return;
    for (size_t j = 0; j < m_keyRects.size() && static_cast<int>(j) < letters.GetLength(); ++j) {
        const char c = static_cast<char>(ToUpper1252(static_cast<unsigned char>(letters.GetAt(static_cast<int>(j)))));
        // Each pass adds one button, so m_buttons.size() equals j here and the command number
        // gives back the key index in OnLetterCommand.
        auto button = std::make_unique<CBoutonLettre>(c, this, &m_keyRects[j],
                                                      exo::kFirstLetterCommand + static_cast<UINT>(m_buttons.size()));
        if (button->m_hWnd) button->EnableWindow(m_game.IsAvailable(static_cast<int>(j)));
        if (IsFinished() && m_bState == exo::kSolutionShown) button->Deactivate();
        const unsigned char u = static_cast<unsigned char>(letters.GetAt(static_cast<int>(j)));
        // Entered under both cases so that typing either finds the key. When two keys share a
        // letter the later one wins, the same choice as in HiddenWordGame::FindKey.
        m_letterMap[static_cast<char>(ToLower1252(u))] = button.get();
        m_letterMap[static_cast<char>(ToUpper1252(u))] = button.get();
        m_buttons.push_back(std::move(button));
    }
}

// The message map takes a fixed range of commands; only those that belong to an existing key are
// played.
void CType4::OnLetterCommand(UINT id) {
    if (id >= exo::kFirstLetterCommand && id < exo::kFirstLetterCommand + static_cast<UINT>(m_game.KeyCount()))
        PlayKey(static_cast<int>(id - exo::kFirstLetterCommand));
}

BOOL CType4::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_CHAR) {
        const auto it = m_letterMap.find(static_cast<char>(pMsg->wParam));
        // A used letter has a disabled button, so typing it again sends nothing. The character
        // goes on to the base class in either case.
        if (it != m_letterMap.end() && it->second && it->second->m_hWnd && it->second->IsWindowEnabled())
            SendMessage(WM_COMMAND, static_cast<WPARAM>(it->second->GetDlgCtrlID()), 0);
    }
    return CTypeBase::PreTranslateMessage(pMsg);
}

// ---- screen

void CType4::BuildSprites(StorageStack* screenFile) {
    CTypeBase::BuildSprites(screenFile);
    m_rcFrame = screenFile->GetLayoutRect(1363);
    m_rcLetters = screenFile->GetLayoutRect(1362);
    m_rcHint = screenFile->GetLayoutRect(1360);
    m_rcWord = screenFile->GetLayoutRect(1361);
    LayoutLetters(m_rcLetters);
}

void CType4::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                    int originY) {
    Freeze();
    CTypeBase::Layout(out, buffer, left, top, right, bottom, originX, originY);
    // Any window left from an earlier layout is removed first, so that only one window carries
    // this id.
    GetTextWindows().DestroyById(kHintWindow);
    if (CFenTexte* hint = GetTextWindows().CreateFenTexte(&m_rcHint, kHintWindow, this, 1, TRUE, FALSE, TRUE)) {
        auto* font = new CPolice;
        font->CreateCopy(TableFont(13));
        hint->SetText(m_strHint, font, exo::TextCode(4, GetExerciseNumber(), 0, 0), TRUE, nullptr, FALSE, TRUE);
        exo::MakePressable(hint);
    }
    GetTextWindows().DestroyById(kWordWindow);
    if (CFenTexte* word = GetTextWindows().CreateFenTexte(&m_rcWord, kWordWindow, this, 1, TRUE, FALSE, TRUE)) {
        word->m_nCharExtra = 7;
        auto* font = new CPolice;
        font->CreateCopy(TableFont(13));
        // The answer is set here only for a moment: ShowWord below replaces it with the mask
        // unless the exercise is finished.
        word->SetText(m_game.m_answer, font, 0, TRUE, nullptr, FALSE, TRUE);
    }
    ShowWord();
    UpdateButtons();
    DrawHangman();
    Unfreeze();
}

void CType4::Draw(const RECT* clip) {
    CTypeBase::Draw(clip);
    CDibDC* dc = GetBackBuffer();
    if (!dc || m_rcFrame.IsRectEmpty()) return;
    CRect frame = m_rcFrame;
    const CPoint origin = GetBufferOrigin();
    // The frame is kept in view coordinates and shifted by the buffer's origin, so that it can be
    // compared with the clip and drawn into the back buffer.
    frame.OffsetRect(origin.x, origin.y);
    CRect meet;
    if (clip && !meet.IntersectRect(&frame, clip)) return;
    Draw3DFrame(dc, frame);
}

BOOL CType4::Enter() {
    EvtDebutExo4 start;
    start.m_pView = this;
    start.m_number = static_cast<BYTE>(GetExerciseNumber());
    exo::SendEvent(start);
    return CVueAvecReco::Enter();
}

BOOL CType4::Leave() {
    SendEndEvent();
    m_fScore = m_bState == exo::kSolved ? 1.0f : 0.0f;
    return CTypeBase::Leave();
}

BOOL CType4::Activate() {
    if (m_hWnd) SetFocus();
    return CTypeBase::Activate();
}

// ---- history

void CType4::Serialize(CArchive& ar) {
    // The fields are read back in exactly the order they are written.
    CTypeBase::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(m_game.m_available.size());
        for (BYTE b : m_game.m_available) ar << b;
        ar << m_game.m_answer << m_game.m_mask << m_strHint << m_game.m_extraLetters
           << static_cast<DWORD>(m_game.m_nWrong);
        return;
    }
    const DWORD_PTR n = ar.ReadCount();
    // The alphabet and at most a line of extra letters.
    if (n > 256) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    m_game.m_available.assign(n, 0);
    for (BYTE& b : m_game.m_available) ar >> b;
    DWORD wrong = 0;
    ar >> m_game.m_answer >> m_game.m_mask >> m_strHint >> m_game.m_extraLetters >> wrong;
    // There must be one availability byte per key, because IsAvailable indexes the vector by key
    // number. A count of wrong letters equal to kHangmanSteps is accepted, as that is a lost game.
    if (wrong > static_cast<DWORD>(exo::kHangmanSteps) ||
        n != std::char_traits<char>::length(exo::kHiddenWordAlphabet) +
                 static_cast<size_t>(m_game.m_extraLetters.GetLength()))
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    m_game.m_nWrong = static_cast<int>(wrong);
}
