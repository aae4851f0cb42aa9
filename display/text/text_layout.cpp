/*
 * Lays a text out inside its window: the text is split into words, which are measured, gathered
 * into lines and given their places. SetText drives this in passes; a pass splits the text afresh,
 * measures it with the present font, breaks it and compares the height with the window, and a font
 * made smaller for the height starts another pass. Measuring needs the font selected in a device
 * context, so a change of font is wrapped in letting it go and taking it back. Placing comes once,
 * after the last pass, on the lines that are kept.
 */
#include "display/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/config/interface_texts.h"
#include "display/text/font_table.h"
#include "platform/gdi/afx_dc.h"

namespace {
using CMot = CFenTexte::CLigne::CMot;

CMot make_word(const char* p, int n, int id) {
    CMot w;
    w.m_strText = CString(p, n);
    w.m_nId = id;
    return w;
}

bool is_blank(const CMot& w) { return w.m_strText.GetLength() == 1 && w.m_strText[0] == ' '; }
bool is_newline(const CMot& w) { return w.m_strText.GetLength() == 1 && w.m_strText[0] == '\n'; }

bool starts_with_gap(const CString& s) { return s.GetLength() > 0 && s[0] == '_'; }

// A device context on the window with its font and spacing selected, for
// measuring.
class Measurer {
public:
    // The spacing is set in the context because GetTextExtent then adds it to the widths. m_old is
    // the font the context came with, null while none was selected.
    Measurer(CWnd* wnd, CPolice* font, int extra) : m_dc(wnd) {
        if (font && font->GetSafeHandle()) m_old = m_dc.SelectObject(font);
        if (extra) m_dc.SetTextCharacterExtra(extra);
        m_extra = extra;
    }
    ~Measurer() {
        if (m_extra) m_dc.SetTextCharacterExtra(0);
        if (m_old) m_dc.SelectObject(m_old);
    }
    Measurer(const Measurer&) = delete;
    Measurer& operator=(const Measurer&) = delete;
    // Around a change of the font (shrinking): the DC lets go of it, then
    // takes it again.
    void Unselect() {
        if (m_old) m_dc.SelectObject(m_old);
    }
    void Reselect(CPolice* font) {
        if (font && font->GetSafeHandle()) {
            CFont* old = m_dc.SelectObject(font);
            if (!m_old) m_old = old;
        }
    }
    int Width(const char* p, int n) const { return n > 0 ? m_dc.GetTextExtent(p, n).cx : 0; }
    int Width(const CString& s) const { return Width(s.GetString(), s.GetLength()); }

private:
    CClientDC m_dc;
    CFont* m_old = nullptr;
    int m_extra = 0;
};

constexpr const char kBreakBefore[] = "!%),-.:;?]>";  // never begin a line after a blank
constexpr const char kOpeners[] = "([<";           // never end a line before a blank
}  // namespace

// Digits are separators too, so a number gets no word number and "3rd" comes apart into "3" and
// "rd". The apostrophe and the hyphen are not listed: "well-known" stays one word.
bool IsTextWindowSeparator(BYTE c) {
    switch (c) {
        case '_': case ' ': case '\t': case '\n': case '"': case '`': case '\\': case ',': case ';': case '.':
        case '?': case '!': case '$': case '#': case '&': case '(': case ')': case '[': case ']': case '*':
        case '+': case '/': case ':': case '<': case '>': case '=': case '|': case '{': case '}': case '%':
        case 0xBF: case 0xA1: case 0xAB: case 0xBB: case 0xBD: case 0xBC: case 0xB0:
            return true;
        default:
            return c >= '0' && c <= '9';
    }
}

// Apart from carriage returns, each byte lands in one word. "Take 2 cups." gives "Take" numbered
// 0, a blank, "2", a blank, "cups" numbered 1 and "."; the others carry -1.
void SplitWordsBlank(const CString& text, TextWordArray& words) {
    const char* s = text.GetString();
    const int n = text.GetLength();
    int counter = 0;
    int i = 0;
    while (i < n) {
        const BYTE c = static_cast<BYTE>(s[i]);
        if (c == '\r') {
            if (i + 1 == n) words.Add(CMot{});
            ++i;
            continue;
        }
        if (c == ' ' || c == '\n') {
            words.Add(make_word(s + i, 1, -1));
            ++i;
            continue;
        }
        // c passes the test of its own branch, so j moves on by at least one and the outer loop
        // ends. Separator runs stop at blanks and newlines, which BreakLines needs as words of
        // their own.
        int j = i;
        if (!IsTextWindowSeparator(c)) {
            // A carriage return ends a word too: it is never drawn.
            while (j < n && !IsTextWindowSeparator(static_cast<BYTE>(s[j])) && s[j] != '\r') ++j;
            words.Add(make_word(s + i, j - i, counter++));
        } else {
            while (j < n && s[j] != ' ' && s[j] != '\n' && IsTextWindowSeparator(static_cast<BYTE>(s[j]))) ++j;
            words.Add(make_word(s + i, j - i, -1));
        }
        i = j;
    }
}

void SplitWordsDbcs(const CString& text, const CTexteLangue& language, TextWordArray& words) {
    const char* s = text.GetString();
    const char* end = s + text.GetLength();
    const CharCodeSet& separators = CTexteLangue::GetSeparatorSet();
    const CharCodeSet& noEnd = language.GetNoLineEndSet();
    const CharCodeSet& noStart = language.GetNoLineStartSet();
    auto next = [&](const char* p) { return std::min(language.NextChar(p), end); };
    const char* p = s;
    while (p < end) {
        if (*p == '\r') {
            ++p;
            continue;
        }
        if (*p == ' ' || *p == '\n') {
            words.Add(make_word(p, 1, -1));
            ++p;
            continue;
        }
        const char* q = next(p);
        if (separators.count(language.GetCharCode(p))) {
            while (q < end && separators.count(language.GetCharCode(q))) q = next(q);
        } else {
            // Take the next character while no line may break between it and
            // the previous one.
            const char* prev = p;
            // With A in noEnd and C in noStart, none of the three being a separator, "ABC" comes
            // out as one word: A may not end a line, so B joins it, and C may not begin one, so it
            // joins B.
            while (q < end && *q != '\r' && *q != ' ' && *q != '\n' &&
                   (noEnd.count(language.GetCharCode(prev)) || noStart.count(language.GetCharCode(q)))) {
                prev = q;
                q = next(q);
            }
        }
        words.Add(make_word(p, static_cast<int>(q - p), -1));
        p = q;
    }
}

int CFenTexte::GetLineHeight() const {
    return m_pFont ? m_pFont->GetAscent() + m_pFont->GetDescent() + m_pFont->GetExternalLeading() : 0;
}

// SetSize changes a font in place, so a font the window does not own is copied before it shrinks.
// A second call does nothing. The caller must have the old font out of the measuring context and
// select the new m_pFont afterwards.
void CFenTexte::TakeOwnFontCopy() {
    if (m_bOwnsFont || !m_pFont) return;
    auto* copy = new CPolice;
    copy->CreateCopy(*m_pFont, 1.0f);
    copy->UpdateMetrics();
    m_pFont = copy;
    m_bOwnsFont = TRUE;
}

// Needs m_nWidth measured with the present font; the words are copied into the lines and the array
// stays as it was. A round of the outer loop makes at most one line, dropping the blanks at its
// start.
void CFenTexte::BreakLines(TextWordArray& words) {
    m_Lignes.RemoveAll();
    const int avail = [&] {
        CRect c;
        if (m_hWnd) GetClientRect(&c);
        return c.Width() - m_rcMargins.left - m_rcMargins.right;
    }();
    const INT_PTR count = words.GetSize();
    INT_PTR i = 0;
    while (i < count) {
        while (i < count && is_blank(words[i])) ++i;
        if (i >= count) break;
        CLigne& line = m_Lignes[m_Lignes.Add(CLigne{})];
        int lineWidth = 0;
        bool lineDone = false;
        while (!lineDone) {
            // Collect a segment: the words that must stay on one line.
            const INT_PTR first = i;
            // A segment ends after a blank, unless a lone mark follows it or an opener stands
            // before it: "Why ?" and "( a" stay whole. Words with no blank between them, as in
            // "(yes),", share a segment too.
            int segWidth = 0;
            bool endsWithNewline = false;
            INT_PTR j = i;
            while (j < count) {
                const CMot& w = words[j];
                segWidth += w.m_nWidth;
                ++j;
                if (is_newline(w)) {
                    endsWithNewline = true;
                    break;
                }
                if (!is_blank(w)) continue;
                if (j == count) break;  // the last word of the text
                if (j >= 2) {
                    const CString& before = words[j - 2].m_strText;
                    if (before.GetLength() == 1 && before[0] && std::strchr(kOpeners, before[0])) continue;
                }
                const CString& after = words[j].m_strText;
                if (after.IsEmpty() || !after[0] || !std::strchr(kBreakBefore, after[0])) break;
                // A lone mark or "..." clings to the word before it; a longer run such as ".5" may
                // begin a line.
                if (after.GetLength() == 1 || after == "...") continue;
                break;
            }
            // segWidth includes the closing blank: with 100 available and 60 used, a word of 38
            // and a blank of 4 go to the next line, though the word alone would fit.
            if (lineWidth + segWidth <= avail) {
                for (INT_PTR k = first; k < j; ++k) line.m_Mots.Add(words[k]);
                lineWidth += segWidth;
                i = j;
                if (i >= count || endsWithNewline) lineDone = true;
            } else if (line.m_Mots.GetSize() > 0) {
                lineDone = true;
            } else {
                // A segment wider than the window on an empty line: as many of
                // its words as fit, at least one so that breaking moves on.
                INT_PTR k = first;
                while (k < j && (k == first || lineWidth + words[k].m_nWidth <= avail)) {
                    lineWidth += words[k].m_nWidth;
                    line.m_Mots.Add(words[k]);
                    ++k;
                }
                i = k;
                lineDone = true;
            }
        }
        // A newline word is kept, so two newlines in a row leave the second a line of its own, an
        // empty row in the window. PlaceWordsHorizontally looks for it too, to leave such a line
        // unstretched.
        while (line.m_Mots.GetSize() > 0 && is_blank(line.m_Mots[line.m_Mots.GetUpperBound()]))
            line.m_Mots.RemoveAt(line.m_Mots.GetUpperBound());
        if (line.m_Mots.GetSize() == 0) m_Lignes.RemoveAt(m_Lignes.GetUpperBound());
    }
}

int CFenTexte::PlaceWordsHorizontally() {
    CRect c;
    if (m_hWnd) GetClientRect(&c);
    const int left = c.left + m_rcMargins.left;
    const int right = c.right - m_rcMargins.right;
    int widest = 0;
    const INT_PTR lineCount = m_Lignes.GetSize();
    for (INT_PTR l = 0; l < lineCount; ++l) {
        CLigne& line = m_Lignes[l];
        const INT_PTR n = line.m_Mots.GetSize();
        int sum = 0;
        int blanks = 0;
        for (INT_PTR k = 0; k < n; ++k) {
            sum += line.m_Mots[k].m_nWidth;
            if (is_blank(line.m_Mots[k])) ++blanks;
        }
        widest = std::max(widest, sum);
        const int free = right - left - sum;
        int x = left;
        if (m_nAlign == 1) {
            x = left + free / 2;
        } else if (m_nAlign == 2) {
            x = left + free;
        } else if (m_nAlign == 3 && l + 1 < lineCount && n > 0 && !is_newline(line.m_Mots[n - 1]) && blanks > 0) {
            // Reached by lines that break inside a paragraph; the last line and one ending in a
            // newline stay at the left. 17 spare pixels over 5 blanks: q is 3 and m is 2, so the
            // first two blanks grow by 4, the others by 3, and the line ends exactly at the
            // margin.
            const int q = free / blanks;
            int m = free % blanks;
            for (INT_PTR k = 0; k < n; ++k) {
                CMot& w = line.m_Mots[k];
                if (!is_blank(w)) continue;
                w.m_nWidth += q;
                if (m > 0) {
                    ++w.m_nWidth;
                    --m;
                }
            }
        }
        for (INT_PTR k = 0; k < n; ++k) {
            line.m_Mots[k].m_nX = x;
            x += line.m_Mots[k].m_nWidth;
        }
    }
    return m_nAlign == 3 ? right - left : widest;
}

int CFenTexte::PlaceLinesVertically() {
    CRect c;
    if (m_hWnd) GetClientRect(&c);
    const int top = c.top + m_rcMargins.top;
    const int bottom = c.bottom - m_rcMargins.bottom;
    const int ascent = m_pFont ? m_pFont->GetAscent() : 0;
    const int h = ascent + (m_pFont ? m_pFont->GetDescent() : 0);
    const int leading = m_pFont ? m_pFont->GetExternalLeading() : 0;
    const int n = static_cast<int>(m_Lignes.GetSize());
    if (n == 0) return 0;
    int first = top + leading;
    int gap = leading;
    if (m_dwStyle & kSpreadLines) {
        // Without margins, 100 high with 3 lines of 20 and an ascent of 16: g is 10, above the
        // limit of 3.2, so the gap is 3 and the block is centred, its lines at 17, 40 and 63. At
        // 68 high g is 2, and the outer and inner gaps are all 2.
        const int g = (bottom - top - h * n) / (n + 1);
        if (g <= ascent * 0.2) {
            first = top + g;
            gap = g;
        } else {
            gap = static_cast<int>(ascent * 0.2);
            first = top + (bottom - (n - 1) * gap - top - h * n) / 2;
        }
    }
    int t = first;
    for (int l = 0; l < n; ++l) {
        m_Lignes[l].m_nTop = t;
        t += h + gap;
    }
    return m_Lignes[n - 1].m_nTop + h + first;
}

// Splits, measures, breaks and, when allowed, shrinks the text towards the window, then places
// what is left and returns its size; an empty text gives 0 by 0. m_nFit tells afterwards whether
// lines were dropped or a word was cut. With ownsFont the font passed in is the window's to
// dispose of on both ways out, kept or deleted.
CSize CFenTexte::SetText(CString text, CPolice* font, UINT id, BOOL shrinkToFit, CStringArray* gapTexts, BOOL redraw,
                         BOOL ownsFont) {
    // The window's own font handed back to it (a shrunk copy, say) survives
    // the clearing and stays the window's.
    const BOOL keepOwned = font && font == m_pFont && m_bOwnsFont;
    if (keepOwned) m_bOwnsFont = FALSE;
    if (m_Lignes.GetSize() > 0) Clear(TRUE);
    if (font) {
        if (m_bOwnsFont && m_pFont != font) delete m_pFont;
        m_pFont = font;
        m_bOwnsFont = keepOwned;
    }
    m_nId = id;
    m_nFit = kFits;
    CSize result(0, 0);
    // The window takes over a font handed to it once the layout is done.
    auto adopt = [&] {
        if (!ownsFont || !font) return;
        if (m_pFont == font)
            m_bOwnsFont = TRUE;
        else
            delete font;  // the window laid out with its own shrunk copy
    };
    if (text.IsEmpty()) {
        adopt();
        return result;
    }
    if (gapTexts) {
        m_dwStyle |= kGapMode;
        m_GapTexts.Copy(*gapTexts);
    }
    int gapLength = 0;
    for (INT_PTR g = 0; g < m_GapTexts.GetSize(); ++g) gapLength = std::max(gapLength, m_GapTexts[g].GetLength());
    // Gaps are as long as the longest gap text plus two, so their width does not tell the answer:
    // "cat" and "horse" give seven underscores.
    const CString gapWord('_', gapLength + 2);

    CRect client;
    if (m_hWnd) GetClientRect(&client);
    const int availWidth = client.Width() - m_rcMargins.left - m_rcMargins.right;
    const int availHeight = client.Height() - m_rcMargins.top - m_rcMargins.bottom;
    const bool dbcs = m_pFont && m_pFont->IsInterfaceFont() && g_TexteLangue.IsDbcsLanguage();
    bool shrink = shrinkToFit != FALSE;

    Measurer measure(this, m_pFont, m_nCharExtra);
    TextWordArray words;
    bool cutWord = false;     // a word wider than the window went on two lines
    bool droppedLines = false;
    for (int pass = 1; pass <= 100; ++pass) {
        if (!m_pFont || m_pFont->GetAscent() <= 1) shrink = false;
        cutWord = false;
        // Split afresh on each pass: a word cut at a larger size may fit whole at a smaller one.
        words.RemoveAll();
        words.SetSize(0, 20);
        if (dbcs)
            SplitWordsDbcs(text, g_TexteLangue, words);
        else
            SplitWordsBlank(text, words);
        if (m_dwStyle & kGapMode) {
            for (INT_PTR k = 0; k < words.GetSize(); ++k) {
                // In "Buy a _ticket now" the word numbered 2 goes and "now" keeps 3. The run that
                // begins with the underscore is replaced whole by the gap word.
                if (!starts_with_gap(words[k].m_strText)) continue;
                // The underscore is a separator: "_ticket" came apart into the
                // mark and the word, and the word is the gap's answer, never
                // shown. Its number stays taken, so the words after it keep
                // theirs.
                while (k + 1 < words.GetSize() && words[k + 1].m_nId >= 0) words.RemoveAt(k + 1);
                words[k].m_strText = gapWord;
            }
        }

        // Measuring; over-wide words are cut, or the widest one shrinks the font.
        INT_PTR widest = -1;
        int widestWidth = 0;
        for (INT_PTR k = 0; k < words.GetSize(); ++k) {
            CMot& w = words[k];
            if (is_newline(w)) continue;
            w.m_nWidth = measure.Width(w.m_strText);
            if (w.m_nWidth <= availWidth) continue;
            if (shrink && w.m_nWidth > widestWidth) {
                widest = k;
                widestWidth = w.m_nWidth;
                continue;
            }
            // In a window no wider than its margins no part can fit: the word
            // stays whole rather than being cut forever.
            if (availWidth <= 0 || w.m_strText.GetLength() < 2) continue;
            cutWord = true;
            // The whole word does not fit, so begin one character shorter and keep at least one.
            // Ten letters of 10 each with 35 available: 3 stay, the other 7 are inserted after
            // them and measured on the next round, giving 3, 3, 3 and 1.
            int len = w.m_strText.GetLength() - 1;
            int partWidth = measure.Width(w.m_strText.GetString(), len);
            while (len > 1 && partWidth > availWidth) partWidth = measure.Width(w.m_strText.GetString(), --len);
            CMot rest;
            rest.m_strText = w.m_strText.Mid(len);
            rest.m_nId = w.m_nId;
            rest.m_nWidth = w.m_nWidth - partWidth;
            w.m_strText = w.m_strText.Left(len);
            w.m_nWidth = partWidth;
            words.InsertAt(k + 1, rest);
        }
        bool stalled = false;
        if (widest >= 0) {
            // The font is out of the context while it is replaced or resized; without Reselect the
            // widths would be those of the context's first font.
            measure.Unselect();
            TakeOwnFontCopy();
            measure.Reselect(m_pFont);
            int width = widestWidth;
            while (width > availWidth) {
                const double p = m_pFont->GetSize() * 0.1 / m_pFont->GetRatio();
                // The step follows the excess: size 12, 120 wide with 90 available, gives 3. It is
                // held to a third of the size, and to at least 0.2 so that the loop moves on; the
                // inner max keeps clamp's bounds in order below size 0.6.
                double r = p * (width - availWidth) / width;
                r = std::clamp(r, 0.2, std::max(0.2, p / 3));
                const int before = m_pFont->GetSize();
                measure.Unselect();
                m_pFont->SetSize(p - r, FALSE, FALSE);
                measure.Reselect(m_pFont);
                width = measure.Width(words[widest].m_strText);
                // The size stopped decreasing (the double-byte floor, or no
                // smaller size): give up shrinking, lay out with cutting.
                if (m_pFont->GetSize() >= before || m_pFont->GetSize() <= 0) {
                    stalled = true;
                    break;
                }
            }
            if (stalled) {
                shrink = false;
                continue;  // the same pass again, cutting the over-wide words
            }
            for (INT_PTR k = 0; k < words.GetSize(); ++k)
                if (!is_newline(words[k])) words[k].m_nWidth = measure.Width(words[k].m_strText);
        }

        BreakLines(words);

        // Breaking moves the gaps, so the list is made anew: x is the word within its line, y the
        // line.
        m_GapPositions.RemoveAll();
        m_GapPositions.SetSize(0, 5);
        if (m_dwStyle & kGapMode) {
            for (INT_PTR l = 0; l < m_Lignes.GetSize(); ++l)
                for (INT_PTR k = 0; k < m_Lignes[l].m_Mots.GetSize(); ++k)
                    if (starts_with_gap(m_Lignes[l].m_Mots[k].m_strText))
                        m_GapPositions.Add(CPoint(static_cast<int>(k), static_cast<int>(l)));
        }

        // Fit or shrink.
        const int lineHeight = GetLineHeight();
        const INT_PTR lines = m_Lignes.GetSize();
        if (lines == 0 || lineHeight == 0) break;
        // Two lines of 20 fit a height of 50, three do not. Without kSeveralLines a second line is
        // refused even when there is height for it, and the text goes on to the shrinking.
        if (availHeight >= lines * lineHeight && (lines == 1 || (m_dwStyle & kSeveralLines))) break;
        if (shrink) {
            measure.Unselect();
            TakeOwnFontCopy();
            // The steps get finer with the size: 24 goes to 21.6, 12 to 11, and 9 to 9 - (0.3 +
            // 0.1) = 8.6.
            const double p = m_pFont->GetSize() * 0.1 / m_pFont->GetRatio();
            const int before = m_pFont->GetSize();
            if (p >= 20)
                m_pFont->SetSize(0.9 * p, FALSE, FALSE);
            else if (p >= 10)
                m_pFont->SetSize(p - 1, FALSE, FALSE);
            else
                m_pFont->SetSize(p - (p / 30 + 0.1), FALSE, TRUE);
            measure.Reselect(m_pFont);
            if (m_pFont->GetSize() < before && m_pFont->GetSize() > 0) {
                m_Lignes.RemoveAll();
                continue;
            }
            // No smaller size: keep this pass's lines, cut to the height.
        }
        // 50 high at 20 a line keeps two of three lines; a height eaten up by the margins keeps
        // none.
        const INT_PTR keep = lineHeight > 0 ? std::max(0, availHeight / lineHeight) : 0;
        droppedLines = keep < lines;
        m_Lignes.SetSize(keep);
        break;
    }
    // Gap positions of lines dropped by the cut point nowhere.
    for (INT_PTR g = m_GapPositions.GetSize() - 1; g >= 0; --g)
        if (m_GapPositions[g].y >= m_Lignes.GetSize()) m_GapPositions.RemoveAt(g);

    result.cx = PlaceWordsHorizontally();
    result.cy = PlaceLinesVertically();
    // Said when the text is drawn: a window is often laid out before it
    // has its size, then again.
    m_nFit = droppedLines ? kLinesDropped : cutWord ? kWordCut : kFits;
    if (m_nFit != kFits) m_strLaidOut = text;
    if (redraw) Invalidate();
    // If the layout shrank a copy, the measuring context has let go of the font passed in by now,
    // so adopt can delete it.
    adopt();
    return result;
}
