// The back buffer and the display palette on the emulated screen.
#include <gtest/gtest.h>

#include "display/bitmaps/dib_dc.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "tests/support/drawing_host.h"

namespace {

using kestrova::display::ScreenSurface;
using kestrova::display::SystemPalette;

TEST(DibDC, BufferPictureSharesTheSectionsRows) {
    ScreenSurface::instance().set_format({640, 480, 8});
    CDibDC dc;
    ASSERT_TRUE(dc.Create(640, 480, 8));
    ASSERT_TRUE(dc.m_pDib->IsKindOf(RUNTIME_CLASS(CDib256)));
    DIBSECTION ds{};
    GetObject(dc.m_hSection, sizeof ds, &ds);
    // Rows are stored bottom-up, so the section's first byte belongs to the lowest row, 479 of
    // 480.
    EXPECT_EQ(dc.m_pDib->GetPixelAddress(0, 479), ds.dsBm.bmBits);
    // Drawing through the DC lands in the picture.
    SetPixel(dc.m_hDC, 3, 4, PALETTEINDEX(77));
    EXPECT_EQ(dc.m_pDib->GetPixel(3, 4), 77);
}

TEST(DibDC, ThreeDFrameAndSeparatorPixels) {
    ScreenSurface::instance().set_format({640, 480, 8});
    SystemPalette::instance().reset();
    CDibDC dc;
    ASSERT_TRUE(dc.Create(40, 40, 32));
    // The frame lies outside the rectangle and is two pixels wide: columns 8 and 9 before the left
    // edge 10, and 20 and 21 from the right edge, which is itself exclusive.
    Draw3DFrame(&dc, RECT{10, 10, 20, 20});
    EXPECT_EQ(dc.GetPixel(8, 8), RGB(128, 128, 128));
    EXPECT_EQ(dc.GetPixel(9, 9), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(21, 21), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(20, 20), RGB(128, 128, 128));
    Draw3DSeparator(&dc, RECT{0, 25, 30, 36});
    // The separator is a dark row directly above a light one, near the middle of the height from
    // 25 to 36.
    EXPECT_EQ(dc.GetPixel(0, 29), RGB(128, 128, 128));
    EXPECT_EQ(dc.GetPixel(29, 30), RGB(255, 255, 255));
}

TEST(DisplayPalette, NoneAbove8BitsAndAnimationKeepsTheBuffer) {
    const kestrova::test::InstalledDrawingHost drawing;
    CDib256 main_pic, screen_pic;
    ScreenSurface::instance().set_format({640, 480, 16});
    // Above 8 bits no palette is made, and the global pointer stays null.
    EXPECT_FALSE(MakeDisplayPalette(&main_pic, &screen_pic));
    EXPECT_EQ(g_pDisplayPalette, nullptr);

    ScreenSurface::instance().set_format({640, 480, 8});
    SystemPalette::instance().reset();
    // RGBQUAD lists blue first, so entry i is pure green of strength i; entry 60 then reads 0x3C
    // in the green byte.
    for (int i = 0; i < 256; ++i) screen_pic.GetColorTable()[i] = RGBQUAD{0, BYTE(i), 0, 0};
    CDibDC dc;
    ASSERT_TRUE(dc.Create(64, 48, 8));
    ASSERT_TRUE(MakeDisplayPalette(&main_pic, &screen_pic));
    ASSERT_NE(g_pDisplayPalette, nullptr);
    std::array<uint32_t, 256> rgb{};
    SystemPalette::instance().rgb_table(rgb, nullptr);
    EXPECT_EQ(rgb[60], 0x00003C00u);  // screen range from the screen picture
    PALETTEENTRY saved[140];
    BlackOutPalette(saved);
    SystemPalette::instance().rgb_table(rgb, nullptr);
    EXPECT_EQ(rgb[60], 0u);
    // The saved colours start at palette entry 10, so saved[50] holds entry 60, whose green is 60.
    EXPECT_EQ(saved[50].peGreen, 60);
    // The saved array is not passed in, so the screen colours must come back without it.
    dc.RestoreScreenPalette(HWND{});
    SystemPalette::instance().rgb_table(rgb, nullptr);
    EXPECT_EQ(rgb[60], 0x00003C00u);
}

}  // namespace
