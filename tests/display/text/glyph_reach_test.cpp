// How far a font's glyphs reach past its cell, and lines drawn whole with
// that reach: over faces, weights and sizes, every character of the code
// page drawn in a line keeps its ink inside the line's box (test mode's
// check of the lines finds nothing cut), where the bare cell cuts some.
#include "display/text/glyph_reach.h"

#include <string>

#include "platform/gdi/text_watch.h"
#include "text_window_fixture.h"

namespace kestrova::test {
namespace {

class GlyphReachTest : public TextWindowTest {
protected:
    void TearDown() override {
        gdi::set_text_watch(false);
        TextWindowTest::TearDown();
    }
};

TEST_F(GlyphReachTest, ALineDrawnWithItsFontsReachKeepsEveryGlyphInItsBox) {
    std::string all;
    for (int c = 0x21; c <= 0xFF; ++c)
        if (c != 0x7F) all += static_cast<char>(c);
    gdi::set_text_watch(true);
    CClientDC dc(&parent);
    dc.SetBkMode(TRANSPARENT);
    int reaching = 0;
    for (const char* face : {"MS Sans Serif", "Arial", "Times New Roman"})
        for (const int weight : {FW_NORMAL, FW_BOLD})
            for (int pixels = 8; pixels <= 28; ++pixels) {
                SCOPED_TRACE(std::string(face) + " " + std::to_string(weight) + " " + std::to_string(pixels));
                const HFONT font =
                    CreateFontA(-pixels, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
                const GlyphReach reach = MeasureGlyphReach(font);
                EXPECT_LE(reach.above + reach.below, pixels / 2 + 1) << "a pixel or two, not a second cell";
                HGDIOBJ old = SelectObject(dc.m_hDC, font);
                gdi::take_cut_lines();
                DrawWholeLine(dc.m_hDC, all, 0, 640, 100, DT_LEFT | DT_NOPREFIX, reach);
                EXPECT_TRUE(gdi::take_cut_lines().empty());
                if (reach.above > 0 || reach.below > 0) {
                    ++reaching;
                    DrawWholeLine(dc.m_hDC, all, 0, 640, 100, DT_LEFT | DT_NOPREFIX, GlyphReach{});
                    EXPECT_FALSE(gdi::take_cut_lines().empty()) << "the bare cell cuts what reaches past it";
                }
                SelectObject(dc.m_hDC, old);
                DeleteObject(font);
            }
    EXPECT_GT(reaching, 0) << "no face here reaches past its cell, so nothing above was shown";
}

}  // namespace
}  // namespace kestrova::test
