/*
 * Builds a crossword from glossary forms, lets the student fill it, judges and draws it, and
 * stores it in an archive. Init seeds the random numbers and, unless Serialize restored a grid,
 * Generate places words one by one through PlaceWord. Solution, entries, word indexes and colours
 * are parallel matrices addressed by column and row; m_placed holds the words those indexes refer
 * to. Mouse and keys move the current word and cell, which the parent learns by a posted message,
 * and a completed grid calls the finish callback. The sizes must be set before the window is
 * placed or painted.
 */
#include "exercises/crossword_grid.h"

#include <algorithm>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/language_table.h"
#include "core/config/text_1252.h"
#include "core/course/glossary.h"
#include "display/text/font_table.h"
#include "display/widgets/information.h"
#include "exercises/crossword_rules.h"
#include "platform/base/crt_rand.h"
#include "platform/base/exceptions.h"
#include "platform/fs/archive.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/text_watch.h"

IMPLEMENT_DYNAMIC(FenMotsCroises, CWnd)

BEGIN_MESSAGE_MAP(FenMotsCroises, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_CHAR()
END_MESSAGE_MAP()

namespace {

// The largest grid a history record may hold: size 11 and its margin.
constexpr DWORD kMaxSide = 12;

// Meant for cells of the solution, where kEmpty is a black cell. In the entries a blank letter
// cell holds a space, which is not kEmpty.
bool is_letter(char c) { return c != FenMotsCroises::kEmpty; }

// Throws and so does not return: the checks in Serialize rely on that and carry on without a
// return of their own.
void bad_archive(CArchive& ar) { AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName); }

}  // namespace

FenMotsCroises::FenMotsCroises() : m_pGlossary(&g_Glossaire) {}

FenMotsCroises::~FenMotsCroises() = default;

// A value of 0 or more in m_nEnglish overrides the course. Otherwise the course's language
// decides, with rows 14 and 15 of the language table counting as English; without a course the
// answer is FALSE.
BOOL FenMotsCroises::IsEnglishCourse() const {
    if (m_nEnglish >= 0) return m_nEnglish != 0;
    const auto course = GetCurrentCourseHost().CurrentCourse();
    if (!course) return FALSE;
    const int row = LanguageIndexFromCode(course->language);
    return row == 14 || row == 15;
}

// Each matrix gets one spare row and column, so size 11 makes 12 by 12. Words are placed within
// size, which leaves the margin at kEmpty in both solution and entries, and loops over the whole
// data can treat it like black cells.
void FenMotsCroises::Resize(int size) {
    const int side = size + 1;
    m_solution.Resize(side, side);
    m_solution.Fill(kEmpty);
    m_entries.Resize(side, side);
    m_entries.Fill(kEmpty);
    m_cellWords.Resize(side, side);
    m_cellWords.Fill(Definition{});
    m_colours.Resize(side, side);
    m_colours.Fill(0);
}

// ---- generation

void FenMotsCroises::Init(CSize size, const CString& letters, DWORD seed, BOOL soundOnly) {
    // Must come before any draw: the same seed with the same glossary, letters, size and mode
    // gives the same crossword.
    crt_srand(seed);
    m_strForbidden = exo::CrosswordForbiddenCharacters(letters);
    m_nSizeX = static_cast<int>(size.cx);
    m_nSizeY = static_cast<int>(size.cy);
    // A restored grid keeps its words, its entries and whether its solution was shown.
    if (!m_bRestored) {
        Generate(soundOnly);
        m_bSolutionShown = 0;
    }
    // Sent for new and restored grids alike, so that the parent can show the first definition
    // without a click.
    if (m_nCurrentWord >= 0) PostWordSelected();
}

// Collects the usable glossary forms, places a first word anywhere, then adds words that cross
// what is there, and makes the first word the current one. The random draws follow a fixed order,
// so another draw in between would change the crossword that a seed gives.
void FenMotsCroises::Generate(BOOL soundOnly) {
    const int size = m_nSizeX;
    Resize(size);
    m_nLongest = 0;
    m_placed.clear();
    m_candidates.clear();

    CGlossaire* glossary = m_pGlossary;
    const BOOL english = IsEnglishCourse();
    if (glossary) {
        // A buffer someone else loaded stays theirs.
        const bool loaded = glossary->m_textBuffer == nullptr;
        if (loaded) glossary->LoadTextBuffer();
        // Tested once, before the loop, to spare a file access for each form.
        const BOOL soundFile = soundOnly && FileExists(g_GlossarySoundFile);
        for (size_t i = 0; i < glossary->m_forms.size(); ++i) {
            const int form = static_cast<int>(i);
            CString word = glossary->GetFormeNeutreText(form);
            if (!exo::CrosswordCandidate(word, english, size, m_strForbidden)) continue;
            // In sound mode the word itself is the clue, so a form whose word has no sound can't
            // be used.
            if (soundOnly && (!soundFile || !glossary->HasSound(glossary->m_forms[i].word))) continue;
            // The longest candidate feeds the minimum length that PlaceWord asks for, so it must
            // be known before the first placement.
            m_nLongest = std::max(m_nLongest, word.GetLength());
            MotGrille candidate;
            candidate.word = word;
            // The definition is the form's translation, as the glossary tab shows
            // it; the note beside the word there is a remark, not a meaning.
            candidate.definition = glossary->GetFormeNeutreForms(form);
            candidate.form = form;
            m_candidates.push_back(candidate);
        }
        if (loaded) glossary->ReleaseTextBuffer();
    }
    // One flag per candidate, 1 while it is unused; PlaceWord clears it, so a form is placed at
    // most once.
    m_candidateFlags.assign(m_candidates.size(), 1);

    // Draws the direction first and the line second, then tries a single placement there. A failed
    // try simply uses up its round.
    const auto draw_and_place = [&](int mode) {
        const int d = crt_rand() % 2;
        const int l = size > 0 ? crt_rand() % size : 0;
        return PlaceWord(d != 0, l, mode);
    };
    // Mode 1 places the first word, which has nothing to cross. Then come the rounds in mode 2 and
    // those in mode 0, each with its own minimum length, on random lines.
    if (size > 0 && draw_and_place(1)) {
        for (int r = exo::CrosswordRounds(2, size); r > 0; --r) draw_and_place(2);
        for (int r = exo::CrosswordRounds(0, size); r > 0; --r) draw_and_place(0);
        // Fills up what the random rounds missed: each line is tried down and across, and the
        // sweep is repeated while it still places a word, since a new word opens new crossings. It
        // ends because each placement uses up a candidate.
        for (BOOL placed = TRUE; placed;) {
            placed = FALSE;
            for (int line = 0; line < size; ++line)
                for (BOOL across : {FALSE, TRUE})
                    if (PlaceWord(across, line, 0)) placed = TRUE;
        }
    } else {
        // No word could start the grid. It stays all black, with m_placed empty, and the student
        // is told.
        CInformation::ShowMessage(4785, MB_OK, 1);
    }

    if (!m_placed.empty()) {
        const MotGrille& first = m_placed.front();
        const int len = first.word.GetLength();
        m_nCurrentWord = 0;
        m_bCurrentAcross = first.across;
        // Right and bottom lie one past the word: five letters across from column 2 in row 3 give
        // (2, 3, 7, 4), and the same word down column 3 from row 2 gives (3, 2, 4, 7).
        m_rcCurrent = first.across ? CRect(first.position, first.line, first.position + len, first.line + 1)
                                   : CRect(first.line, first.position, first.line + 1, first.position + len);
    } else {
        // -1 means no current word; typing and PostWordSelected both stop on it.
        m_nCurrentWord = -1;
        m_bCurrentAcross = 1;
        m_rcCurrent.SetRectEmpty();
    }
    // The word's first letter, or (0, 0) when there is no word.
    m_currentCell = CPoint(m_rcCurrent.left, m_rcCurrent.top);
    m_candidateFlags.clear();
    m_candidates.clear();
}

// Reads one row or column of the solution as FindPlacement needs it: letters, free cells, and free
// cells that must stay free. Across, line is a row and k a column; down, the two change places.
std::vector<char> FenMotsCroises::LinePattern(BOOL across, int line) const {
    const int size = m_nSizeX;
    std::vector<char> pattern(static_cast<size_t>(std::max(size, 0)));
    const auto cell = [&](int k, int l) -> char { return across ? m_solution(k, l) : m_solution(l, k); };
    for (int k = 0; k < size; ++k) {
        char c = cell(k, line);
        if (c == kEmpty) {
            // An empty cell with a letter beside it in a neighbouring line is blocked, since a
            // letter there would touch a word it does not cross. With a letter at column 4, row 2,
            // the empty cell at column 4, row 3 is blocked for words across row 3.
            const bool before = line - 1 >= 0 && is_letter(cell(k, line - 1));
            const bool after = line + 1 < size && is_letter(cell(k, line + 1));
            if (before || after) c = kBlocked;
        }
        pattern[static_cast<size_t>(k)] = c;
    }
    return pattern;
}

// Walks through the candidates from a random start and takes the first that fits anywhere in the
// line, at a random one of its fitting positions. The outputs are written only on success.
BOOL FenMotsCroises::FindPlacement(const std::vector<char>& pattern, int minimum, BOOL isFirst, int* candidate,
                                   int* position) {
    const int count = static_cast<int>(m_candidates.size());
    // Must precede the draw below, which would otherwise divide by zero.
    if (count == 0) return FALSE;
    const int size = static_cast<int>(pattern.size());
    const int start = crt_rand() % count;
    for (int t = 0; t < count; ++t) {
        // Goes round the list once: with 10 candidates and start 7 the order is 7, 8, 9, 0 and on
        // to 6.
        const int c = (start + t) % count;
        const CString& word = m_candidates[static_cast<size_t>(c)].word;
        const int len = word.GetLength();
        if (!m_candidateFlags[static_cast<size_t>(c)] || len < minimum) continue;
        std::vector<int> fits;
        // The last start still leaves room for the whole word: length 5 in a line of 7 can start
        // at 0, 1 or 2.
        for (int p = 0; p + len <= size; ++p) {
            int crossings = 0;
            bool fit = true;
            for (int k = 0; k < len && fit; ++k) {
                const char b = pattern[static_cast<size_t>(p + k)];
                // A free cell takes any letter. Otherwise the cell must already hold this very
                // letter, which counts as a crossing; a blocked cell fails like a wrong letter.
                if (b == kEmpty) continue;
                if (b == word[k])
                    ++crossings;
                else
                    fit = false;
            }
            // Every word after the first must share a letter with the grid, which keeps the
            // crossword in one piece.
            if (!fit || (!isFirst && crossings == 0)) continue;
            const auto open = [&](int at) {
                const char b = pattern[static_cast<size_t>(at)];
                return b == kEmpty || b == kBlocked;
            };
            // The cells just before and just after the word must hold no letter, or the two would
            // read as one longer word. A blocked cell is fine here, as it stays black.
            if (p > 0 && !open(p - 1)) continue;
            if (p + len < size && !open(p + len)) continue;
            fits.push_back(p);
        }
        if (!fits.empty()) {
            *candidate = c;
            *position = fits[static_cast<size_t>(crt_rand()) % fits.size()];
            return TRUE;
        }
    }
    return FALSE;
}

// Places one unused candidate on the line and records it in the matrices and in m_placed. When
// nothing fits it returns FALSE and the grid is unchanged. Mode 1 lifts the need to cross another
// word; the mode also sets the minimum length.
BOOL FenMotsCroises::PlaceWord(BOOL across, int line, int mode) {
    const std::vector<char> pattern = LinePattern(across, line);
    const int minimum = exo::CrosswordMinimumLength(mode, m_nSizeX, m_nLongest);
    int c = -1, p = 0;
    if (!FindPlacement(pattern, minimum, mode == 1, &c, &p)) return FALSE;
    MotGrille& word = m_candidates[static_cast<size_t>(c)];
    // The place the word will have after the push_back below; the cells store it to lead back to
    // the word.
    const int index = static_cast<int>(m_placed.size());
    for (int k = 0; k < word.word.GetLength(); ++k) {
        // A word down column 3 from position 2 fills (3, 2), (3, 3) and so on; across row 3 it
        // fills (2, 3), (3, 3) and so on.
        const int x = across ? p + k : line;
        const int y = across ? line : p + k;
        m_solution(x, y) = word.word[k];
        // A space marks a cell waiting for a letter, while black cells keep kEmpty. Until the
        // student types the right letter the cell therefore differs from the solution.
        m_entries(x, y) = ' ';
        (across ? m_cellWords(x, y).across : m_cellWords(x, y).down) = index;
    }
    // Filled in before push_back, which copies the candidate as it is at that moment.
    word.across = across ? 1 : 0;
    word.line = line;
    word.position = p;
    m_placed.push_back(word);
    m_candidateFlags[static_cast<size_t>(c)] = 0;
    return TRUE;
}

// ---- answers

BOOL FenMotsCroises::IsComplete() const {
    // An empty grid (no word fitted) is never solved.
    if (m_placed.empty()) return FALSE;
    // Compares the whole matrices: black cells and the margin hold kEmpty in both, so only letter
    // cells can differ.
    for (int i = 0; i < m_solution.Size(); ++i)
        if (m_entries.Data()[i] != m_solution.Data()[i]) return FALSE;
    return TRUE;
}

// Green for a right letter, red for a wrong one and 0, plain black, for a blank. Black cells also
// compare as right, which has no effect on screen because OnPaint fills them before it uses the
// colour.
void FenMotsCroises::ColourEntries() {
    for (int x = 0; x < m_nSizeX; ++x)
        for (int y = 0; y < m_nSizeY; ++y) {
            const char e = m_entries(x, y);
            m_colours(x, y) = e == m_solution(x, y) ? kRight : e == ' ' ? 0u : kWrong;
        }
}

// The colours show even when the grid isn't complete, so the student sees what to mend. A complete
// grid is also marked as shown, which stops further typing.
BOOL FenMotsCroises::CheckEntries() {
    ColourEntries();
    if (m_hWnd) Invalidate(FALSE);
    if (!IsComplete()) return FALSE;
    m_bSolutionShown = 1;
    return TRUE;
}

BOOL FenMotsCroises::RevealSolution() {
    m_bSolutionShown = 1;
    // Coloured while the entries are still there: the solution then appears with the student's
    // wrong letters in red and the blanks in black.
    ColourEntries();
    if (m_hWnd) Invalidate(FALSE);
    // Asked before the entries are cleared, since the return value tells whether the student had
    // solved the grid unaided.
    if (IsComplete()) return TRUE;
    m_entries.Fill(kEmpty);
    return FALSE;
}

// Counts cells, not words, so a letter shared by two words counts once: 9 right of 12 letter cells
// give 0.75. A grid without letters gives 0.0 instead of a division by zero.
double FenMotsCroises::GetRightFraction() const {
    int letters = 0, right = 0;
    for (int i = 0; i < m_solution.Size(); ++i) {
        if (!is_letter(m_solution.Data()[i])) continue;
        ++letters;
        if (m_entries.Data()[i] == m_solution.Data()[i]) ++right;
    }
    return letters ? static_cast<double>(right) / letters : 0.0;
}

// Null until the solution is shown. After that the caller receives a new context to delete, with
// the current word's glossary index, or -1 when there is no current word or its form isn't in the
// glossary.
CContexte* FenMotsCroises::GetSolvedContext() const {
    if (!m_bSolutionShown) return nullptr;
    auto* context = new CContexte;
    int word = -1;
    if (m_nCurrentWord >= 0 && static_cast<size_t>(m_nCurrentWord) < m_placed.size() && m_pGlossary) {
        const int form = m_placed[static_cast<size_t>(m_nCurrentWord)].form;
        if (form >= 0 && static_cast<size_t>(form) < m_pGlossary->m_forms.size())
            word = m_pGlossary->m_forms[static_cast<size_t>(form)].word;
    }
    context->SetGlossaryIndex(word);
    return context;
}

// ---- selection and typing

CPoint FenMotsCroises::CellCentre(int column, int row) const {
    // The 4 is the frame round the cells: with cells 20 wide, column 2 has its centre at 4 + 40 +
    // 10 = 54.
    return CPoint(4 + column * m_nCellWidth + m_nCellWidth / 2, 4 + row * m_nCellHeight + m_nCellHeight / 2);
}

// Turns a span of cells, right and bottom excluded, into window pixels and invalidates it without
// erasing. Does nothing before the window exists, so selection also works without one.
void FenMotsCroises::RepaintCells(const CRect& cells) {
    if (!m_hWnd || cells.IsRectEmpty()) return;
    CRect r(4 + cells.left * m_nCellWidth, 4 + cells.top * m_nCellHeight, 4 + cells.right * m_nCellWidth,
            4 + cells.bottom * m_nCellHeight);
    InvalidateRect(&r, FALSE);
}

void FenMotsCroises::RepaintCell(CPoint cell) { RepaintCells(CRect(cell.x, cell.y, cell.x + 1, cell.y + 1)); }

// Posted, so the parent handles it after the current change is done. The form goes along with the
// index so that the parent can recognise a message from an earlier set of words.
void FenMotsCroises::PostWordSelected() {
    if (!m_hWnd || m_nCurrentWord < 0 || static_cast<size_t>(m_nCurrentWord) >= m_placed.size()) return;
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_WORDSELECTED, static_cast<WPARAM>(m_nCurrentWord),
                            static_cast<LPARAM>(m_placed[static_cast<size_t>(m_nCurrentWord)].form));
}

// The index must be valid; SelectGridCell checks it before the call. The old span is repainted
// first, while m_rcCurrent still holds it, to remove its highlight.
void FenMotsCroises::SelectWord(int index, BOOL across, CPoint cell) {
    RepaintCells(m_rcCurrent);
    const MotGrille& w = m_placed[static_cast<size_t>(index)];
    const int len = w.word.GetLength();
    m_nCurrentWord = index;
    m_bCurrentAcross = across ? 1 : 0;
    m_rcCurrent = across ? CRect(w.position, w.line, w.position + len, w.line + 1)
                         : CRect(w.line, w.position, w.line + 1, w.position + len);
    m_currentCell = cell;
    RepaintCells(m_rcCurrent);
    PostWordSelected();
}

// Moves to a cell and picks the word there, in the preferred direction if there is one. Returns
// TRUE only when the cell was already current and a word also crosses it the other way, which lets
// a second click turn the direction.
BOOL FenMotsCroises::SelectGridCell(int column, int row, BOOL preferAcross) {
    if (column < 0 || row < 0 || column >= m_nSizeX || row >= m_nSizeY) return FALSE;
    const Definition& d = m_cellWords(column, row);
    BOOL across = preferAcross;
    int word = across ? d.across : d.down;
    // The cell has no word in the preferred direction, so the other one is tried; a black cell has
    // neither and is refused below.
    if (word < 0) {
        across = !across;
        word = across ? d.across : d.down;
    }
    if (word < 0 || static_cast<size_t>(word) >= m_placed.size()) return FALSE;
    const CPoint cell(column, row);
    // Within the same word just the two cells are repainted, and no message is posted, so the
    // definition isn't shown or spoken again.
    if (word == m_nCurrentWord && (across ? 1 : 0) == m_bCurrentAcross) {
        if (cell == m_currentCell) return (across ? d.down : d.across) >= 0;
        RepaintCell(m_currentCell);
        m_currentCell = cell;
        RepaintCell(cell);
        return FALSE;
    }
    SelectWord(word, across, cell);
    return FALSE;
}

BOOL FenMotsCroises::SelectCell(int x, int y, BOOL preferAcross) {
    // Tested before the division, which rounds towards zero: x = 1 would give -3 / 20 = 0 and
    // select column 0 from the frame. Cell sizes are 0 or less until the grid has been placed.
    if (x < 4 || y < 4 || m_nCellWidth <= 0 || m_nCellHeight <= 0) return FALSE;
    return SelectGridCell((x - 4) / m_nCellWidth, (y - 4) / m_nCellHeight, preferAcross);
}

void FenMotsCroises::TypeLetter(char c, int count, int step, BOOL checkLetters) {
    // Nothing to type into without a word (an empty grid).
    if (m_bSolutionShown || m_nCurrentWord < 0) return;
    // Entries are kept in upper case, so either case of a typed letter counts the same.
    c = static_cast<char>(ToUpper1252(static_cast<BYTE>(c)));
    // Erasing passes checkLetters as FALSE, because its space is no letter to test.
    if (checkLetters && m_strForbidden.Find(c) >= 0) return;
    // count is the keyboard's repeat count. step is 1 for typing, -1 for backspace and 0 for
    // delete, which stays on its cell.
    for (int n = 0; n < count; ++n) {
        m_entries(m_currentCell.x, m_currentCell.y) = c;
        // A changed letter loses the red or green of an earlier check.
        m_colours(m_currentCell.x, m_currentCell.y) = 0;
        RepaintCell(m_currentCell);
        CPoint next = m_currentCell;
        (m_bCurrentAcross ? next.x : next.y) += step;
        // Stops at the edge of the grid; before a black cell the position merely stays, so further
        // repeats write the same cell again.
        if (next.x < 0 || next.y < 0 || next.x >= m_nSizeX || next.y >= m_nSizeY) break;
        if (is_letter(m_solution(next.x, next.y))) {
            m_currentCell = next;
            RepaintCell(next);
        }
    }
    // Comes last, when the cell and the position are settled, as the callback may change the
    // exercise's state. Shown solutions never get here.
    if (IsComplete() && m_finish) m_finish(m_finishData);
}

// TRUE means the key is used up. Arrow keys keep the direction where they can: moving off the
// current word selects the word found there, and a black cell or the edge leaves everything as it
// is.
BOOL FenMotsCroises::HandleKey(UINT vk) {
    const CPoint cell = m_currentCell;
    switch (vk) {
        // Blanks the current cell first and then steps back, so repeated backspaces clear the word
        // from here to its start.
        case VK_BACK: TypeLetter(' ', 1, -1, FALSE); return TRUE;
        case VK_DELETE: TypeLetter(' ', 1, 0, FALSE); return TRUE;
        case VK_HOME: SelectGridCell(m_rcCurrent.left, m_rcCurrent.top, m_bCurrentAcross); return TRUE;
        case VK_END:
            // Right and bottom of the span are exclusive, hence the - 1 for the last letter.
            if (m_bCurrentAcross)
                SelectGridCell(m_rcCurrent.right - 1, m_rcCurrent.top, TRUE);
            else
                SelectGridCell(m_rcCurrent.left, m_rcCurrent.bottom - 1, FALSE);
            return TRUE;
        case VK_LEFT: SelectGridCell(cell.x - 1, cell.y, m_bCurrentAcross); return TRUE;
        case VK_RIGHT: SelectGridCell(cell.x + 1, cell.y, m_bCurrentAcross); return TRUE;
        case VK_UP: SelectGridCell(cell.x, cell.y - 1, m_bCurrentAcross); return TRUE;
        case VK_DOWN: SelectGridCell(cell.x, cell.y + 1, m_bCurrentAcross); return TRUE;
        default: return FALSE;
    }
}

// Takes the grid's own keys before they are dispatched. Returning TRUE for WM_CHAR keeps OnChar
// from typing the letter a second time, and a used-up backspace produces no character of its own.
BOOL FenMotsCroises::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->hwnd == m_hWnd) {
        if (pMsg->message == WM_KEYDOWN && HandleKey(static_cast<UINT>(pMsg->wParam))) return TRUE;
        if (pMsg->message == WM_CHAR) {
            // The low word of lParam is the repeat count; a count of 0 is taken as one letter.
            TypeLetter(static_cast<char>(pMsg->wParam), std::max<int>(LOWORD(pMsg->lParam), 1), 1, TRUE);
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}

// Serves characters that are sent straight to the window, as the letter keys of CType11 do, and so
// don't pass PreTranslateMessage.
void FenMotsCroises::OnChar(UINT nChar, UINT nRepCnt, UINT) {
    TypeLetter(static_cast<char>(nChar), std::max<int>(static_cast<int>(nRepCnt), 1), 1, TRUE);
}

void FenMotsCroises::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    // The first call selects the cell. If it reports a click on the cell that was already current,
    // the second call takes the word in the other direction.
    if (SelectCell(point.x, point.y, m_bCurrentAcross)) SelectCell(point.x, point.y, !m_bCurrentAcross);
}

// ---- window

void FenMotsCroises::PlaceInRect(const CRect& area, CPolice* font) {
    // Only the pointer is kept, and OnPaint uses it later, so the font must outlive its use here.
    m_pFont = font;
    // Measured on the screen's device context, so the sizes can be worked out without a window. If
    // none is available the metrics stay 0 and the cells come out 8 pixels wide.
    HDC screen = ::GetDC(nullptr);
    TEXTMETRICA tm{};
    if (screen) {
        HGDIOBJ old = font && font->m_hObject ? ::SelectObject(screen, font->m_hObject) : nullptr;
        ::GetTextMetricsA(screen, &tm);
        if (old) ::SelectObject(screen, old);
        ::ReleaseDC(nullptr, screen);
    }
    m_nAscent = tm.tmAscent;
    m_nAveWidth = tm.tmAveCharWidth;
    // Square cells with room for the letter and the sunken edge: average width 8, ascent 13 and
    // descent 3 give max(16, 23) = 23.
    const int cell = std::max<int>(tm.tmAveCharWidth + 8, tm.tmAscent + 2 * tm.tmDescent + 4);
    m_nCellWidth = m_nCellHeight = cell;
    // Adds the frame of 4 pixels on each side: 7 columns of 23 make 169. The window is then
    // centred in the area, whatever the area's size.
    const int width = m_nSizeX * cell + 8, height = m_nSizeY * cell + 8;
    if (m_hWnd)
        MoveWindow((area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2, width, height, TRUE);
}

// Claims the background is erased, so that cells don't flash blank before OnPaint fills them.
BOOL FenMotsCroises::OnEraseBkgnd(CDC*) { return TRUE; }

// Draws cell by cell: black squares, the current word on cyan, the rest on white, each letter in
// the colour its last check gave it.
void FenMotsCroises::OnPaint() {
    CPaintDC dc(this);
    CBrush white(RGB(255, 255, 255)), black(RGB(0, 0, 0)), cyan(RGB(0, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = m_pFont && m_pFont->m_hObject ? dc.SelectObject(m_pFont) : nullptr;
    CRect client;
    GetClientRect(&client);
    dc.DrawEdge(&client, EDGE_RAISED, BF_RECT);
    const int w = m_nCellWidth, h = m_nCellHeight;
    for (int y = 0; y < m_nSizeY; ++y)
        for (int x = 0; x < m_nSizeX; ++x) {
            CRect r(4 + x * w, 4 + y * h, 4 + (x + 1) * w, 4 + (y + 1) * h);
            dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT);
            r.DeflateRect(2, 2);
            if (m_solution(x, y) == kEmpty) {
                dc.FillRect(&r, &black);
                continue;
            }
            dc.SetTextColor(m_colours(x, y));
            const CPoint cell(x, y);
            // PtInRect leaves out the right and bottom edges, which matches the way the span is
            // stored.
            if (m_rcCurrent.PtInRect(cell)) {
                dc.FillRect(&r, &cyan);
                if (cell == m_currentCell) {
                    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
                    CPen* oldPen = dc.SelectObject(&pen);
                    CBrush* oldBrush = dc.SelectObject(&white);
                    const CPoint centre = r.CenterPoint();
                    // The marker in the current cell points the way the word runs: from the left
                    // edge to the centre for across, and from the top edge when the third corner
                    // is replaced for down.
                    POINT triangle[3] = {{r.left, r.top}, {centre.x, centre.y}, {r.left, r.bottom}};
                    if (!m_bCurrentAcross) triangle[2] = POINT{r.right, r.top};
                    dc.Polygon(triangle, 3);
                    // The old brush and pen go back before pen is destroyed at the end of the
                    // block, since a selected pen must not be deleted.
                    dc.SelectObject(oldBrush);
                    dc.SelectObject(oldPen);
                }
            } else {
                dc.FillRect(&r, &white);
            }
            // Once shown, the solution is drawn instead of the entries, which RevealSolution may
            // have cleared to kEmpty.
            char c = m_bSolutionShown ? m_solution(x, y) : m_entries(x, y);
            if (c == kEmpty) c = ' ';
            // A checked letter's red or green is the grid's own, whatever its ground.
            const kestrova::gdi::GivenColours given(m_colours(x, y) != 0);
            dc.DrawText(&c, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
        }
    if (oldFont) dc.SelectObject(oldFont);
}

// ---- archive

void FenMotsCroises::Serialize(CArchive& ar) {
    // Loading below reads in exactly this order. Numbers go out as DWORD, so an index of -1
    // becomes the largest DWORD and is cast back when read.
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_solution.GetFirst()) << static_cast<DWORD>(m_solution.GetSecond());
        ar.Write(m_solution.Data(), static_cast<UINT>(m_solution.Size()));
        ar.Write(m_entries.Data(), static_cast<UINT>(m_entries.Size()));
        for (int i = 0; i < m_cellWords.Size(); ++i)
            ar << static_cast<DWORD>(m_cellWords.Data()[i].across) << static_cast<DWORD>(m_cellWords.Data()[i].down);
        for (int i = 0; i < m_colours.Size(); ++i) ar << static_cast<DWORD>(m_colours.Data()[i]);
        ar << static_cast<DWORD>(m_placed.size());
        for (const MotGrille& w : m_placed)
            ar << w.word << w.definition << static_cast<DWORD>(w.across) << static_cast<DWORD>(w.line)
               << static_cast<DWORD>(w.position) << static_cast<DWORD>(w.form);
        const RECT rc = m_rcCurrent;
        ar.Write(&rc, sizeof rc);
        ar << static_cast<DWORD>(m_nCurrentWord);
        const POINT cell = m_currentCell;
        ar.Write(&cell, sizeof cell);
        ar << m_bSolutionShown << static_cast<DWORD>(m_bCurrentAcross);
        return;
    }
    // The side decides the size of every matrix that follows, so it is checked before anything is
    // allocated or read by it.
    DWORD first = 0, second = 0;
    ar >> first >> second;
    // Square, at most size 11 and its margin.
    if (first == 0 || first != second || first > kMaxSide) bad_archive(ar);
    const int side = static_cast<int>(first);
    const auto read_bytes = [&](Matrice<char>& m) {
        // Sized first, then filled with exactly that many bytes; a short read counts as a damaged
        // record.
        m.Resize(side, side);
        if (ar.Read(m.Data(), static_cast<UINT>(m.Size())) != static_cast<UINT>(m.Size())) bad_archive(ar);
    };
    read_bytes(m_solution);
    read_bytes(m_entries);
    m_cellWords.Resize(side, side);
    for (int i = 0; i < m_cellWords.Size(); ++i) {
        DWORD a = 0, d = 0;
        ar >> a >> d;
        m_cellWords.Data()[i] = Definition{static_cast<int>(a), static_cast<int>(d)};
    }
    m_colours.Resize(side, side);
    for (int i = 0; i < m_colours.Size(); ++i) {
        DWORD c = 0;
        ar >> c;
        m_colours.Data()[i] = c;
    }
    DWORD count = 0;
    ar >> count;
    // Each placed word holds at least three cells of its own direction.
    if (count > 2 * first * first) bad_archive(ar);
    // Allocated only after the limit on count: for a side of 12 that is 2 * 144 = 288 words.
    m_placed.assign(count, MotGrille{});
    // The words and the play area leave out the margin, so a side of 12 means size 11.
    const int size = side - 1;
    for (MotGrille& w : m_placed) {
        DWORD across = 0, line = 0, position = 0, form = 0;
        ar >> w.word >> w.definition >> across >> line >> position >> form;
        w.across = across != 0 ? 1 : 0;
        w.line = static_cast<int>(line);
        w.position = static_cast<int>(position);
        w.form = static_cast<int>(form);
        // The length against the room left: position + length could pass the
        // int range on a damaged record.
        if (w.line < 0 || w.line >= size || w.position < 0 || w.word.GetLength() > size - w.position) bad_archive(ar);
    }
    // The word indexes were read before the number of words was known, so they are checked here.
    // -1 stands for no word in that direction.
    for (int i = 0; i < m_cellWords.Size(); ++i) {
        const Definition& d = m_cellWords.Data()[i];
        if (d.across < -1 || d.across >= static_cast<int>(count) || d.down < -1 || d.down >= static_cast<int>(count))
            bad_archive(ar);
    }
    RECT rc{};
    POINT cell{};
    DWORD current = 0, direction = 0;
    if (ar.Read(&rc, sizeof rc) != sizeof rc) bad_archive(ar);
    ar >> current;
    if (ar.Read(&cell, sizeof cell) != sizeof cell) bad_archive(ar);
    ar >> m_bSolutionShown >> direction;
    m_nCurrentWord = static_cast<int>(current);
    // -1, no current word, is allowed; anything else must be a place in m_placed, because later
    // code indexes with it.
    if (m_nCurrentWord < -1 || m_nCurrentWord >= static_cast<int>(count)) bad_archive(ar);
    // Checked against the side and not the size: the matrices include the margin, so such a cell
    // can still be addressed.
    if (cell.x < 0 || cell.y < 0 || cell.x >= side || cell.y >= side) bad_archive(ar);
    // The current word's cells lie in the grid: the keys and the repaint
    // count from its edges.
    if (rc.left < 0 || rc.top < 0 || rc.left > rc.right || rc.top > rc.bottom || rc.right > side || rc.bottom > side)
        bad_archive(ar);
    m_rcCurrent = rc;
    m_currentCell = cell;
    m_bCurrentAcross = direction != 0 ? 1 : 0;
    m_nSizeX = m_nSizeY = size;
    // Tells Init to keep this grid instead of generating a new one. It is set last, after every
    // check has passed.
    m_bRestored = 1;
}
