#pragma once
// The question flow of the spoken dialogue, apart from its windows: the
// steps of one question with their timers, pausing, navigation, rating and
// processing of answer parts, the path of answered questions, the response
// and the choice of the next question, and the replay of a stored dialogue.
// The dialogue screen owns one and answers its DialogueServices with the
// recognizer, the sounds, the course file, the student record and its own
// window; tests answer them with a script.
#include <vector>

#include "lessons/dialogue_script.h"
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

namespace kestrova::lessons {

// Messages the screen posts to itself.
constexpr UINT kMsgAskQuestion = 0x0400 + 30;
constexpr UINT kMsgListen = 0x0400 + 31;
// Commands.
enum : UINT {
    kCmdPlayResponse = 1062,
    kCmdPlayQuestion = 1063,
    kCmdPause = 1056,
    kCmdHome = 3785,
    kCmdStatistics = 3794,
};
// Steps, each equal to the id of the timer that watches it.
enum DialogueStep : UINT {
    kStepNone = 0,
    kStepVideo = 1,
    kStepQuestion = 2,
    kStepAnswer = 3,
    kStepPhrase = 4,
    kStepResponse = 5,
    kStepWait = 6,
};
constexpr UINT kTimerResponseText = 11;
enum PauseState : UINT { kRunning = 0, kPausedByStudent = 1, kInterrupted = 2, kInterrupting = 3 };
enum class Sound { question, phrase, response };

class DialogueServices {
public:
    virtual ~DialogueServices() = default;
    // Course.
    virtual WORD QuestionCount() = 0;
    virtual WORD AnswerCount(WORD question) = 0;
    virtual WORD PartCount(WORD question, WORD answer) = 0;
    virtual WORD PartId(WORD question, WORD answer, WORD part) = 0;
    virtual WORD NextLesson(WORD question, WORD answer) = 0;
    // Settings.
    virtual int AcceptLevel() = 0;
    virtual bool TestReco() = 0;
    // Recognizer.
    virtual bool RecoBusy() = 0;
    virtual void RecoWaitWhileBusy() = 0;
    virtual bool RecoPrepareQuestion(WORD question) = 0;
    virtual bool RecoPrepareAnswerPart(WORD answer, WORD part) = 0;
    virtual bool RecoStartListening() = 0;  // the tone, then StartDialogueRecognition
    virtual void RecoStop() = 0;
    virtual int RecoGetResult(WORD& phrase) = 0;
    virtual void RecoShowRejected() = 0;
    virtual void RecoShowReady() = 0;
    virtual void RecoHidePanel() = 0;
    // The pause button's picture: paused (by the student or by an
    // interruption) or running.
    virtual void ShowPausePicture(bool paused) = 0;
    // Sounds: loaded for a question, an answer response or a phrase; FALSE
    // when there is none or it cannot be read.
    virtual bool LoadQuestionSound(WORD question, bool& unreadable) = 0;
    virtual bool LoadResponseSound(WORD question, WORD answer) = 0;
    // The phrase of a global sentence, or the student's recording of it.
    virtual bool LoadPhraseSound(WORD sentence, WORD question, WORD answer, WORD part, bool ownRecording) = 0;
    virtual bool HasSound(Sound which) = 0;
    virtual void PlaySound(Sound which) = 0;
    virtual bool SoundEnded(Sound which) = 0;
    virtual void StopSound(Sound which) = 0;
    // The question's picture (or video); FALSE stops the dialogue.
    virtual bool ShowQuestionMedia(WORD question, bool hasSound) = 0;
    // The question video: shown (and not yet played) by ShowQuestionMedia.
    virtual bool HasVideo() { return false; }
    virtual void PlayVideo() {}
    virtual bool VideoEnded() { return true; }
    // The end of the video step: the picture replaces the video, or the
    // video stays shown at its last frame.
    virtual void EndVideoStep() {}
    // A menu over a playing video pauses it; a dismissed one plays it on.
    virtual void PauseVideo() {}
    virtual void ResumeVideo() {}
    // Texts.
    virtual void ShowQuestion(WORD question) = 0;
    // Without recognition the words of the texts can be pressed only while
    // paused, so that a click on a part answers.
    virtual void SetTextsPressable(bool) {}
    virtual void ColourAnswerParts() = 0;
    virtual bool ShowResponse(WORD question, WORD answer) = 0;  // FALSE: no comment
    virtual void ClearResponse() = 0;
    virtual void GreyResponse() = 0;
    virtual void UpdateNavigation() = 0;
    // Test mode: the question number at the top of the text area and, for a
    // rated answer (0: none), the level in that answer's last part text.
    virtual void DrawTestNumbers(int level, WORD answer) = 0;
    // Noise and tracking.
    virtual void MeasureNoise() = 0;
    virtual void SendQuestionEvent(WORD question) = 0;
    virtual void SendAnswerEvent(WORD answer, WORD part, int score) = 0;
    // A screen that rates parts its own way (the comprehension dialogue)
    // answers TRUE and rates in ScorePart, setting the flow's answer.
    virtual bool OwnScoring() { return false; }
    virtual int ScorePart() { return 0; }
    // Recording of an accepted part.
    virtual void SaveAnswerRecording(WORD question, WORD answer, WORD part) = 0;
    // The window: posts to itself or the main frame, timers.
    virtual void Post(UINT message, WPARAM wParam) = 0;
    virtual void PostCommand(UINT command) = 0;
    virtual void PostFrameCommand(UINT command) = 0;
    virtual void StartTimer(UINT id, UINT ms) = 0;
    virtual void StopTimer(UINT id) = 0;
};

class DialogueFlow {
public:
    explicit DialogueFlow(DialogueServices& services) : m_services(services) {}

    // The stored path and where the dialogue starts (replay or not).
    void Start(const DialoguePath& path, DWORD recordingCount, bool replay, WORD requestedQuestion);

    // Handlers.
    void OnAskQuestion();
    void OnPlayQuestion();
    void OnListen();
    void OnRecognition(int status);
    void OnTimer(UINT id);
    void OnPlayResponse();
    void TogglePause();
    void OnPreviousQuestion();
    void OnNextQuestion();
    void OnRepeatQuestion();
    void OnRepeatResponse();
    // A part's speaker (1080 + index): plays that global sentence.
    void OnAnswerText(UINT command, WORD sentence);
    // The student clicked part `part` of answer `answer` (without recognition).
    bool OnClickPart(WORD answer, WORD part);
    void Activate();
    void Deactivate();
    // A right-click menu interrupts the dialogue; a dismissed menu resumes it.
    // While the question video plays, the menu pauses the video only.
    void InterruptForMenu();
    void ResumeAfterMenu();
    // The phrase of a selected text (4894): an interruption, then the phrase.
    void OnListenSelection(WORD sentence) { OnAnswerText(4894, sentence); }

    // Steps.
    void ProcessAnswerPart();
    int ScoreAnswerPart();
    void OnAnswerComplete();
    void ChooseNextQuestion();
    void StopCurrentStep();
    void Abort();
    void PlayPhrase(WORD sentence);

    // State, read by the screen and tests.
    bool m_recognition = true;
    bool m_replay = false;
    UINT m_step = kStepNone;
    bool m_answerClosed = true;
    UINT m_pause = kRunning;
    DialoguePath m_path;
    DWORD m_recordingCount = 0;
    int m_replayPosition = -1;
    std::vector<WORD> m_asked;
    WORD m_question = 0;
    WORD m_nextQuestion = 0;
    WORD m_answer = 0;
    WORD m_part = 1;
    bool m_responseShown = false;

private:
    bool Busy() { return m_recognition && m_services.RecoBusy(); }
    void Interrupt();
    void StartListening();
    WORD PartsOfAnswer() { return m_services.PartCount(m_question, m_answer); }

    DialogueServices& m_services;
    // Saved when paused (one copy for the program in the original; one per
    // dialogue here, which is the same for the one screen that exists).
    UINT m_savedStep = kStepNone;
    WORD m_savedQuestion = 0;
};

}  // namespace kestrova::lessons
