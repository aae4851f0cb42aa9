#pragma once
// CVueVideoEx: the video exercise "VidEx", multiple-choice questions on the
// course video. The student marks the answers he thinks right, checks them
// or asks for the solution, moves from question to question and ends on a
// results page ("VidSy") with a mark for every question. The exercise can
// be timed. Each question shown and the final tally go to tracking.
#include <memory>
#include <vector>

#include "display/screens/sprite_screen.h"
#include "display/widgets/chrono.h"
#include "lessons/video_exercise_rules.h"
#include "platform/base/sync.h"
#include "tracking/view_links.h"

class CContexte;
class CFenTexte;
class CPolice;

class CVueVideoEx : public CVueSprite, public VideoQuestionSource {
    DECLARE_SERIAL(CVueVideoEx)
public:
    static constexpr UINT kAnswerArea = 1809;
    static constexpr UINT kQuestionText = 1808;
    static constexpr UINT kInstructionText = 4545;
    static constexpr UINT kFirstAnswerText = 1820;
    static constexpr UINT kFirstAnswerButton = 1831;
    static constexpr UINT kNextButton = 1433;
    static constexpr UINT kPreviousButton = 1434;
    static constexpr UINT kCheckButton = 1291;
    static constexpr UINT kSolutionButton = 1292;
    static constexpr UINT kResultsButton = 1810;
    static constexpr UINT kRightPicture = 1293;
    static constexpr UINT kWrongPicture = 1294;
    static constexpr UINT kFirstLabel = 1872;

    CVueVideoEx();
    ~CVueVideoEx() override;

    void Serialize(CArchive& ar) override;
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Activate() override;
    CContexte* GetContext() override;
    void SetContext(CContexte* context) override;
    void OnControlNotify(CInterfaceControle* sender, int code) override;
    void AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int x, int y) override;
    void OnContextMenuCommand(UINT* command) override;

    // VideoQuestionSource.
    void GetQuestion(BYTE number, CString& text, CStringArray& answers, BYTE& goodCount) override;

    // The id of question i's text on the results page: 1841 + i up to 30
    // questions; further ones take a range of their own, clear of the
    // labels' 1872 + i.
    static UINT ResultTextId(int i) { return i <= 30 ? 1841 + i : 0x4000 + i; }

    int GetCurrentQuestion() const { return m_nCurrent; }
    int GetQuestionCount() const { return m_nCount; }
    DWORD GetTimeLimit() const { return m_dwLimit; }
    BOOL IsResultsShown() const { return m_bResultsShown; }
    const std::vector<kestrova::lessons::SVideoEx>& Questions() const { return m_questions; }
    CChrono& Chrono() { return m_chrono; }
    void ToggleAnswer(UINT button);

protected:
    afx_msg void OnNextQuestion();
    afx_msg void OnPreviousQuestion();
    afx_msg void OnCheck();
    afx_msg void OnSolution();
    afx_msg void ShowResults();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

    kestrova::lessons::SVideoEx* Current();
    bool OpenPage(UINT titleText, const char* screen);
    void ShowQuestion();
    void PlaceAnswers(kestrova::lessons::SVideoEx& q);
    void FitQuestionFonts(kestrova::lessons::SVideoEx& q, int& widest);
    void ShowQuestionTexts(kestrova::lessons::SVideoEx& q);
    void WriteQuestionText(kestrova::lessons::SVideoEx& q);
    void SendQuestionEnd(kestrova::lessons::SVideoEx& q);
    void ComputeTimeLimit();
    void RestartChrono();
    void StopChrono();
    void MoveTo(int question, int shownA);
    CRect WindowRectOf(CWnd* window);
    int AnswerUnder(CPoint point);
    int ResultRowUnder(CPoint point);
    void AddResultColumn(int first, int rows, int x, int y0, int columnWidth, int rowGap, int s, int margin,
                         int limit);
    void StopFeedback();

    int m_nCurrent = 1;
    int m_nCount = 0;
    DWORD m_dwElapsed = 0;
    DWORD m_dwTimeLeft = 1;
    DWORD m_dwLimit = 0;
    BOOL m_bResultsShown = FALSE;
    std::vector<kestrova::lessons::SVideoEx> m_questions;
    CString m_strFolder;
    std::unique_ptr<CPolice> m_pAnswerFont, m_pQuestionFont;
    CPolice* m_pInstructionFont = nullptr;
    std::unique_ptr<CPolice> m_pResultsFont;
    std::unique_ptr<CContexte> m_pContext;
    int m_nTimeFactor = 1;
    CChrono m_chrono;
    CEvent m_chronoKey{FALSE, TRUE};
    std::unique_ptr<CContexte> m_pMenuContext;
    CString m_strTitle;
    std::vector<CRect> m_resultRows;  // the rows of the results page, by question - 1
    bool m_bChronoAdded = false;
};
