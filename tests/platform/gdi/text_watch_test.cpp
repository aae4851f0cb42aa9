// Test mode's notes of drawn text: text written into a picture is known
// where a blit puts it on the screen, loses the pixels that anything paints
// over, moves with a picture copied onto itself, and DrawText says when a
// line's ink leaves the rectangle it was drawn in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/text_watch.h"
#include "platform/ui/paint.h"
#include "tests/support/drawing_host.h"

namespace {

using kestrova::gdi::ShownInk;

// An 8-bit picture of greys, white, with a memory DC over it.
struct Picture {
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    Picture(int width, int height) {
        std::vector<BYTE> buf(40 + 1024);
        auto* info = reinterpret_cast<BITMAPINFO*>(buf.data());
        info->bmiHeader = BITMAPINFOHEADER{40, width, -height, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
        for (int i = 0; i < 256; ++i) info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bm = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
        SelectObject(dc, bm);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(dc, TRANSPARENT);
    }
    ~Picture() {
        DeleteDC(dc);
        DeleteObject(bm);
    }
};

class TextWatch : public ::testing::Test {
protected:
    void SetUp() override {
        kestrova::display::ScreenSurface::instance().set_format({640, 480, 8});
        kestrova::display::SystemPalette::instance().reset();
        kestrova::gdi::set_text_watch(true);
        screen = GetDC(nullptr);
        RECT all{0, 0, 640, 480};
        FillRect(screen, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    }
    void TearDown() override {
        DeleteObject(font);
        ReleaseDC(nullptr, screen);
        kestrova::gdi::set_text_watch(false);
        kestrova::display::SystemPalette::instance().reset();
    }
    static std::vector<ShownInk> shown(const std::string& text) {
        std::vector<ShownInk> out;
        for (ShownInk& s : kestrova::gdi::shown_inks())
            if (s.text == text) out.push_back(std::move(s));
        return out;
    }
    kestrova::test::InstalledDrawingHost drawing;
    HDC screen = nullptr;
    HFONT font = nullptr;
};

TEST_F(TextWatch, TextInAPictureIsKnownWhereABlitShowsItAndLosesWhatIsPaintedOver) {
    Picture picture(200, 40);
    SelectObject(picture.dc, font);
    SetTextColor(picture.dc, RGB(0, 0, 0));
    TextOutA(picture.dc, 10, 5, "Ready", 5);
    EXPECT_TRUE(shown("Ready").empty()) << "not on the screen yet";

    BitBlt(screen, 100, 200, 200, 40, picture.dc, 0, 0, SRCCOPY);
    std::vector<ShownInk> ready = shown("Ready");
    ASSERT_EQ(ready.size(), 1u);
    const ShownInk r = ready.front();
    EXPECT_EQ(r.shown, 0x000000u);
    EXPECT_EQ(static_cast<int>(r.ink.size()), r.glyph_ink) << "all of its ink shows";
    EXPECT_GE(r.bounds.left, 110);
    EXPECT_LE(r.bounds.right, 300);
    EXPECT_GE(r.bounds.top, 205);
    for (POINT p : r.ink) EXPECT_EQ(GetPixel(screen, p.x, p.y), RGB(0, 0, 0));

    // A fill over its left half takes that half; one over the rest, all.
    const LONG middle = (r.bounds.left + r.bounds.right) / 2;
    RECT left{r.bounds.left, r.bounds.top, middle, r.bounds.bottom};
    FillRect(screen, &left, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ready = shown("Ready");
    ASSERT_EQ(ready.size(), 1u);
    for (POINT p : ready.front().ink) EXPECT_GE(p.x, middle);
    // Painted over by other means (a picture copied by the program itself).
    kestrova::gdi::text_ink_painted_on_screen(RECT{middle, r.bounds.top, r.bounds.right, r.bounds.bottom});
    EXPECT_TRUE(shown("Ready").empty());
}

TEST_F(TextWatch, APictureCopiedOntoItselfTakesItsTextAlong) {
    Picture picture(200, 60);
    SelectObject(picture.dc, font);
    TextOutA(picture.dc, 10, 30, "Credits", 7);
    // Scrolled up by 20 pixels, as the credits roll.
    BitBlt(picture.dc, 0, 0, 200, 40, picture.dc, 0, 20, SRCCOPY);
    RECT below{0, 40, 200, 60};
    FillRect(picture.dc, &below, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    BitBlt(screen, 0, 0, 200, 60, picture.dc, 0, 0, SRCCOPY);
    const std::vector<ShownInk> credits = shown("Credits");
    ASSERT_EQ(credits.size(), 1u);
    EXPECT_LT(credits.front().bounds.top, 30);
    for (POINT p : credits.front().ink) EXPECT_EQ(GetPixel(screen, p.x, p.y), RGB(0, 0, 0));
}

TEST_F(TextWatch, DrawTextSaysWhichLinesLeaveTheirBoxAndGroupsItsLines) {
    SelectObject(screen, font);
    SetBkMode(screen, TRANSPARENT);
    kestrova::gdi::take_cut_lines();
    struct Case {
        const char* name;
        int height;         // of the box
        UINT format;
        size_t cut;         // lines said to be cut
    };
    const Case cases[] = {
        {"roomy single line", 40, DT_SINGLELINE | DT_VCENTER, 0},
        {"single line lower than its font", 12, DT_SINGLELINE | DT_VCENTER, 1},
        {"three lines in room for one", 26, DT_WORDBREAK, 2},
        {"not clipped: nothing is cut", 12, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP, 0},
    };
    int y = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT box{300, y, 360, y + c.height};
        DrawTextA(screen, "Just the drink", -1, &box, c.format);
        EXPECT_EQ(kestrova::gdi::take_cut_lines().size(), c.cut);
        y += 60;
    }
    // The lines of one DrawText are one call with its whole text.
    RECT roomy{400, 10, 460, 200};
    DrawTextA(screen, "Not bad, thank you.", -1, &roomy, DT_WORDBREAK);
    EXPECT_TRUE(kestrova::gdi::take_cut_lines().empty());
    std::vector<ShownInk> lines;
    for (ShownInk& s : kestrova::gdi::shown_inks())
        if (s.whole == "Not bad, thank you.") lines.push_back(std::move(s));
    ASSERT_GE(lines.size(), 2u);
    for (const ShownInk& line : lines) EXPECT_EQ(line.call, lines.front().call) << line.text;
}

TEST_F(TextWatch, AnInactiveControlsTextIsNotShown) {
    SelectObject(screen, font);
    {
        const kestrova::gdi::InactiveText inactive;
        TextOutA(screen, 20, 300, "OK", 2);
    }
    TextOutA(screen, 20, 340, "Cancel", 6);
    EXPECT_TRUE(shown("OK").empty());
    EXPECT_EQ(shown("Cancel").size(), 1u);
}

}  // namespace

// Text drawn in colours its screen fixes is marked so where a blit shows it;
// the same text drawn again without the mark loses it.
TEST_F(TextWatch, TextInGivenColoursKeepsItsMarkToTheScreen) {
    Picture picture(200, 40);
    SelectObject(picture.dc, font);
    {
        const kestrova::gdi::GivenColours given;
        TextOutA(picture.dc, 10, 5, "Ready", 5);
    }
    TextOutA(picture.dc, 100, 5, "Done", 4);
    BitBlt(screen, 100, 200, 200, 40, picture.dc, 0, 0, SRCCOPY);
    ASSERT_EQ(shown("Ready").size(), 1u);
    EXPECT_TRUE(shown("Ready")[0].given);
    ASSERT_EQ(shown("Done").size(), 1u);
    EXPECT_FALSE(shown("Done")[0].given);

    TextOutA(picture.dc, 10, 5, "Ready", 5);
    BitBlt(screen, 100, 200, 200, 40, picture.dc, 0, 0, SRCCOPY);
    ASSERT_EQ(shown("Ready").size(), 1u);
    EXPECT_FALSE(shown("Ready")[0].given);
}
