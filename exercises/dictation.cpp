/*
 * Runs a dictation of up to six sentences: all are played once, then each is played again for the
 * student to type. Timers poll the sounds, m_nPhase goes from kNotStarted through kAllHeard and
 * kDictating to kDone, and m_nCurrent is the sentence being typed. The text is compared as it is
 * edited; a sentence that matches to its end, or that the student gives up, is closed, its result
 * is shown and sent as an event, and the next one starts. Closing the last one settles the score
 * and the final state. Without a window the typed text comes from m_strTyped and the next sentence
 * is started by a direct call.
 */
#include "exercises/dictation.h"

#include <algorithm>

#include "core/config/context.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/course/course_file.h"
#include "core/course/exercise_catalogue.h"
#include "core/session/session_host.h"
#include "core/storage/storage_stack.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/dib_button.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "display/widgets/chrono.h"
#include "display/widgets/information.h"
#include "display/widgets/wide_controls.h"
#include "exercises/exercise_files.h"
#include "exercises/exercise_rules.h"
#include "exercises/exercise_windows.h"
#include "exercises/hidden_word_rules.h"
#include "platform/base/exceptions.h"
#include "platform/fs/archive.h"
#include "tracking/exercise_content.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

IMPLEMENT_SERIAL(CType5, CTypeBase, 1)

BEGIN_MESSAGE_MAP(CType5, CTypeBase)
    ON_WM_TIMER()
    ON_COMMAND(1431, OnNextSentence)
    ON_EN_UPDATE(1400, OnEditUpdate)
    ON_COMMAND(1291, OnDictationCheck)
    ON_COMMAND(1402, OnListen)
    ON_EN_VSCROLL(1400, OnEditVScroll)
    ON_COMMAND(1292, OnDictationFinish)
    ON_COMMAND_RANGE(1500, 1599, OnLetterCommand)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

// Also the limit Serialize accepts. The number sprites use 1281 + index, so six end at 1286, below
// text 1290, and the row windows at 1410 + i must stay below 1420.
constexpr int kMostSentences = 6;
constexpr UINT kEditId = 1400;
constexpr UINT kMarkerId = 1401;
constexpr UINT kListen = 1402;
constexpr UINT kNextSentence = 1431;
constexpr UINT kCheck = 1291;
constexpr UINT kFinish = 1292;
constexpr UINT kLineWindow = 1410;
constexpr UINT kAnswerWindow = 1420;
constexpr UINT kPlayAllTimer = 1, kSoundEndTimer = 2, kMarkerTimer = 3, kBlinkTimer = 4;

// May be null: LoadExercise then works out the course folder from the exercise's own path.
CBaseCours* current_course() {
    return kestrova::session::GetSessionHost().CurrentCourseFile();
}

}  // namespace

// The chronometer stays hidden through the first listening; OnNextSentence turns it on with the
// first dictated sentence.
CType5::CType5() { m_bChronoShown = 0; }

CType5::~CType5() {
    if (m_pEdit && m_pEdit->m_hWnd) m_pEdit->DestroyWindow();
    if (m_pMarker && m_pMarker->m_hWnd) m_pMarker->DestroyWindow();
}

CString CType5::GetTitle() {
    CString s;
    LoadUiText(s, 5018);
    return s;
}

// Reads the keys PART1 to PART6 of the exercise's section, one sentence each. A missing PART1 is
// reported and fails the load; a later gap simply ends the list, so parts after it are not read.
BOOL CType5::LoadExercise() {
    const CString section = exo::ExerciseSection(m_strPath, 5, ": multipart exercice no more supported");
    m_sentences.clear();
    CBaseCours* course = current_course();
    // The course folder holds EXERCICE, where the exercise file is.
    CString folder;
    if (course) {
        folder = course->GetFolder();
    } else {
        // Without a course the file name and its folder are cut off: "C:\Cours\EXERCICE\D1.TXT"
        // gives "C:\Cours\EXERCICE", then "C:\Cours", and the backslash is put back below. A path
        // with too few separators ends up empty and gets no backslash.
        folder = m_strPath;
        for (int up = 0; up < 2; ++up) {
            const int cut = std::max(folder.ReverseFind('\\'), folder.ReverseFind('/'));
            folder = cut >= 0 ? folder.Left(cut) : CString();
        }
        if (!folder.IsEmpty()) folder += '\\';
    }
    for (int i = 1; i <= kMostSentences; ++i) {
        CString key;
        key.Format("PART%d", i);
        const CString value = ReadIniString(m_strPath, section, key);
        if (value.IsEmpty()) {
            if (i == 1) {
                ReportUnusableFile(section, "...\n" + key + "=...");
                return FALSE;
            }
            break;
        }
        auto sentence = std::make_unique<CUneDictee>();
        sentence->Load(value, m_strPath, key, folder, course);
        m_sentences.push_back(std::move(sentence));
    }
    const CString letters = ReadIniString(m_strPath, section, "LETTERS");
    // LETTERS is optional; without it m_strLetters keeps the value it had.
    if (!letters.IsEmpty()) m_strLetters = letters;
    return TRUE;
}

// One second a sentence plus 75 ms for each character of its first line: lines of 40 and 60
// characters give 4000 + 5500 = 9500 ms. A sentence with no line still counts for 1000 ms.
DWORD CType5::GetTimeAllowance() {
    DWORD ms = 0;
    for (const auto& s : m_sentences)
        ms += 1000 + 75 * static_cast<DWORD>(s->m_lines.GetSize() ? s->m_lines[0].GetLength() : 0);
    return ms;
}

// Here PARTn is a section of its own, whose TEXT1 is the sentence, while LoadExercise reads PARTn
// as a key. The first empty TEXT1 ends the loop. The new object is handed to the caller.
SuiviExo* CType5::CreateSuiviExo() {
    auto* content = new SuiviExo5;
    for (int i = 1;; ++i) {
        CString section;
        section.Format("PART%d", i);
        const CString text = ReadIniString(m_strPath, section, "TEXT1");
        if (text.IsEmpty()) break;
        content->m_sentences.push_back(text);
    }
    return content;
}

// The edit box holds the truth while it exists. Before it is created, after it is gone or without
// a window, the copy in m_strTyped stands in, so Serialize and the checks can call this at such
// times too.
CString CType5::TypedText() const {
    if (m_pEdit && m_pEdit->m_hWnd) {
        CString text;
        m_pEdit->GetWindowText(text);
        return text;
    }
    return m_strTyped;
}

// ---- sounds and timers

void CType5::StopAllSounds() {
    for (auto& s : m_sentences) s->StopSound();
}

// m_nTimer remembers a single id and nothing here kills the previous timer, so stop a running one
// with StopTimer first, or it can no longer be stopped through m_nTimer. Does nothing without a
// window.
void CType5::StartTimer(UINT id, UINT ms) {
    if (!m_hWnd) return;
    if (SetTimer(id, ms, nullptr) == 0) {
        CInformation::ShowErrorNumber(1, MB_OK);
        return;
    }
    // The marker's timer runs beside the others and is killed by HideMarker, so it must not take
    // the place of the id StopTimer needs.
    if (id != kMarkerTimer) m_nTimer = id;
}

// Stopping has side effects that depend on the running timer: the play-all timer also silences the
// sounds and sets m_nPlayAll to -1, and the blink timer puts the listen button back on its first
// blink value. A caller that still needs m_nPlayAll must save it before, as Deactivate does.
void CType5::StopTimer() {
    if (m_nTimer == kPlayAllTimer) {
        StopAllSounds();
        m_nPlayAll = -1;
    } else if (m_nTimer == kBlinkTimer) {
        if (CBoutonDeSprite* b = FindButton(kListen)) b->SetState(b->GetState() < 0 ? 0 : b->GetState(), 1);
    }
    if (m_nTimer != 0 && m_hWnd) KillTimer(m_nTimer);
    m_nTimer = 0;
}

// The sprite is loaded from the screen file the first time it is wanted. A negative index is
// ignored here and in HideNumber, so callers can pass "current - 1" for the first sentence without
// a test.
void CType5::ShowNumber(int index) {
    if (index < 0 || !GetScreenFile().IsStorageOpen()) return;
    const UINT id = static_cast<UINT>(1281 + index);
    if (!FindSprite(id)) LoadSprite(&GetScreenFile(), static_cast<int>(id));
    mark_dirty(FindSprite(id));
}

void CType5::HideNumber(int index) {
    if (index >= 0) RemoveSprite(static_cast<UINT>(1281 + index));
}

// Reached when the last sentence has been played through, and from Activate when the view comes
// back in kAllHeard, so it sets up the button text and the blinking again as well as the phase.
void CType5::EndOfFirstListening() {
    if (CBoutonDeSprite* b = FindButton(kListen)) b->m_nTextId = 5052;
    StartTimer(kBlinkTimer, 500);
    SetTextById(1290, 4634);
    m_nPhase = kAllHeard;
}

void CType5::OnTimer(UINT_PTR id) {
    const int count = static_cast<int>(m_sentences.size());
    switch (id) {
        case kPlayAllTimer: {
            // The timer only polls: as long as the current sentence sounds, nothing moves on.
            if (m_nPlayAll >= 0 && m_nPlayAll < count && m_sentences[static_cast<size_t>(m_nPlayAll)]->IsPlaying())
                return;
            // OnListen has already started sentence 0, so the first step goes to 1. With 3
            // sentences the index runs 1, 2, then 3, which ends the first listening.
            ++m_nPlayAll;
            if (m_nPlayAll >= count) {
                HideNumber(count - 1);
                // The order matters: StopTimer clears m_nTimer, without which the listen button
                // would stay disabled by UpdateDictationButtons, and the blink timer started by
                // EndOfFirstListening must come after it to be the one m_nTimer holds.
                StopTimer();
                UpdateDictationButtons();
                EndOfFirstListening();
                return;
            }
            StopAllSounds();
            m_sentences[static_cast<size_t>(m_nPlayAll)]->Play(FALSE);
            if (m_nPlayAll > 0) HideNumber(m_nPlayAll - 1);
            ShowNumber(m_nPlayAll);
            return;
        }
        case kSoundEndTimer:
            if (m_nCurrent >= 0 && m_nCurrent < count && m_sentences[static_cast<size_t>(m_nCurrent)]->IsPlaying())
                return;
            // The sentence has been heard, so polling ends and the keyboard goes to the edit box
            // for the student to type.
            StopTimer();
            if (m_pEdit && m_pEdit->m_hWnd) {
                m_pEdit->SetFocus();
                // The selection goes; the caret stays where it is.
                const DWORD sel = static_cast<DWORD>(m_pEdit->SendMessage(EM_GETSEL));
                m_pEdit->SetSel(static_cast<int>(LOWORD(sel)), static_cast<int>(LOWORD(sel)));
            }
            return;
        case kMarkerTimer:
            if (m_pMarker && m_pMarker->m_hWnd) m_pMarker->InvalidateRect(nullptr, TRUE);
            return;
        case kBlinkTimer:
            // Alternates 1 and 2; a starting value other than 1 goes to 1 first.
            m_nBlink = m_nBlink == 1 ? 2 : 1;
            if (CBoutonDeSprite* b = FindButton(kListen)) b->SetState(b->GetState() < 0 ? 0 : b->GetState(), m_nBlink);
            return;
        default:
            CTypeBase::OnTimer(id);
            return;
    }
}

// The edit box paints its own opaque background, as controls do by
// default: over the screens' hollow brush, an emptied box would keep the
// text and carets painted before.
HBRUSH CType5::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) { return CWnd::OnCtlColor(pDC, pWnd, nCtlColor); }

// ---- commands

void CType5::OnEditVScroll() {
    // The marker is placed at fixed coordinates over the box, so once the text scrolls it would
    // point at another character.
    if (m_pMarker && m_pMarker->m_bVisible) HideMarker();
}

void CType5::OnLetterCommand(UINT id) {
    const int i = static_cast<int>(id - exo::kFirstLetterCommand);
    // The message map takes a whole range of ids, more than there may be keys, so the index is
    // checked against both the buttons and the letters.
    if (i < 0 || i >= static_cast<int>(m_buttons.size()) || i >= m_strLetters.GetLength()) return;
    // A letter key may be the student's first action, in which case it starts the answering
    // itself.
    if (m_bState == exo::kLoaded) SetState(exo::kAnswering);
    if (m_bState != exo::kAnswering || !m_pEdit || !m_pEdit->m_hWnd) return;
    const char text[2] = {m_strLetters.GetAt(i), 0};
    m_pEdit->ReplaceSel(text);
    m_pEdit->SetFocus();
    if (m_pMarker && m_pMarker->m_bVisible) HideMarker();
    if (m_nPhase == kDictating && CheckCurrent(FALSE) && TypedToTheEnd()) CloseSentence();
}

// The same button has three uses: it starts the first listening, replays the sentence being typed,
// or, when neither applies, asks for the next sentence, which after the first listening is
// sentence 0.
void CType5::OnListen() {
    // Before the first listening it is the blink timer that runs, so m_nPlayAll keeps the 0 set by
    // Activate and the first branch is taken. After it, m_nPlayAll is -1 and the branch is closed.
    StopTimer();
    const int count = static_cast<int>(m_sentences.size());
    if (m_nPlayAll >= 0 && m_nPlayAll < count && m_nPhase == kNotStarted) {
        StopAllSounds();
        m_sentences[static_cast<size_t>(m_nPlayAll)]->Play(FALSE);
        ShowNumber(m_nPlayAll);
        StartTimer(kPlayAllTimer, 100);
        UpdateDictationButtons();
    } else if (m_nCurrent >= 0 && m_nCurrent < count) {
        m_nPhase = kDictating;
        StopAllSounds();
        m_sentences[static_cast<size_t>(m_nCurrent)]->Play(FALSE);
        StartTimer(kSoundEndTimer, 100);
        // A start of -1 only removes the selection, so the student's next key does not overwrite
        // the text.
        if (m_pEdit && m_pEdit->m_hWnd) m_pEdit->SetSel(-1, 0);
    } else if (m_hWnd) {
        PostMessage(WM_COMMAND, kNextSentence, 0);
    }
}

// Moves m_nCurrent on and either dictates that sentence or, past the last one, ends the exercise.
// CloseSentence and OnListen bring control here, normally through a posted command.
void CType5::OnNextSentence() {
    if (m_bState == exo::kLoaded) SetState(exo::kAnswering);
    if (m_pMarker && m_pMarker->m_bVisible) HideMarker();
    if (m_pEdit && m_pEdit->m_hWnd) m_pEdit->SetSel(-1, 0);
    ++m_nCurrent;
    // Emptied together with the edit box, since TypedText falls back on this copy when there is no
    // box.
    m_strTyped.Empty();
    if (m_pEdit && m_pEdit->m_hWnd) {
        m_pEdit->SetWindowText("");
        // The edit draws over the screen's buffer: the closed sentence's
        // text must not stay painted under the new one.
        m_pEdit->Invalidate(TRUE);
    }
    const int count = static_cast<int>(m_sentences.size());
    if (m_nCurrent < count) {
        if (m_pEdit && m_pEdit->m_hWnd) m_pEdit->SetFocus();
        HideNumber(m_nCurrent - 1);
        ShowNumber(m_nCurrent);
        if (m_nCurrent == 0) {
            // Time runs from the first dictated sentence, not from the first listening.
            m_bChronoShown = 1;
            StartChrono();
        }
        StopTimer();
        m_nPhase = kDictating;
        StopAllSounds();
        m_sentences[static_cast<size_t>(m_nCurrent)]->Play(FALSE);
        StartTimer(kSoundEndTimer, 100);
    } else {
        // Keeps m_nCurrent at count at most, the highest value Serialize accepts when it reads the
        // state back.
        m_nCurrent = count;
        HideNumber(count - 1);
        StopChrono();
        StopTimer();
        // The score comes before the state because m_nFailed decides between solved and solution
        // shown.
        ComputeScore();
        SetState(m_nFailed == 0 ? exo::kSolved : exo::kSolutionShown);
        if (m_bState == exo::kSolved)
            OnSolved();
        else
            OnSolutionShown();
        if (m_hWnd) SetFocus();
        m_nPhase = kDone;
        SendEndEvent();
    }
    // Counted again now that m_nCurrent has moved past the closed sentence and the phase is
    // kDictating or kDone, the two in which ComputeScore counts.
    ComputeScore();
    UpdateResults();
    UpdateScoreText();
    UpdateDictationButtons();
}

// Compares the typed text and keeps it as the sentence's answer, right or wrong. CheckAnswer gives
// -1 for a match; other results serve PlaceMarker as a character position. m_bCorrect is only ever
// set here, not cleared.
BOOL CType5::CheckCurrent(BOOL countTry) {
    if (m_nCurrent < 0 || m_nCurrent >= static_cast<int>(m_sentences.size())) return FALSE;
    CUneDictee& s = *m_sentences[static_cast<size_t>(m_nCurrent)];
    const CString typed = TypedText();
    const int r = s.CheckAnswer(typed, m_nCompareLevel, countTry);
    s.m_strAnswer = typed;
    if (r == -1) s.m_bCorrect = TRUE;
    return r == -1;
}

// A match is not enough to close a sentence while the student types. If the accepted line ends in
// a separator, such as a final mark, the typed text must end in that same character, so the
// sentence is not closed before it is typed. Trailing blanks are ignored on both sides, and an
// empty line counts as complete.
BOOL CType5::TypedToTheEnd() const {
    if (m_nCurrent < 0 || m_nCurrent >= static_cast<int>(m_sentences.size())) return FALSE;
    CString line = m_sentences[static_cast<size_t>(m_nCurrent)]->GetAcceptedLine();
    CString typed = TypedText();
    line.TrimRight();
    typed.TrimRight();
    if (line.IsEmpty()) return TRUE;
    const char last = line.GetAt(line.GetLength() - 1);
    // A line ending in a word is complete with its last word.
    if (CUneDictee::SkipSeparators(line, line.GetLength() - 1) == line.GetLength() - 1) return TRUE;
    return !typed.IsEmpty() && typed.GetAt(typed.GetLength() - 1) == last;
}

void CType5::OnEditUpdate() {
    // Changes made to the box outside the dictating phase must not be checked or close a sentence.
    if (m_nPhase != kDictating) return;
    if (m_pMarker && m_pMarker->m_bVisible) HideMarker();
    if (CheckCurrent(FALSE) && TypedToTheEnd()) CloseSentence();
}

// Shows the result of the current sentence, sends its event and asks for the next. The answer and
// m_bCorrect must already be stored, which CheckCurrent and OnDictationCheck do.
void CType5::CloseSentence() {
    const int count = static_cast<int>(m_sentences.size());
    if (m_nCurrent >= count) {
        m_nPhase = kDone;
        return;
    }
    if (m_pEdit && m_pEdit->m_hWnd) m_pEdit->SetFocus();
    ShowSentenceResult(m_nCurrent);
    const CUneDictee& s = *m_sentences[static_cast<size_t>(m_nCurrent)];
    EvtExo5 closed;
    closed.m_sentence = s.m_strAnswer;
    closed.m_right = s.m_bCorrect ? 1 : 0;
    // The event holds a byte, so 300 wrong tries are sent as 255 instead of wrapping to 44.
    closed.m_wrongTries = static_cast<BYTE>(std::min(s.m_nWrongTries, 255));
    exo::SendEvent(closed);
    // Posted rather than called because this can run inside the edit box's own update
    // notification, and OnNextSentence empties that box.
    if (m_hWnd)
        PostMessage(WM_COMMAND, kNextSentence, 0);
    else
        OnNextSentence();
}

// The student's explicit check, which has CheckAnswer count a try, unlike the checks made while
// typing. A match closes the sentence at once, without TypedToTheEnd; otherwise the marker shows
// the place and the sentence is played again.
void CType5::OnDictationCheck() {
    if (m_nCurrent < 0 || m_nCurrent >= static_cast<int>(m_sentences.size()) || IsFinished()) return;
    CUneDictee& s = *m_sentences[static_cast<size_t>(m_nCurrent)];
    const CString typed = TypedText();
    const int r = s.CheckAnswer(typed, m_nCompareLevel, TRUE);
    s.m_strAnswer = typed;
    if (r == -1) {
        s.m_bCorrect = TRUE;
        CloseSentence();
        return;
    }
    PlaceMarker(r);
    // The marker's timer started just above goes on, since m_nTimer does not hold it.
    StopTimer();
    m_nPhase = kDictating;
    StopAllSounds();
    s.Play(FALSE);
    StartTimer(kSoundEndTimer, 100);
}

// Puts the marker at character r of the typed text. A position past the end falls back to the last
// character: r = 2 in "Il" becomes 1.
void CType5::PlaceMarker(int r) {
    const CString typed = TypedText();
    // An empty text has no character to mark: the marker goes to the start.
    if (r >= typed.GetLength()) r = typed.GetLength() - 1;
    r = std::max(r, 0);
    if (!m_pEdit || !m_pEdit->m_hWnd || !m_pMarker || !m_pMarker->m_hWnd) return;
    m_pEdit->SetSel(r, r);
    const int line = m_pEdit->LineFromChar(r);
    const int first = m_pEdit->GetFirstVisibleLine();
    // The marker's height is worked out for the top of the box, so the line has to be the first or
    // second visible one.
    if (line != first && line != first + 1) m_pEdit->LineScroll(line - first);
    const int lineStart = m_pEdit->LineIndex(line);
    // The part of the line up to and including character r; its width is where the marker goes.
    // With a line starting at 10 and r = 14 that is 5 characters.
    const CString part = typed.GetLength() > 0 ? typed.Mid(lineStart, r - lineStart + 1) : CString();
    CClientDC dc(m_pEdit.get());
    CFont* font = m_pEdit->GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    // An empty part is measured as "W" only to get a line height; x then stays at the left edge.
    const CSize extent = dc.GetTextExtent(part.IsEmpty() ? CString("W") : part);
    if (old) dc.SelectObject(old);
    const int x = m_rcEdit.left + (part.IsEmpty() ? 0 : static_cast<int>(extent.cx));
    int y = m_rcEdit.top + 5 + static_cast<int>(extent.cy) / 2;
    // On the last line of an answer of several lines the marker goes a
    // line down, whether the box had scrolled or not.
    if (m_pEdit->GetLineCount() > 1 && line == m_pEdit->GetLineCount() - 1) {
        if (first > 0) m_pEdit->LineScroll(-first);
        y += static_cast<int>(extent.cy) + 5;
    }
    m_pMarker->ShowAt(x, y);
    m_pMarker->m_bVisible = TRUE;
    // Set directly, not through StartTimer; OnTimer repaints the marker at each tick.
    if (m_hWnd) SetTimer(kMarkerTimer, 25, nullptr);
}

void CType5::HideMarker() {
    if (m_hWnd) KillTimer(kMarkerTimer);
    if (!m_pMarker) return;
    m_pMarker->m_bVisible = FALSE;
    CRect r = m_pMarker->m_rect;
    // The area repainted is 5 pixels wider on each side than the marker's rectangle, so that no
    // trace of its edge is left on the screen.
    r.InflateRect(5, 5);
    if (m_pMarker->m_hWnd) m_pMarker->ShowWindow(SW_HIDE);
    AddDirtyRect(&r);
}

// Gives up the current sentence: what has been typed is checked with a try counted, then the
// sentence is closed whatever the result.
void CType5::OnDictationFinish() {
    if (IsFinished()) return;
    const int count = static_cast<int>(m_sentences.size());
    if (m_nCurrent < 0 || m_nCurrent >= count) return;
    CheckCurrent(TRUE);
    if (IsTimeOver()) {
        StopChrono();
        StopTimer();
        // When time is over, the remaining sentences are shown too. The loop stops on the last
        // one, which CloseSentence below shows and closes, so that OnNextSentence then finds no
        // sentence left and ends the exercise.
        while (m_nCurrent < count - 1) {
            ShowSentenceResult(m_nCurrent);
            ++m_nCurrent;
        }
    }
    if (m_nTimer != kPlayAllTimer) StopAllSounds();
    CloseSentence();
}

// Counts afresh from the sentences before m_nCurrent, so it can be called at any time and as often
// as needed. The score is a share of all sentences: with 4 sentences, 3 closed and 2 right, it is
// 2 / 4 = 0.5. Without sentences it is 0.
void CType5::ComputeScore() {
    m_nCorrect = m_nFailed = 0;
    m_nChecks = 0;
    if (m_nPhase == kDictating || m_nPhase == kDone) {
        const int done = std::min(m_nCurrent, static_cast<int>(m_sentences.size()));
        for (int i = 0; i < done; ++i) {
            const CUneDictee& s = *m_sentences[static_cast<size_t>(i)];
            if (s.m_bCorrect)
                ++m_nCorrect;
            else
                ++m_nFailed;
            m_nChecks += s.m_nWrongTries;
        }
    }
    m_fScore = m_sentences.empty() ? 0.0f : static_cast<float>(m_nCorrect) / static_cast<float>(m_sentences.size());
}

// Writes the same results into the records of both groups, and does nothing unless the catalogue
// has both.
void CType5::UpdateResults() {
    CListeExercice* catalogue = Catalogue();
    if (!catalogue || catalogue->Group(FALSE).empty() || catalogue->Group(TRUE).empty()) return;
    const float final = ComputeFinalScore();
    const int done = m_nPhase == kDictating || m_nPhase == kDone ? std::min(m_nCurrent, static_cast<int>(m_sentences.size())) : 0;
    for (BOOL second : {FALSE, TRUE}) {
        ExoRecord* record = GetResultRecord(second);
        if (!record) continue;
        record->last = final;
        record->best = std::max(record->best, record->last);
        for (size_t i = 0; i < record->results.size() && i < m_sentences.size(); ++i) {
            ExoResult& entry = record->results[i];
            // 6 for a closed sentence that is right, 5 for a wrong one, 2 for one not closed yet.
            // The highest value is kept apart: a sentence once right and now wrong has state 5 and
            // highest 6.
            const DWORD state = static_cast<int>(i) < done ? (m_sentences[i]->m_bCorrect ? 6u : 5u) : 2u;
            entry.state = state;
            entry.highest = std::max(entry.highest, state);
        }
    }
}

void CType5::UpdateDictationButtons() {
    if (IsFinished()) {
        for (UINT id : {kFinish, kCheck, kListen})
            if (CBoutonDeSprite* b = FindButton(id)) b->Enable(FALSE);
        if (m_bState == exo::kSolved)
            ShowSolvedMark();
        else
            ShowSolutionMark();
        return;
    }
    const BOOL started = m_nCurrent >= 0;
    for (UINT id : {kFinish, kCheck})
        if (CBoutonDeSprite* b = FindButton(id)) b->Enable(started);
    // Off during the first listening, when a click would go through StopTimer and lose the place
    // in the sentences.
    if (CBoutonDeSprite* b = FindButton(kListen)) b->Enable(m_nTimer != kPlayAllTimer);
}

// Fills the two windows of row i, the accepted line and the student's answer. A window that is not
// there is skipped.
void CType5::ShowSentenceResult(int i) {
    if (i < 0 || i >= static_cast<int>(m_sentences.size())) return;
    const CUneDictee& s = *m_sentences[static_cast<size_t>(i)];
    if (CFenTexte* w = exo::FindTextWindow(GetTextWindows(), kLineWindow + static_cast<UINT>(i))) {
        auto* font = new CPolice;
        if (m_rowFont.m_hObject) font->CreateCopy(m_rowFont, m_rowFont.GetRatio());
        w->SetText(s.GetAcceptedLine(), font, exo::TextCode(5, GetExerciseNumber(), i + 1, 1), FALSE, nullptr, TRUE, TRUE);
        exo::MakePressable(w);
    }
    if (CFenTexte* w = exo::FindTextWindow(GetTextWindows(), kAnswerWindow + static_cast<UINT>(i))) {
        auto* font = new CPolice;
        if (m_rowFont.m_hObject) font->CreateCopy(m_rowFont, m_rowFont.GetRatio());
        w->SetText(s.m_strAnswer, font, 0, FALSE, nullptr, FALSE, TRUE);
        // Red for a wrong answer, blue for one right after wrong tries, green for one right with
        // none.
        const COLORREF colour = !s.m_bCorrect ? RGB(255, 0, 0) : s.m_nWrongTries > 0 ? RGB(0, 0, 255) : RGB(0, 128, 0);
        w->SetColors(colour, CFenTexte::kNoColor, TRUE);
        if (w->m_hWnd) w->InvalidateRect(nullptr, FALSE);
    }
}

void CType5::SendEndEvent() {
    EvtFinExo5 end;
    end.m_checks = static_cast<BYTE>(std::min(m_nChecks, 255));
    // The fraction is dropped: 2 right of 3 is sent as 66.
    end.m_score = static_cast<BYTE>(m_fScore * 100.0);
    end.m_state = m_bState;
    exo::SendEvent(end);
}

// ---- screen

void CType5::PlaceLetters() {
    m_buttons.clear();
    if (!m_hWnd || m_strLetters.IsEmpty()) return;
    const exo::KeyBlock block = exo::PlaceKeys(m_strLetters.GetLength(), m_rcLetters, CBoutonLettre::GetKeySize());
    // Key j sends kFirstLetterCommand + j, and OnLetterCommand turns that back into letter j, so
    // keys and letters must stay in the same order.
    for (size_t j = 0; j < block.keys.size(); ++j)
        m_buttons.push_back(std::make_unique<CBoutonLettre>(m_strLetters.GetAt(static_cast<int>(j)), this,
                                                            &block.keys[j],
                                                            exo::kFirstLetterCommand + static_cast<UINT>(j)));
}

void CType5::BuildSprites(StorageStack* screenFile) {
    CTypeBase::BuildSprites(screenFile);
    m_rcEdit = screenFile->GetLayoutRect(1400);
    m_rcLetters = screenFile->GetLayoutRect(1403);
    m_rcLines = screenFile->GetLayoutRect(1406);
    m_rcAnswers = screenFile->GetLayoutRect(1407);
    PlaceLetters();
    const int k = static_cast<int>(m_sentences.size());
    // Also guards the division by k just below.
    if (k == 0) return;
    // k rows with 5 pixels between them: a height of 200 and 4 rows give (200 + 5 - 20) / 4 = 46,
    // and 4 * 46 + 3 * 5 = 199 fits.
    const int h = (m_rcLines.Height() + 5 - 5 * k) / k;
    if (TableFont(12).m_hObject) {
        m_rowFont.CreateCopy(TableFont(12), TableFont(12).GetRatio());
        m_rowFont.SetSize(9, TRUE, FALSE);
        // Smaller, once for all rows, until every sentence's line fits one.
        std::vector<CString> lines;
        for (const auto& sentence : m_sentences) lines.push_back(sentence->GetAcceptedLine());
        exo::FitOneFont(GetTextWindows(), this, m_rowFont, CSize(m_rcLines.Width() - 1, h - 1), lines, 3);
    }
    for (int i = 0; i < k; ++i) {
        const int top = m_rcLines.top + i * (h + 5);
        CRect line(m_rcLines.left, top, m_rcLines.right, top + h);
        CRect answer(m_rcAnswers.left, top, m_rcAnswers.right, top + h);
        // Windows left from an earlier build are destroyed first, so that each id names one window
        // only.
        GetTextWindows().DestroyById(kLineWindow + static_cast<UINT>(i));
        GetTextWindows().DestroyById(kAnswerWindow + static_cast<UINT>(i));
        GetTextWindows().CreateFenTexte(&line, kLineWindow + static_cast<UINT>(i), this, 3, TRUE, TRUE, TRUE);
        GetTextWindows().CreateFenTexte(&answer, kAnswerWindow + static_cast<UINT>(i), this, 3, TRUE, TRUE, TRUE);
    }
}

void CType5::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                    int originY) {
    Freeze();
    CTypeBase::Layout(out, buffer, left, top, right, bottom, originX, originY);
    const int done = std::min(m_nCurrent, static_cast<int>(m_sentences.size()));
    // The closed rows are filled again from the sentences themselves. Before the first sentence
    // m_nCurrent is negative and the loop does not run.
    for (int i = 0; i < done; ++i) ShowSentenceResult(i);
    if (m_pEdit && m_pEdit->m_hWnd) m_pEdit->MoveWindow(&m_rcEdit, TRUE);
    UpdateDictationButtons();
    Unfreeze();
}

void CType5::Draw(const RECT* clip) {
    CTypeBase::Draw(clip);
    CDibDC* dc = GetBackBuffer();
    if (!dc || m_rcEdit.IsRectEmpty()) return;
    CRect frame = m_rcEdit;
    const CPoint origin = GetBufferOrigin();
    // The box's rectangle is moved by the buffer's origin before drawing, then widened by 2 so
    // that the frame lies outside the edit box.
    frame.OffsetRect(origin.x, origin.y);
    frame.InflateRect(2, 2);
    Draw3DFrame(dc, frame);
}

BOOL CType5::Enter() {
    EvtDebutExo5 start;
    start.m_pView = this;
    start.m_number = static_cast<BYTE>(GetExerciseNumber());
    exo::SendEvent(start);
    // Values outside 0 and 1 are pulled to the nearer one, so 5 means strict. With 0 the level is
    // left as it is, perhaps read from the archive.
    if (std::clamp(g_Parametres.GetProfileInt("EXERCISES", "DictationMode", 0), 0, 1) == 1)
        m_nCompareLevel = CUneDictee::kStrict;
    if (m_hWnd) {
        m_pEdit = std::make_unique<CEditW>();
        // Created with an empty rectangle; Layout moves it to m_rcEdit.
        if (m_pEdit->Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, CRect(0, 0, 0, 0), this, kEditId)) {
            m_pEdit->SetFont(&TableFont(13));
            // Puts back the text saved by Leave or read by Serialize.
            m_pEdit->SetWindowText(m_strTyped);
            if (m_nPhase == kDictating) m_pEdit->SetFocus();
        }
        m_pMarker = std::make_unique<CCercle>();
        m_pMarker->Create(kMarkerId, this);
    }
    return CVueAvecReco::Enter();
}

// Sets the screen up for the phase the exercise is in. Before the first listening, m_nPlayAll = 0
// is what lets OnListen start it.
BOOL CType5::Activate() {
    if (m_nPhase == kNotStarted) {
        m_nPlayAll = 0;
        if (CBoutonDeSprite* b = FindButton(kListen)) {
            b->Enable(TRUE);
            b->m_nTextId = 5039;
        }
        if (m_nTimer != kBlinkTimer) StartTimer(kBlinkTimer, 500);
    } else if (m_nPhase == kAllHeard) {
        EndOfFirstListening();
        m_nPlayAll = -1;
    } else if (m_nPhase == kDictating && m_nPlayAll >= 0 && m_nPlayAll < static_cast<int>(m_sentences.size())) {
        ShowNumber(m_nPlayAll);
    }
    return CTypeBase::Activate();
}

BOOL CType5::Deactivate() {
    // StopTimer sets m_nPlayAll to -1 if the first listening is running, and the index is still
    // needed to hide its number.
    const int keep = m_nPlayAll;
    StopTimer();
    m_nPlayAll = keep;
    if (m_nPlayAll >= 0 && m_nPlayAll < static_cast<int>(m_sentences.size())) HideNumber(m_nPlayAll);
    return CTypeBase::Deactivate();
}

BOOL CType5::Leave() {
    StopTimer();
    ComputeScore();
    // Copied while the edit box can still be read; later calls of TypedText may have only this
    // copy.
    m_strTyped = TypedText();
    SendEndEvent();
    return CTypeBase::Leave();
}

// ---- history

void CType5::Serialize(CArchive& ar) {
    CTypeBase::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_sentences.size());
        for (auto& s : m_sentences) s->Serialize(ar);
        ar << TypedText() << m_strLetters << static_cast<DWORD>(m_nCurrent) << static_cast<DWORD>(m_nCompareLevel)
           << m_nCorrect << m_nFailed << static_cast<DWORD>(m_nPlayAll) << static_cast<DWORD>(m_nPhase)
           << static_cast<DWORD>(m_bChronoShown ? 1 : 0);
        return;
    }
    DWORD n = 0;
    ar >> n;
    // Checked before anything is created, so a damaged count cannot make the loop build a huge
    // list.
    if (n > static_cast<DWORD>(kMostSentences)) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    m_sentences.clear();
    for (DWORD i = 0; i < n; ++i) {
        auto s = std::make_unique<CUneDictee>();
        s->Serialize(ar);
        m_sentences.push_back(std::move(s));
    }
    DWORD current = 0, level = 0, playAll = 0, phase = 0, chrono = 0;
    ar >> m_strTyped >> m_strLetters >> current >> level >> m_nCorrect >> m_nFailed >> playAll >> phase >> chrono;
    const int c = static_cast<int>(current), p = static_cast<int>(playAll);
    // Both indexes may run from -1 (not begun) to n (past the last sentence). These members are
    // assigned only after the test, because other methods use them to index m_sentences.
    if (c < -1 || c > static_cast<int>(n) || p < -1 || p > static_cast<int>(n) || phase > 3 ||
        (level != 0 && level != 10))
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    m_nCurrent = c;
    m_nPlayAll = p;
    m_nPhase = static_cast<int>(phase);
    m_nCompareLevel = static_cast<int>(level);
    m_bChronoShown = chrono != 0;
}
