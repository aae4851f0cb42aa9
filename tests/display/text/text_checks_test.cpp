// Test mode's text checks: a window says, once, when its text does not fit
// it at the smallest size its layout reaches and when a word is drawn outside
// it; the contrast of drawn text with the pixels behind it.
#include "display/text/text_checks.h"

#include "platform/gdi/afx_dc.h"
#include "text_window_fixture.h"

namespace kestrova::test {
namespace {

class TextChecks : public TextWindowTest {
protected:
    void SetUp() override {
        TextWindowTest::SetUp();
        display::set_text_checks(true);
        display::take_text_faults();
    }
    void TearDown() override {
        display::set_text_checks(false);
        TextWindowTest::TearDown();
    }
    // The window drawn onto the parent, as its screen draws it.
    void draw(CFenTexte* w) {
        CClientDC dc(&parent);
        w->Draw(&dc, nullptr, nullptr, nullptr);
    }
    static std::string faults() {
        std::string out;
        for (const std::string& line : display::take_text_faults()) out += display::text_fault_key(line) + "\n";
        return out;
    }
};

TEST_F(TextChecks, ATextThatDoesNotFitIsSaidOnce) {
    struct Case {
        const char* name;
        int chars, lines;
        BOOL several, shrink;
        const char* text;
        const char* said;
    };
    const Case cases[] = {
        {"fits", 10, 1, TRUE, FALSE, "one two", ""},
        {"lines dropped", 7, 1, TRUE, FALSE, "one two three", "text fault: does not fit \"one two three\"\n"},
        {"a word cut", 4, 2, TRUE, FALSE, "abcdef", "text fault: a word is cut \"abcdef\"\n"},
        {"shrunk until it fits", 7, 1, TRUE, TRUE, "one two three", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFenTexte* w = make(c.chars, c.lines, c.several);
        w->SetText(c.text, &font, 0, c.shrink, nullptr, FALSE, FALSE);
        EXPECT_EQ(faults(), "") << "said before it is drawn";
        draw(w);
        EXPECT_EQ(faults(), c.said);
        // Laid out and drawn again, the same fault is not said again.
        w->SetText(c.text, &font, 0, c.shrink, nullptr, FALSE, FALSE);
        draw(w);
        EXPECT_EQ(faults(), "");
    }
}

TEST_F(TextChecks, AShrunkTextStoppedAtItsFloorIsSaid) {
    // Thirty words in a window of one short line: no size is small enough.
    CFenTexte* w = make(4, 1, TRUE);
    std::string text;
    for (int i = 0; i < 30; ++i) text += "word ";
    w->SetText(text.c_str(), &font, 0, TRUE, nullptr, FALSE, FALSE);
    draw(w);
    EXPECT_NE(faults().find("does not fit"), std::string::npos);
}

TEST_F(TextChecks, AWindowLaidOutBeforeItsSizeAndThenAgainFits) {
    CFenTexte* w = make(10, 1);
    w->MoveTo(10, 10, 40, 1);
    w->SetText("one two", &font, 0, FALSE, nullptr, FALSE, FALSE);
    w->MoveTo(10, 10, 4 + 10 * advance, lineHeight);
    w->SetText("one two", &font, 0, FALSE, nullptr, FALSE, FALSE);
    draw(w);
    EXPECT_EQ(faults(), "");
}

TEST_F(TextChecks, AWordDrawnOutsideItsWindowIsSaid) {
    CFenTexte* inside = make(10, 1);
    inside->SetText("inside", &font, 0, FALSE, nullptr, FALSE, FALSE);
    draw(inside);
    EXPECT_EQ(faults(), "");
    // A window narrower than its margins cannot cut a word: it runs out.
    CFenTexte* narrow = make(0, 1, TRUE, 0, FALSE, -3);
    narrow->SetText("out", &font, 0, FALSE, nullptr, FALSE, FALSE);
    draw(narrow);
    EXPECT_EQ(faults(), "text fault: drawn outside its window \"out\"\n");
}

TEST(TextContrast, InkAgainstThePixelsBesideIt) {
    // A 20x10 frame: ground left, ink strokes in a box.
    auto frame = [](uint32_t ground, uint32_t ink) {
        display::RgbFrame f;
        f.width = 20;
        f.height = 10;
        f.pixels.assign(200, ground);
        for (int y = 2; y < 8; ++y)
            for (int x = 4; x < 16; x += 3) f.pixels[y * 20 + x] = ink;
        return f;
    };
    display::ShownText text;
    text.boxes = {RECT{2, 1, 18, 9}};
    struct Case {
        uint32_t ground, ink, asked;
        double low, high;
    };
    const Case cases[] = {
        {0xFFFFFF, 0x000000, 0x000000, 20.9, 21.1},  // black on white
        {0xDDDDDD, 0xFFFFFF, 0xFFFFFF, 1.3, 1.4},    // white on light grey
        {0x808080, 0xFFFFFF, 0xF8F8F8, 3.9, 4.0},    // the palette's nearest white
        {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0, 1.0},    // nothing but ink
        {0xFFFFFF, 0x0000FF, 0xFF0000, 0.0, 0.0},    // red asked, none drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        text.ink = c.asked;
        const double ratio = display::text_contrast(frame(c.ground, c.ink), text);
        EXPECT_GE(ratio, c.low);
        EXPECT_LE(ratio, c.high);
    }
}

TEST(TextContrast, AWordCoveredByWhatIsDrawnOverItIsCounted) {
    display::RgbFrame f;
    f.width = 20;
    f.height = 10;
    f.pixels.assign(200, 0xFFFFFF);
    for (int x = 2; x < 8; x += 2) f.pixels[5 * 20 + x] = 0x000000;  // the first word's strokes
    display::ShownText text;
    text.ink = 0x000000;
    text.boxes = {RECT{1, 2, 9, 8}, RECT{11, 2, 19, 8}};  // the second word painted over
    int hidden = -1;
    EXPECT_GT(display::text_contrast(f, text, &hidden), 20);
    EXPECT_EQ(hidden, 1);
}

// Drawn texts: the drawing layer's notes grouped as a student reads them.
gdi::ShownInk Ink(const char* text, unsigned call, const char* whole, RECT bounds) {
    gdi::ShownInk i;
    i.text = text;
    i.call = call;
    i.whole = whole;
    i.bounds = bounds;
    i.ink = {POINT{bounds.left, bounds.top}};
    i.glyph_ink = 1;
    return i;
}

TEST(DrawnTexts, AWindowsWordsAreItsTextADrawTextsLinesOneTextAndAShadowIsLeftOut) {
    display::ShownText window;
    window.window = RECT{0, 0, 100, 20};
    window.text = "Good morning";
    const std::vector<gdi::ShownInk> inks = {
        Ink("Good", 1, "Good", RECT{2, 2, 30, 15}),
        Ink("morning", 2, "morning", RECT{34, 2, 90, 15}),
        // Two lines of one DrawText, below the window.
        Ink("Not understood.", 3, "Not understood. Please speak again.", RECT{0, 40, 90, 52}),
        Ink("Please speak again.", 3, "Not understood. Please speak again.", RECT{0, 52, 110, 64}),
        // A caption drawn in grey, then in black one pixel up and left.
        Ink("New student", 4, "New student", RECT{201, 101, 260, 112}),
        Ink("New student", 5, "New student", RECT{200, 100, 259, 111}),
    };
    const std::vector<display::DrawnText> drawn = display::drawn_texts({window}, inks);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].text, "Good morning");
    EXPECT_EQ(drawn[0].pieces.size(), 2u);
    EXPECT_EQ(drawn[0].box.right, 100);
    EXPECT_EQ(drawn[1].text, "Not understood. Please speak again.");
    EXPECT_EQ(drawn[1].pieces.size(), 2u);
    EXPECT_EQ(drawn[1].box.bottom, 64);
    EXPECT_EQ(drawn[1].box.right, 110);
    EXPECT_EQ(drawn[2].text, "New student");
    EXPECT_EQ(drawn[2].box.left, 200) << "the text on top, not its shadow";
}

TEST(DrawnTexts, ContrastOfTheInkThatShowsWithWhatLiesBesideIt) {
    // Strokes of ink every third column in a 20x10 frame of ground.
    auto frame = [](uint32_t ground, uint32_t ink, uint32_t over = 0xFFFFFFFF) {
        display::RgbFrame f;
        f.width = 20;
        f.height = 10;
        f.pixels.assign(200, ground);
        for (int y = 2; y < 8; ++y)
            for (int x = 4; x < 16; x += 3) f.pixels[y * 20 + x] = x < 10 && over != 0xFFFFFFFF ? over : ink;
        return f;
    };
    auto strokes = [](uint32_t ink, int glyph_ink) {
        display::DrawnText t;
        display::DrawnText::Piece p;
        p.ink = ink;
        for (int y = 2; y < 8; ++y)
            for (int x = 4; x < 16; x += 3) p.pixels.push_back(POINT{x, y});
        p.glyph_ink = glyph_ink;
        t.pieces.push_back(p);
        return t;
    };
    struct Case {
        const char* name;
        display::RgbFrame frame;
        display::DrawnText text;
        double low, high;
    };
    const Case cases[] = {
        {"black on white", frame(0xFFFFFF, 0x000000), strokes(0x000000, 24), 20.9, 21.1},
        {"white on light grey", frame(0xDDDDDD, 0xFFFFFF), strokes(0xFFFFFF, 24), 1.3, 1.4},
        {"half under a film, the rest read", frame(0xFFFFFF, 0x000000, 0x123456), strokes(0x000000, 24), 20.9, 21.1},
        {"nothing but ink", frame(0x000000, 0x000000), strokes(0x000000, 24), 1.0, 1.0},
        {"most of it hidden: not read", frame(0xDDDDDD, 0xFFFFFF), strokes(0xFFFFFF, 100), 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double ratio = display::drawn_contrast(c.frame, c.text);
        EXPECT_GE(ratio, c.low);
        EXPECT_LE(ratio, c.high);
    }
}

}  // namespace
}  // namespace kestrova::test
