#pragma once
// FenMotsCroises: the crossword's grid window. It builds a square crossword
// from the glossary's headwords (one seed, one sequence of crt_rand draws:
// the same seed, glossary and size give the same grid), paints it, lets the
// student choose a word with the mouse or the keys and type its letters,
// tells its parent which word is chosen, checks and reveals, and archives
// its whole state. Everything but the painting works without a window.
#include <vector>

#include "exercises/matrix.h"
#include "platform/afx/wnd.h"
#include "platform/base/cstring.h"

class CContexte;
class CGlossaire;
class CPolice;

// Posted to the parent when a word is chosen: wParam the word's index in
// the placed words, lParam its glossary form index. The parent reads the
// definition back from the grid after checking the index (a pointer into the
// word list could dangle across a regeneration).
#define WM_WORDSELECTED (WM_USER + 10)

// The words through one cell, as indexes into the placed words.
struct Definition {
    int across = -1;
    int down = -1;
};

struct MotGrille {
    CString word;        // upper case, code page 1252
    CString definition;  // the translation of the glossary form
    BYTE across = 0;     // 1 across, 0 down
    int line = 0;        // row of an across word, column of a down word
    int position = 0;    // first column (across) or row (down)
    int form = -1;       // glossary neutral form
};

class FenMotsCroises : public CWnd {
    DECLARE_DYNAMIC(FenMotsCroises)
public:
    static constexpr char kEmpty = 1;    // no word covers the cell
    static constexpr char kBlocked = 2;  // in a line pattern: next to a letter
    static constexpr COLORREF kRight = 32768;
    static constexpr COLORREF kWrong = 255;

    FenMotsCroises();
    ~FenMotsCroises() override;

    // The glossary words come from (g_Glossaire unless told).
    void SetGlossary(CGlossaire* glossary) { m_pGlossary = glossary; }

    // Seeds the generator, rebuilds the forbidden characters from letters,
    // takes the size and, unless restored, generates; then announces the
    // current word.
    void Init(CSize size, const CString& letters, DWORD seed, BOOL soundOnly);
    void Generate(BOOL soundOnly);
    BOOL PlaceWord(BOOL across, int line, int mode);
    // The candidate and position for a line pattern; FALSE when none fits.
    BOOL FindPlacement(const std::vector<char>& pattern, int minimum, BOOL isFirst, int* candidate,
                       int* position);
    std::vector<char> LinePattern(BOOL across, int line) const;

    void PlaceInRect(const CRect& area, CPolice* font);
    BOOL CheckEntries();
    BOOL RevealSolution();
    double GetRightFraction() const;
    BOOL IsComplete() const;
    // Once the solution is shown, a new context (the caller owns it) naming
    // the glossary word of the current word's form (-1 when out of range);
    // null before.
    CContexte* GetSolvedContext() const;
    void CopySolution(Matrice<char>& target) const { target = m_solution; }
    void CopyEntries(Matrice<char>& target) const { target = m_entries; }

    // A cell in pixels; returns TRUE when the cell's other word crosses it
    // and the cell was already the current one (a click then toggles).
    BOOL SelectCell(int x, int y, BOOL preferAcross);
    // The same in cell units.
    BOOL SelectGridCell(int column, int row, BOOL preferAcross);
    void TypeLetter(char c, int count, int step, BOOL checkLetters);
    // The key handling of PreTranslateMessage: TRUE when consumed.
    BOOL HandleKey(UINT vk);
    void ColourEntries();

    void Serialize(CArchive& ar) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // What the tests and the exercise read.
    int GetSize() const { return m_nSizeX; }
    const Matrice<char>& Solution() const { return m_solution; }
    const Matrice<char>& Entries() const { return m_entries; }
    const Matrice<Definition>& CellWords() const { return m_cellWords; }
    const Matrice<unsigned int>& Colours() const { return m_colours; }
    const std::vector<MotGrille>& PlacedWords() const { return m_placed; }
    std::vector<MotGrille>& Candidates() { return m_candidates; }
    std::vector<BYTE>& CandidateFlags() { return m_candidateFlags; }
    const CString& Forbidden() const { return m_strForbidden; }
    int GetCurrentWord() const { return m_nCurrentWord; }
    BOOL IsCurrentAcross() const { return m_bCurrentAcross != 0; }
    CPoint GetCurrentCell() const { return m_currentCell; }
    CRect GetCurrentRect() const { return m_rcCurrent; }
    BOOL IsSolutionShown() const { return m_bSolutionShown != 0; }
    BOOL IsRestored() const { return m_bRestored != 0; }
    int GetCellWidth() const { return m_nCellWidth; }
    int GetCellHeight() const { return m_nCellHeight; }
    // The pixel centre of a cell (for a click).
    CPoint CellCentre(int column, int row) const;
    // Called when typing completes the grid (the exercise's Finish).
    void SetFinishCallback(void (*finish)(void*), void* data) {
        m_finish = finish;
        m_finishData = data;
    }
    // The glossary's language is an English one ("to " is dropped).
    void SetEnglishCourse(BOOL english) { m_nEnglish = english ? 1 : 0; }

protected:
    void Resize(int size);
    void SelectWord(int index, BOOL across, CPoint cell);
    void RepaintCell(CPoint cell);
    void RepaintCells(const CRect& cells);
    void PostWordSelected();
    BOOL IsEnglishCourse() const;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);

    int m_nSizeX = 0;
    int m_nSizeY = 0;
    int m_nCellWidth = 10;
    int m_nCellHeight = 10;
    int m_nMinimum = 3;
    CString m_strForbidden;
    Matrice<char> m_solution;
    Matrice<Definition> m_cellWords;
    Matrice<char> m_entries;
    Matrice<unsigned int> m_colours;
    std::vector<BYTE> m_candidateFlags;
    std::vector<MotGrille> m_placed;
    std::vector<MotGrille> m_candidates;
    CPolice* m_pFont = nullptr;
    int m_nAscent = 0;
    int m_nAveWidth = 0;
    int m_nLongest = 0;
    CRect m_rcCurrent;
    BYTE m_bCurrentAcross = 1;
    int m_nCurrentWord = -1;
    CPoint m_currentCell;
    DWORD m_bSolutionShown = 0;
    BYTE m_bRestored = 0;

    CGlossaire* m_pGlossary = nullptr;
    int m_nEnglish = -1;  // -1: ask the current course
    void (*m_finish)(void*) = nullptr;
    void* m_finishData = nullptr;

    DECLARE_MESSAGE_MAP()
};
