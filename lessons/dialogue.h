#pragma once
// CDialogue: the spoken dialogue screen "Dial". The screen asks a question
// (title, sound, picture), shows its answers split into parts and listens to
// the student saying one part after the other; each accepted part is
// recorded and coloured, the computer answers and the course file chooses
// the next question. The steps live in DialogueFlow; the screen answers its
// services with the recognizer, the sounds, the course file, the student
// record and its own windows. Four files: the question flow (dialogue.cpp),
// answers and replay (dialogue_answers.cpp), layout (dialogue_layout.cpp),
// the picture or video, speaker buttons and translation (dialogue_media.cpp).
#include <memory>
#include <vector>

#include "display/screens/reco_screen.h"
#include "display/text/font_table.h"
#include "lessons/dialogue_flow.h"
#include "platform/base/geometry.h"

class CBaseCours;
class CContexte;
class CFenTexte;
class CSon;
class CSprite;
class CXMedia;

class CDialogue : public CVueAvecReco, public kestrova::lessons::DialogueServices {
    DECLARE_SERIAL(CDialogue)
public:
    using CInfoNoeud = ::CInfoNoeud;
    static constexpr UINT kQuestionText = 1050;
    static constexpr UINT kResponseText = 1051;
    static constexpr UINT kPictureSprite = 1055;
    static constexpr UINT kFirstPartButton = 1080;
    // Part text colours (COLORREF). All but black are the screen's own
    // (CFenTexte::SetColors' given): a highlight and states, not chosen to
    // read on the course's ground.
    static constexpr COLORREF kBlack = 0x000000;
    static constexpr COLORREF kGrey = 0xA0A0A0;     // not expected yet; a response waiting
    static constexpr COLORREF kMagenta = 0xFF00FF;  // said
    static constexpr COLORREF kGreen = 0x00FF00;    // behind the part said last
    static constexpr COLORREF kRed = 0x0000FF;      // the comprehension's wrong proposal

    CDialogue();
    ~CDialogue() override;

    // The view's operations.
    void Serialize(CArchive& ar) override;
    BOOL KeepInHistory() override;
    CString GetTitle() override;
    BOOL CanTranslate() override;
    void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    CContexte* GetContext() override;
    void SetContext(CContexte* context) override;
    void Draw(const RECT* clip) override;
    void BuildSprites(StorageStack* screenFile) override;
    void OnRecognition(int code) override;
    void AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int x, int y) override;
    void OnContextMenuCommand(UINT* command) override;
    BOOL ShowTranslation(BOOL show) override;

    // The operations the comprehension dialogue replaces.
    virtual void PrepareQuestionTexts(int& questionLines, int& answerLines, int& commentLines, const CRect& column);
    virtual void ColourAnswerParts() override;
    virtual void CreateAnswerTexts();
    virtual int GetMaxAnswerCount();

    kestrova::lessons::DialogueFlow& Flow() { return m_flow; }
    const std::vector<CFenTexte*>& GetPartTexts() const { return m_partTexts; }
    CFenTexte* GetQuestionText() const { return m_pQuestionText; }
    CFenTexte* GetResponseText() const { return m_pResponseText; }
    CPolice* GetAnswerFont() const { return m_pAnswerFont.get(); }
    const CRect& GetAnswerArea() const { return m_rcAnswers; }
    const CString& GetTemporaryRecording() const { return m_strTempRecording; }
    CXMedia* GetQuestionVideo() const { return m_pVideo; }
    const CRect& GetPictureArea() const { return m_rcPicture; }
    const CRect& GetTextArea() const { return m_rcText; }
    const CRect& GetTranslationColumn() const { return m_rcTranslation; }
    CFenTexte* GetTranslatedQuestionText() const { return m_pTrQuestionText; }
    CFenTexte* GetTranslatedResponseText() const { return m_pTrResponseText; }
    const std::vector<CFenTexte*>& GetTranslatedPartTexts() const { return m_trPartTexts; }
    // The speaker buttons beside the texts (1078, 1079, 1080 + i); removed
    // while a video stands in the picture area.
    void CreateSpeakerButtons();
    // Sets or clears the pressable-words style, dropping the selection.
    void SetTextPressable(CFenTexte* text, BOOL pressable);

protected:
    // DialogueServices.
    WORD QuestionCount() override;
    WORD AnswerCount(WORD question) override;
    WORD PartCount(WORD question, WORD answer) override;
    WORD PartId(WORD question, WORD answer, WORD part) override;
    WORD NextLesson(WORD question, WORD answer) override;
    int AcceptLevel() override;
    bool TestReco() override;
    bool RecoBusy() override;
    void RecoWaitWhileBusy() override;
    bool RecoPrepareQuestion(WORD question) override;
    bool RecoPrepareAnswerPart(WORD answer, WORD part) override;
    bool RecoStartListening() override;
    void RecoStop() override;
    int RecoGetResult(WORD& phrase) override;
    void RecoShowRejected() override;
    void RecoShowReady() override;
    void RecoHidePanel() override;
    void ShowPausePicture(bool paused) override;
    bool LoadQuestionSound(WORD question, bool& unreadable) override;
    bool LoadResponseSound(WORD question, WORD answer) override;
    bool LoadPhraseSound(WORD sentence, WORD question, WORD answer, WORD part, bool ownRecording) override;
    bool HasSound(kestrova::lessons::Sound which) override;
    void PlaySound(kestrova::lessons::Sound which) override;
    bool SoundEnded(kestrova::lessons::Sound which) override;
    void StopSound(kestrova::lessons::Sound which) override;
    bool ShowQuestionMedia(WORD question, bool hasSound) override;
    bool HasVideo() override;
    void PlayVideo() override;
    bool VideoEnded() override;
    void EndVideoStep() override;
    void PauseVideo() override;
    void ResumeVideo() override;
    void ShowQuestion(WORD question) override;
    void SetTextsPressable(bool pressable) override;
    bool ShowResponse(WORD question, WORD answer) override;
    void ClearResponse() override;
    void GreyResponse() override;
    void UpdateNavigation() override;
    void DrawTestNumbers(int level, WORD answer) override;
    void MeasureNoise() override;
    void SendQuestionEvent(WORD question) override;
    void SendAnswerEvent(WORD answer, WORD part, int score) override;
    void SaveAnswerRecording(WORD question, WORD answer, WORD part) override;
    void Post(UINT message, WPARAM wParam) override;
    void PostCommand(UINT command) override;
    void PostFrameCommand(UINT command) override;
    void StartTimer(UINT id, UINT ms) override;
    void StopTimer(UINT id) override;

    // Handlers.
    afx_msg LRESULT OnAskQuestion(WPARAM, LPARAM);
    afx_msg LRESULT OnListen(WPARAM, LPARAM);
    afx_msg LRESULT OnTextDoubleClick(WPARAM, LPARAM);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnPlayQuestion();
    afx_msg void OnPlayResponse();
    afx_msg void OnTogglePause();
    afx_msg void OnPreviousQuestion();
    afx_msg void OnNextQuestion();
    afx_msg void OnRepeatQuestion();
    afx_msg void OnRepeatResponse();
    afx_msg void OnAnswerText(UINT command);
    afx_msg void OnListenSelection();
    afx_msg void OnPractiseSelection();
    afx_msg void OnQuestionHelp();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

    CBaseCours* Course() const;
    UINT PlaybackRate() const;
    CSon*& SoundSlot(kestrova::lessons::Sound which);
    void OnDraw(CDC* dc) override;
    BOOL LoadQuestionPicture();
    BOOL LoadQuestionVideo(BOOL play);
    void DestroyVideo();
    // The text column beside a picture (picture-side margins) or a video
    // (text window margins); the old and new text areas are redrawn.
    void PlaceTextColumn(const CRect& margins);
    void ShowTranslationTexts();
    void DestroyTranslationTexts();
    // A text of the screen (left aligned, centred vertically, several lines).
    CFenTexte* MakeTextWindow(const CRect& rect, UINT id);
    // The window the texts are measured in (stacked from the top).
    CFenTexte* MakeScratchWindow(const CRect& rect);
    void ReadHelpFlags();
    // A text window's line count for a text in the answer font.
    int LineCount(CFenTexte* scratch, const CString& text);

    kestrova::lessons::DialogueFlow m_flow;
    BOOL m_bCompre = FALSE;
    CRect m_rcText;
    std::unique_ptr<CContexte> m_pSelected;
    std::unique_ptr<CPolice> m_pAnswerFont;
    int m_nColumnWidth = 0;
    CRect m_rcMargins;
    CRect m_rcPictureMargins;
    BOOL m_bHelpOpened = FALSE;
    std::vector<BYTE> m_helpFlags;
    CRect m_rcPicture;
    int m_nPictureWidth = 320;
    CSon* m_pQuestionSound = nullptr;
    CFenTexte* m_pQuestionText = nullptr;
    BOOL m_bShowTexts = TRUE;
    CRect m_rcAnswers;
    CSon* m_pPhraseSound = nullptr;
    CString m_strPhrasePath;
    std::vector<CFenTexte*> m_partTexts;
    BOOL m_bShowParts = TRUE;
    CString m_strTempRecording;
    CSon* m_pResponseSound = nullptr;
    CFenTexte* m_pResponseText = nullptr;
    CRect m_rcPanel;
    CXMedia* m_pVideo = nullptr;
    BOOL m_bVideoDestroying = FALSE;
    // The pause button's picture (2: paused), which a layout's new button,
    // made at picture 1, takes again.
    bool m_bPausePicture = false;
    std::unique_ptr<CPolice> m_pTranslationFont;
    CFenTexte* m_pTrQuestionText = nullptr;
    CFenTexte* m_pTrResponseText = nullptr;
    std::vector<CFenTexte*> m_trPartTexts;
    CRect m_rcTranslation;
    // Test mode's numbers, drawn over the screen until the next question.
    WORD m_nTestQuestion = 0;
    int m_nTestLevel = 0;
    WORD m_nTestAnswer = 0;
    void DrawTestNumbersInto(CDibDC* buffer, const CPoint& origin);
};
