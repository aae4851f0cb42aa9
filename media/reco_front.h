#pragma once
// CRecoQv: the one object through which screens use speech recognition. It
// owns the engine wrapper and forwards the screens' requests to it, owns the
// recognition panel drawn inside the current screen (ready, listening,
// message), hands engine events to the attached screen, records recognition
// errors as tracking events and turns error codes into texts or boxes.
//
// Everything draws on the user-interface thread. The panel's two short
// worker threads (the blinking while the student speaks, the clearing of a
// status text) only wait on the object's event and post to its hidden
// window; that window's handler draws. Two threads drawing into one back
// buffer would race.
#include <memory>

#include "media/reco_owner.h"
#include "media/reco_wrapper.h"
#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"
#include "platform/base/geometry.h"
#include "platform/base/win_types.h"

class CBaseCours;
class CBufferView;
class CDib;
class CDibDC;
class CListeFenTexte;
class CFenTexte;
class CVueAvecReco;
class CVueSprite;
class StorageStack;

class CRecoQv : public CRecoOwner {
public:
    enum : int { kHidden = 0, kReady = 1, kListening = 2, kStatus = 3, kAlert = 4 };
    // Messages of the hidden window (posted by the worker threads).
    static constexpr UINT kMsgBlink = 0x0400 + 101;        // wParam: 0 background, 1 lit
    static constexpr UINT kMsgClearStatus = 0x0400 + 102;  // label 2012 back to black
    // Home command posted to the main window when an error has no text.
    static constexpr UINT kHomeCommand = 3785;
    static constexpr DWORD kBlinkMs = 300;
    static constexpr DWORD kAlertMs = 500;
    static constexpr DWORD kClearMs = 2000;
    static constexpr DWORD kBusyGraceMs = 2000;

    CRecoQv();
    ~CRecoQv() override;
    CRecoQv(const CRecoQv&) = delete;
    CRecoQv& operator=(const CRecoQv&) = delete;

    // Life (the application's).
    // A new wrapper (any previous one goes); TRUE when its status is
    // "constructed". The name is not used.
    BOOL Create(CString name = CString());
    BOOL Init();
    int GetStatus() const;
    // Non-zero at once without a course; 0 when the engine's files were
    // missing at initialisation or the course's recognition kind is not 3;
    // else the databases' set-up (through `window` when given).
    int OpenCourseDatabases(CBaseCours* course, HWND window);
    BOOL ReopenEngine();
    void DestroyEngine();
    CReco2* GetWrapper() const { return m_pReco.get(); }
    CReco2* GetEngine() const { return m_pReco.get(); }

    // Busy test: a wrapper busy for longer than 2 s counts as free.
    BOOL IsBusy();
    void WaitWhileBusy(HWND window);

    // The panel.
    void AttachPanel(CVueSprite* host, CDibDC* surface, const RECT* panel, BOOL continuous,
                     CVueAvecReco* notified = nullptr);
    void DetachPanel();
    void DrawPanel(const RECT* clip);
    void ShowPanelReady();
    void HidePanel();
    void ShowRejected();
    void SetPanelState(int state);

    // Recognition, forwarded to the wrapper.
    BOOL PrepareQuestion(WORD question);
    BOOL PrepareAnswerPart(WORD answer, WORD part);
    BOOL PrepareAnswerList(const CWordArray& sentences);
    void CancelRecognition();
    BOOL PreparePhrase(WORD sentence);
    BOOL PrepareWord(const CString& grammarText, int ignored);
    void ClearCurrentPhrase();
    BOOL StartDialogueRecognition(HWND window, WORD acceptLevel, const CString& wavePath);
    BOOL StartPronunciationRecognition(HWND window, const CString& wavePath);
    void StopRecognition();
    int GetResult(WORD& phrase);
    BOOL GetRecordedSamples(short*& samples, DWORD& count, DWORD& rate, WORD& bytesPerSample);
    BOOL LoadExerciseVocabulary(const CString& name);
    CString GetExerciseVocabulary();
    BOOL StartExerciseRecognition(BOOL single);
    BOOL StartExerciseRecognitionOn(const CStringArray& texts, BOOL single);
    CString GetAcceptedText(int level);
    BOOL StopExerciseRecognition();
    BOOL UnloadExerciseVocabulary();
    BOOL StartAcquisition();
    void StopAcquisition();
    BOOL IsEngineIdle();
    int GetSignalLevel();
    BOOL SetNoiseLevel(int level);
    BOOL HasGainControl() const;

    // Called by the wrapper.
    void OnError(DWORD code) override;
    void NotifyView(int code) override;
    void StartBlinkThread() override;

    // The text an error code shows in the panel; empty when it shows a box
    // or nothing (the caller then goes home).
    CString ReportError(DWORD code);

    // Read by tests and screens.
    int GetPanelState() const { return m_nState; }
    int GetListeningFlag() const { return m_nListening; }
    BOOL IsContinuous() const { return m_bContinuous; }
    CVueSprite* GetHostView() const { return m_pHost; }
    CVueAvecReco* GetNotifiedView() const { return m_pNotified; }
    CListeFenTexte* GetLabels() const { return m_pLabels.get(); }
    CFenTexte* GetLabel(UINT id) const;
    const CString& GetLayoutName() const { return m_strLayout; }
    // How many times the panel pictures were read from a layout file.
    int GetLayoutLoads() const { return m_nLayoutLoads; }
    // How many turns of the blinking were drawn.
    int GetBlinkTurns() const { return m_nBlinkTurns; }
    CRect GetPanelRect() const { return m_rcPanel; }
    // Ends the worker threads and waits for them (the destructor does too).
    void StopThreads();
    // The hidden window's handler (public for the window procedure).
    LRESULT OnPanelMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    BOOL LoadPanelLayout(StorageStack& file);
    CDib* LoadPanelPicture(StorageStack& file, const CString& name);
    void CreatePanelLabels(StorageStack& file);
    void DeletePictures();
    CRect AreaOf(int state) const;  // relative to the host view
    // The part of a state area inside `within` (the panel's part being drawn).
    void DrawStateArea(const CRect& area, int state, const CRect& within);
    void DrawBlink(BOOL lit);
    void ShowMessage(const CString& text);
    void StartClearThread();
    void JoinThread(HANDLE& thread);
    BOOL EnsureWindow();

    // The fields, in the object's order.
    int m_nState = kHidden;
    std::unique_ptr<CReco2> m_pReco;
    CVueSprite* m_pHost = nullptr;
    CVueAvecReco* m_pNotified = nullptr;
    BOOL m_bContinuous = FALSE;
    CDibDC* m_pSurface = nullptr;
    CRect m_rcPanel;
    CDib* m_pImage = nullptr;
    CDib* m_pLit = nullptr;
    CDib* m_pAlert = nullptr;
    CRect m_rcReady, m_rcListening, m_rcStatus, m_rcBlink;
    volatile LONG m_nListening = 0;
    HANDLE m_hEvent = nullptr;
    std::unique_ptr<CListeFenTexte> m_pLabels;
    CString m_strLayout;

    // Beside them: the hidden window and the worker threads.
    HWND m_hWnd = nullptr;
    HANDLE m_hBlinkThread = nullptr;
    HANDLE m_hClearThread = nullptr;
    HANDLE m_hStop = nullptr;  // manual-reset: ends both threads at once
    LONG m_nBlinkGeneration = 0;
    LONG m_nClearGeneration = 0;
    int m_nLayoutLoads = 0;
    int m_nInitStatus = CReco2::kConstructed;
    int m_nBlinkTurns = 0;
};

extern CRecoQv* g_pReco;
// Program-clock milliseconds after which a busy wrapper counts as free; 0
// when none is running.
extern DWORD g_dwRecoBusyDeadline;
// Set while an error box of CRecoQv::ReportError is open.
extern BOOL g_bRecoMessageBox;
