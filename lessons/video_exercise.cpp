// CVueVideoEx: the questions, their page and checks, the results page, the
// time limit and the tally.
#include "lessons/video_exercise.h"

#include <algorithm>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/course/exercise_catalogue.h"
#include "core/course/glossary.h"
#include "core/course/video_exercises.h"
#include "core/session/cursor_mode.h"
#include "core/session/session_host.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/font_table.h"
#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "lessons/dialogue_script.h"
#include "lessons/video_screen.h"
#include "media/exos.h"
#include "platform/afx/app.h"
#include "platform/base/crt_rand.h"
#include "platform/base/ctime.h"
#include "platform/fs/archive.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"

using namespace kestrova::lessons;
using namespace kestrova::session;

// The schema number belongs to the field order in Serialize; change it with the fields, so that an
// archive of the old layout is refused instead of misread.
IMPLEMENT_SERIAL(CVueVideoEx, CVueSprite, 1)

BEGIN_MESSAGE_MAP(CVueVideoEx, CVueSprite)
    ON_COMMAND(CVueVideoEx::kNextButton, OnNextQuestion)
    ON_COMMAND(51, OnNextQuestion)
    ON_COMMAND(CVueVideoEx::kPreviousButton, OnPreviousQuestion)
    ON_COMMAND(50, OnPreviousQuestion)
    ON_COMMAND(CVueVideoEx::kCheckButton, OnCheck)
    ON_COMMAND(CVueVideoEx::kSolutionButton, OnSolution)
    ON_COMMAND(CVueVideoEx::kResultsButton, ShowResults)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {
constexpr UINT kTextTitle = 5021, kTextResultsTitle = 10551;
constexpr UINT kColumnLeftText = 1873, kResultsNoteText = 1842;
constexpr COLORREF kGreen = RGB(0, 128, 0), kRed = RGB(255, 0, 0), kBlack = RGB(0, 0, 0),
                   kAzure = RGB(0, 132, 255);
constexpr int kAlignLeft = 0;
// Used when the mark picture on the results page cannot be read or has no height.
constexpr int kDefaultMarkSize = 30;

CExos* Exos() {
    return kestrova::session::GetSessionHost().Exos();
}
CListeExercice* Catalogue() {
    return kestrova::session::GetSessionHost().ExerciseCatalogue();
}
// Without a current student record the event is dropped, and the exercise runs on untracked.
void SendEvent(const EvtSuivi& event) {
    if (CSuiviEleve* student = CurrentStudentRecord()) student->OnEvent(event);
}
}  // namespace

CVueVideoEx::CVueVideoEx() : CVueSprite("VidEx", IDD_SCREEN_FORM) {}

CVueVideoEx::~CVueVideoEx() { StopChrono(); }

CString CVueVideoEx::GetTitle() { return m_strTitle; }

// Questions count from 1 and entry 0 of m_questions is a filler. After the last question
// m_nCurrent is m_nCount + 1, which gives null here, so callers must test the result.
SVideoEx* CVueVideoEx::Current() {
    if (m_nCurrent < 1 || m_nCurrent > m_nCount || static_cast<size_t>(m_nCurrent) >= m_questions.size())
        return nullptr;
    return &m_questions[static_cast<size_t>(m_nCurrent)];
}

// The outputs are cleared first, so a number out of range yields an empty question. Answers come
// in the order of q.answers, not of the slots on the page; the first goodCount of them are the
// right ones.
void CVueVideoEx::GetQuestion(BYTE number, CString& text, CStringArray& answers, BYTE& goodCount) {
    answers.RemoveAll();
    text.Empty();
    goodCount = 0;
    if (number < 1 || number >= m_questions.size()) return;
    const SVideoEx& q = m_questions[number];
    text = q.question;
    for (const CString& a : q.answers) answers.Add(a);
    goodCount = static_cast<BYTE>(q.good);
}

// ---- entering and leaving

BOOL CVueVideoEx::Enter() {
    CVueSprite::Enter();
    m_pInstructionFont = &TableFont(1);
    // The view can be entered again, but the clock must be in the control list only once.
    if (!m_bChronoAdded) {
        AddControl(&m_chrono);
        m_bChronoAdded = true;
    }
    const int files = CountVideoExercises(m_strFolder);
    if (!m_questions.empty()) return TRUE;
    m_nCount = files;
    if (m_nCount == 0) {
        // Posted, not sent, so the way back is taken after Enter has returned. m_questions is
        // still empty, which makes Activate do nothing and Leave send no end event.
        if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, ID_FRAME_BACK, 0);
        return TRUE;
    }
    m_questions.assign(static_cast<size_t>(m_nCount) + 1, SVideoEx{});
    // Seeded once before the loop, so that the answers fall in another order from one run to the
    // next.
    crt_srand(static_cast<unsigned>(kestrova::crt_time()));
    for (int i = 1; i <= m_nCount; ++i) {
        SVideoEx& q = m_questions[static_cast<size_t>(i)];
        const bool loaded = LoadVideoQuestion(VideoQuestionFile(m_strFolder, i), q);
        ShuffleVideoAnswers(q);
        if (!loaded) {
            // A question that cannot be answered right is not offered: the
            // list ends before it.
            m_nCount = i - 1;
            // If question 4 of 6 does not load, three questions remain, even when 5 and 6 could be
            // read.
            break;
        }
    }
    m_questions.resize(static_cast<size_t>(m_nCount) + 1);
    if (m_nCount == 0) {
        // The filler entry alone would make the list look loaded: Enter would not try again, and
        // Leave would report the end of an exercise that never started.
        m_questions.clear();
        if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, ID_FRAME_BACK, 0);
        return TRUE;
    }
    if (CListeExercice* catalogue = Catalogue()) catalogue->SetVideoExState(static_cast<DWORD>(m_nCount));
    EvtDebutVideoEx start;
    start.m_questionCount = static_cast<BYTE>(m_nCount);
    SendEvent(start);
    return TRUE;
}

// The clock is stopped first, then the score goes to the catalogue and the end event to the
// student record.
BOOL CVueVideoEx::Leave() {
    StopChrono();
    const VideoExTally tally = TallyVideoExercise(m_questions, 1, m_nCount);
    DWORD right = tally.right, answered = tally.answered;
    if (CListeExercice* catalogue = Catalogue()) {
        // Set to zero and added up again from the questions, so leaving a second time does not
        // count them twice.
        catalogue->SetVideoExScore(0, 0);
        for (int i = 1; i <= m_nCount && static_cast<size_t>(i) < m_questions.size(); ++i) {
            // Scores a copy, so that leaving does not change the question that stays in the view.
            SVideoEx q = m_questions[static_cast<size_t>(i)];
            if (ScoreVideoQuestion(q)) catalogue->AddVideoExScore(q.IsRight() ? 1 : 0, 1);
        }
        DWORD count = 0;
        // With a catalogue its own totals go into the event; without one the tally's figures from
        // above remain.
        catalogue->GetVideoExScore(&right, &answered, &count);
    }
    if (!m_questions.empty()) {
        EvtFinVideoEx end;
        end.m_right = static_cast<BYTE>(right);
        end.m_answered = static_cast<BYTE>(answered);
        end.m_errors = static_cast<BYTE>(tally.errors);
        // The event holds a byte, in which -3 points would turn into 253, so a negative total is
        // sent as 0.
        end.m_points = static_cast<BYTE>(std::max(tally.points, 0));
        SendEvent(end);
    }
    return CVueSprite::Leave();
}

void CVueVideoEx::Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                         int originY) {
    CVueSprite::Layout(out, backBuffer, left, top, right, bottom, originX, originY);
    CString title;
    m_strTitle = LoadUiText(title, m_bResultsShown ? kTextResultsTitle : kTextTitle);
    if (out) *out = GetViewRect();
}

// ShowQuestion starts the clock itself and ShowResults does not, hence the two extra calls on the
// results branch.
BOOL CVueVideoEx::Activate() {
    if (m_questions.empty()) return TRUE;
    if (m_bResultsShown) {
        ComputeTimeLimit();
        RestartChrono();
        ShowResults();
        return TRUE;
    }
    ShowQuestion();
    return TRUE;
}

// ---- the chronometer

void CVueVideoEx::ComputeTimeLimit() {
    m_dwLimit = g_Parametres.GetProfileBool("MAIN", "TimingEnable", FALSE)
                    ? static_cast<DWORD>(m_nTimeFactor * m_nCount * g_Parametres.Timing * 1000)
                    : 0;
}

// Can be called at any time, more than once too: without an owner the clock is not attached to a
// view and there is nothing to stop.
void CVueVideoEx::StopChrono() {
    m_chronoKey.SetEvent();
    if (!m_chrono.m_pOwner) return;
    const DWORD elapsed = m_chrono.Stop(&m_chronoKey, TRUE);
    // A stop that reports 0 must not wipe out the time already gathered.
    if (elapsed != 0) m_dwElapsed = elapsed;
}

// Stopping first brings m_dwElapsed up to date, so the new start goes on from there and turning
// pages gives no extra time. The event set by StopChrono has to be reset before the same key is
// used again.
void CVueVideoEx::RestartChrono() {
    StopChrono();
    m_chronoKey.ResetEvent();
    const BOOL timed = m_dwLimit != 0;
    // The count passed is that of the questions before the current one: 2 of 10 at question 3.
    m_chrono.Start(&m_chronoKey, timed ? 3 : 2, m_dwLimit, m_dwElapsed, m_nCurrent - 1, m_nCount, timed);
}

void CVueVideoEx::OnControlNotify(CInterfaceControle* sender, int code) {
    if (sender != &m_chrono) {
        CVueSprite::OnControlNotify(sender, code);
        return;
    }
    // A notice from the clock ends the exercise. Marking every question solved and checked blocks
    // further answers, while the results page can still open each one with its solution.
    for (size_t i = 1; i < m_questions.size(); ++i) m_questions[i].solved = m_questions[i].checked = TRUE;
    m_dwTimeLeft = 0;
    m_dwElapsed = m_dwLimit;
    ShowResults();
}

// ---- a question's page

// The page's title and screen file, frozen until the caller has filled it;
// FALSE (and nothing frozen) when the screen file does not load.
bool CVueVideoEx::OpenPage(UINT titleText, const char* screen) {
    SetCursorMode(kCursorArrow);
    Freeze();
    CString title;
    m_strTitle = LoadUiText(title, titleText);
    if (LoadScreen(g_CourseConfig.MakeScreenFileName(screen))) return true;
    Unfreeze();
    return false;
}

// Rebuilds the page from the screen file each time, also after a check or a solution, and derives
// buttons, colours and pictures from the flags of the question. Nothing on the page needs undoing
// first.
void CVueVideoEx::ShowQuestion() {
    SVideoEx* q = Current();
    if (!q) return;
    if (!OpenPage(kTextTitle, "VidEx")) return;
    const int n = std::min(q->AnswerCount(), kVideoExSlots);
    // With three answers this removes the buttons from the fourth on; PlaceAnswers then creates
    // the ones it needs.
    for (UINT id = kFirstAnswerButton + static_cast<UINT>(n); id <= kFirstAnswerButton + 8; ++id) RemoveButton(id);
    if (m_nCurrent == 1)
        if (CBoutonDeSprite* b = FindButton(kPreviousButton)) b->Enable(FALSE);
    if (q->solved) {
        if (CBoutonDeSprite* b = FindButton(kCheckButton)) b->Enable(FALSE);
        if (CBoutonDeSprite* b = FindButton(kSolutionButton)) b->Enable(FALSE);
    }
    if (q->checked)
        if (CBoutonDeSprite* b = FindButton(kCheckButton)) b->Enable(FALSE);
    // Neither verdict may show on an unchecked question; ShowQuestionTexts loads the fitting one
    // again when there is a verdict.
    RemoveSprite(kRightPicture);
    RemoveSprite(kWrongPicture);
    // Has to come before the texts, as it creates the answer windows and both fonts that
    // ShowQuestionTexts uses.
    PlaceAnswers(*q);
    ShowQuestionTexts(*q);
    Unfreeze();
    const CRect all = GetViewRect();
    AddDirtyRect(&all);

    EvtQuestionVideo shown;
    shown.m_number = static_cast<BYTE>(m_nCurrent);
    // The low byte keeps the sign of a slot in two's complement: -3 goes out as 253.
    for (int k = 0; k < n; ++k) shown.m_slots.push_back(static_cast<BYTE>(q->slots[k] & 0xFF));
    shown.m_pView = this;
    SendEvent(shown);

    ComputeTimeLimit();
    RestartChrono();
}

// Finds one font for all answers by writing each into a scratch window as large as the first
// answer's. If the window ends up with another font, that one becomes the start for the next
// answer, so a change carries on through the list.
void CVueVideoEx::FitQuestionFonts(SVideoEx& q, int& widest) {
    m_pQuestionFont = std::make_unique<CPolice>();
    m_pQuestionFont->CreateCopy(TableFont(13));
    m_pQuestionFont->SetSize(22, TRUE, FALSE);
    m_pAnswerFont = std::make_unique<CPolice>();
    m_pAnswerFont->CreateCopy(TableFont(13));
    if (GetViewRect().Width() <= 640)
        m_pAnswerFont->SetSize(13, TRUE, FALSE);
    else
        m_pAnswerFont->SetSize(19, FALSE, FALSE);
    widest = 0;
    CFenTexte* model = dynamic_cast<CFenTexte*>(GetControl(kFirstAnswerText));
    if (!model) return;
    const CRect r = WindowRectOf(model);
    CFenTexte* scratch = GetTextWindows().CreateFenTexte(&r, 0, this, kAlignLeft, TRUE, FALSE, TRUE);
    if (!scratch) return;
    for (int k = 0; k < std::min(q.AnswerCount(), kVideoExSlots); ++k) {
        const CSize size = scratch->SetText(q.answers[static_cast<size_t>(k)], m_pAnswerFont.get(), 0, TRUE, nullptr,
                                            FALSE, FALSE);
        // Keeps the greatest width met, even if a later answer changes the font, so the column may
        // be wider than the final text.
        widest = std::max(widest, static_cast<int>(size.cx));
        if (CPolice* fitted = scratch->GetPolice(); fitted && fitted != m_pAnswerFont.get()) {
            auto copy = std::make_unique<CPolice>();
            copy->CreateCopy(*fitted);
            // The reported size is divided by ten and by the ratio: 150 with ratio 0.5 gives 30.
            // The lower bound of 0.01 prevents a division by zero. A copy is kept because the
            // scratch window is destroyed below.
            copy->SetSize(fitted->GetSize() * 0.1 / std::max(0.01, static_cast<double>(fitted->GetRatio())), FALSE,
                          TRUE);
            m_pAnswerFont = std::move(copy);
        }
    }
    GetTextWindows().Destroy(scratch);
}

// The result is in the view's client coordinates, the ones that mouse points and MoveWindow use as
// well.
CRect CVueVideoEx::WindowRectOf(CWnd* window) {
    CRect r;
    if (!window || !window->GetSafeHwnd()) return r;
    window->GetWindowRect(&r);
    ScreenToClient(&r);
    return r;
}

// The screen file supplies text and button for the first answer only, as a model; the others are
// created here at the same spacing. Without the model nothing is placed.
void CVueVideoEx::PlaceAnswers(SVideoEx& q) {
    int widest = 0;
    FitQuestionFonts(q, widest);
    const int n = std::min(q.AnswerCount(), kVideoExSlots);
    CFenTexte* first = dynamic_cast<CFenTexte*>(GetControl(kFirstAnswerText));
    CBoutonDeSprite* firstButton = FindButton(kFirstAnswerButton);
    if (!first || !firstButton || n == 0) return;
    CRect area;
    try {
        area = m_screenFile.GetLayoutRect(kAnswerArea);
    } catch (CException* e) {
        e->Delete();
        area = GetViewRect();
    }
    CRect buttonRect;
    if (CSprite* s = firstButton->GetSprite()) s->GetRect(&buttonRect, FALSE);
    const int bw = std::max(1, buttonRect.Width());
    const int bh = std::max(1, buttonRect.Height());
    // Read before the loop moves the first window, and never less than the button, so the button
    // fits beside its text.
    const int textHeight = std::max(bh, WindowRectOf(first).Height());
    const int gap = (area.Height() - n * bw) / (n + 1);
    // Centres the column by its widest answer, so all answers start at the same x.
    const int x = area.left + (area.Width() - widest) / 2;
    int y = area.top + gap;
    for (int k = 0; k < n; ++k) {
        const UINT textId = kFirstAnswerText + static_cast<UINT>(k);
        const UINT buttonId = kFirstAnswerButton + static_cast<UINT>(k);
        const CRect textRect(x, y, std::max(x + widest + 8, area.right), y + textHeight);
        if (k == 0) {
            first->MoveWindow(textRect.left, textRect.top, textRect.Width(), textRect.Height(), FALSE);
        } else {
            // A window with this id from an earlier page would otherwise be found instead of the
            // new one.
            GetTextWindows().DestroyById(textId);
            GetTextWindows().CreateFenTexte(&textRect, textId, this, kAlignLeft, TRUE, FALSE, TRUE);
        }
        CBoutonDeSprite* button = k == 0 ? firstButton : nullptr;
        if (!button) {
            auto made = std::make_unique<CBoutonDeSprite>();
            if (made->Create(this, &m_screenFile, "Bouton6")) {
                made->m_nCommand = buttonId;
                // Ownership passes to the view's button list. If Create fails, the answer has no
                // button but can still be chosen by clicking its text, see AnswerUnder.
                button = made.release();
                m_buttons.Add(button);
            }
        }
        if (button) {
            // Ends 8 pixels left of the text and is centred on its height: a 20 pixel button
            // beside a 30 pixel text starts 5 pixels lower.
            button->m_position = POINT{x - bw - 8, y + (textHeight - bh) / 2};
            if (CSprite* s = button->GetSprite()) s->MoveTo(button->m_position.x, button->m_position.y);
        }
        y += gap + textHeight;
    }
}

// Kept apart from ShowQuestionTexts because ToggleAnswer needs it too, to bring back the two texts
// cleared after a check.
void CVueVideoEx::WriteQuestionText(SVideoEx& q) {
    if (CFenTexte* instruction = dynamic_cast<CFenTexte*>(GetControl(kInstructionText))) {
        CString text;
        instruction->SetText(LoadUiText(text, kInstructionText), m_pInstructionFont, kInstructionText, TRUE, nullptr,
                             TRUE, FALSE);
    }
    if (CFenTexte* question = dynamic_cast<CFenTexte*>(GetControl(kQuestionText))) {
        CContexte context;
        context.SetExercise(8, m_nCurrent);
        question->ClearSelection(FALSE);
        question->m_dwStyle |= CFenTexte::kPressable;
        question->SetText(q.question, m_pQuestionFont.get(), context.GetCode(), FALSE, nullptr, TRUE, FALSE);
    }
}

// Goes through the slots on the page, looks up the answer each one holds and writes it with its
// choice. Colours appear only once the question is solved, so a mere check does not reveal the
// right answers.
void CVueVideoEx::ShowQuestionTexts(SVideoEx& q) {
    WriteQuestionText(q);
    for (int k = 0; k < std::min(q.AnswerCount(), kVideoExSlots); ++k) {
        const int answer = q.AnswerIn(k);
        if (answer < 1 || answer > q.AnswerCount()) continue;
        // The right answers come first in q.answers: with good = 2, answers 1 and 2 are right and
        // all later ones wrong.
        const bool good = static_cast<DWORD>(answer) <= q.good;
        CBoutonDeSprite* button = FindButton(kFirstAnswerButton + static_cast<UINT>(k));
        CFenTexte* text = dynamic_cast<CFenTexte*>(GetControl(kFirstAnswerText + static_cast<UINT>(k)));
        if (q.solved) {
            if (button) {
                if (q.IsChosen(k)) button->SetState(button->GetState(), 2);
                button->Enable(FALSE);
            }
            if (text) {
                // A right answer is green whether chosen or not, a wrong one red only if chosen.
                const COLORREF colour = good ? kGreen : q.IsChosen(k) ? kRed : kBlack;
                text->SetColors(colour, CFenTexte::kNoColor, colour != kBlack);
            }
        } else if (q.IsChosen(k) && button) {
            button->SetState(button->GetState(), 2);
        }
        if (!text) continue;
        CContexte context;
        context.SetExercise(8, m_nCurrent);
        if (good)
            context.SetExerciseCell(1, answer);
        else
            context.SetExerciseCell(2, answer - static_cast<int>(q.good));
        text->ClearSelection(FALSE);
        text->m_dwStyle |= CFenTexte::kPressable;
        text->SetText(q.answers[static_cast<size_t>(answer - 1)], m_pAnswerFont.get(), context.GetCode(), FALSE,
                      nullptr, TRUE, FALSE);
    }
    // The texts written above are taken away again while a verdict stands; changing an answer
    // writes them back.
    if (q.checked || q.solved) {
        if (CFenTexte* t = dynamic_cast<CFenTexte*>(GetControl(kInstructionText))) t->Clear(TRUE);
        if (CFenTexte* t = dynamic_cast<CFenTexte*>(GetControl(kQuestionText))) t->Clear(TRUE);
        // IsRight is asked only after scoring, here as in the other methods, so that it judges the
        // present choice.
        ScoreVideoQuestion(q);
        LoadSprite(&m_screenFile, q.IsRight() ? kRightPicture : kWrongPicture);
    }
}

// ---- choosing, checking, the solution

void CVueVideoEx::ToggleAnswer(UINT buttonId) {
    SVideoEx* q = Current();
    if (!q || q->solved) return;
    // An id below the first button gives a negative number, which the range test rejects along
    // with ids past the last answer.
    const int k = static_cast<int>(buttonId - kFirstAnswerButton);
    if (k < 0 || k >= std::min(q->AnswerCount(), kVideoExSlots)) return;
    // The sign of a slot carries the choice and its absolute value the answer, so a second click
    // restores the first state.
    q->slots[k] = -q->slots[k];
    if (CBoutonDeSprite* button = FindButton(buttonId)) button->SetState(button->GetState(), q->IsChosen(k) ? 2 : 1);
    // The verdict was for the former choice, so it is withdrawn and the question can be checked
    // again. Errors already counted stay.
    if (q->checked) {
        q->checked = FALSE;
        if (CBoutonDeSprite* check = FindButton(kCheckButton)) check->Enable(TRUE);
        RemoveSprite(kRightPicture);
        RemoveSprite(kWrongPicture);
        WriteQuestionText(*q);
    }
    Refresh(nullptr);
}

void CVueVideoEx::SendQuestionEnd(SVideoEx& q) {
    EvtFinQuestionVideo end;
    // Reports positions on the page from 0, not answer numbers; the slots sent by ShowQuestion
    // tell which answer stood where.
    for (int k = 0; k < std::min(q.AnswerCount(), kVideoExSlots); ++k)
        if (q.IsChosen(k)) end.m_chosen.push_back(static_cast<BYTE>(k));
    end.m_errors = static_cast<BYTE>(q.errors);
    end.m_checked = (q.checked || q.solved) ? 1 : 0;
    SendEvent(end);
}

// Does nothing when scoring returns false, the result OnSolution takes to mean that no answer is
// chosen. The question stays open, and each wrong check adds an error: two wrong tries and a right
// one leave 2.
void CVueVideoEx::OnCheck() {
    SVideoEx* q = Current();
    if (!q || m_bResultsShown || !ScoreVideoQuestion(*q)) return;
    q->solved = FALSE;
    q->checked = TRUE;
    if (!q->IsRight()) {
        if (CExos* exos = Exos()) exos->PlayBadSound();
        ++q->errors;
    } else if (CExos* exos = Exos()) {
        exos->PlayGoodSound();
    }
    // The end event goes out before ShowQuestion, which announces the question anew; the other
    // order would mix up the pairs.
    SendQuestionEnd(*q);
    ShowQuestion();
}

void CVueVideoEx::OnSolution() {
    SVideoEx* q = Current();
    if (!q || m_bResultsShown) return;
    const bool chosen = ScoreVideoQuestion(*q);
    // Solved and checked together mean that the solution was shown without a choice, or that time
    // ran out. MoveTo does not score such a question again.
    q->checked = chosen ? FALSE : TRUE;
    q->solved = TRUE;
    if (CExos* exos = Exos()) {
        if (chosen && q->IsRight())
            exos->PlayGoodSound();
        else
            exos->PlayBadSound();
    }
    SendQuestionEnd(*q);
    ShowQuestion();
}

void CVueVideoEx::StopFeedback() {
    if (CExos* exos = Exos()) exos->StopSound();
}

// Scores and reports the question being left while m_nCurrent still points to it; only then may
// the number change.
void CVueVideoEx::MoveTo(int question, int shownA) {
    SVideoEx* q = Current();
    if (!q) return;
    StopFeedback();
    if (!(q->solved && q->checked)) ScoreVideoQuestion(*q);
    SendQuestionEnd(*q);
    if (question > m_nCount) {
        // Past the last question Current() gives null, so ShowResults does not score the question
        // just reported a second time.
        m_nCurrent = m_nCount + 1;
        ShowResults();
        return;
    }
    m_nCurrent = question;
    // Both callers pass the number of questions before the new one: going on from 3 shows 3, going
    // back from 3 shows 1.
    m_chrono.SetValues(TRUE, shownA, m_nCount);
    ShowQuestion();
}

void CVueVideoEx::OnNextQuestion() {
    if (m_bResultsShown || m_nCurrent > m_nCount) return;
    MoveTo(m_nCurrent + 1, m_nCurrent);
}

void CVueVideoEx::OnPreviousQuestion() {
    // Command 50 arrives without the button, so disabling the button at question 1 is not enough
    // and the limit is tested here as well.
    if (m_bResultsShown || m_nCurrent < 2 || m_nCurrent > m_nCount) return;
    MoveTo(m_nCurrent - 1, m_nCurrent - 2);
}

// ---- the results page

void CVueVideoEx::ShowResults() {
    StopFeedback();
    if (SVideoEx* q = Current(); q && q->AnyChosen()) {
        ScoreVideoQuestion(*q);
        // Not counted when the page is merely shown again, or each visit would add an error.
        if (!q->IsRight() && !m_bResultsShown) ++q->errors;
    }
    if (!OpenPage(kTextResultsTitle, "VidSy")) return;
    CRect area;
    try {
        area = m_screenFile.GetLayoutRect(kAnswerArea);
    } catch (CException* e) {
        e->Delete();
        area = GetViewRect();
    }
    int left = area.left;
    // The column's position must be read before its window is destroyed on the next line.
    if (CWnd* column = GetControl(kColumnLeftText)) left = WindowRectOf(column).left;
    GetTextWindows().DestroyById(kColumnLeftText);
    GetTextWindows().DestroyById(kResultsNoteText);
    int s = kDefaultMarkSize;
    try {
        std::unique_ptr<CSprite> mark(CSprite::CreateFromStorage(&m_screenFile, kMarkUnanswered));
        // The picture is loaded just to be measured and freed at the end of the block; s becomes
        // both the row height and the side of the number and mark squares.
        CRect r;
        mark->GetRect(&r, FALSE);
        if (r.Height() > 0) s = r.Height();
    } catch (CException* e) {
        e->Delete();
    }
    for (UINT id = kMarkFirstTime; id <= kMarkUnanswered; ++id) RemoveSprite(id);

    const std::vector<int> columns = VideoResultColumns(m_nCount);
    const int count = static_cast<int>(columns.size());
    const int width = GetViewRect().Width();
    // Scales the width of 220 at 640 pixels to the view: 800 pixels give 275.
    const int columnWidth = width == 640 ? 220 : width * 220 / 640;
    const int rows = columns.empty() ? 1 : columns.front();
    // The first column sets the spacing for all, so the rows line up. With a height of 370, s = 30
    // and 10 rows the gap is 70 / 11 = 6, and a row starts every 36 pixels.
    const int rowGap = (area.Height() - s * rows) / (rows + 1);
    // In an area 800 wide, two columns of 275 + 60 leave 130 pixels, so 65 follow each column.
    const int columnGap = count ? (area.Width() - (columnWidth + 2 * s) * count) / count : 0;
    const int limit = VideoResultLimit(count);
    const int margin = count < 3 ? 2 : 0;

    m_pResultsFont = std::make_unique<CPolice>();
    m_pResultsFont->CreateCopy(TableFont(12));
    if (width <= 640)
        m_pResultsFont->SetSize(13, TRUE, FALSE);
    else
        m_pResultsFont->SetSize(19, FALSE, FALSE);
    const CRect scratchRect(0, 0, columnWidth, s + 2 * margin);
    if (CFenTexte* scratch = GetTextWindows().CreateFenTexte(&scratchRect, 0, this, kAlignLeft, TRUE, FALSE, TRUE)) {
        for (int i = 1; i <= m_nCount; ++i) {
            // As in FitQuestionFonts, the font that one question ends with is the start for the
            // next, so the whole page shares one font.
            scratch->SetText(CutVideoQuestion(m_questions[static_cast<size_t>(i)].question, limit, true),
                             m_pResultsFont.get(), 0, TRUE, nullptr, FALSE, FALSE);
            if (CPolice* fitted = scratch->GetPolice(); fitted && fitted != m_pResultsFont.get()) {
                auto copy = std::make_unique<CPolice>();
                copy->CreateCopy(*fitted);
                copy->SetSize(fitted->GetSize() * 0.1 / std::max(0.01, static_cast<double>(fitted->GetRatio())),
                              FALSE, TRUE);
                m_pResultsFont = std::move(copy);
            }
        }
        GetTextWindows().Destroy(scratch);
    }

    // Question 1 is at index 0 here, unlike in m_questions. The list must have its size before
    // AddResultColumn writes into it.
    m_resultRows.assign(static_cast<size_t>(m_nCount), CRect());
    int first = 1, x = left;
    for (int c = 0; c < count; ++c) {
        AddResultColumn(first, columns[static_cast<size_t>(c)], x, area.top + rowGap, columnWidth, rowGap, s, margin,
                        limit);
        first += columns[static_cast<size_t>(c)];
        x += columnWidth + 2 * s + columnGap;
    }
    Unfreeze();
    const CRect all = GetViewRect();
    AddDirtyRect(&all);
    // Set at the very end: the error count above needs the old value, and if the page does not
    // load, the question page stays in force.
    m_bResultsShown = TRUE;
}

// A row is a number, a mark and a text side by side: with x = 0, s = 30 and a width of 220 they
// begin at 0, 30 and 60, and the row ends at 280.
void CVueVideoEx::AddResultColumn(int first, int rows, int x, int y0, int columnWidth, int rowGap, int s, int margin,
                                  int limit) {
    for (int r = 0; r < rows; ++r) {
        const int i = first + r;
        if (i > m_nCount) break;
        const SVideoEx& q = m_questions[static_cast<size_t>(i)];
        const int y = y0 + r * (s + rowGap);
        const CRect labelRect(x, y, x + s, y + s);
        if (CFenTexte* label =
                GetTextWindows().CreateFenTexte(&labelRect, kFirstLabel + static_cast<UINT>(i), this, 1, TRUE, FALSE,
                                                FALSE)) {
            CString number;
            number.Format("%d", i);
            label->SetColors(kAzure, CFenTexte::kNoColor, TRUE);
            label->SetText(number, m_pResultsFont.get(), kFirstLabel + static_cast<UINT>(i), FALSE, nullptr, FALSE,
                           FALSE);
        }
        try {
            CSprite* mark = CSprite::CreateFromStorage(&m_screenFile, static_cast<int>(VideoQuestionMark(q)));
            // The same mark picture can appear in many rows, so each copy gets the id of its row
            // instead of its own.
            mark->m_nId = kFirstLabel + static_cast<UINT>(i);
            mark->MoveTo(x + s, y);
            AddSprite(mark);
        } catch (CException* e) {
            e->Delete();
        }
        const CRect textRect(x + 2 * s, y - margin, x + 2 * s + columnWidth, y + s + margin);
        if (CFenTexte* text =
                GetTextWindows().CreateFenTexte(&textRect, ResultTextId(i), this, kAlignLeft, TRUE, FALSE, FALSE))
            text->SetText(CutVideoQuestion(q.question, limit, false), m_pResultsFont.get(), ResultTextId(i), FALSE,
                          nullptr, FALSE, FALSE);
        // The whole row reacts to the mouse, number and mark included, not just the text.
        m_resultRows[static_cast<size_t>(i - 1)] = CRect(x, y - margin, textRect.right, y + s + margin);
    }
}

// ---- the mouse

int CVueVideoEx::AnswerUnder(CPoint point) {
    SVideoEx* q = Current();
    if (!q) return -1;
    for (int k = 0; k < std::min(q->AnswerCount(), kVideoExSlots); ++k) {
        if (WindowRectOf(GetControl(kFirstAnswerText + static_cast<UINT>(k))).PtInRect(point)) return k;
        if (CBoutonDeSprite* b = FindButton(kFirstAnswerButton + static_cast<UINT>(k)); b && b->GetSprite()) {
            CRect r;
            b->GetSprite()->GetRect(&r, FALSE);
            if (r.PtInRect(point)) return k;
        }
    }
    return -1;
}

// Returns the question number from 1, so 0 can mean none, unlike in AnswerUnder.
int CVueVideoEx::ResultRowUnder(CPoint point) {
    for (size_t i = 0; i < m_resultRows.size(); ++i)
        if (m_resultRows[i].PtInRect(point)) return static_cast<int>(i) + 1;
    return 0;
}

void CVueVideoEx::OnLButtonDown(UINT flags, CPoint point) {
    if (m_bResultsShown) {
        if (const int i = ResultRowUnder(point)) {
            // Must be cleared before Activate, which chooses between the two pages by this flag.
            m_bResultsShown = FALSE;
            m_nCurrent = i;
            Activate();
            // The page under the click has been replaced, so the base class does not get this
            // point any more.
            return;
        }
    } else if (SVideoEx* q = Current(); q && !q->solved) {
        if (const int k = AnswerUnder(point); k >= 0) ToggleAnswer(kFirstAnswerButton + static_cast<UINT>(k));
    }
    CVueSprite::OnLButtonDown(flags, point);
}

void CVueVideoEx::OnMouseMove(UINT flags, CPoint point) {
    bool over = false;
    if (m_bResultsShown)
        over = ResultRowUnder(point) != 0;
    else if (SVideoEx* q = Current(); q && !q->solved)
        over = AnswerUnder(point) >= 0;
    SetCursorMode(over ? kCursorHand : kCursorArrow);
    CVueSprite::OnMouseMove(flags, point);
}

BOOL CVueVideoEx::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
    return ShowCursorMode(this, window, hitTest, message);
}

// ---- contexts and archive

CContexte* CVueVideoEx::GetContext() {
    if (m_pMenuContext) return m_pMenuContext->Clone();
    if (CFenTexte* selected = GetTextWindows().m_pSelected)
        if (CContexte* context = selected->GetContext()) return context;
    return m_pContext ? m_pContext->Clone() : nullptr;
}

void CVueVideoEx::SetContext(CContexte* context) { m_pContext.reset(context ? context->Clone() : nullptr); }

void CVueVideoEx::AddContextMenuItems(CMonMenu* menu, CMonMenu*, CWnd*, int, int) {
    // Cleared first, because GetContext prefers this member and would return the context of the
    // previous menu.
    m_pMenuContext.reset();
    m_pMenuContext.reset(GetContext());
    if (!m_pMenuContext || m_pMenuContext->GetText().IsEmpty() || !GetTextWindows().m_pSelected) return;
    StopFeedback();
    AppendVideoWordItems(*this, menu, m_pMenuContext.get());
}

void CVueVideoEx::OnContextMenuCommand(UINT* command) {
    // These two commands still need the word the menu was opened on, which GetContext takes from
    // m_pMenuContext; any other choice drops it.
    if (*command == ID_FRAME_REFERENCE || *command == ID_FRAME_PRONUNCIATION) return;
    m_pMenuContext.reset();
}

// Reading must follow the order of writing exactly. Entry 0, the filler, is not stored.
void CVueVideoEx::Serialize(CArchive& ar) {
    CVueSprite::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nCurrent) << static_cast<DWORD>(m_nCount) << m_dwElapsed << m_dwTimeLeft
           << static_cast<DWORD>(m_bResultsShown);
        ar << m_strFolder;
        for (int i = 1; i <= m_nCount && static_cast<size_t>(i) < m_questions.size(); ++i)
            m_questions[static_cast<size_t>(i)].Serialize(ar);
        return;
    }
    DWORD current = 0, count = 0, shown = 0;
    ar >> current >> count >> m_dwElapsed >> m_dwTimeLeft >> shown;
    ar >> m_strFolder;
    // The count is bounded by what the question files allow (three digits).
    count = std::min<DWORD>(count, 999);
    m_nCount = static_cast<int>(count);
    // One past the last question is allowed, as that is the position after the final one: with 5
    // questions a stored 9 becomes 6.
    m_nCurrent = static_cast<int>(std::min<DWORD>(current, count + 1));
    m_bResultsShown = shown != 0;
    // Recreates the filler at index 0. As the list is then not empty, Enter keeps these questions
    // instead of loading and shuffling the files again.
    m_questions.assign(static_cast<size_t>(m_nCount) + 1, SVideoEx{});
    for (int i = 1; i <= m_nCount; ++i) m_questions[static_cast<size_t>(i)].Serialize(ar);
}
