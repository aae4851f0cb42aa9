// The dialogue's question flow against a scripted engine, course and clock:
// rating, rejected parts, answering by click, recordings, pausing,
// navigation, questions without answers and the replay of a stored path.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "lessons/dialogue_flow.h"

using namespace kestrova::lessons;

namespace {

// The value of WM_TIMER. Run calls OnTimer itself for the timers in its map, so this number
// matters for a timer message that the flow puts in the posted queue.
constexpr UINT kWmTimer = 0x0113;

// One scripted hearing: the level and the phrase number. RecoGetResult takes them from the front
// of results, one for each call.
struct Result {
    int level;
    WORD phrase;
};

// Three questions: 1 has answers of 2 and 1 parts, 2 has one answer of one
// part, 3 has none. Answer a of question q leads to question q + 1.
class ScriptedDialogue : public DialogueServices {
public:
    // Course.
    WORD QuestionCount() override { return 3; }
    // The counts drive the shape of the flow: question 1 needs a choice between two answers,
    // question 2 has one, and any other number gives 0, which ends the dialogue.
    WORD AnswerCount(WORD q) override { return q == 1 ? 2 : q == 2 ? 1 : 0; }
    WORD PartCount(WORD q, WORD a) override { return q == 1 && a == 1 ? 2 : a <= AnswerCount(q) ? 1 : 0; }
    // The id spells out its place, so a log entry can be read back: question 1, answer 2, part 1
    // is 100 + 20 + 1 = 121.
    WORD PartId(WORD q, WORD a, WORD p) override { return static_cast<WORD>(100 * q + 10 * a + p); }
    // The answer is ignored, so both answers of question 1 lead to question 2. Question 3 would
    // give 4, past QuestionCount, but it has no answer to follow.
    WORD NextLesson(WORD q, WORD) override { return static_cast<WORD>(q + 1); }
    int AcceptLevel() override { return acceptLevel; }
    bool TestReco() override { return testReco; }
    // Recognizer.
    bool RecoBusy() override { return false; }
    void RecoWaitWhileBusy() override {}
    bool RecoPrepareQuestion(WORD) override { return true; }
    bool RecoPrepareAnswerPart(WORD, WORD) override { return true; }
    bool RecoStartListening() override {
        ++listenings;
        return true;
    }
    void RecoStop() override {}
    // The phrase goes both ways: a caller passing 0 receives the scripted phrase, while one
    // passing a phrase keeps it and gets just the level. The queue must not be empty here, which
    // is why Run tests results before it calls OnRecognition.
    int RecoGetResult(WORD& phrase) override {
        const Result r = results.front();
        results.pop_front();
        if (phrase == 0) phrase = r.phrase;
        return r.level;
    }
    void RecoShowRejected() override { log.push_back("rejected"); }
    void RecoShowReady() override {}
    void RecoHidePanel() override {}
    void ShowPausePicture(bool paused) override { pausedPicture = paused; }
    // Sounds.
    bool LoadQuestionSound(WORD q, bool& unreadable) override {
        unreadable = false;
        sound[Sound::question] = questionSounds;
        if (sound[Sound::question]) soundOf[Sound::question] = "question " + std::to_string(q);
        return sound[Sound::question];
    }
    bool LoadResponseSound(WORD q, WORD a) override {
        sound[Sound::response] = true;
        soundOf[Sound::response] = "response " + std::to_string(q) + "." + std::to_string(a);
        return true;
    }
    // The two forms keep the sources apart in the log: the student's own recording is named by
    // question, answer and part, the course's phrase by its sentence number.
    bool LoadPhraseSound(WORD sentence, WORD q, WORD a, WORD p, bool own) override {
        sound[Sound::phrase] = true;
        soundOf[Sound::phrase] = own ? "own Q" + std::to_string(q) + "R" + std::to_string(a) + "P" + std::to_string(p)
                                     : "phrase " + std::to_string(sentence);
        return true;
    }
    // Indexing the map adds false for a sound not loaded yet, so asking before any load is
    // answered with no.
    bool HasSound(Sound s) override { return sound[s]; }
    void PlaySound(Sound s) override { log.push_back("play " + soundOf[s]); }
    // Setting soundsEnd to false leaves a started sound playing for good, which holds the flow in
    // its sound step for as long as a test needs.
    bool SoundEnded(Sound) override { return soundsEnd; }
    void StopSound(Sound) override {}
    // Questions count from 1, so the default videoQuestion of 0 matches none. The tick count
    // restarts here, giving each shown question a full video.
    bool ShowQuestionMedia(WORD q, bool) override {
        video = q == videoQuestion;
        videoAt = 0;
        return true;
    }
    // The video lasts two timer ticks.
    bool HasVideo() override { return video; }
    void PlayVideo() override { log.push_back("play video"); }
    // Asking is what moves the video on: the first two calls count to 1 and 2 and answer false,
    // the third reaches 3 and answers true.
    bool VideoEnded() override { return ++videoAt > 2; }
    void EndVideoStep() override { log.push_back("video step ends"); }
    void PauseVideo() override { log.push_back("pause video"); }
    void ResumeVideo() override { log.push_back("resume video"); }
    void ShowQuestion(WORD) override {}
    void SetTextsPressable(bool on) override { pressable.push_back(on); }
    void ColourAnswerParts() override {}
    bool ShowResponse(WORD, WORD) override { return true; }
    void ClearResponse() override {}
    void GreyResponse() override {}
    void UpdateNavigation() override {}
    void DrawTestNumbers(int, WORD) override { log.push_back("test numbers"); }
    void MeasureNoise() override {}
    void SendQuestionEvent(WORD q) override { log.push_back("question event " + std::to_string(q)); }
    void SendAnswerEvent(WORD a, WORD p, int score) override {
        log.push_back("answer " + std::to_string(a) + "." + std::to_string(p) + " score " + std::to_string(score));
    }
    void SaveAnswerRecording(WORD q, WORD a, WORD p) override {
        log.push_back("record Q" + std::to_string(q) + "R" + std::to_string(a) + "P" + std::to_string(p));
    }
    void Post(UINT m, WPARAM w) override { posted.push_back({m, w}); }
    // 0x0111 is WM_COMMAND. Commands share the queue with posted messages, so both are dispatched
    // in the order they were posted.
    void PostCommand(UINT c) override { posted.push_back({0x0111, c}); }
    // Frame commands are logged and not queued, since they leave the dialogue. Nothing in Dispatch
    // would handle them.
    void PostFrameCommand(UINT c) override { log.push_back("frame " + std::to_string(c)); }
    // Starting a timer that already runs replaces its period, as on Windows. Just the waiting step
    // is logged, because its length is part of the expected sequence; the other timers are
    // polling.
    void StartTimer(UINT id, UINT ms) override {
        timers[id] = ms;
        if (id == kStepWait) log.push_back("wait " + std::to_string(ms));
    }
    void StopTimer(UINT id) override { timers.erase(id); }

    // Runs posted messages, then the results when listening, then the
    // timers, until nothing is left or `steps` dispatches were made.
    void Run(DialogueFlow& flow, int steps = 200) {
        // Posted messages go before timers, as in a Windows message loop, where a timer message
        // comes when nothing else is queued. The step limit ends runs whose timers never stop, for
        // example while a sound is kept playing.
        for (int i = 0; i < steps; ++i) {
            if (!posted.empty()) {
                // The pair is copied and removed before the dispatch, because the handler may post
                // further messages to the same queue.
                const auto [message, value] = posted.front();
                posted.pop_front();
                Dispatch(flow, message, value);
            } else if (flow.m_step == kStepAnswer && flow.m_recognition && !results.empty()) {
                flow.OnRecognition(0);
            } else if (!timers.empty() && !(stopAtListening && flow.m_step == kStepAnswer)) {
                // The id is copied first, since OnTimer may stop this timer and erase its entry.
                // The lowest id runs first and its period is ignored, so no test waits for real
                // time.
                const UINT id = timers.begin()->first;
                flow.OnTimer(id);
            } else {
                return;
            }
            // The condition is tested after a dispatch, so a run makes at least one step even when
            // the flow already meets it.
            if (stopAfter && stopAfter(flow)) return;
        }
    }
    // A new dialogue run until it listens for question 1's answer.
    void StartListening(DialogueFlow& flow) {
        // Holding the timers back at the answer step makes Run return there, since results is
        // empty and no message is left. The flag stays set until RunUntilListening clears it.
        stopAtListening = true;
        flow.Start({}, 0, false, 0);
        flow.Activate();
        Run(flow);
    }
    // Runs on until the flow listens again.
    void RunUntilListening(DialogueFlow& flow) {
        // The timers must run again here, because the end of a repeated sound is noticed by
        // polling. The stop condition takes over the halt at the answer step, and it stays set
        // after the return.
        stopAtListening = false;
        stopAfter = [](DialogueFlow& f) { return f.m_step == kStepAnswer; };
        Run(flow);
    }
    // Messages and commands not named here are dropped without an error, so a new posted command
    // of the flow needs its own line to have an effect in these tests.
    void Dispatch(DialogueFlow& flow, UINT message, WPARAM value) {
        switch (message) {
        case kMsgAskQuestion: flow.OnAskQuestion(); break;
        case kMsgListen: flow.OnListen(); break;
        case kWmTimer: flow.OnTimer(static_cast<UINT>(value)); break;
        case 0x0111:
            if (value == kCmdPlayQuestion) flow.OnPlayQuestion();
            if (value == kCmdPlayResponse) flow.OnPlayResponse();
            if (value == kCmdPause) flow.TogglePause();
            break;
        }
    }
    // Counts whole entries: "answer 1.1" would not match "answer 1.1 score 71".
    int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }

    int acceptLevel = 4;
    bool testReco = false;
    bool questionSounds = true;
    bool soundsEnd = true;
    bool stopAtListening = false;
    std::function<bool(DialogueFlow&)> stopAfter;
    std::deque<Result> results;
    std::map<Sound, bool> sound;
    std::map<Sound, std::string> soundOf;
    std::vector<std::string> log;
    std::deque<std::pair<UINT, WPARAM>> posted;
    // Timer id to period. An entry stays due, and Run fires it again and again, until StopTimer
    // removes it.
    std::map<UINT, UINT> timers;
    int listenings = 0;
    // Kept as a list and not as a last value, so that a test can also prove that no change was
    // made.
    std::vector<bool> pressable;  // each change, in order
    bool pausedPicture = false;   // the pause button shows the paused picture
    WORD videoQuestion = 0;
    bool video = false;
    int videoAt = 0;
};

class Flow : public ::testing::Test {
protected:
    // Start sets the path and the starting question, Activate sets the flow going. Both come
    // before Run, which has nothing to dispatch without them. A requested question of 0 asks for
    // none in particular.
    void Begin(DialoguePath path = {}, bool replay = false, WORD requested = 0) {
        flow.Start(path, 0, replay, requested);
        flow.Activate();
    }
    ScriptedDialogue engine;
    // Declared after engine because it is built from it: members are constructed in the order of
    // their declaration and destroyed in reverse.
    DialogueFlow flow{engine};
};

// A level equal to the acceptance level passes: 4 against 4 is sent, 3 against 4 is rejected. The
// sent score is the level in sevenths of a hundred, cut down: 4 gives 57.
TEST_F(Flow, LevelsAgainstTheAcceptanceLevel) {
    struct {
        int accept, level;
        const char* sent;  // nullptr: rejected
    } cases[] = {{4, 3, nullptr}, {4, 4, "answer 2.1 score 57"}, {4, 7, "answer 2.1 score 99"}, {1, 1, "answer 2.1 score 14"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.accept << " " << c.level);
        // Each case needs its own pair, as the log, the path and the number of listenings carry on
        // from one run to the next. These hide the fixture's members.
        ScriptedDialogue engine;
        DialogueFlow flow(engine);
        engine.acceptLevel = c.accept;
        engine.results = {{c.level, 2}};
        engine.stopAtListening = true;
        flow.Start({}, 0, false, 0);
        flow.Activate();
        engine.Run(flow);
        if (c.sent) {
            EXPECT_EQ(engine.Count(c.sent), 1);
            EXPECT_EQ(engine.Count("record Q1R2P1"), 1);
            EXPECT_EQ(flow.m_path, (DialoguePath{{1, 2}}));
        } else {
            EXPECT_EQ(engine.Count("rejected"), 1);
            EXPECT_EQ(flow.m_answer, 0);
            EXPECT_TRUE(flow.m_path.empty());
            EXPECT_EQ(engine.listenings, 2);  // asked again
            // Searching backwards from position 0 can match at the very start alone, so this is a
            // test that no entry begins with the word.
            for (const std::string& entry : engine.log) EXPECT_EQ(entry.rfind("record", 0), std::string::npos);
        }
    }
}

// Question 1's first answer has two parts, so the flow listens twice before the response. The
// second result carries phrase 0, as the answer is already chosen by then, yet it is scored as
// part 1.2.
TEST_F(Flow, AnAnswerRunsPartByPartToTheResponseAndTheNextQuestion) {
    engine.results = {{5, 1}, {6, 0}, {7, 1}};
    // The run ends when question 2 begins to listen, before the third result is read. That keeps
    // the log free of a second answer.
    engine.stopAfter = [](DialogueFlow& f) { return f.m_question == 2 && f.m_step == kStepAnswer; };
    Begin();
    engine.Run(flow);
    const std::vector<std::string> expected = {
        "question event 1", "play question 1", "answer 1.1 score 71", "record Q1R1P1", "answer 1.2 score 85",
        "record Q1R1P2", "play response 1.1", "wait 1500", "question event 2", "play question 2",
    };
    EXPECT_EQ(engine.log, expected);
    // Two parts were spoken, but the path holds one node for the answer, not one for each part.
    EXPECT_EQ(flow.m_path, (DialoguePath{{1, 1}}));
}

TEST_F(Flow, AFirstPartHeardAsAPhraseTheQuestionLacksIsRejected) {
    // Level 7 is well above the acceptance level of 4, so the rejection can come from the phrase
    // alone: question 1 has answers 1 and 2, not 5.
    engine.results = {{7, 5}};
    engine.stopAtListening = true;
    Begin();
    engine.Run(flow);
    EXPECT_EQ(engine.Count("rejected"), 1);
    EXPECT_EQ(flow.m_answer, 0);
    EXPECT_TRUE(flow.m_path.empty());
    for (const std::string& entry : engine.log) {
        EXPECT_EQ(entry.rfind("answer", 0), std::string::npos);
        EXPECT_EQ(entry.rfind("record", 0), std::string::npos);
    }
    EXPECT_EQ(engine.listenings, 2);
}

TEST_F(Flow, WithoutRecognitionClicksAnswerAndNothingIsRecorded) {
    flow.m_recognition = false;
    Begin();
    engine.Run(flow);
    ASSERT_EQ(flow.m_step, kStepAnswer);
    // Any part of an answer chooses it and answers its first part.
    EXPECT_TRUE(flow.OnClickPart(2, 1));
    EXPECT_EQ(flow.m_step, kStepPhrase);
    EXPECT_FALSE(flow.OnClickPart(2, 1));  // not while the phrase plays
    // The click goes on through the phrase and the response without further input, so the run can
    // be stopped as soon as question 2 is reached.
    engine.stopAfter = [](DialogueFlow& f) { return f.m_question == 2; };
    engine.Run(flow);
    EXPECT_EQ(engine.Count("question event 1"), 1);
    // Phrase 121 is part 1 of answer 2 to question 1, the course's own voice in place of a
    // recording.
    EXPECT_EQ(engine.Count("play phrase 121"), 1);
    EXPECT_EQ(engine.Count("play response 1.2"), 1);
    // Choosing by click still extends the path, but it sends no score and saves no recording.
    for (const std::string& entry : engine.log) {
        EXPECT_EQ(entry.rfind("answer", 0), std::string::npos);
        EXPECT_EQ(entry.rfind("record", 0), std::string::npos);
    }
    EXPECT_EQ(flow.m_path, (DialoguePath{{1, 2}}));
}

TEST_F(Flow, PausingAndResuming) {
    struct {
        const char* name;
        // What the student does during the pause. Moving to the next question must not end the
        // pause, but it decides which sound the resume plays.
        std::function<void(DialogueFlow&)> between;
        const char* resumedSound;
    } cases[] = {
        {"pause in the question sound", [](DialogueFlow&) {}, "play question 1"},
        {"pause, Page Down", [](DialogueFlow& f) { f.OnNextQuestion(); }, "play question 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogue engine;
        DialogueFlow flow(engine);
        // The sound must still be playing when the pause comes, otherwise the flow would have
        // moved on to listening within the three dispatches.
        engine.soundsEnd = false;
        flow.Start({}, 0, false, 0);
        flow.Activate();
        engine.Run(flow, 3);
        ASSERT_EQ(flow.m_step, kStepQuestion);
        flow.TogglePause();
        EXPECT_EQ(flow.m_pause, kPausedByStudent);
        EXPECT_EQ(flow.m_step, kStepNone);
        c.between(flow);
        engine.Run(flow, 10);  // the asking happens, its sound waits for the resume
        // Clearing the log here makes the count below cover the resume alone; the first case has
        // already played question 1 once before the pause.
        engine.log.clear();
        flow.TogglePause();
        engine.Run(flow, 3);
        EXPECT_EQ(engine.Count(c.resumedSound), 1);
    }
}

TEST_F(Flow, DeactivationWhilePausedByTheStudentStaysPaused) {
    engine.soundsEnd = false;
    Begin();
    engine.Run(flow, 3);
    flow.TogglePause();
    flow.Deactivate();
    EXPECT_EQ(flow.m_pause, kPausedByStudent);
    flow.Activate();
    EXPECT_EQ(flow.m_pause, kPausedByStudent);
    // An empty queue shows that the activation has not posted a restart that would undo the
    // student's pause later.
    EXPECT_TRUE(engine.posted.empty());
    // Running, a deactivation is an interruption the activation resumes.
    flow.TogglePause();
    engine.Run(flow, 3);
    flow.Deactivate();
    EXPECT_EQ(flow.m_pause, kInterrupted);
    flow.Activate();
    EXPECT_EQ(flow.m_pause, kRunning);
}

TEST_F(Flow, TheTestSwitchSkipsTheQuestionSoundAndDrawsNumbers) {
    engine.testReco = true;
    // The result would be accepted at level 6, so the missing recording and the empty path below
    // come from the test switch and not from a rejection.
    engine.results = {{6, 1}};
    engine.stopAtListening = true;
    Begin();
    engine.Run(flow);
    EXPECT_EQ(engine.Count("play question 1"), 0);
    EXPECT_EQ(engine.Count("test numbers"), 1);
    EXPECT_EQ(engine.Count("record Q1R1P1"), 0);
    EXPECT_TRUE(flow.m_path.empty());
}

TEST_F(Flow, AQuestionWithoutAnswersEndsTheDialogueAfterItsSound) {
    // The requested question is entered directly, without a path leading to it.
    Begin({}, false, 3);
    engine.Run(flow);
    EXPECT_EQ(engine.Count("play question 3"), 1);
    EXPECT_EQ(engine.Count("wait 1500"), 1);
    // The frame command has to be the last entry: nothing of the dialogue may follow once it hands
    // over to the frame.
    EXPECT_EQ(engine.log.back(), "frame 3794");
    EXPECT_EQ(engine.listenings, 0);
}

TEST_F(Flow, RepeatQuestionWithoutASoundDoesNothing) {
    engine.questionSounds = false;
    engine.stopAtListening = true;
    Begin();
    engine.Run(flow);
    ASSERT_EQ(flow.m_step, kStepAnswer);
    // An interruption here would have no sound whose end could resume it, so the flow has to stay
    // in its answer step untouched.
    flow.OnRepeatQuestion();
    EXPECT_EQ(flow.m_pause, kRunning);
    EXPECT_EQ(flow.m_step, kStepAnswer);
}

TEST_F(Flow, RepeatingASoundInterruptsAndItsEndResumes) {
    struct {
        const char* name;
        std::function<void(DialogueFlow&)> repeat;
        // Phrase 112 is question 1, answer 1, part 2. Without a response to play the flow is
        // interrupted all the same, and then the pause command has to end it.
        const char* played;  // nullptr: nothing to play
    } cases[] = {
        {"the response (none yet)", [](DialogueFlow& f) { f.OnRepeatResponse(); }, nullptr},
        {"a part's phrase", [](DialogueFlow& f) { f.OnAnswerText(1081, 112); }, "play phrase 112"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogue engine;
        DialogueFlow flow(engine);
        engine.StartListening(flow);
        ASSERT_EQ(flow.m_step, kStepAnswer);
        const int listened = engine.listenings;
        c.repeat(flow);
        EXPECT_EQ(flow.m_pause, kInterrupted);
        if (c.played) {
            EXPECT_EQ(engine.Count(c.played), 1);
        }
        // The phrase's end (or the pause command) resumes listening.
        if (!c.played) flow.TogglePause();
        engine.RunUntilListening(flow);
        EXPECT_EQ(flow.m_pause, kRunning);
        // Exactly one more listening: the resume must start the recognizer again, and must not do
        // so twice.
        EXPECT_EQ(engine.listenings, listened + 1);
    }
}

// Every pause of the flow shows the paused picture until its resume, not
// only the student's own: the button tells the student why nothing listens.
TEST_F(Flow, ThePauseButtonShowsPausedWhileAnyPauseLasts) {
    struct {
        const char* name;
        std::function<void(DialogueFlow&)> pause;
        std::function<void(DialogueFlow&)> resume;  // null: the interruption's own end resumes
    } cases[] = {
        {"the student's pause", [](DialogueFlow& f) { f.TogglePause(); }, [](DialogueFlow& f) { f.TogglePause(); }},
        {"the question repeated", [](DialogueFlow& f) { f.OnRepeatQuestion(); }, nullptr},
        {"the response repeated (none yet)", [](DialogueFlow& f) { f.OnRepeatResponse(); },
         [](DialogueFlow& f) { f.TogglePause(); }},
        {"a part's speaker", [](DialogueFlow& f) { f.OnAnswerText(1080, 111); }, nullptr},
        {"a selected text's phrase", [](DialogueFlow& f) { f.OnListenSelection(112); }, nullptr},
        {"the right-click menu", [](DialogueFlow& f) { f.InterruptForMenu(); },
         [](DialogueFlow& f) { f.ResumeAfterMenu(); }},
        {"the window losing activation", [](DialogueFlow& f) { f.Deactivate(); }, [](DialogueFlow& f) { f.Activate(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogue engine;
        DialogueFlow flow(engine);
        engine.StartListening(flow);
        ASSERT_EQ(flow.m_step, kStepAnswer);
        c.pause(flow);
        // Tested against running and not against one kind of pause, because the student's pause
        // and the interruptions have different values and the picture must cover both.
        EXPECT_NE(flow.m_pause, kRunning);
        EXPECT_TRUE(engine.pausedPicture);
        if (c.resume) c.resume(flow);
        // The interruptions without a resume function end here, when the timers run again and the
        // flow finds their sound ended.
        engine.RunUntilListening(flow);
        EXPECT_EQ(flow.m_pause, kRunning);
        EXPECT_FALSE(engine.pausedPicture);
    }
}

TEST_F(Flow, ARightClickWhileListeningStopsAndADismissedMenuListensAgain) {
    engine.stopAtListening = true;
    Begin();
    engine.Run(flow);
    ASSERT_EQ(flow.m_step, kStepAnswer);
    const int listened = engine.listenings;
    flow.InterruptForMenu();
    EXPECT_EQ(flow.m_pause, kInterrupted);
    // Leaving the answer step is what stops late results from being taken as an answer while the
    // menu is open.
    EXPECT_EQ(flow.m_step, kStepNone);
    flow.ResumeAfterMenu();
    engine.Run(flow);
    EXPECT_EQ(flow.m_pause, kRunning);
    EXPECT_EQ(engine.listenings, listened + 1);
}

TEST_F(Flow, AReplayPlaysTheStudentsRecordingsAndReturnsToTheStatistics) {
    Begin({{1, 1}, {2, 1}}, true);
    // The replay switches recognition off itself, so the stored path supplies the answers and
    // nothing is heard.
    EXPECT_FALSE(flow.m_recognition);
    engine.Run(flow);
    const std::vector<std::string> expected = {
        "play question 1", "play own Q1R1P1", "play own Q1R1P2", "play response 1.1", "wait 1500",
        "play question 2", "play own Q2R1P1", "play response 2.1", "wait 3000",       "frame 3794",
    };
    // Comparing the whole log also proves what is absent: no question events, scores or new
    // recordings. After the last node the wait is 3000 in place of 1500.
    EXPECT_EQ(engine.log, expected);
    // Replayed answers are not added to the path again; it keeps its two nodes.
    EXPECT_EQ(flow.m_path.size(), 2u);
}

TEST_F(Flow, AQuestionVideoPlaysBeforeItsSound) {
    engine.videoQuestion = 1;
    engine.stopAtListening = true;
    Begin();
    engine.Run(flow);
    const std::vector<std::string> expected = {"question event 1", "play video", "video step ends", "play question 1"};
    EXPECT_EQ(engine.log, expected);
    EXPECT_EQ(flow.m_step, kStepAnswer);
}

TEST_F(Flow, AMenuOverThePlayingVideoPausesOnlyTheVideo) {
    engine.videoQuestion = 1;
    Begin();
    // Two dispatches are enough to ask the question and start the video, and too few for it to
    // end.
    engine.Run(flow, 2);
    ASSERT_EQ(flow.m_step, kStepVideo);
    flow.InterruptForMenu();
    EXPECT_EQ(flow.m_pause, kInterrupted);
    // Unlike a menu opened while listening, which leaves no step, the menu over a video keeps the
    // video step, so the video can go on where it stopped.
    EXPECT_EQ(flow.m_step, kStepVideo);
    flow.OnTimer(kStepVideo);  // no progress while interrupted
    EXPECT_EQ(flow.m_step, kStepVideo);
    flow.ResumeAfterMenu();
    EXPECT_EQ(flow.m_pause, kRunning);
    EXPECT_EQ(engine.Count("pause video"), 1);
    EXPECT_EQ(engine.Count("resume video"), 1);
    engine.stopAtListening = true;
    engine.Run(flow);
    EXPECT_EQ(engine.Count("play question 1"), 1);
    // Pausing during the video ends its step; resuming plays the question.
    ScriptedDialogue other;
    DialogueFlow paused(other);
    other.videoQuestion = 1;
    paused.Start({}, 0, false, 0);
    paused.Activate();
    other.Run(paused, 2);
    ASSERT_EQ(paused.m_step, kStepVideo);
    paused.TogglePause();
    EXPECT_EQ(other.Count("video step ends"), 1);
    paused.TogglePause();
    other.stopAtListening = true;
    other.Run(paused);
    EXPECT_EQ(other.Count("play question 1"), 1);
}

TEST_F(Flow, WithoutRecognitionWordsArePressableOnlyWhilePaused) {
    flow.m_recognition = false;
    Begin();
    engine.Run(flow);
    ASSERT_EQ(flow.m_step, kStepAnswer);
    EXPECT_EQ(engine.pressable, std::vector<bool>{false});  // with the question's texts
    // The first toggle pauses and makes the words pressable, the second resumes and takes it back,
    // so a click on a word cannot compete with a click that answers.
    flow.TogglePause();
    flow.TogglePause();
    EXPECT_EQ(engine.pressable, (std::vector<bool>{false, true, false}));
    // With recognition the words stay pressable: nothing is changed.
    ScriptedDialogue spoken;
    DialogueFlow voice(spoken);
    spoken.stopAtListening = true;
    voice.Start({}, 0, false, 0);
    voice.Activate();
    spoken.Run(voice);
    voice.TogglePause();
    EXPECT_TRUE(spoken.pressable.empty());
}

TEST_F(Flow, EnteringAfterAStoredPathStartsAtTheFollowUp) {
    // Start alone is enough for these values, without Activate: the follow-up of (1, 2) is
    // question 2, question 1 counts as asked, and the stored number of recordings is taken over.
    flow.Start({{1, 2}}, 4, false, 0);
    EXPECT_EQ(flow.m_nextQuestion, 2);
    EXPECT_EQ(flow.m_asked, (std::vector<WORD>{1}));
    EXPECT_EQ(flow.m_recordingCount, 4u);
}

}  // namespace
