// Every picture the kit writes, read by ImageMagick, shows exactly the kit's
// indexed picture through the palette of the program folder's "palette.bmp".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/byte_order.h"
#include "tests/support/temp_folder.h"
#include "tools/kit/bmp_writer.h"
#include "tools/kit/course_folder.h"
#include "tools/kit/output_files.h"
#include "tools/kit/pcx_writer.h"
#include "tools/kit/run_tool.h"

namespace kestrova::kit {
namespace {

std::string convert_program() {
    // /usr/bin/convert is ImageMagick's; a stand-in of the same name may come first on PATH.
    return std::filesystem::exists("/usr/bin/convert") ? "/usr/bin/convert" : "convert";
}

// The colour table of an 8-bit BMP with a 40-byte header, as the display code reads it.
Palette read_palette_bmp(const std::filesystem::path& path) {
    auto bytes = read_bytes(path);
    EXPECT_TRUE(bytes && bytes->size() >= 54 + 1024);
    Palette p{};
    if (!bytes || bytes->size() < 54 + 1024) return p;
    for (int i = 0; i < 256; ++i) {
        const size_t at = 54 + 4 * i;
        p[i] = {(*bytes)[at + 2], (*bytes)[at + 1], (*bytes)[at]};
    }
    return p;
}

// Writes the picture in the format and compares ImageMagick's RGB pixels.
void expect_outside_reader_agrees(const IndexedPicture& picture, bool bmp, const Palette& palette,
                                  const std::filesystem::path& file) {
    write_output(file, bmp ? write_bmp8(picture, palette) : write_pcx8(picture, palette));
    auto rgb = capture_tool({convert_program(), file.string(), "-depth", "8", "rgb:-"});
    ASSERT_TRUE(rgb) << "ImageMagick could not read " << file;
    ASSERT_EQ(rgb->size(), static_cast<size_t>(picture.width) * picture.height * 3) << file;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Rgb want = palette[picture.at(x, y)];
            const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
            const Rgb got{static_cast<uint8_t>((*rgb)[at]), static_cast<uint8_t>((*rgb)[at + 1]),
                          static_cast<uint8_t>((*rgb)[at + 2])};
            ASSERT_EQ(got, want) << file << " at " << x << "," << y;
        }
}

class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        write_output(folder.path() / "palette.bmp", write_palette_bmp(display_palette()));
        palette = read_palette_bmp(folder.path() / "palette.bmp");
    }
    test::TempFolder folder;
    Palette palette{};
};

TEST_F(PicturesTest, SampleCoursePicturesReadBackThroughThePalette) {
    int checked = 0;
    for (const char* name : {"ANG10001.json", "ANG10002.json"}) {
        const auto source = load_course_source(std::filesystem::path(KESTROVA_SOURCE_DIR) / "sample/courses" / name);
        for (const CoursePicture& p : course_pictures(source)) {
            expect_outside_reader_agrees(draw_course_picture(p), p.bmp, palette, folder.path() / source.folder / p.path);
            ++checked;
        }
    }
    EXPECT_GE(checked, 10);
}

// Runs longer than 63, values that need a run of one (0xC0 and up), an odd
// width (PCX lines are padded to even, BMP rows to four) and one pixel wide.
TEST_F(PicturesTest, EncodingEdgesReadBackThroughThePalette) {
    for (int width : {1, 7, 130}) {
        IndexedPicture p;
        p.width = width;
        p.height = 5;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t v = 0;
                if (y == 0) v = 0xC0 + x % 64;  // literal values with the run bits set
                if (y == 1) v = 0xFF;            // one run across the whole line
                if (y == 2) v = static_cast<uint8_t>(x % 2 ? 10 : 246);
                if (y == 3) v = static_cast<uint8_t>(x < 64 ? 0xC1 : 3);
                if (y == 4) v = static_cast<uint8_t>(x * 2);
                p.pixels.push_back(v);
            }
        for (bool bmp : {false, true})
            expect_outside_reader_agrees(p, bmp, palette,
                                         folder.path() / ("edge" + std::to_string(width) + (bmp ? ".bmp" : ".pcx")));
    }
}

TEST_F(PicturesTest, PaletteFileKeepsTheDisplayRules) {
    auto bytes = read_bytes(folder.path() / "palette.bmp");
    ASSERT_TRUE(bytes);
    auto u32 = [&](size_t at) { return load_le32(bytes->data() + at); };
    EXPECT_EQ(u32(2), bytes->size());  // bfSize
    EXPECT_EQ(u32(10), 54u + 1024u);   // bfOffBits: the rows after the whole table
    EXPECT_EQ(u32(14), 40u);           // biSize
    EXPECT_EQ((*bytes)[28], 8);        // biBitCount
    EXPECT_EQ(u32(30), 0u);            // BI_RGB
    EXPECT_EQ(u32(46), 0u);            // biClrUsed
    const Rgb black{0, 0, 0};
    EXPECT_EQ(palette[0], black);
    EXPECT_EQ(palette[255], (Rgb{255, 255, 255}));
    EXPECT_EQ(palette[7], (Rgb{192, 192, 192}));
    for (int i = 243; i <= 245; ++i) EXPECT_EQ(palette[i], black);
    EXPECT_EQ(palette[246], (Rgb{255, 251, 240}));
    EXPECT_EQ(palette[247], (Rgb{160, 160, 164}));
    EXPECT_EQ(palette[248], (Rgb{128, 128, 128}));
    // No picture may use the free entry, even for its own colour.
    EXPECT_NE(nearest_index(palette, palette[kFreeIndex]), kFreeIndex);
    EXPECT_EQ(nearest_index(palette, black), 0);
}

}  // namespace
}  // namespace kestrova::kit
