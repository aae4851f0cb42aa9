// Peer check: pictures written by ImageMagick from one source picture
// decode here to the pixels ImageMagick itself decodes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "display/bitmaps/dib.h"
#include "platform/base/byte_order.h"
#include "tests/support/temp_folder.h"

namespace {

using kestrova::test::TempFolder;

// The command goes through the shell, so built-ins such as "command -v" work. Output is thrown
// away; only exit status 0 counts as success.
bool run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// A file that can't be opened gives an empty vector, not an error, so callers check the size
// before indexing.
std::vector<uint8_t> slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

class ImageMagickPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Leaving here keeps available_ false and folder_ null; SetUp then skips each test before
        // path() could dereference the null folder.
        if (!run("command -v convert")) return;
        folder_ = new TempFolder;
        // Odd width (37) so every depth has row padding.
        available_ = run("convert rose: -resize 37x23! " + path("src.png"));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        if (!available_) GTEST_SKIP() << "ImageMagick is not installed";
    }
    static std::string path(const std::string& name) { return (folder_->path() / name).string(); }
    // Writes the source in a format and returns ImageMagick's own RGB decoding of that file.
    static std::vector<uint8_t> make(const std::string& name, const std::string& options) {
        // The format prefix must come before the whole path: "BMP3:p8.bmp" splits into "BMP3:" and
        // "p8.bmp", giving "BMP3:<folder>/p8.bmp". Without a colon, npos + 1 wraps to 0, so the
        // prefix is empty and the whole name is the file.
        EXPECT_TRUE(run("convert " + path("src.png") + " " + options + " " + name.substr(0, name.find(':') + 1) + path(name.substr(name.find(':') + 1))));
        std::string file = path(name.substr(name.find(':') + 1));
        // The rgb: output is headerless: three bytes a pixel in red, green, blue order, top row
        // first, with no row padding.
        EXPECT_TRUE(run("convert " + file + " -depth 8 rgb:" + file + ".rgb"));
        return slurp(file + ".rgb");
    }
    static std::string file(const std::string& name) { return path(name.substr(name.find(':') + 1)); }

    static TempFolder* folder_;
    static bool available_;
};
TempFolder* ImageMagickPictures::folder_ = nullptr;
bool ImageMagickPictures::available_ = false;

// The decoded colour of pixel (x, y) of a picture read here.
RGBTRIPLE colour_at(CDib& d, int x, int y) {
    int bits = d.m_pInfo->bmiHeader.biBitCount;
    int h = d.GetHeight();
    // A positive biHeight means the bottom row is stored first, so y = 0 of 23 rows is stored row
    // 22; a negative one means top-down.
    int stored = d.m_pInfo->bmiHeader.biHeight < 0 ? y : h - 1 - y;
    const BYTE* row = d.m_pBits + static_cast<size_t>(stored) * d.GetBytesPerLine();
    if (bits == 24) return RGBTRIPLE{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    // Leftmost pixels sit in the high bits. For x = 5, 4 bits takes the low half of row[2], and 1
    // bit takes row[0] >> 2.
    int index = bits == 8 ? row[x] : bits == 4 ? ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4) : (row[x / 8] >> (7 - x % 8)) & 1;
    const RGBQUAD& q = d.GetColorTable()[index];
    return RGBTRIPLE{q.rgbBlue, q.rgbGreen, q.rgbRed};
}

void expect_same_pixels(CDib& d, const std::vector<uint8_t>& rgb) {
    ASSERT_EQ(d.GetWidth(), 37);
    ASSERT_EQ(d.GetHeight(), 23);
    // 2553 bytes, which keeps the indexing below in range. A failed ASSERT leaves only this
    // helper, not the calling test.
    ASSERT_EQ(rgb.size(), 37u * 23u * 3u);
    // Counting gives one failure per picture instead of up to 851.
    int wrong = 0;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            RGBTRIPLE c = colour_at(d, x, y);
            const uint8_t* e = &rgb[(static_cast<size_t>(y) * 37 + x) * 3];
            if (c.rgbtRed != e[0] || c.rgbtGreen != e[1] || c.rgbtBlue != e[2]) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

WORD bit_count_of(const std::string& f) {
    auto b = slurp(f);
    if (b.size() < 30) return 0;
    // The info header follows the 14-byte file header and starts with its own size. The 12-byte
    // form has 16-bit width and height, putting the bit count at 14 + 10 = 24; the longer forms
    // have it at 14 + 14 = 28.
    DWORD size = kestrova::load_le16(&b[14]);
    return size == 12 ? kestrova::load_le16(&b[24]) : kestrova::load_le16(&b[28]);
}

TEST_F(ImageMagickPictures, Bmp3OfEveryPaletteDepthAndTrueColour) {
    struct Case {
        std::string name, options;
        int bits;
        std::unique_ptr<CDib> (*make)();
    };
    std::vector<Case> cases = {
        {"BMP3:p8.bmp", "-colors 200 -type Palette", 8, [] { return std::unique_ptr<CDib>(new CDib256); }},
        {"BMP3:p4.bmp", "-colors 16 -type Palette", 4, [] { return std::unique_ptr<CDib>(new CDib16); }},
        {"BMP3:p1.bmp", "-monochrome", 1, [] { return std::unique_ptr<CDib>(new CDib2); }},
        {"BMP3:p24.bmp", "-type TrueColor", 24, [] { return std::unique_ptr<CDib>(new CDib24); }},
        {"BMP2:os2.bmp", "-colors 200 -type Palette", 8, [] { return std::unique_ptr<CDib>(new CDib256); }},
        {"BMP3:rle.bmp", "-colors 200 -type Palette -compress RLE", 8, [] { return std::unique_ptr<CDib>(new CDib256); }},
        {"PCX:p.pcx", "-colors 200 -type Palette", 8, [] { return std::unique_ptr<CDib>(new CDib256); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rgb = make(c.name, c.options);
        if (c.name.rfind("PCX", 0) != 0) {
            // Proves ImageMagick really wrote the depth this case is meant to exercise; PCX has no
            // BMP header to look in.
            ASSERT_EQ(bit_count_of(file(c.name)), c.bits);
        }
        std::unique_ptr<CDib> d = c.make();
        ASSERT_TRUE(d->ReadFile(file(c.name).c_str())) << "status " << d->m_nStatus;
        expect_same_pixels(*d, rgb);
    }
}

TEST_F(ImageMagickPictures, FactoriesReadTheFortyByteFormsAndPcx) {
    for (const char* name : {"BMP3:f8.bmp", "BMP3:f24.bmp", "BMP3:frle.bmp", "PCX:f.pcx"}) {
        SCOPED_TRACE(name);
        std::string n = name;
        std::string opts = n.find("24") != std::string::npos ? "-type TrueColor"
                           : n.find("rle") != std::string::npos ? "-colors 200 -type Palette -compress RLE"
                                                                  : "-colors 200 -type Palette";
        std::vector<uint8_t> rgb = make(n, opts);
        // The caller owns the returned picture.
        std::unique_ptr<CDib> d(CreateDibFromFile(file(n).c_str()));
        ASSERT_NE(d, nullptr);
        EXPECT_GT(d->m_pInfo->bmiHeader.biHeight, 0);  // rows made bottom-up
        expect_same_pixels(*d, rgb);
    }
}

TEST_F(ImageMagickPictures, DefaultBmpWithItsLongHeaderIsRefusedCleanly) {
    make("BMP:default.bmp", "-colors 200 -type Palette");
    auto bytes = slurp(file("BMP:default.bmp"));
    ASSERT_GT(bytes.size(), 18u);
    EXPECT_GT(kestrova::load_le16(&bytes[14]), 40);  // 108 or 124
    CDib256 d;
    EXPECT_FALSE(d.ReadFile(file("BMP:default.bmp").c_str()));
    EXPECT_EQ(d.m_nStatus, DIB_FILE_ERROR);
    // Nothing was read into d before, so 16 is the width a new CDib256 starts with.
    EXPECT_EQ(d.GetWidth(), 16);  // the previous picture stays
    EXPECT_EQ(CreateDibFromFile(file("BMP:default.bmp").c_str()), nullptr);
}

}  // namespace
