#pragma once
// CType1: two columns of texts, the right one shuffled; the student pairs
// each left text with its partner by dragging a line between them. The
// pairing itself (CMembreAssociation and the pair rules) is kept apart from
// the drawing so that it works without a window.
#include <vector>

#include "display/text/font_table.h"
#include "exercises/exercise_base.h"
#include "exercises/exercise_files.h"

class CFenTexte;

class CMembreAssociation : public CObject {
    DECLARE_DYNCREATE(CMembreAssociation)
public:
    CMembreAssociation() = default;
    CMembreAssociation(const CMembreAssociation& o)
        : CObject(), m_nPartner(o.m_nPartner), m_nPairing(o.m_nPairing), m_strText(o.m_strText),
          m_pWindow(nullptr), m_anchor(o.m_anchor), m_rect(o.m_rect), m_colour(o.m_colour) {}
    CMembreAssociation& operator=(const CMembreAssociation& o) {
        m_nPartner = o.m_nPartner;
        m_nPairing = o.m_nPairing;
        m_strText = o.m_strText;
        m_pWindow = nullptr;
        m_anchor = o.m_anchor;
        m_rect = o.m_rect;
        m_colour = o.m_colour;
        return *this;
    }
    // u32 partner, u32 pairing, u32 colour, the text.
    void Serialize(CArchive& ar) override;

    int m_nPartner = -1;
    int m_nPairing = -1;
    CString m_strText;
    CFenTexte* m_pWindow = nullptr;
    CPoint m_anchor;
    CRect m_rect;
    COLORREF m_colour = 0;
};

class CType1 : public CTypeBase {
    DECLARE_SERIAL(CType1)
public:
    CType1();
    ~CType1() override;

    void Serialize(CArchive& ar) override;
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Deactivate() override;
    void Draw(const RECT* clip) override;
    void BuildSprites(StorageStack* screenFile) override;
    void AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int x, int y) override;
    int GetTypeNumber() override { return 1; }
    BOOL LoadExercise() override;
    DWORD GetTimeAllowance() override;
    void Check() override;
    void ShowSolution() override;
    SuiviExo* CreateSuiviExo() override;
    // The kept context; else, with a member's window holding the selected
    // word, the exercise's cell: its column (0 left, 1 right) and item (its
    // place + 1), with the word's number and text; else the plain context.
    CContexte* GetContext() override;

    // The student's pair of left member l and right member r (a pair either
    // already has is undone first); then the completion rule.
    void MakePair(int l, int r);
    // Undoes the pair of a member of a column (0 left, 1 right).
    void Unpair(int side, int index);

    const std::vector<CMembreAssociation>& Left() const { return m_left; }
    const std::vector<CMembreAssociation>& Right() const { return m_right; }
    int GetWrongCount() const { return m_nWrong; }
    int GetPairsCount() const { return m_nPairs; }
    BOOL IsOpposite() const { return m_bOpposite != 0; }

    // Pair colours, by left index + 1.
    static COLORREF PairColour(int entry);

protected:
    void SendAnswerEvent();
    void SendEndEvent();
    void EndDrag();
    void DrawRubber();
    void InvalidateBand();
    void RedrawMember(CMembreAssociation& m);
    void ApplyCompletionRule();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);

    CPoint m_dragStart;
    int m_nDragIndex = -1;
    int m_nDragSide = 0;
    CPoint m_dragEnd;
    CRect m_rcExercise;
    DWORD m_bOpposite = 0;
    CPolice m_font;
    CRect m_rcLeft;
    std::vector<CMembreAssociation> m_left;
    CRect m_rcRight;
    std::vector<CMembreAssociation> m_right;
    int m_nWrong = 0;
    int m_nPairs = 0;
    COLORREF m_crBackground = 0;

    DECLARE_MESSAGE_MAP()
};
