/*
 * Drives a dialogue from question to answer to response to the next question, reaching the screen,
 * sounds, video and recognizer only through m_services. Steps follow each other by posted messages
 * and by timers that carry the step's own id: a playing step is polled until its medium ends, then
 * stopped, and the next step is posted. m_step names the running step, and StopCurrentStep has to
 * run before another takes over. Most handlers that arrive while Busy() post themselves again
 * instead of running nested. Pausing saves the step and question so that the step can be started
 * again, and a replay takes its questions and answers from m_path.
 */
#include "lessons/dialogue_flow.h"

#include "lessons/dialogue_rules.h"

namespace kestrova::lessons {
namespace {
constexpr UINT kStepTimerMs = 200;
constexpr UINT kWaitMs = 1500;
constexpr UINT kLastReplayWaitMs = 3000;
// Counted from the moment the next question is asked, not from when the response appeared.
constexpr UINT kResponseTextMs = 5000;
// Used to try again while a response is playing or the dialogue is interrupted.
constexpr UINT kResponseTextAgainMs = 1000;
// Beyond any question count: a question without answers ends the dialogue.
constexpr WORD kNoQuestion = 255;
}  // namespace

void DialogueFlow::Start(const DialoguePath& path, DWORD recordingCount, bool replay, WORD requestedQuestion) {
    m_path = path;
    m_recordingCount = recordingCount;
    // An empty path cannot be replayed, so such a request becomes an ordinary dialogue.
    m_replay = replay && !m_path.empty();
    if (m_replay) {
        m_recognition = false;
        m_replayPosition = 0;
        m_nextQuestion = m_path.front().question;
        return;
    }
    // The questions of a resumed path count as asked, so the student can step back through them. A
    // requested question then takes precedence over the one worked out from the path.
    for (const CInfoNoeud& node : m_path) m_asked.push_back(node.question);
    if (requestedQuestion != 0) {
        m_nextQuestion = requestedQuestion;
        return;
    }
    m_nextQuestion = FirstQuestionAfter(m_path, m_services.QuestionCount(),
                                        [this](WORD q, WORD a) { return m_services.NextLesson(q, a); });
}

void DialogueFlow::Abort() {
    if (m_recognition) m_services.RecoWaitWhileBusy();
    StopCurrentStep();
    m_services.PostFrameCommand(kCmdHome);
}

// Can be called in any state; with kStepNone it does nothing. Step ids double as timer ids, so
// stopping the step also ends its polling.
void DialogueFlow::StopCurrentStep() {
    switch (m_step) {
    case kStepQuestion: m_services.StopSound(Sound::question); break;
    case kStepPhrase: m_services.StopSound(Sound::phrase); break;
    case kStepResponse: m_services.StopSound(Sound::response); break;
    case kStepAnswer:
        if (m_recognition) m_services.RecoStop();
        break;
    default: break;
    }
    if (m_step != kStepNone) m_services.StopTimer(m_step);
    if (m_step == kStepVideo) {
        // The step is cleared before EndVideoStep, so a call back into this method from there
        // would not end the video twice.
        m_step = kStepNone;
        m_services.EndVideoStep();
    }
    m_step = kStepNone;
}

void DialogueFlow::OnAskQuestion() {
    if (Busy()) {
        m_services.Post(kMsgAskQuestion, 0);
        return;
    }
    if (m_nextQuestion > m_services.QuestionCount()) return;
    // From here until StartListening, OnRecognition drops results, so a late one cannot answer the
    // new question.
    m_answerClosed = true;
    StopCurrentStep();
    if (m_responseShown) {
        // The previous response stays readable in grey for a while beside the new question.
        m_services.StartTimer(kTimerResponseText, kResponseTextMs);
        m_services.GreyResponse();
    }
    m_question = m_nextQuestion;
    // A question asked twice in a row is listed once. This also lets OnPreviousQuestion leave its
    // target at the end of the list.
    if (!m_replay && (m_asked.empty() || m_asked.back() != m_question)) m_asked.push_back(m_question);
    m_services.MeasureNoise();
    m_services.UpdateNavigation();
    m_answer = 0;
    m_part = 1;
    // Comes before the answer count and the recognizer are used, because CDialogueCompre draws its
    // proposals in this call. A replay sends nothing to the student record.
    if (!m_replay) m_services.SendQuestionEvent(m_question);
    bool unreadable = false;
    const bool hasSound = m_services.LoadQuestionSound(m_question, unreadable);
    if (unreadable) {
        Abort();
        return;
    }
    if (m_recognition && m_services.AnswerCount(m_question) > 0 && !m_services.RecoPrepareQuestion(m_question)) {
        Abort();
        return;
    }
    if (!m_services.ShowQuestionMedia(m_question, hasSound)) {
        Abort();
        return;
    }
    m_services.ShowQuestion(m_question);
    if (!m_recognition) m_services.SetTextsPressable(m_pause != kRunning);
    // Without a video the question sound comes next; with one, the timer asks for it once the
    // video has ended.
    if (!m_services.HasVideo()) {
        m_services.PostCommand(kCmdPlayQuestion);
        return;
    }
    m_services.PlayVideo();
    m_services.StartTimer(kStepVideo, kStepTimerMs);
    m_step = kStepVideo;
}

void DialogueFlow::OnPlayQuestion() {
    if (Busy()) {
        m_services.PostCommand(kCmdPlayQuestion);
        return;
    }
    StopCurrentStep();
    // The toggle leaves the interruption and posts whatever the saved step calls for.
    if (m_pause == kInterrupted) {
        TogglePause();
        return;
    }
    if (m_pause == kPausedByStudent) return;
    if (m_services.HasSound(Sound::question) && !m_services.TestReco()) {
        m_services.PlaySound(Sound::question);
        m_services.StartTimer(kStepQuestion, kStepTimerMs);
        m_step = kStepQuestion;
        return;
    }
    m_services.Post(kMsgListen, 0);
}

// Opens the dialogue to answers again. The answer step is entered only if the recognizer really
// started.
void DialogueFlow::StartListening() {
    m_answerClosed = false;
    if (m_recognition) {
        if (m_services.RecoStartListening()) m_step = kStepAnswer;
    }
}

void DialogueFlow::OnListen() {
    if (Busy()) {
        m_services.Post(kMsgListen, 0);
        return;
    }
    StopCurrentStep();
    if (m_services.AnswerCount(m_question) == 0) {
        // 255 lies above the question count, so when the wait is over OnTimer opens the statistics
        // instead of asking another question.
        m_nextQuestion = kNoQuestion;
        m_services.StartTimer(kStepWait, kWaitMs);
        m_step = kStepWait;
        return;
    }
    if (!m_recognition) {
        m_step = kStepAnswer;
        // A replay gives the recorded answer at once; otherwise the step waits for a click.
        if (m_replay && m_replayPosition >= 0 && m_replayPosition < static_cast<int>(m_path.size())) {
            m_answer = m_path[m_replayPosition].answer;
            ProcessAnswerPart();
        }
        return;
    }
    if (!m_services.RecoPrepareAnswerPart(m_answer, m_part)) {
        Abort();
        return;
    }
    StartListening();
}

void DialogueFlow::OnRecognition(int status) {
    if (m_answerClosed) return;
    if (status == 0)
        ProcessAnswerPart();
    else
        m_services.Post(kMsgListen, 0);
}

// Returns the level of the part just given. On a first part it also sets m_answer, even if the
// level turns out too low; ProcessAnswerPart clears it again in that case.
int DialogueFlow::ScoreAnswerPart() {
    if (m_services.OwnScoring()) return m_services.ScorePart();
    if (!m_recognition) return 0;
    WORD phrase = m_answer;
    const int level = m_services.RecoGetResult(phrase);
    const int accept = m_services.AcceptLevel();
    // A first part heard as a phrase the question does not have is no
    // answer at all: rejected like a low level, nothing sent.
    const bool outside = m_answer == 0 && phrase > m_services.AnswerCount(m_question);
    if (phrase != 0 && m_answer == 0 && !outside) m_answer = phrase;
    if (level < accept || outside) {
        m_services.RecoShowRejected();
        return outside ? -1 : level;
    }
    m_services.SendAnswerEvent(m_answer, m_part, DialogueScore(level));
    return level;
}

// Takes one part further: rates it, then listens again, goes to the next part or completes the
// answer. A rejected first part forgets the answer, while a rejected later part keeps it, so the
// same part is asked for again.
void DialogueFlow::ProcessAnswerPart() {
    const int level = ScoreAnswerPart();
    const int accept = m_services.AcceptLevel();
    if (m_services.TestReco()) {
        // The level belongs to the answer it rated, before a wrap clears it.
        const WORD rated = m_answer;
        // The test mode goes round the parts without end: in an answer of two parts, m_part goes
        // from 1 to 2, then past the last to 1, which clears the answer.
        if (m_answer != 0) ++m_part;
        if (m_part > PartsOfAnswer()) m_part = 1;
        if (m_part == 1) m_answer = 0;
        m_services.ColourAnswerParts();
        m_services.DrawTestNumbers(level, rated);
        m_services.Post(kMsgListen, 0);
        return;
    }
    const bool rejected = m_recognition && level < accept;
    // No answer without a rejection is a click on a wrong proposal: it is coloured and the step
    // stays open.
    if (m_answer == 0 || rejected) {
        m_services.ColourAnswerParts();
        if (rejected) {
            if (m_part == 1) m_answer = 0;
            m_services.Post(kMsgListen, 0);
        }
        return;
    }
    // The recording is filed under the part just accepted, so this comes before m_part is
    // advanced.
    if (m_recognition) m_services.SaveAnswerRecording(m_question, m_answer, m_part);
    ++m_part;
    m_services.ColourAnswerParts();
    if (m_part <= PartsOfAnswer()) {
        if (!m_recognition) {
            // m_part has already moved on, so the sentence to play is the one before it. The end
            // of that sound returns to the answer step.
            PlayPhrase(m_services.PartId(m_question, m_answer, m_part - 1));
            return;
        }
        if (!m_services.RecoPrepareAnswerPart(m_answer, m_part)) {
            Abort();
            return;
        }
        StartListening();
        return;
    }
    // A replay reads m_path by position, so it must not add to it.
    if (!m_replay) m_path.push_back({m_question, m_answer});
    // By voice the student has just spoken the part, so the response follows directly. Otherwise
    // the last part is played first, and OnTimer completes the answer when it ends.
    if (m_recognition)
        OnAnswerComplete();
    else
        PlayPhrase(m_services.PartId(m_question, m_answer, m_part - 1));
}

// Sentence 0 plays the phrase already loaded again, as TogglePause needs. The student's own
// recordings are asked for only in a replay that is running. The timer starts even without a
// sound, because OnTimer takes a missing one as ended and moves on.
void DialogueFlow::PlayPhrase(WORD sentence) {
    if (sentence != 0) {
        const bool own = m_replay && m_pause == kRunning;
        m_services.LoadPhraseSound(sentence, m_question, m_answer, static_cast<WORD>(m_part - 1), own);
    }
    if (m_services.HasSound(Sound::phrase)) m_services.PlaySound(Sound::phrase);
    m_services.StartTimer(kStepPhrase, kStepTimerMs);
    m_step = kStepPhrase;
}

void DialogueFlow::OnAnswerComplete() {
    if (m_recognition) m_services.RecoWaitWhileBusy();
    StopCurrentStep();
    m_answerClosed = true;
    if (m_services.ShowResponse(m_question, m_answer)) {
        // A timer left from the previous response would otherwise clear the new text too early.
        m_services.StopTimer(kTimerResponseText);
        m_responseShown = true;
    }
    m_services.LoadResponseSound(m_question, m_answer);
    m_services.PostCommand(kCmdPlayResponse);
}

void DialogueFlow::OnPlayResponse() {
    if (m_pause == kPausedByStudent) return;
    if (Busy()) {
        m_services.PostCommand(kCmdPlayResponse);
        return;
    }
    StopCurrentStep();
    if (m_services.HasSound(Sound::response)) {
        m_services.PlaySound(Sound::response);
        m_services.StartTimer(kStepResponse, kStepTimerMs);
        m_step = kStepResponse;
        return;
    }
    ChooseNextQuestion();
}

// In a replay of three answers the position reaches 3 after the last one; the wait is then longer,
// and OnTimer sees the position past the path and opens the statistics.
void DialogueFlow::ChooseNextQuestion() {
    UINT delay = kWaitMs;
    if (m_replay) {
        ++m_replayPosition;
        if (m_replayPosition < static_cast<int>(m_path.size()))
            m_nextQuestion = m_path[m_replayPosition].question;
        else
            delay = kLastReplayWaitMs;
    } else {
        m_nextQuestion = m_services.NextLesson(m_question, m_answer);
        if (m_nextQuestion == 0) m_nextQuestion = m_question;
    }
    m_services.StartTimer(kStepWait, delay);
    m_step = kStepWait;
}

void DialogueFlow::OnTimer(UINT id) {
    if (Busy()) {
        m_services.Post(0x0113 /* WM_TIMER */, id);
        return;
    }
    if (m_pause == kPausedByStudent) return;
    switch (id) {
    case kStepVideo:
        if (m_pause != kRunning || !m_services.VideoEnded()) return;
        StopCurrentStep();
        // The pause state is read again because EndVideoStep has run in between.
        if (m_pause == kRunning) m_services.PostCommand(kCmdPlayQuestion);
        return;
    case kStepQuestion:
        if (!m_services.SoundEnded(Sound::question)) return;
        StopCurrentStep();
        // A question repeated during an interruption ends here; the pause command then toggles
        // back to the saved step. Phrases and responses below do the same.
        if (m_pause == kInterrupted)
            m_services.PostCommand(kCmdPause);
        else
            m_services.Post(kMsgListen, 0);
        return;
    case kStepPhrase:
        if (m_services.HasSound(Sound::phrase) && !m_services.SoundEnded(Sound::phrase)) return;
        StopCurrentStep();
        if (m_pause == kInterrupted) {
            m_services.PostCommand(kCmdPause);
            return;
        }
        if (m_pause == kRunning && !m_recognition) {
            m_step = kStepAnswer;
            // m_part beyond the last part means that the phrase just heard closed the answer.
            // Otherwise a replay gives the next part itself, and a student has to click it.
            if (m_answer != 0 && m_part > PartsOfAnswer())
                OnAnswerComplete();
            else if (m_replay)
                ProcessAnswerPart();
        }
        return;
    case kStepResponse:
        if (m_services.HasSound(Sound::response) && !m_services.SoundEnded(Sound::response)) return;
        StopCurrentStep();
        if (m_pause == kInterrupted)
            m_services.PostCommand(kCmdPause);
        else
            ChooseNextQuestion();
        return;
    case kStepWait: {
        StopCurrentStep();
        const bool pastReplay = m_replay && m_replayPosition >= static_cast<int>(m_path.size());
        if (pastReplay || m_nextQuestion > m_services.QuestionCount())
            m_services.PostFrameCommand(kCmdStatistics);
        else
            m_services.Post(kMsgAskQuestion, 0);
        return;
    }
    case kTimerResponseText:
        // A response still being spoken keeps its text on screen.
        if (m_pause == kRunning && !(m_step == kStepResponse)) {
            m_services.StopTimer(kTimerResponseText);
            m_services.ClearResponse();
            m_responseShown = false;
        } else {
            m_services.StartTimer(kTimerResponseText, kResponseTextAgainMs);
        }
        return;
    default: return;
    }
}

// kRunning becomes kPausedByStudent, kInterrupting becomes kInterrupted, and both paused states go
// back to kRunning. The two are kept apart because only an interruption is lifted by the program
// itself.
void DialogueFlow::TogglePause() {
    if (Busy()) {
        m_services.PostCommand(kCmdPause);
        return;
    }
    m_pause = m_pause == kRunning ? kPausedByStudent : m_pause == kInterrupting ? kInterrupted : kRunning;
    if (!m_recognition) m_services.SetTextsPressable(m_pause != kRunning);
    if (m_pause == kRunning) {
        if (m_recognition) m_services.RecoShowReady();
        m_services.ShowPausePicture(false);
        // Another question was asked since the pause, so the saved step no longer applies and the
        // new question is played.
        if (m_question != m_savedQuestion) {
            m_services.PostCommand(kCmdPlayQuestion);
            return;
        }
        switch (m_savedStep) {
        case kStepVideo:
        case kStepQuestion: m_services.PostCommand(kCmdPlayQuestion); break;
        case kStepAnswer: m_services.Post(kMsgListen, 0); break;
        case kStepPhrase: PlayPhrase(0); break;
        case kStepResponse: m_services.PostCommand(kCmdPlayResponse); break;
        // The wait is not served again: the posted timer message finishes it at once.
        case kStepWait: m_services.Post(0x0113 /* WM_TIMER */, kStepWait); break;
        default: break;
        }
        return;
    }
    if (m_recognition) m_services.RecoHidePanel();
    m_services.ShowPausePicture(true);
    // Saved before StopCurrentStep, which resets m_step.
    m_savedStep = m_step;
    m_savedQuestion = m_question;
    StopCurrentStep();
}

void DialogueFlow::InterruptForMenu() {
    // A video is paused in place rather than ended, so m_step stays kStepVideo and ResumeAfterMenu
    // can continue it. Its timer goes on, but OnTimer ignores it while the pause state is not
    // kRunning.
    if (m_step == kStepVideo && m_services.HasVideo()) {
        m_services.PauseVideo();
        m_pause = kInterrupted;
        m_savedStep = kStepVideo;
        m_savedQuestion = m_question;
        return;
    }
    Interrupt();
}

void DialogueFlow::ResumeAfterMenu() {
    if (m_step == kStepVideo && m_services.HasVideo()) {
        m_pause = kRunning;
        // A video that has already ended is left alone; the running timer notices and moves on.
        if (!m_services.VideoEnded()) m_services.ResumeVideo();
        return;
    }
    if (m_pause == kInterrupted) TogglePause();
}

// From a running dialogue this saves the step and leaves the state at kInterrupted. If it is
// already paused, only the current sound or step stops, and the step saved first is kept.
void DialogueFlow::Interrupt() {
    if (m_pause == kRunning) {
        m_pause = kInterrupting;
        TogglePause();
    } else {
        StopCurrentStep();
    }
}

void DialogueFlow::OnRepeatQuestion() {
    if (Busy()) {
        m_services.PostCommand(1078);
        return;
    }
    // Without a question sound there is nothing to repeat: the dialogue
    // is not interrupted either.
    if (!m_services.HasSound(Sound::question)) return;
    // Interrupting comes first because it stops the current step; the sound and its timer must
    // start after that.
    Interrupt();
    m_services.PlaySound(Sound::question);
    m_services.StartTimer(kStepQuestion, kStepTimerMs);
    m_step = kStepQuestion;
}

void DialogueFlow::OnRepeatResponse() {
    if (Busy()) {
        m_services.PostCommand(1079);
        return;
    }
    Interrupt();
    if (!m_services.HasSound(Sound::response)) return;
    m_services.PlaySound(Sound::response);
    m_services.StartTimer(kStepResponse, kStepTimerMs);
    m_step = kStepResponse;
}

void DialogueFlow::OnAnswerText(UINT command, WORD sentence) {
    if (Busy()) {
        m_services.PostCommand(command);
        return;
    }
    Interrupt();
    // Asks for the course's sentence, not the student's recording.
    m_services.LoadPhraseSound(sentence, m_question, m_answer, m_part, false);
    if (m_services.HasSound(Sound::phrase)) m_services.PlaySound(Sound::phrase);
    m_services.StartTimer(kStepPhrase, kStepTimerMs);
    m_step = kStepPhrase;
}

void DialogueFlow::OnPreviousQuestion() {
    if (m_replay) {
        if (m_replayPosition <= 0) return;
        --m_replayPosition;
        m_nextQuestion = m_path[m_replayPosition].question;
    } else {
        if (m_asked.size() < 2) return;
        // Drops the current question, so after 1, 4 and 6 the next one asked is 4. The first
        // question has nothing before it and is kept.
        m_asked.pop_back();
        m_nextQuestion = m_asked.back();
    }
    m_services.Post(kMsgAskQuestion, 0);
}

void DialogueFlow::OnNextQuestion() {
    if (m_question >= m_services.QuestionCount()) return;
    if (m_replay) {
        if (m_replayPosition + 1 >= static_cast<int>(m_path.size())) return;
        ++m_replayPosition;
        m_nextQuestion = m_path[m_replayPosition].question;
    } else {
        // Takes the next number in the course, whatever question the answer would have led to. In
        // a replay the next step of the path is taken instead.
        m_nextQuestion = static_cast<WORD>(m_question + 1);
    }
    m_services.Post(kMsgAskQuestion, 0);
}

// Returns true when the click was used. With no answer chosen, a click on any part chooses the
// whole answer and counts as its first part; after that only the expected part of that answer is
// accepted.
bool DialogueFlow::OnClickPart(WORD answer, WORD part) {
    if (m_replay || m_recognition || m_step != kStepAnswer) return false;
    if (m_answer == 0 && answer != 0) {
        m_answer = answer;
        ProcessAnswerPart();
        return true;
    }
    if (answer == m_answer && part == m_part) {
        ProcessAnswerPart();
        return true;
    }
    return false;
}

// Asks the pending question, or lifts the interruption that Deactivate made. A pause set by the
// student stays.
void DialogueFlow::Activate() {
    if (m_pause == kRunning)
        m_services.Post(kMsgAskQuestion, 0);
    else if (m_pause == kInterrupted)
        TogglePause();
}

void DialogueFlow::Deactivate() {
    // The recognizer has to finish its current work before the step is stopped under it.
    if (m_recognition) m_services.RecoWaitWhileBusy();
    if (m_pause == kRunning) {
        m_pause = kInterrupting;
        TogglePause();
    } else {
        StopCurrentStep();
    }
}

}  // namespace kestrova::lessons
