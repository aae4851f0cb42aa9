// The kit's home screen file "Acc" in a sprite screen, on the 640 and 1024
// pages at 8 bits and on a 16-bit copy: the pixels at places worked out from
// the file's own pictures, and the hover look.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "display/screens/sprite_button.h"
#include "screen_fixture.h"
#include "tools/kit/screen_source.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

struct AccCase {
    const char* file;  // in the program folder
    PageFormat page;
    int scale_num, scale_den;
};

uint32_t le32(const kit::Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Pixel (x, y) of a picture stored as BITMAPINFO + raw bottom-up DONNEES.
uint8_t stored_pixel(const kit::ScreenFile& f, const std::string& storage, int x, int y) {
    const kit::Bytes info = *f.read(storage + "/BITMAPINFO");
    const kit::Bytes rows = *f.read(storage + "/DONNEES");
    const int w = static_cast<int>(le32(info, 4)), h = static_cast<int>(le32(info, 8));
    const int bpl = (w + 3) & ~3;
    return rows.at(static_cast<size_t>(h - 1 - y) * bpl + x);
}

// Pixel (x, y) of the whole BMP in IMAGE.
uint8_t background_pixel(const kit::ScreenFile& f, int x, int y) {
    const kit::Bytes bmp = *f.read("IMAGE");
    const int w = static_cast<int>(le32(bmp, 18)), h = static_cast<int>(le32(bmp, 22));
    const int bpl = (w + 3) & ~3;
    return bmp.at(le32(bmp, 10) + static_cast<size_t>(h - 1 - y) * bpl + x);
}

class AccScreenTest : public ScreenTest, public ::testing::WithParamInterface<AccCase> {
protected:
    PageFormat page() const override { return GetParam().page; }
    int v(int x) const { return (x * GetParam().scale_num + GetParam().scale_den / 2) / GetParam().scale_den; }
    // What the screen shows for a palette index.
    uint32_t shows(uint8_t index) const {
        if (page().bits == 8) return index;
        // 5 bits a colour in the 16-bit picture, green widened to 6 on the screen.
        const kit::Rgb c = kit::display_palette()[index];
        const uint32_t g5 = c.g >> 3;
        return ((c.r >> 3) << 11) | (((g5 << 1) | (g5 >> 4)) << 5) | (c.b >> 3);
    }
    void SetUp() override {
        ScreenTest::SetUp();
        const fs::path bundle = fs::path(KESTROVA_BINARY_DIR) / "bundle";
        const int width = GetParam().page.width;
        const fs::path source = bundle / (width == 640 ? "L06Acc.ECR" : "L10Acc.ECR");
        ASSERT_TRUE(fs::exists(source)) << source;
        // The layout as the kit wrote it, to read the expected pixels from.
        file_ = kit::build_screen_file(fs::path(KESTROVA_SOURCE_DIR) / "sample/screens/Acc.json", width);
        const fs::path copy = files_.path() / GetParam().file;
        fs::copy_file(source, copy);
        host().course = TRUE;
        host().several_home_images = TRUE;
        host().video = TRUE;
        screen_ = new FileScreen(CString(copy.string().c_str()), {1, 2, 3});
        ASSERT_TRUE(frame().Show(screen_));
        pump();
    }
    // The screen point of picture pixel (x, y) of a button's state.
    POINT at(int button, const std::string& state, int x, int y) {
        const kit::Bytes info = *file_.read("Bouton" + std::to_string(button) + "/INFO");
        const kit::Bytes offset = *file_.read("Bouton" + std::to_string(button) + "/" + state + "/INFO");
        return POINT{static_cast<int>(le32(info, 4) + le32(offset, 1)) + x,
                     static_cast<int>(le32(info, 8) + le32(offset, 5)) + y};
    }
    TempFolder files_;
    kit::ScreenFile file_;
    FileScreen* screen_ = nullptr;
};

TEST_P(AccScreenTest, ShowsItsBackgroundButtonsAndKeyedSprite) {
    ASSERT_EQ(screen_->m_buttons.GetSize(), 11);
    // The background inside the banner, left of its text.
    const POINT b{v(105), v(120)};
    EXPECT_EQ(pixel(b.x, b.y), shows(background_pixel(file_, b.x, b.y)));
    // Every button's UP picture at its position plus its INFO offset (the
    // bevel's corner pixels: the face lies at the button's position, inside
    // a picture that spans the button's name too).
    for (int n = 1; n <= 11; ++n) {
        const std::string up = "Bouton" + std::to_string(n) + "/UP";
        const kit::Bytes offset = *file_.read(up + "/INFO");
        for (POINT q : {POINT{1, 1}, POINT{v(90), v(50)}}) {
            const int x = q.x - static_cast<int>(le32(offset, 1)), y = q.y - static_cast<int>(le32(offset, 5));
            const POINT p = at(n, "UP", x, y);
            EXPECT_EQ(pixel(p.x, p.y), shows(stored_pixel(file_, up, x, y))) << up << " " << q.x << "," << q.y;
        }
    }
    // The still sprite's key pixels show the background.
    const POINT corner{v(30), v(30)};
    EXPECT_EQ(pixel(corner.x, corner.y), shows(background_pixel(file_, corner.x, corner.y)));
    const POINT centre{v(30) + v(24), v(30) + v(24)};
    EXPECT_NE(pixel(centre.x, centre.y), shows(background_pixel(file_, centre.x, centre.y)));
}

TEST_P(AccScreenTest, HoverShowsTheFocusPictureAfterTheTick) {
    CBoutonDeSprite* choice = screen_->FindButton(3786);
    ASSERT_NE(choice, nullptr);
    const POINT p = at(1, "FOCUS", v(90), v(50));
    // Inject the move without the screen seeing it, as when the cursor comes
    // from another window: the hover tick finds it.
    ::SetCursorPos(p.x, p.y);
    advance(200);
    EXPECT_EQ(choice->m_nState, CBoutonDeSprite::kFocus);
    EXPECT_EQ(pixel(p.x, p.y), shows(stored_pixel(file_, "Bouton1/FOCUS", v(90), v(50))));
}

INSTANTIATE_TEST_SUITE_P(Pages, AccScreenTest,
                         ::testing::Values(AccCase{"L06Acc.ECR", {640, 480, 8}, 1, 1},
                                           AccCase{"L10Acc.ECR", {1024, 768, 8}, 8, 5},
                                           AccCase{"E06Acc.ECR", {640, 480, 16}, 1, 1}),
                         [](const auto& info) { return std::string(info.param.file).substr(0, 3); });

}  // namespace
}  // namespace kestrova::test
