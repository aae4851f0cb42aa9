#pragma once
// CType2: the parts of a sentence, shuffled, put in order into an answer row
// by dragging, double clicks or voice. CType3: labels dragged onto the gaps
// of a text. Both show their pieces as movable zones.
#include <utility>
#include <vector>

#include "exercises/exercise_base.h"
#include "exercises/exercise_files.h"
#include "exercises/tracker_array.h"

class CType2 : public CTypeBase {
    DECLARE_SERIAL(CType2)
public:
    CType2();

    void Serialize(CArchive& ar) override;
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    void BuildSprites(StorageStack* screenFile) override;
    void OnRecognition(int code) override;
    int GetTypeNumber() override { return 2; }
    BOOL LoadExercise() override;
    DWORD GetTimeAllowance() override { return 250 * static_cast<DWORD>(m_parts.size()); }
    void Check() override;
    void ShowSolution() override;
    SuiviExo* CreateSuiviExo() override;
    void Draw(const RECT* clip) override;
    // The zones are drawn over the window, never into the buffer: each
    // rectangle blitted from the buffer gets them again.
    void Refresh(CDC* dc = nullptr) override;
    // The kept context; else the highlighted part's place (column: the
    // recognition setting, item: its file position + 1, word 1, its text);
    // else the plain exercise context.
    CContexte* GetContext() override;

    // The voice path after the accepted text: digits naming parts in file
    // order ('1' the first). FALSE (and nothing changes) when a character
    // names no part.
    BOOL ApplySpokenParts(const CString& accepted);
    // TRUE when solved or checked: the completion rule after an answer.
    void ApplyCompletionRule();

    CTrackerArray& Zones() { return m_zones; }
    const std::vector<int>& Order() const { return m_order; }
    const std::vector<CString>& Parts() const { return m_parts; }

    // The zones (and what lies with them) over the composed screen.
    void DrawZones(CDC* pDC);

protected:
    void OnDraw(CDC* pDC) override;
    void SendAnswerEvent();
    void SendEndEvent();
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);

    BYTE m_bRecoSetting = 0;
    CTrackerArray m_zones;
    std::vector<CString> m_parts;
    std::vector<int> m_order;
    CRect m_rcSource;
    CRect m_rcAnswer;

    DECLARE_MESSAGE_MAP()
};

namespace exo {
// Where word `word` (1 the first) of a label-placing text lies: (line, its
// number in the line), both from 1; (0, 0) when the text has fewer words.
// Words are the runs between separators: '_', blank, tab, newline,
// , ; . ? ! " the digits, $ # & ` ( ) [ ] * + / : < > = \ | { } % and the
// Latin-1 signs ¿ ¡ « » ½ ¼ °; each newline among them starts a line.
std::pair<int, int> PlaceOfTextWord(const CString& text, int word);
}  // namespace exo

class CType3 : public CTypeBase {
    DECLARE_SERIAL(CType3)
public:
    CType3();

    void Serialize(CArchive& ar) override;
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    void BuildSprites(StorageStack* screenFile) override;
    int GetTypeNumber() override { return 3; }
    BOOL LoadExercise() override;
    DWORD GetTimeAllowance() override { return 500 * static_cast<DWORD>(m_labels.size()); }
    void Check() override;
    void ShowSolution() override;
    SuiviExo* CreateSuiviExo() override;
    void Draw(const RECT* clip) override;
    // The zones are drawn over the window, never into the buffer: each
    // rectangle blitted from the buffer gets them again.
    void Refresh(CDC* dc = nullptr) override;
    // The kept context; else the selected word of the text (column 0, its
    // line and its number in the line, its text); else the highlighted
    // label (column 1, its file position + 1, word 1, its text); else the
    // plain exercise context.
    CContexte* GetContext() override;

    void ApplyCompletionRule();
    // The order the checks use: one entry per place (surplus labels are
    // distractors).
    std::vector<int> PlaceOrder() const;

    CTrackerArray3& Zones() { return m_zones; }
    const std::vector<CString>& Labels() const { return m_labels; }
    const CString& Text() const { return m_strText; }

    // The zones (and what lies with them) over the composed screen.
    void DrawZones(CDC* pDC);

protected:
    void OnDraw(CDC* pDC) override;
    void SendAnswerEvent();
    void SendEndEvent();
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);

    std::vector<int> m_order;
    CTrackerArray3 m_zones;
    CRect m_rcText;
    CString m_strText;
    std::vector<CRect> m_places;
    CRect m_rcLabels;
    std::vector<CString> m_labels;
    int m_nGaps = 0;

    DECLARE_MESSAGE_MAP()
};
