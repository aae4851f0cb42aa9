// What a text window draws into a true-colour back buffer: the words in the
// text colour on what lies under them, the selected word white on the text
// colour, no gaps, nothing outside the clip, nothing when hidden.
#include "display/bitmaps/dib_dc.h"
#include "text_window_fixture.h"

namespace kestrova::test {
namespace {

constexpr COLORREF kPaper = RGB(200, 180, 140);
constexpr COLORREF kInk = RGB(0, 0, 128);

class TextDrawing : public TextWindowTest {
protected:
    void SetUp() override {
        TextWindowTest::SetUp();
        ASSERT_TRUE(buffer.Create(640, 480, 32));
        clear();
    }
    void clear() { buffer.FillSolidRect(0, 0, 640, 480, kPaper); }
    COLORREF at(int x, int y) {
        const BYTE* p = buffer.m_pDib->GetPixelAddress(x, y);
        return RGB(p[2], p[1], p[0]);
    }
    // The colours found in a word's box, in buffer coordinates.
    struct Census {
        int paper = 0, ink = 0, white = 0, other = 0;
    };
    Census box(const CFenTexte& w, int line, int word) {
        const CFenTexte::CLigne::CMot& m = w.m_Lignes[line].m_Mots[word];
        const CRect r = w.GetRectInParent();
        Census c;
        const int top = r.top + w.m_Lignes[line].m_nTop;
        for (int y = top; y < top + font.GetAscent() + font.GetDescent(); ++y)
            for (int x = r.left + m.m_nX; x < r.left + m.m_nX + m.m_nWidth; ++x) {
                const COLORREF p = at(x, y);
                if (p == kPaper)
                    ++c.paper;
                else if (p == kInk)
                    ++c.ink;
                else if (p == RGB(255, 255, 255))
                    ++c.white;
                else
                    ++c.other;
            }
        return c;
    }
    CDibDC buffer;
    POINT origin{0, 0};
};

TEST_F(TextDrawing, WordsInTheTextColourAndTheSelectedOneWhiteOnIt) {
    CFenTexte* w = make(30, 2, TRUE, 0, FALSE, 0, nullptr, {40, 30});
    w->SetColors(kInk, CFenTexte::kNoColor);
    w->SetText("Il est parti", &font, 0, FALSE, nullptr, FALSE, FALSE);
    w->m_nSelWord = 2;
    w->m_nSelLine = 0;
    ASSERT_TRUE(w->Draw(&buffer, &origin, nullptr, nullptr));
    // Words lie where the layout put them: after the left margin, at the
    // line's top, each one advance per character.
    EXPECT_EQ(w->m_Lignes[0].m_Mots[2].m_nX, 2 + 3 * advance);
    const Census plain = box(*w, 0, 0);
    EXPECT_GT(plain.ink, 0);
    EXPECT_GT(plain.paper, plain.ink);  // transparent: the paper shows through
    EXPECT_EQ(plain.white, 0);
    const Census selected = box(*w, 0, 2);
    EXPECT_EQ(selected.paper, 0);  // opaque, in the text colour
    EXPECT_GT(selected.ink, selected.white);
    EXPECT_GT(selected.white, 0);
    // The colours of the buffer are back as they were.
    EXPECT_EQ(buffer.GetBkMode(), OPAQUE);
}

TEST_F(TextDrawing, GapsClipAndTheShownFlag) {
    CFenTexte* w = make(30, 2, TRUE, 0, FALSE, 0, nullptr, {40, 30});
    w->SetColors(kInk, CFenTexte::kNoColor);
    CStringArray answers;
    answers.Add("est");
    w->SetText("Il ____ parti", &font, 0, FALSE, &answers, FALSE, FALSE);
    ASSERT_TRUE(w->Draw(&buffer, &origin, nullptr, nullptr));
    const Census gap = box(*w, 0, 2);
    EXPECT_EQ(gap.ink + gap.white + gap.other, 0);  // the gap stays empty
    EXPECT_GT(gap.paper, 0);
    EXPECT_GT(box(*w, 0, 4).ink, 0);

    // A clip over the last word only: the first is not drawn.
    clear();
    const CRect r = w->GetRectInParent();
    const CFenTexte::CLigne::CMot& last = w->m_Lignes[0].m_Mots[4];
    const CRect clip(r.left + last.m_nX, r.top, r.left + last.m_nX + last.m_nWidth, r.bottom);
    ASSERT_TRUE(w->Draw(&buffer, &origin, &clip, nullptr));
    EXPECT_EQ(box(*w, 0, 0).ink, 0);
    EXPECT_GT(box(*w, 0, 4).ink, 0);

    // A background colour fills the window; hidden, nothing is drawn.
    clear();
    w->SetColors(kInk, RGB(255, 255, 255));
    w->Show(0);
    ASSERT_TRUE(w->Draw(&buffer, &origin, nullptr, nullptr));
    EXPECT_EQ(at(r.right - 1, r.bottom - 1), kPaper);
    w->Show(1);
    ASSERT_TRUE(w->Draw(&buffer, &origin, nullptr, nullptr));
    EXPECT_EQ(at(r.right - 1, r.bottom - 1), RGB(255, 255, 255));
    EXPECT_EQ(at(r.right, r.bottom), kPaper);
}

}  // namespace
}  // namespace kestrova::test
