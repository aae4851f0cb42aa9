#pragma once
// CReco2: the engine wrapper. A hidden window that owns the connection to
// the speech engine and the wave input: it opens the engine, records the
// student at 11025 Hz while the engine listens, turns results into phrase
// numbers and levels, keeps and saves the utterance, measures the
// microphone level, and hands every failure to its owner as one code.
// Everything runs on the user-interface thread, except InitDatabases, which
// a course change runs on a worker (it then asks the user-interface thread
// to reopen the engine).
#include <deque>
#include <functional>
#include <memory>

#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"
#include "platform/media/mmsystem.h"
#include "platform/speech/asr_api.h"
#include "platform/ui/ui_types.h"

class CBaseCours;
class CRecoOwner;

// What the wrapper reads and writes of the settings, the configuration and
// the noise log. The default answers from the settings record and the course
// configuration, with no noise log; tests install their own.
class RecoHost {
public:
    virtual ~RecoHost() = default;
    virtual BOOL AdaptMixer();                      // MAIN "AdaptMixer", default TRUE
    virtual int TsCount();                          // ASR "TSCount", default 0
    virtual CString AsrPath();                      // MAIN "AsrPath"
    virtual BOOL SetAsrPath(const CString& path);
    virtual CString WritableFolder();               // ends with "\"
    virtual CString ConfigFolder();                 // the program folder, ends with "\"
    virtual BOOL TestMode();
    // The noise log ("BRUIT.OUT"): whether it is open, and a line for it.
    // By default the log is "BRUIT.OUT" once noise measuring opened it.
    virtual bool HasNoiseLog();
    virtual void NoiseLog(const CString& text);
};

// The installed host, or the default one; never null.
RecoHost& GetRecoHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetRecoHost(RecoHost* host);

// WM_ENGINEREOPEN: sent to the course choice screen during a course change.
constexpr UINT WM_ENGINEREOPEN = 0x0400 + 24;

// Error categories of the codes handed to the owner.
enum : BYTE {
    kRecoErrTooLong = 3,
    kRecoErrRunning = 10,
    kRecoErrMemory = 17,
    kRecoErrWaveBusy = 19,
    kRecoErrEngine = 20,
    kRecoErrWaveIn = 21,
};

class CReco2 {
public:
    // Statuses.
    enum : int {
        kReady = 0,
        kOutOfMemory = 17,
        kWaveInBusy = 19,
        kEngineFailed = 20,
        kNoWindow = 21,
        kConstructed = 23,
        kEngineMissing = 24,
    };
    // Modes (set by the preparations).
    enum : int { kModeNone = 0, kModeAnswerPart, kModeAnswerList, kModeWord, kModePhrase, kModeExercise };

    static constexpr DWORD kRate = 11025;
    static constexpr int kBufferCount = 50;
    static constexpr int kBufferBytes = 440;  // 20 ms
    static constexpr DWORD kRingSamples = 55125;  // 5 s
    // The samples of a recording as they came, the last minute of them (as
    // much as the wave input keeps for a caller that takes nothing): the
    // engine may hear them long after they came (a loaded machine, its model
    // loading), and where it then says its speech began must still be here.
    static constexpr DWORD kHistorySamples = kRate * 60;
    static constexpr WORD kNoParameter = 0xFFFF;
    static constexpr WORD kLevelBounds[6] = {1, 461, 3020, 5991, 8301, 9616};
    static constexpr WORD kAcceptThresholds[7] = {1, 3000, 4500, 5000, 5500, 7000, 9999};

    CReco2();
    ~CReco2();
    CReco2(const CReco2&) = delete;
    CReco2& operator=(const CReco2&) = delete;


    // Life.
    BOOL Init(CRecoOwner* owner);
    int GetStatus() const { return m_nStatus; }
    BOOL OpenEngine(const CString& database, const CString& recognizer);
    BOOL ReopenEngine();
    void CloseEngine();
    HWND GetSafeHwnd() const { return m_hWnd; }
    BOOL IsBusy() const { return m_bBusy; }
    // For checks of the front object's busy test only.
    void SetBusyForTests(BOOL busy) { m_bBusy = busy; }
    // Inside one of the wrapper's own message loops (busy until it ends).
    BOOL InLocalLoop() const { return m_nLocalLoops > 0; }
    BOOL PumpThreadForTests(DWORD ms) { return PumpThreadFor(ms); }
    BOOL IsRunning() const { return m_bRunning; }

    // Listening.
    BOOL StartDialogueRecognition(HWND window, WORD acceptLevel, const CString& wavePath);
    BOOL StartPronunciationRecognition(HWND window, const CString& wavePath);
    BOOL StartRecognizer();
    void FinReco();
    int GetResult(WORD& phrase);
    int ScoreToLevel(WORD weight);
    CString GetAcceptedText(int level);
    BOOL GetRecordedSamples(short*& samples, DWORD& count, DWORD& rate, WORD& bytesPerSample);
    DWORD SetSampleCount(DWORD count);

    // Level measuring, noise, gain.
    BOOL StartAcquisition();
    void StopAcquisition();
    int GetSignalLevel();
    BOOL ChangerBruit(int level);
    BOOL IsIdle();
    BOOL HasGainControl() const { return !m_bNoGainDevice; }

    // Expected phrases and vocabularies.
    BOOL InitDatabases(CBaseCours* course, HWND window);
    CString GetAsrUserRoot();
    BOOL PrepareQuestion(WORD question);
    BOOL PrepareAnswerPart(WORD answer, WORD part);
    BOOL PrepareAnswerList(const CWordArray& sentences);
    void CancelRecognition();
    BOOL PreparePhrase(WORD sentence, BOOL setMode);
    void ClearCurrentPhrase() { m_wCurrentPhrase = 0; }
    BOOL PrepareWord(const CString& grammarText, int ignored);
    BOOL LoadExerciseVocabulary(const CString& name);
    // The name of the exercise vocabulary loaded now, empty when none is.
    CString GetExerciseVocabulary() const { return m_hExercise ? m_strExercise : CString(); }
    BOOL StartExerciseRecognition(BOOL single);
    BOOL StartExerciseRecognitionOn(const CStringArray& texts, BOOL single);
    BOOL StopExerciseRecognition();
    BOOL UnloadExerciseVocabulary();

    // Read by tests and by the front object.
    int GetMode() const { return m_nMode; }
    const CStringArray& GetExpectedPhrases() const { return m_expected; }
    const CWordArray& GetScores() const { return m_scores; }
    const CWordArray& GetMatched() const { return m_matched; }
    WORD GetQuestion() const { return m_wQuestion; }
    WORD GetCurrentPhrase() const { return m_wCurrentPhrase; }
    kestrova::speech::AsrHandle GetRecognizer() const { return m_hRecognizer; }
    const CString& GetDatabaseName() const { return m_strDatabase; }
    int GetExerciseBonus() const { return m_nExerciseBonus; }
    // The wave file header of a recording of `dataBytes` bytes (44 bytes).
    static void WriteWaveHeader(BYTE* out, DWORD dataBytes);

    // The message handlers (public for the window procedure).
    LRESULT OnAsrmError(WPARAM wParam, LPARAM lParam);
    LRESULT OnAsrmIdle(WPARAM wParam, LPARAM lParam);
    LRESULT OnResults(WPARAM wParam, LPARAM lParam);
    LRESULT OnAsrmGain(WPARAM wParam, LPARAM lParam);
    LRESULT OnWaveInData(WPARAM wParam, LPARAM lParam);
    // One filled buffer to the engine and the ring, then back to the input;
    // FALSE when the listening ended there.
    BOOL HearBuffer(WAVEHDR* h);

private:
    friend class CRecoOwner;
    // Reports: a category 0 reports nothing.
    void CheckEngine(int step, int category, DWORD error);
    BOOL CheckLH(DWORD error, int step, BOOL report = TRUE);
    BOOL CheckMM(MMRESULT error, int step);

    BOOL OpenEngineHandle(const CString& database);
    kestrova::speech::AsrHandle AskRecognizer();
    void SetParameters();
    void SendAcceptance(WORD value, BOOL report);
    // What both exercise listenings do before the engine starts.
    BOOL BeginExerciseRecognition(BOOL single, BOOL reportAcceptance);
    void StopRecognizer();
    void StopIfBusy();
    DWORD EngineState();
    BOOL DebutEnregistrement();
    void FinEnregistrement();
    void CloseWaveIn();
    void ExtractUtterance();
    BOOL SaveRecording();
    BOOL AddBuffers();
    // The engine's count `id` (kParamSamplesHeard ...) into `value`; FALSE
    // when it cannot say.
    BOOL EngineCount(DWORD id, DWORD& value);
    // Whether the kept utterance may take `n` more samples; it is over once
    // the engine says so here.
    BOOL KeptUtteranceFits(DWORD n);
    // An utterance longer than the ring: the listening ends, the ring's
    // worth of it is kept, category 3.
    void EndTooLong(int step);

    BOOL DeactivateVocabularies();
    BOOL ActivateDialogueVocabulary();
    BOOL ActivateExerciseVocabulary();
    BOOL RestrictTo(const CStringArray& names);
    BOOL InstallDatabase(CBaseCours* course, const CString& courseId, CString& userFolder);
    WORD SentenceWeight(WORD sentence) const;

    // Local message loops: every message of the thread for `ms` (the busy
    // flag set); the hidden window's own messages only, timer ticks dropped.
    BOOL PumpThreadFor(DWORD ms);
    void PumpWindowFor(DWORD ms);

    CRecoOwner* m_pOwner = nullptr;
    HWND m_hWnd = nullptr;
    int m_nGainDevice = -2;
    BOOL m_bNoGainDevice = TRUE;
    int m_nStatus = kConstructed;
    WAVEFORMATEX m_format{};
    CBaseCours* m_pCourse = nullptr;
    BOOL m_bBusy = FALSE;
    int m_nLocalLoops = 0;
    // Filled buffers that came inside a local loop, oldest first: heard
    // once it is over, before any that comes after.
    std::deque<WAVEHDR*> m_held;
    HWAVEIN m_hWaveIn = nullptr;
    // Recordings begun: a screen handling an answer may end the listening
    // and begin another.
    DWORD m_nRecordings = 0;
    std::unique_ptr<WAVEHDR[]> m_headers;
    std::unique_ptr<BYTE[]> m_data;
    DWORD m_nBeforeSpeech = kRate * 600 / 1000 + 1;
    // The utterance once the recording ends (trimmed and normalised there).
    std::unique_ptr<short[]> m_ring;
    DWORD m_nLength = 0;
    // The recording's samples, by their number since it began (the number
    // the engine counts them by too): m_nReceived of them came so far.
    std::unique_ptr<short[]> m_history;
    DWORD m_nReceived = 0;
    // The first sample kept: 600 ms before where the engine heard speech
    // begin, or, with no speech, where the last reset was handled.
    DWORD m_nStart = 0;
    BOOL m_bKeeping = FALSE;
    // The engine said the kept utterance is over, after sample m_nEnd: it is
    // kept as it stands until the recording ends, however long the decode
    // then takes.
    BOOL m_bUtteranceOver = FALSE;
    DWORD m_nEnd = 0;
    BOOL m_bDialogue = FALSE;
    BOOL m_bKeepListening = FALSE;
    WORD m_wAcceptLevel = 0;
    WORD m_wSentAcceptance = kNoParameter;
    WORD m_wDialogueAcceptance = 30;
    WORD m_wOtherAcceptance = 30;
    CString m_strWavePath;
    kestrova::speech::AsrHandle m_hEngine = 0;
    kestrova::speech::AsrHandle m_hRecognizer = 0;
    kestrova::speech::AsrHandle m_hActive = 0;
    kestrova::speech::AsrHandle m_hDialogue = 0;
    kestrova::speech::AsrHandle m_hWord = 0;
    kestrova::speech::AsrHandle m_hExercise = 0;
    CString m_strExercise;  // the name m_hExercise was opened by
    DWORD m_nStartMode = 2;
    WORD m_wQuestion = 0;
    WORD m_wCurrentPhrase = 0;
    int m_nExerciseBonus = 0;
    int m_nMode = kModeNone;
    CWordArray m_scores;
    CWordArray m_matched;
    CString m_strExerciseText;
    int m_nExerciseScore = 0;
    CString m_strDatabase = "QV";
    BOOL m_bRunning = FALSE;
    CStringArray m_expected;
    CString m_strConfigPath;
};
