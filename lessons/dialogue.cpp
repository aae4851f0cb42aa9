// CDialogue: entry and exit, the messages, commands and timers of the
// question flow, and the window services of DialogueFlow.
#include "lessons/dialogue.h"

#include "core/config/context.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/course/course_file.h"
#include "core/course/glossary.h"
#include "core/session/cursor_mode.h"
#include "core/session/session_host.h"
#include "display/screens/sprite_button.h"
#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "display/widgets/information.h"
#include "lessons/dialogue_script.h"
#include "media/exos.h"
#include "media/reco_front.h"
#include "media/son.h"
#include "platform/afx/app.h"
#include "platform/afx/help.h"
#include "platform/fs/archive.h"
#include "platform/fs/archive_collections.h"
#include "platform/fs/file.h"
#include "platform/fs/file_ops.h"
#include "platform/registry/profile.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

using namespace kestrova::lessons;
using namespace kestrova::session;

IMPLEMENT_SERIAL(CDialogue, CVueAvecReco, 1)

BEGIN_MESSAGE_MAP(CDialogue, CVueAvecReco)
    ON_MESSAGE(kMsgAskQuestion, OnAskQuestion)
    ON_MESSAGE(kMsgListen, OnListen)
    ON_MESSAGE(WM_TEXTDBLCLICK, OnTextDoubleClick)
    ON_WM_TIMER()
    ON_COMMAND(kCmdPlayQuestion, OnPlayQuestion)
    ON_COMMAND(kCmdPlayResponse, OnPlayResponse)
    ON_COMMAND(kCmdPause, OnTogglePause)
    ON_COMMAND(52, OnTogglePause)
    ON_COMMAND(1053, OnPreviousQuestion)
    ON_COMMAND(50, OnPreviousQuestion)
    ON_COMMAND(1052, OnNextQuestion)
    ON_COMMAND(51, OnNextQuestion)
    ON_COMMAND(1078, OnRepeatQuestion)
    ON_COMMAND(1079, OnRepeatResponse)
    ON_COMMAND_RANGE(1080, 1099, OnAnswerText)
    ON_COMMAND(4894, OnListenSelection)
    ON_COMMAND(4888, OnPractiseSelection)
    ON_COMMAND(1071, OnQuestionHelp)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {
constexpr UINT kTextTitle = 5004;
// Added to a question number to get its help topic: question 5 opens topic 1005.
constexpr UINT kHelpContextBase = 1000;
constexpr UINT kCmdPronunciationTraining = 3790;
}  // namespace

CDialogue::CDialogue() : CVueAvecReco("Dial", 127), m_flow(*this) {}

// An utterance still being processed is waited for before recognition is cancelled. The answer is
// then marked closed in the flow, and the sounds and the video go before the temporary recording
// is deleted from disk.
CDialogue::~CDialogue() {
    if (m_flow.m_recognition && g_pReco) {
        g_pReco->WaitWhileBusy(GetSafeHwnd());
        g_pReco->CancelRecognition();
    }
    m_flow.m_answerClosed = true;
    delete m_pQuestionSound;
    delete m_pResponseSound;
    delete m_pPhraseSound;
    DestroyVideo();
    if (!m_strTempRecording.IsEmpty()) ::DeleteFileA(m_strTempRecording);
}

// Asks the session again on each call and may give null, which the callers below check before
// using the course.
CBaseCours* CDialogue::Course() const {
    return kestrova::session::GetSessionHost().CurrentCourseFile();
}

// A replay stays out of the history; an ordinary dialogue is kept.
BOOL CDialogue::KeepInHistory() { return m_flow.m_replay ? FALSE : TRUE; }

CString CDialogue::GetTitle() {
    CString title;
    return LoadUiText(title, kTextTitle);
}

BOOL CDialogue::CanTranslate() {
    return kestrova::session::GetSessionHost().LanguageCourse() ? TRUE : FALSE;
}

void CDialogue::ReadHelpFlags() {
    const WORD count = QuestionCount();
    // Indexed directly by question number, which starts at 1, so there is one extra entry and
    // entry 0 stays 0. The early returns below leave the flags all clear, which means no help item
    // in the menu.
    m_helpFlags.assign(static_cast<size_t>(count) + 1, 0);
    CBaseCours* course = Course();
    if (!course) return;
    CString ini = course->GetHelpFilePath();
    if (ini.GetLength() < 3) return;
    // Replaces the last three characters, so "course.hlp" becomes "course.ini". The length test
    // above keeps Left from getting a negative count.
    ini = ini.Left(ini.GetLength() - 3) + "ini";
    course->ProbeMedia(FALSE);
    if (!course->HasHelpFile() || !FileExists(ini)) return;
    for (WORD q = 1; q <= count; ++q) {
        CString key;
        // At least two digits: question 7 reads key Q07 and question 12 reads Q12. A missing key
        // counts as no help.
        key.Format("Q%02d", q);
        m_helpFlags[q] = static_cast<BYTE>(::GetPrivateProfileIntA("Aide", key, 0, ini) != 0);
    }
}

BOOL CDialogue::Enter() {
    CVueSprite::Enter();
    if (CExos* exos = kestrova::session::GetSessionHost().Exos()) exos->StopSound();
    // A replay keeps the text settings it was given and sends no start event to the student
    // record; Leave likewise sends no end event for it.
    if (!m_flow.m_replay) {
        m_bShowTexts = g_Parametres.GetProfileBool("PRO", "QuestionMOEnable", TRUE);
        m_bShowParts = g_Parametres.GetProfileBool("PRO", "LocutionEnable", TRUE);
        // The setting is the inverse of the flag: DialogMode off, which is also the default, turns
        // recognition on.
        m_flow.m_recognition = !g_Parametres.GetProfileBool("EXERCISES", "DialogMode", FALSE);
        CSuiviEleve* student = CurrentStudentRecord();
        if (student) {
            if (m_bCompre)
                student->OnEvent(EvtDebutDialogueComprehension());
            else
                student->OnEvent(EvtDebutDialogue());
        }
    }
    ReadHelpFlags();
    return TRUE;
}

BOOL CDialogue::Leave() {
    if (!m_flow.m_replay) {
        if (CSuiviEleve* student = CurrentStudentRecord()) {
            if (m_bCompre)
                student->OnEvent(EvtFinDialogueComprehension());
            else
                student->OnEvent(EvtFinDialogue());
        }
    }
    if (m_flow.m_recognition && g_pReco) g_pReco->DetachPanel();
    // A script that cannot be written is traced; leaving goes on.
    DialogueFolder where;
    ScriptCourse course;
    // The script is saved only for a real dialogue with at least one step in its path: a replay or
    // test mode must not overwrite what the student recorded. Both the folder and the course must
    // also be found.
    if (!m_flow.m_replay && !TestReco() && !m_flow.m_path.empty() && CurrentDialogueFolder(where) &&
        CurrentScriptCourse(course))
        WriteDialogueScript(where, course.courseId, m_flow.m_recordingCount, m_flow.m_path);
    if (m_bHelpOpened) {
        ::WinHelpA(GetSafeHwnd(), "", HELP_QUIT, 0);
        m_bHelpOpened = FALSE;
    }
    return CVueSprite::Leave();
}

BOOL CDialogue::Activate() {
    // While the video is being destroyed the flow is not told of activation changes, here or in
    // Deactivate, so they neither start nor stop a step. The caller still gets TRUE.
    if (m_bVideoDestroying) return TRUE;
    m_flow.Activate();
    return TRUE;
}

BOOL CDialogue::Deactivate() {
    if (m_bVideoDestroying) return TRUE;
    m_flow.Deactivate();
    return TRUE;
}

// The caller gets an object of its own. The screen's selection comes first and is cloned because
// m_pSelected keeps the original; next comes the word selected in a text window, and last a new
// context for the current question.
CContexte* CDialogue::GetContext() {
    if (m_pSelected) return m_pSelected->Clone();
    // The word the student pressed in a text window.
    if (CFenTexte* selected = GetTextWindows().m_pSelected)
        if (CContexte* context = selected->GetContext()) return context;
    return new CContexte(static_cast<int>(m_flow.m_question));
}

// Starts the flow from a context. A CContexteSynthese asks for a replay; a context of kind 2 or 3,
// or a sentence, names the question to begin with. Anything else, null included, leaves the
// requested question at 0.
void CDialogue::SetContext(CContexte* context) {
    bool replay = false;
    WORD requested = 0;
    if (context) {
        if (DYNAMIC_DOWNCAST(CContexteSynthese, context))
            replay = true;
        else if (context->GetKind() == 2 || context->GetKind() == 3 || context->IsSentence())
            requested = static_cast<WORD>(context->GetSentence());
    }
    DialoguePath path;
    DWORD count = 0;
    // Without a readable script there is nothing to replay, so the dialogue starts as an ordinary
    // one. The script is loaded in both cases because its path and recording count are handed to
    // the flow too.
    if (!LoadDialogueScript(FALSE, &path, &count)) replay = false;
    // A replay shows the texts whatever the student's settings hide.
    if (replay) m_bShowTexts = m_bShowParts = TRUE;
    m_flow.Start(path, count, replay, requested);
}

// The archive holds the base screen's data, the count of asked questions, their numbers, then the
// font size as a double. Loading must read them in that order. The path and recording count are
// not archived; they come from the script again.
void CDialogue::Serialize(CArchive& ar) {
    CVueAvecReco::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(m_flow.m_asked.size());
        for (WORD q : m_flow.m_asked) ar << q;
        // Tenths of a point become points and the screen ratio is taken out: a size of 240 at
        // ratio 1.5 is stored as 16.0.
        const double points = m_pAnswerFont ? m_pAnswerFont->GetSize() * 0.1 / m_pAnswerFont->GetRatio() : 0.0;
        ar << points;
        return;
    }
    const DWORD_PTR count = ar.ReadCount();
    m_flow.m_asked.clear();
    for (DWORD_PTR i = 0; i < count; ++i) {
        WORD q = 0;
        ar >> q;
        m_flow.m_asked.push_back(q);
    }
    double points = 0;
    ar >> points;
    m_pAnswerFont = std::make_unique<CPolice>();
    m_pAnswerFont->CreateCopy(TableFont(9), 1.0f);
    m_pAnswerFont->SetSize(points + 2.0, FALSE, FALSE);  // stored as the screen's size
    // Goes back to the question asked last, or to question 1 if none was asked.
    m_flow.m_nextQuestion = m_flow.m_asked.empty() ? 1 : m_flow.m_asked.back();
    LoadDialogueScript(FALSE, &m_flow.m_path, &m_flow.m_recordingCount);
}

// ---- messages ----

LRESULT CDialogue::OnAskQuestion(WPARAM, LPARAM) {
    Freeze();
    m_flow.OnAskQuestion();
    Unfreeze();
    return 0;
}

LRESULT CDialogue::OnListen(WPARAM, LPARAM) {
    if (GetCursorMode() != kCursorArrow) SetCursorMode(kCursorArrow);
    m_flow.OnListen();
    return 0;
}

void CDialogue::OnRecognition(int code) {
    if (GetCursorMode() != kCursorArrow) SetCursorMode(kCursorArrow);
    // Takes one level off the wait-cursor count before the flow handles the result.
    if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
    m_flow.OnRecognition(code);
}

void CDialogue::OnTimer(UINT_PTR id) {
    switch (id) {
    case kStepVideo:
    case kStepQuestion:
    case kStepPhrase:
    case kStepResponse:
    case kStepWait:
    case kTimerResponseText: m_flow.OnTimer(static_cast<UINT>(id)); return;
    default: CVueSprite::OnTimer(id); return;  // the sprites' animations
    }
}

void CDialogue::OnPlayQuestion() { m_flow.OnPlayQuestion(); }
void CDialogue::OnPlayResponse() { m_flow.OnPlayResponse(); }
void CDialogue::OnTogglePause() { m_flow.TogglePause(); }
// Picture 1 while the dialogue runs, 2 while it is paused or interrupted;
// the button keeps its state (hovered, pressed).
void CDialogue::ShowPausePicture(bool paused) {
    // Remembered even when the button does not exist, so that a button made later can be given the
    // right picture.
    m_bPausePicture = paused;
    if (CBoutonDeSprite* pause = FindButton(kCmdPause)) pause->SetState(pause->GetState(), paused ? 2 : 1);
}
void CDialogue::OnPreviousQuestion() { m_flow.OnPreviousQuestion(); }
void CDialogue::OnNextQuestion() { m_flow.OnNextQuestion(); }
void CDialogue::OnRepeatQuestion() { m_flow.OnRepeatQuestion(); }
void CDialogue::OnRepeatResponse() { m_flow.OnRepeatResponse(); }
void CDialogue::OnAnswerText(UINT command) {
    CBaseCours* course = Course();
    // The message map lets through 1080 to 1099, giving indexes 0 to 19: command 1083 is part text
    // 3. The screen may have fewer texts than that, hence the size test below.
    const size_t index = command - kFirstPartButton;
    if (!course || index >= m_partTexts.size() || !m_partTexts[index]) return;
    // The part text's own phrase: in the comprehension dialogue the texts
    // come from other questions.
    std::unique_ptr<CContexte> context(m_partTexts[index]->GetContext());
    if (!context) return;
    m_flow.OnAnswerText(command, course->GetSentenceId(static_cast<WORD>(context->GetSentence()),
                                                       static_cast<WORD>(context->GetLocution())));
}

void CDialogue::OnQuestionHelp() {
    if (RecoBusy()) {
        // The command is posted again until the recognizer is free, so the request is delayed
        // rather than lost.
        PostCommand(1071);
        return;
    }
    CBaseCours* course = Course();
    if (!course) return;
    // The question's topic is in the course's own help file.
    if (::WinHelpA(GetSafeHwnd(), course->GetHelpFilePath(), HELP_CONTEXT, kHelpContextBase + m_flow.m_question))
        m_bHelpOpened = TRUE;
}

LRESULT CDialogue::OnTextDoubleClick(WPARAM wParam, LPARAM) {
    auto* text = reinterpret_cast<CFenTexte*>(wParam);
    bool ours = false;
    // The pointer arrives in a message and is only compared with the listed windows until it
    // matches one; a window destroyed since the message was posted is therefore never
    // dereferenced.
    for (INT_PTR i = 0; i < GetTextWindows().GetCount(); ++i) ours = ours || GetTextWindows().GetAt(i) == text;
    m_pSelected.reset(ours ? text->GetContext() : nullptr);
    if (m_pSelected && m_pSelected->GetKind() == 3) {
        // Word 0 means no single word, so the training takes the phrase. The command is posted to
        // the main window and runs later, which is why the selection stays in m_pSelected; other
        // kinds of context are dropped.
        m_pSelected->SetWord(0);
        PostFrameCommand(kCmdPronunciationTraining);
    } else {
        m_pSelected.reset();
    }
    return 0;
}

BOOL CDialogue::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
    return ShowCursorMode(this, window, hitTest, message);
}

// ---- right-click menu ----

namespace {
constexpr UINT kTextPractise = 4888, kTextListen = 4894, kTextQuestionHelp = 5099, kTextGlossary = 4891,
               kTextPractiseWord = 4889;
constexpr WORD kIconMouth = 184, kIconSpeaker = 180, kIconHelp = 216, kIconGlossary = 186;
// kCmdPronunciation is the same command as kCmdPronunciationTraining above, so the two values must
// stay equal.
constexpr UINT kCmdReference = 3789, kCmdPronunciation = 3790, kCmdExercises = 3791, kCmdHelpScreen = 3796,
               kCmdQuestionContext = 3807;
}  // namespace

// Fills the right-click menu according to what was clicked, and leaves the clicked text's context
// in m_pSelected for the command that follows. OnContextMenuCommand then decides whether that
// selection survives.
void CDialogue::AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int x, int y) {
    if (RecoBusy()) {
        // The request is posted again with its screen coordinates until the recognizer is free.
        // Nothing has been added or interrupted at this point, so the repeat starts afresh.
        PostMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(clicked ? clicked->GetSafeHwnd() : nullptr),
                    MAKELPARAM(x, y));
        return;
    }
    m_pSelected.reset();
    CFenTexte* text = nullptr;
    for (CFenTexte* t : m_partTexts)
        if (clicked == t) text = t;
    CPoint client(x, y);
    ScreenToClient(&client);
    // A click between the part texts but inside the answer area gets the same items with no text
    // selected. OnListenSelection then does nothing, as it needs a selection.
    if (text || m_rcAnswers.PtInRect(client)) {
        if (IsCommandEnabled(kCmdPronunciation)) menu->AppendItem(kTextPractise, kIconMouth, 4888, CString());
        menu->AppendItem(kTextListen, kIconSpeaker, 4894, CString());
    } else if (clicked && clicked == m_pQuestionText) {
        text = m_pQuestionText;
        if (m_pQuestionSound) menu->AppendItem(kTextListen, kIconSpeaker, 1078, CString());
    } else if (clicked && clicked == m_pResponseText) {
        text = m_pResponseText;
        menu->AppendItem(kTextListen, kIconSpeaker, 1079, CString());
    } else if (IsCommandEnabled(kCmdExercises) && secondMenu) {
        menu->AppendExerciseMenu(*secondMenu, this);
    }
    if (text) m_pSelected.reset(text->GetContext());
    // The word items need a pressed word. The glossary item also needs a form number of 0 or more,
    // since -1 means none was found.
    if (m_pSelected && m_pSelected->GetWord() != 0) {
        int form = -1;
        if (IsCommandEnabled(kCmdReference) && g_Glossaire.IsFormAvailable(m_pSelected.get(), &form) && form >= 0)
            menu->AppendItem(kTextGlossary, kIconGlossary, kCmdReference, g_Glossaire.GetFormeNeutreText(form));
        if (IsCommandEnabled(kCmdPronunciation) && g_Glossaire.IsWordAvailable(m_pSelected.get(), nullptr))
            menu->AppendItem(kTextPractiseWord, kIconMouth, kCmdPronunciation, m_pSelected->GetText());
    }
    const WORD q = m_flow.m_question;
    // The bound is tested before the flag is read, because the flags cover only the questions
    // counted when the screen was entered.
    if (IsCommandEnabled(kCmdHelpScreen) && q < m_helpFlags.size() && m_helpFlags[q])
        menu->AppendItem(kTextQuestionHelp, kIconHelp, 1071, CString());
    // The dialogue is held while the menu is open; OnContextMenuCommand resumes it if nothing is
    // chosen.
    m_flow.InterruptForMenu();
}

// Settles the selection once the menu closes. Commands that work on the selected text keep it, the
// question command replaces it with a context for the current question, and the others drop it so
// that GetContext does not return an old choice.
void CDialogue::OnContextMenuCommand(UINT* command) {
    switch (*command) {
    case 4888:
    case 4894:
    case kCmdReference:
    case kCmdPronunciation: break;  // the selected context stays for its handler or the frame
    case kCmdQuestionContext: {
        auto context = std::make_unique<CContexte>(static_cast<int>(m_flow.m_question));
        context->SetFlag(1);
        m_pSelected = std::move(context);
        break;
    }
    default: m_pSelected.reset(); break;
    }
    // Command 0 means the menu closed without a choice. After a real choice the flow is not
    // resumed here.
    if (*command == 0) m_flow.ResumeAfterMenu();
}

void CDialogue::OnListenSelection() {
    CBaseCours* course = Course();
    if (!course || !m_pSelected) return;
    m_flow.OnListenSelection(course->GetSentenceId(static_cast<WORD>(m_pSelected->GetSentence()),
                                                   static_cast<WORD>(m_pSelected->GetLocution())));
}

void CDialogue::OnPractiseSelection() {
    // Clears the word as the double-click does, so the phrase is practised rather than one word of
    // it.
    if (m_pSelected) m_pSelected->SetWord(0);
    PostFrameCommand(kCmdPronunciation);
}

// ---- window services ----

void CDialogue::Post(UINT message, WPARAM wParam) { PostMessage(message, wParam, 0); }
// Posted, not sent: the command runs from the message loop after the current handler has returned.
// This one goes to the screen, PostFrameCommand to the main window.
void CDialogue::PostCommand(UINT command) { PostMessage(WM_COMMAND, command, 0); }
void CDialogue::PostFrameCommand(UINT command) {
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, command, 0);
}
void CDialogue::StartTimer(UINT id, UINT ms) {
    // The flow waits on its timers to move on, so a missing window or a refused timer is reported
    // to the user.
    if (!GetSafeHwnd() || !SetTimer(id, ms)) CInformation::ShowErrorNumber(1, 0);
}
void CDialogue::StopTimer(UINT id) {
    // The flow may stop a timer when the window does not exist; there is then nothing to kill.
    if (GetSafeHwnd()) KillTimer(id);
}

