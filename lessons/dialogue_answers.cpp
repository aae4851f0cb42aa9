// CDialogue: what DialogueFlow asks of the course, the recognizer, the
// sounds, the student record and the recordings.
#include "core/config/file_utils.h"
#include "core/config/settings.h"
#include "core/config/trace.h"
#include "core/course/course_file.h"
#include "core/session/session_host.h"
#include "lessons/dialogue.h"
#include "lessons/dialogue_script.h"
#include "media/noise.h"
#include "media/reco_front.h"
#include "media/son.h"
#include "media/tone.h"
#include "platform/base/exception_owner.h"
#include "platform/fs/file_ops.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

using namespace kestrova::lessons;

// ---- course and settings ----

WORD CDialogue::QuestionCount() {
    // The course getters in this group answer 0 when Course() gives null. DialogueFlow copes with
    // that: it asks no question numbered above the count, and an answer count of 0 leads it to the
    // end of the dialogue.
    CBaseCours* course = Course();
    return course ? course->GetEffectiveLessonCount() : 0;
}
WORD CDialogue::AnswerCount(WORD question) {
    CBaseCours* course = Course();
    return course ? course->GetAnswerCount(question) : 0;
}
WORD CDialogue::PartCount(WORD question, WORD answer) {
    CBaseCours* course = Course();
    return course ? course->GetPartCount(question, answer) : 0;
}
WORD CDialogue::PartId(WORD question, WORD answer, WORD part) {
    CBaseCours* course = Course();
    return course ? course->GetPartId(question, answer, part) : 0;
}
// ChooseNextQuestion takes 0 as "no next question given" and asks the same question again.
WORD CDialogue::NextLesson(WORD question, WORD answer) {
    CBaseCours* course = Course();
    return course ? course->GetNextLesson(question, answer) : 0;
}
int CDialogue::AcceptLevel() { return g_Parametres.AcceptLevel; }
bool CDialogue::TestReco() { return g_Parametres.TestReco != 0; }

UINT CDialogue::PlaybackRate() const {
    return g_Parametres.Speed == 1 ? 18000 : g_Parametres.Speed == 2 ? 15000 : 0;
}

// ---- recognizer ----

bool CDialogue::RecoBusy() { return g_pReco && g_pReco->IsBusy(); }
void CDialogue::RecoWaitWhileBusy() {
    if (g_pReco) g_pReco->WaitWhileBusy(GetSafeHwnd());
}
bool CDialogue::RecoPrepareQuestion(WORD question) { return g_pReco && g_pReco->PrepareQuestion(question); }
bool CDialogue::RecoPrepareAnswerPart(WORD answer, WORD part) {
    return g_pReco && g_pReco->PrepareAnswerPart(answer, part);
}

bool CDialogue::RecoStartListening() {
    PlayTone(0);
    // The temporary name is made once and reused while it is set. With 0 as its third argument
    // GetTempFileNameA also creates the file, and it returns 0 on failure. The name then stays
    // empty: listening still starts, and SaveAnswerRecording later finds nothing to store.
    if (m_strTempRecording.IsEmpty()) {
        DialogueFolder where;
        if (CurrentDialogueFolder(where)) {
            CString folder = where.Recordings();
            if (CreateDirectoryPath(folder)) {
                char name[MAX_PATH] = {};
                if (::GetTempFileNameA(folder, "vsk", 0, name)) m_strTempRecording = name;
            }
        }
    }
    if (!m_flow.m_recognition) return true;
    return g_pReco && g_pReco->StartDialogueRecognition(GetSafeHwnd(), static_cast<WORD>(AcceptLevel()),
                                                        m_strTempRecording);
}
void CDialogue::RecoStop() {
    if (g_pReco) g_pReco->StopRecognition();
}
int CDialogue::RecoGetResult(WORD& phrase) { return g_pReco ? g_pReco->GetResult(phrase) : 0; }
void CDialogue::RecoShowRejected() {
    if (g_pReco) g_pReco->ShowRejected();
}
void CDialogue::RecoShowReady() {
    if (g_pReco) g_pReco->ShowPanelReady();
}
void CDialogue::RecoHidePanel() {
    if (g_pReco) g_pReco->HidePanel();
}

// ---- sounds ----

CSon*& CDialogue::SoundSlot(Sound which) {
    return which == Sound::question ? m_pQuestionSound : which == Sound::phrase ? m_pPhraseSound : m_pResponseSound;
}

namespace {
// A sound of the screen, or null when its file cannot be read.
CSon* MakeSound(const CString& path, bool& unreadable) {
    unreadable = false;
    // An unreadable file shows in two ways: the constructor throws, or it returns with m_wFlags at
    // 0. Both end as null with the flag set. After a throw there is nothing to delete, since new
    // frees the memory itself. A sound that is returned belongs to the caller.
    try {
        auto* sound = new CSon(path, 2, CSon::kOrdinary);
        if (sound->m_wFlags == 0) {
            delete sound;
            unreadable = true;
            return nullptr;
        }
        return sound;
    } catch (CException* e) {
        CaughtException<CException> owner(e);
        unreadable = true;
        return nullptr;
    }
}
}  // namespace

// The old sound goes before any check, so a failed load cannot leave the previous question's sound
// under the new question. A false result with unreadable unset means there is no file, and
// OnAskQuestion goes on without sound; with unreadable set it aborts the dialogue.
bool CDialogue::LoadQuestionSound(WORD question, bool& unreadable) {
    delete m_pQuestionSound;
    m_pQuestionSound = nullptr;
    unreadable = false;
    CBaseCours* course = Course();
    if (!course) return false;
    const CString path = course->GetQuestionSoundPath(question);
    if (path.IsEmpty() || !FileExists(path)) return false;
    m_pQuestionSound = MakeSound(path, unreadable);
    return m_pQuestionSound != nullptr;
}

bool CDialogue::LoadResponseSound(WORD question, WORD answer) {
    delete m_pResponseSound;
    m_pResponseSound = nullptr;
    CBaseCours* course = Course();
    if (!course) return false;
    const CString path = course->GetAnswerSoundPath(question, answer);
    if (path.IsEmpty() || !FileExists(path)) return false;
    // The flag is dropped here: an unreadable response counts as no sound, and OnPlayResponse goes
    // straight on to choosing the next question.
    bool unreadable = false;
    m_pResponseSound = MakeSound(path, unreadable);
    return m_pResponseSound != nullptr;
}

// The student's own recording wins when it is asked for and exists; otherwise the course's
// sentence sound is used. If neither file exists, the phrase loaded before stays in place and the
// result tells whether there is one.
bool CDialogue::LoadPhraseSound(WORD sentence, WORD question, WORD answer, WORD part, bool ownRecording) {
    CBaseCours* course = Course();
    if (!course) return false;
    CString path;
    DialogueFolder where;
    if (ownRecording && CurrentDialogueFolder(where)) {
        path = where.Recording(question, answer, part);
        if (!FileExists(path)) path.Empty();
    }
    if (path.IsEmpty()) path = course->GetSentenceSoundPath(sentence);
    if (path.IsEmpty() || !FileExists(path)) return m_pPhraseSound != nullptr;
    if (m_pPhraseSound && path == m_strPhrasePath) return true;
    delete m_pPhraseSound;
    bool unreadable = false;
    m_pPhraseSound = MakeSound(path, unreadable);
    // The path is kept only for a sound that loaded, so the reuse test above compares against what
    // m_pPhraseSound really holds.
    m_strPhrasePath = m_pPhraseSound ? path : CString();
    return m_pPhraseSound != nullptr;
}

bool CDialogue::HasSound(Sound which) { return SoundSlot(which) != nullptr; }
void CDialogue::PlaySound(Sound which) {
    if (CSon* sound = SoundSlot(which)) sound->Play(PlaybackRate(), 0.0, 1.0, FALSE);
}
// A missing sound counts as ended, so a step that polls for its end cannot hang. A negative
// position is read as the end of play.
bool CDialogue::SoundEnded(Sound which) {
    CSon* sound = SoundSlot(which);
    return !sound || sound->GetPosition() < 0.0;
}
void CDialogue::StopSound(Sound which) {
    if (CSon* sound = SoundSlot(which)) sound->Stop();
}

// ---- noise and tracking ----

void CDialogue::MeasureNoise() {
    if (CBruit* noise = kestrova::session::GetSessionHost().Noise()) noise->Measure(1);
}

void CDialogue::SendQuestionEvent(WORD question) {
    CSuiviEleve* student = CurrentStudentRecord();
    if (!student) return;
    EvtQuestionDialogue event;
    event.m_question = question;
    event.m_expected = 0;
    // Answers and parts are numbered from 1. Each answer adds one list of its sentence ids, so two
    // answers of 2 and 3 parts send a list of 2 ids and a list of 3.
    for (WORD a = 1; a <= AnswerCount(question); ++a) {
        std::vector<WORD> parts;
        for (WORD p = 1; p <= PartCount(question, a); ++p) parts.push_back(PartId(question, a, p));
        event.m_answers.push_back(parts);
    }
    student->OnEvent(event);
}

void CDialogue::SendAnswerEvent(WORD answer, WORD part, int score) {
    CSuiviEleve* student = CurrentStudentRecord();
    if (!student) return;
    EvtDialogue event;
    event.m_answer = answer;
    event.m_part = part;
    // Only the low eight bits survive the cast, so a score has to lie within 0 to 255.
    event.m_score = static_cast<BYTE>(score);
    student->OnEvent(event);
}

void CDialogue::SaveAnswerRecording(WORD question, WORD answer, WORD part) {
    if (!m_flow.m_recognition || TestReco()) return;
    // The recognizer was handed the temporary file when listening started, so it is stopped before
    // that file is stored. ProcessAnswerPart calls this before it advances m_part, so part is
    // still the one just accepted.
    RecoStop();
    DialogueFolder where;
    if (m_strTempRecording.IsEmpty() || !CurrentDialogueFolder(where)) return;
    StoreAnswerRecording(where, m_strTempRecording, question, answer, part, m_flow.m_path, m_flow.m_recordingCount);
}
