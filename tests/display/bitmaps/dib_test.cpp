// CDib: the depth classes, headers, pixel addressing, copies with a colour
// key, SpriteRle and PCX decoding, and bad data refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "display/bitmaps/dib.h"
#include "platform/base/byte_order.h"
#include "platform/fs/mem_file.h"
#include "platform/storage/storage_api.h"
#include "platform/storage/tree_cache.h"
#include "tests/platform/storage/storage_test_util.h"
#include "tests/support/temp_folder.h"

namespace {

// Writes through GetPixelAddress, so only visible pixels change. The padding bytes at the end of a
// stored row keep what they held.
void fill(CDib256& d, BYTE v) {
    for (int y = 0; y < d.GetHeight(); ++y)
        for (int x = 0; x < d.GetWidth(); ++x) *d.GetPixelAddress(x, y) = v;
}

// Each picture is checked straight after construction with no call to Create, so the size, status
// and colour table tested here are the ones the constructors give.
TEST(Dib, NewPicturesAreValidWithTheirClassTables) {
    CDib256 d;
    EXPECT_EQ(d.m_nStatus, DIB_VALID);
    EXPECT_EQ(d.GetWidth(), 16);
    EXPECT_EQ(d.m_nTransparent, -1);
    EXPECT_EQ(d.GetColorTable()[77].rgbRed, 77);
    CDib16 n;
    // Sixteen greys spread evenly from 0 to 255 lie 17 apart, so entry 3 has 3 * 17 = 51.
    EXPECT_EQ(n.GetColorTable()[3].rgbGreen, 51);
    CDib2 m;
    EXPECT_EQ(m.GetColorTable()[1].rgbBlue, 255);
    CDib32 t;
    EXPECT_EQ(t.GetColorCount(), 0);
    // 256 table entries of 4 bytes add 1024 to the 40-byte header. The 32-bit picture below has no
    // table, so its header is the bare 40 bytes.
    EXPECT_EQ(GetDibHeaderSize(&d.m_pInfo->bmiHeader), 40 + 1024);
    EXPECT_EQ(GetDibHeaderSize(&t.m_pInfo->bmiHeader), 40);
}

TEST(Dib, PixelAddressesCountRowsFromTheTop) {
    CDib256 d;
    // Rows of a DIB are padded to a multiple of 4 bytes, so ten 8-bit pixels take 12. Rows are
    // stored bottom first, which puts the top row after three others, at 3 * 12 = 36.
    d.Create(10, 4);
    EXPECT_EQ(d.GetPixelAddress(0, 0) - d.m_pBits, 36);  // fourth stored row, 12 bytes each
    CDib16 n;
    // Two 4-bit pixels share a byte. Pixel 2 is the high nibble of the second byte and pixel 3 the
    // low one, so the single write below sets both.
    n.Create(4, 1);
    *n.GetPixelAddress(2, 0) = 0x93;
    // GetPixel answers in 8-bit terms: nibble 9 becomes 240 + 9 = 249, while nibble 3 stays 3.
    EXPECT_EQ(n.GetPixel(2, 0), 249);  // nibble 9 at the system palette's place
    EXPECT_EQ(n.GetPixel(3, 0), 3);
    CDib2 m;
    // Nine pixels need a second byte, and pixel 8 is the top bit of it, hence 0x80. GetPixel gives
    // 255 for a set bit, not 1.
    m.Create(9, 1);
    *m.GetPixelAddress(8, 0) = 0x80;
    EXPECT_EQ(m.GetPixel(8, 0), 255);
    EXPECT_TRUE(m.IsPixelSet(8, 0));
    d.Create(3, 3);
    *d.GetPixelAddress(1, 1) = 37;
    // The key is stored as the index found at the pixel with 0x01000000 added, the form
    // PALETTEINDEX gives. This tells index 37 from a plain colour value of 37.
    d.SetTransparentFromPixel(1, 1);
    EXPECT_EQ(d.m_nTransparent, 0x01000000 + 37);
}

TEST(Dib, FlipRowsTurnsTopDownRowsAround) {
    CDib256 d;
    d.Create(4, 3);
    // Rows 4 pixels wide have no padding, so stored row r starts at byte r * 4 and is marked there
    // with its own number.
    for (int r = 0; r < 3; ++r) d.m_pBits[r * 4] = BYTE(r);
    d.FlipRows();
    EXPECT_EQ(d.m_pBits[0], 0);  // positive height: unchanged
    // A negative height in a DIB header says that the rows are stored top first. Only then does
    // FlipRows move them: rows 0 and 2 change places, and the height becomes positive so that
    // header and rows agree again.
    d.SetHeight(-3);
    d.FlipRows();
    EXPECT_EQ(d.m_pInfo->bmiHeader.biHeight, 3);
    EXPECT_EQ(d.m_pBits[0], 2);
    EXPECT_EQ(d.m_pBits[8], 0);
}

// Copy with a colour key, hand-worked: the key pixels keep the destination.
TEST(DibCopy, ColourKeyLeavesKeyPixelsAndClipsAtEveryEdge) {
    CDib256 src;
    src.Create(4, 4);
    // The diagonal holds the key 5. The other pixels run from 11 at (1, 0) to 24 at (2, 3), so
    // none of them can be mistaken for the key.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) *src.GetPixelAddress(x, y) = BYTE(x == y ? 5 : 10 + 4 * y + x);
    struct Case {
        int dx, dy;
    };
    // Inside, and hanging over each edge and corner.
    const Case cases[] = {{2, 2}, {-2, 3}, {3, -2}, {6, 3}, {3, 6}, {-3, -3}, {7, 7}, {-4, 0}, {8, 0}};
    // A fresh destination is used for each position, so that pixels of an earlier copy cannot hide
    // a missing one. At (-4, 0) the whole source falls left of the picture, and at (-3, -3) the
    // one pixel inside is a key pixel, so both leave the destination as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        CDib256 dst;
        dst.Create(9, 9);
        // 200 does not occur in the source, so a pixel that reads 200 was not written.
        fill(dst, 200);
        // The key is palette index 5 in its flagged form. The null background means that key
        // pixels leave the destination alone.
        dst.Copy(c.dx, c.dy, 4, 4, &src, 0, 0, 0x01000005, nullptr);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                // Each destination pixel is traced back to the source. For the position (-2, 3),
                // pixel (0, 3) comes from source (2, 0) and must be 12.
                int sx = x - c.dx, sy = y - c.dy;
                BYTE want = 200;
                if (sx >= 0 && sx < 4 && sy >= 0 && sy < 4 && sx != sy) want = BYTE(10 + 4 * sy + sx);
                ASSERT_EQ(dst.GetPixel(x, y), want) << x << "," << y;
            }
    }
}

// Rows long enough for the block-wise paths: stretches of key pixels, of
// opaque pixels and of both mixed, at every offset and width, and keys next
// to the byte values a word-wise compare could confuse with them.
TEST(DibCopy, ColourKeyOnWideRowsKeepsThePixelRule) {
    const int w = 150;
    // 0 and 0xFF are the ends of the byte range, and 0x7F and 0x80 lie on either side of the top
    // bit, where carries between neighbouring bytes in a word would show.
    for (int key : {0, 5, 0x7F, 0x80, 0xFF}) {
        SCOPED_TRACE(key);
        CDib256 src;
        src.Create(w, 2);
        // Row 1 is row 0 mirrored, so it begins with the mixed stretch and ends with the key
        // stretch. Even the narrow copies, which see only key pixels in row 0, therefore meet
        // mixed pixels.
        for (int x = 0; x < w; ++x) {
            // In the middle stretch the values are key + 1 to key + 3, wrapped to a byte, so they
            // never equal the key. In the mixed one with key 5, x = 80 gives 5, x = 81 gives 0x85,
            // which differs only in the top bit, and x = 82 gives 6.
            int v;
            if (x < 40) v = key;                                                  // all key
            else if (x < 80) v = (key + 1 + x % 3) & 0xFF;                          // no key
            else v = (x % 5 == 0) ? key : (x % 2 ? key ^ 0x80 : (key + 1) & 0xFF);  // mixed
            *src.GetPixelAddress(x, 0) = BYTE(v);
            *src.GetPixelAddress(w - 1 - x, 1) = BYTE(v);
        }
        for (int dx : {0, 3}) {
            // None of these widths is a multiple of 8, so a copy that works in blocks has some
            // pixels left over at the end of a row.
            for (int width : {150, 147, 31, 17, 9}) {
                CDib256 dst;
                // Three columns more than the source leave room for the full width at dx 3 without
                // clipping, and show any write past the right edge.
                dst.Create(w + 3, 2);
                // 0x33 is not among the source values for any of the five keys, so it marks pixels
                // that were not written.
                fill(dst, 0x33);
                dst.Copy(dx, 0, width, 2, &src, 0, 0, 0x01000000 | key, nullptr);
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < w + 3; ++x) {
                        // The expected value comes from the plain rule, pixel by pixel: inside the
                        // copied width and not the key means the source value, otherwise the fill.
                        int sx = x - dx;
                        BYTE want = 0x33;
                        if (sx >= 0 && sx < width && src.GetPixel(sx, y) != key) want = src.GetPixel(sx, y);
                        ASSERT_EQ(dst.GetPixel(x, y), want) << "dx " << dx << " width " << width << " at " << x << "," << y;
                    }
            }
        }
    }
}

TEST(DibCopy, SourceRectanglesOutsideTheirPictureAreClippedToo) {
    CDib256 src, dst;
    src.Create(4, 4);
    fill(src, 9);
    dst.Create(4, 4);
    fill(dst, 1);
    // Source columns and rows 2 and 3 are all that is left of the 4 x 4 rectangle, and they land
    // at destination 0 and 1. Pixel (2, 2) is thus the first one on the diagonal that must stay 1.
    // The key of -1 means no transparency.
    dst.Copy(0, 0, 4, 4, &src, 2, 2, -1, nullptr);  // only a 2 x 2 corner exists
    EXPECT_EQ(dst.GetPixel(1, 1), 9);
    EXPECT_EQ(dst.GetPixel(2, 2), 1);
    dst.Copy(0, 0, 0, 4, &src, 0, 0, -1, nullptr);   // zero width changes nothing
    // The rectangle runs from -9 to -6 in both directions and never meets the source picture.
    dst.Copy(0, 0, 4, 4, &src, -9, -9, -1, nullptr);  // nothing left
    EXPECT_EQ(dst.GetPixel(3, 3), 1);
}

TEST(DibCopy, BackgroundShowsThroughAtTheDestinationPosition) {
    CDib256 src, dst, bg;
    src.Create(2, 1);
    *src.GetPixelAddress(0, 0) = 5;
    *src.GetPixelAddress(1, 0) = 6;
    dst.Create(6, 3);
    bg.Create(6, 3);
    fill(dst, 0);
    // Only row 2 of the background is numbered, each pixel by its column, so the value that shows
    // through tells which position it was read from.
    for (int x = 0; x < 6; ++x) *bg.GetPixelAddress(x, 2) = BYTE(100 + x);
    dst.Copy(3, 2, 2, 1, &src, 0, 0, 5, &bg);  // a bare index counts like 0x01000005
    // The key pixel is column 0 of the source but lands in column 3, and 103 shows that the
    // background is read at column 3. The next pixel, 6, is opaque and hides the background.
    EXPECT_EQ(dst.GetPixel(3, 2), 103);
    EXPECT_EQ(dst.GetPixel(4, 2), 6);
}

TEST(DibCopy, ConvertsIndicesToDeeperPictures) {
    CDib256 src;
    src.Create(3, 1);
    RGBQUAD* t = src.GetColorTable();
    // RGBQUAD lists blue, green, red, so entry 2 below is blue 24, green 16, red 8.
    t[1] = RGBQUAD{255, 255, 255, 0};
    t[2] = RGBQUAD{24, 16, 8, 0};
    // With 5 bits for each part, values below 8 drop to 0. Entries 5 and 7 both become black in 16
    // bits but stay different in 24.
    t[5] = RGBQUAD{1, 2, 3, 0};
    t[7] = RGBQUAD{0, 1, 2, 0};  // the same 5-5-5 colour as entry 5
    *src.GetPixelAddress(0, 0) = 1;
    *src.GetPixelAddress(1, 0) = 2;
    *src.GetPixelAddress(2, 0) = 7;
    CDib64K d16;
    d16.Create(3, 1);
    // Three 16-bit pixels take 6 bytes, padded to 8. The 0xAA filling shows which pixels the copy
    // leaves out.
    std::memset(d16.m_pBits, 0xAA, 8);
    d16.Copy(0, 0, 3, 1, &src, 0, 0, 0x01000005, nullptr);
    const BYTE* p = d16.GetPixelAddress(0, 0);
    EXPECT_EQ(p[0], 0xFF);
    EXPECT_EQ(p[1], 0x7F);
    // Blue 24, green 16 and red 8 lose their low three bits and become 3, 2 and 1: 1 * 1024 + 2 *
    // 32 + 3 = 0x0443. White gives 0x7FFF, low byte first.
    EXPECT_EQ(kestrova::load_le16(p + 2), 0x0443);
    EXPECT_EQ(p[4], 0xAA);  // entry 7 is transparent in 16 bits
    CDib24 d24;
    d24.Create(3, 1);
    d24.Copy(0, 0, 3, 1, &src, 0, 0, 0x01000005, nullptr);
    // A 24-bit pixel is stored blue, green, red, so byte 1 is the green of entry 7, which is 1.
    EXPECT_EQ(d24.GetPixelAddress(2, 0)[1], 1);  // but not in 24 bits
}

TEST(DibCopy, OneBitSourcesPaintTheirClearBits) {
    CDib2 mask;
    mask.Create(8, 1);
    *mask.GetPixelAddress(0, 0) = 0x0F;
    CDib256 dst;
    dst.Create(8, 1);
    fill(dst, 50);
    // 0x0F has its four left bits clear and its four right bits set. Clear bits are painted as
    // index 0, and set bits leave the 50, although no key is passed.
    dst.Copy(0, 0, 8, 1, &mask, 0, 0, -1, nullptr);
    EXPECT_EQ(dst.GetPixel(0, 0), 0);
    EXPECT_EQ(dst.GetPixel(7, 0), 50);
}

// A read-only stream over bytes in memory. The reference counts are constant and Release deletes
// nothing, so the object can live on the stack of a test and must outlast its users.
struct MemStream : IStream {
    std::vector<BYTE> data;
    size_t pos = 0;
    explicit MemStream(std::vector<BYTE> d) : data(std::move(d)) {}
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // At the end of the data this still returns S_OK with a smaller count, 0 when nothing is left.
    // A reader notices the end only through the count.
    HRESULT Read(void* pv, ULONG cb, ULONG* got) override {
        ULONG n = static_cast<ULONG>(std::min<size_t>(cb, data.size() - pos));
        std::memcpy(pv, data.data() + pos, n);
        pos += n;
        if (got) *got = n;
        return S_OK;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_FAIL; }
    // Origin 0 counts from the start, 1 from the present position, and any other value from the
    // end.
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* out) override {
        int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(pos) : static_cast<int64_t>(data.size());
        pos = static_cast<size_t>(base + move.QuadPart);
        if (out) out->QuadPart = pos;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_FAIL; }
    HRESULT Commit(DWORD) override { return S_OK; }
    // Only the size is filled in. The other fields, the name among them, stay zero.
    HRESULT Stat(STATSTG* st, DWORD) override {
        *st = STATSTG{};
        st->cbSize.QuadPart = data.size();
        return S_OK;
    }
};

TEST(SpriteRle, ExpandsRowsAndStaysInsideThePicture) {
    CDib256 d;
    d.Create(4, 2);
    // The transparent index is set before the rows are expanded, because pixels that the data
    // skips are filled with it, as (2, 0) shows below.
    d.SetTransparent(0x01000000 + 200);
    MemStream s({0x42, 0x0A, 0x0B, 0xC1, 0x00, 0x01, 0x84, 0x07, 0x00});
    ASSERT_TRUE(d.LoadBits(&s, TRUE, TRUE));
    EXPECT_EQ(d.GetPixel(0, 0), 10);
    EXPECT_EQ(d.GetPixel(1, 0), 11);
    EXPECT_EQ(d.GetPixel(2, 0), 200);
    EXPECT_EQ(d.GetPixel(3, 1), 7);
    // Counts past the width and a stream that stops early write nothing outside.
    CDib256 e;
    e.Create(2, 2);
    MemStream bad({0x7F, 1, 2, 3, 0xBF});
    // Data that ends early is not an error here: LoadBits returns TRUE and the pixels that fitted
    // stay, such as the 2 at (1, 0).
    EXPECT_TRUE(e.LoadBits(&bad, TRUE, TRUE));
    EXPECT_EQ(e.GetPixel(1, 0), 2);
}

TEST(SpriteRle, CopyFromCompressedRowsLeavesSkippedPixels) {
    CDib256 sprite;
    sprite.Create(4, 1);
    MemStream s({0x42, 0x0A, 0x0B, 0xC1, 0x00, 0x01});
    // With FALSE as the last argument the rows stay compressed in memory, and m_bRleBits records
    // it. Such a picture is drawn with CopyFromRle.
    ASSERT_TRUE(sprite.LoadBits(&s, TRUE, FALSE));
    EXPECT_TRUE(sprite.m_bRleBits);
    CDib256 dst;
    dst.Create(6, 2);
    fill(dst, 99);
    // The zeros after the position do not make the copy empty. The sprite has four columns and
    // three fit from x = 3, and the last of these is a skipped pixel, so (5, 1) keeps its 99.
    dst.CopyFromRle(3, 1, 0, 0, &sprite, 0, 0, -1, nullptr);  // hangs over the right edge
    EXPECT_EQ(dst.GetPixel(3, 1), 10);
    EXPECT_EQ(dst.GetPixel(4, 1), 11);
    EXPECT_EQ(dst.GetPixel(5, 1), 99);
}

// Puts a 128-byte PCX header before run data that the caller has already coded, so a test can hand
// in runs an encoder would not make. Sizes go into single bytes, which limits width and height to
// 256 and bytes per line to 255.
std::vector<BYTE> pcx(int width, int height, int bpl, const std::vector<BYTE>& runs, bool palette = true) {
    std::vector<BYTE> f(128, 0);
    f[0] = 0x0A;
    f[1] = 5;
    f[2] = 1;
    f[3] = 8;
    // PCX holds the last column and row, not the counts, hence the minus one.
    f[8] = BYTE(width - 1);
    f[10] = BYTE(height - 1);
    f[65] = 1;
    f[66] = BYTE(bpl);
    for (BYTE b : runs) f.push_back(b);
    if (palette) {
        f.push_back(0x0C);
        // Dividing by 3 repeats each number for red, green and blue, so entry 3 is the grey (3, 3,
        // 3).
        for (int i = 0; i < 3 * 256; ++i) f.push_back(BYTE(i / 3));
    }
    return f;
}

TEST(Pcx, RunsAreCutAtTheEndOfTheirLine) {
    // Width 5, bytes per line 6: rows of 8 bytes; a run of 5 starting 2
    // before the end of the first line writes 2 and is dropped.
    std::vector<BYTE> runs = {1, 2, 3, 4, 0xC5, 7, 9, 9, 9, 9, 9, 9};
    auto bytes = pcx(5, 2, 6, runs);
    CMemFile f(bytes.data(), static_cast<UINT>(bytes.size()));
    CDib256 d;
    ASSERT_TRUE(d.ReadPcx(&f));
    // The file has 6 bytes for each line, but the picture's rows are 8 bytes long, so lines cannot
    // be copied as one block.
    EXPECT_EQ(d.GetBytesPerLine(), 8);
    EXPECT_EQ(d.GetPixel(4, 0), 7);
    // Had the other three bytes of the run been carried into the next line, this pixel would be 7.
    EXPECT_EQ(d.GetPixel(0, 1), 9);
    EXPECT_EQ(d.GetColorTable()[3].rgbRed, 3);
}

TEST(Pcx, BadHeadersAreRefusedAndKeepThePicture) {
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    std::vector<Case> cases = {
        {"lines shorter than the width", pcx(8, 2, 4, {1, 2, 3, 4})},
        {"no palette", pcx(2, 2, 2, {1, 2, 3, 4}, false)},
        {"truncated header", std::vector<BYTE>{0x0A, 5, 1}},
    };
    auto two_planes = pcx(2, 2, 2, {1, 2, 3, 4});
    // Byte 65 of the header is the number of colour planes. The rest of the file stays well
    // formed, so the planes alone cause the refusal.
    two_planes[65] = 2;
    cases.push_back({"two planes", two_planes});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMemFile f(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
        CDib256 d;
        EXPECT_FALSE(d.ReadPcx(&f));
        EXPECT_EQ(d.m_nStatus, DIB_FILE_ERROR);
        // 16 is the width from the constructor. The status reports the error while the old picture
        // stays in place.
        EXPECT_EQ(d.GetWidth(), 16);
    }
}

// Builds an 8-bit BMP of zeros. off_delta shifts only the offset written in the header, and cut
// removes bytes from the end without correcting the header, so header and data disagree by a known
// amount.
std::vector<BYTE> bmp8(int width, int height, DWORD off_delta = 0, size_t cut = 0) {
    int stride = (width + 3) & ~3;
    std::vector<BYTE> f(14 + 40 + 1024 + static_cast<size_t>(stride) * height, 0);
    f[0] = 'B';
    f[1] = 'M';
    DWORD off = 14 + 40 + 1024 + off_delta;
    std::memcpy(&f[10], &off, 4);
    BITMAPINFOHEADER h{40, width, height, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(&f[14], &h, 40);
    f.resize(f.size() - cut);
    return f;
}

TEST(Bmp, SizesAndOffsetsAreCheckedAgainstTheData) {
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        bool ok;
    };
    auto huge = bmp8(4, 4);
    LONG big = 1 << 20;
    // The width lies 4 bytes into the info header. Four rows of 1,048,576 bytes are then claimed
    // where 16 bytes exist.
    std::memcpy(&huge[14 + 4], &big, 4);
    auto four_bit = bmp8(4, 4);
    four_bit[14 + 14] = 4;
    // A 5 x 3 picture has rows of 8 bytes and 24 bytes of pixels, so a cut of 4 leaves the last
    // row incomplete. The offset of 1078 + 5000 lies far beyond the 1102 bytes of the file.
    std::vector<Case> cases = {
        {"well formed", bmp8(5, 3), true},
        {"rows cut short", bmp8(5, 3, 0, 4), false},
        {"offset past the end", bmp8(5, 3, 5000), false},
        {"absurd width", huge, false},
        {"4-bit into an 8-bit picture", four_bit, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMemFile f(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
        CDib256 d;
        EXPECT_EQ(d.Read(&f), c.ok ? TRUE : FALSE);
        EXPECT_EQ(d.m_nStatus, c.ok ? DIB_VALID : DIB_FILE_ERROR);
    }
}

TEST(Factories, FormatErrorsThrowATypedException) {
    BITMAPINFOHEADER h{40, 2, 2, 1, 12, BI_RGB, 0, 0, 0, 0, 0};
    CMemFile f(reinterpret_cast<BYTE*>(&h), 40);
    // The path given to the memory file is what the exception message starts with.
    f.SetFilePath("INFO");
    try {
        CreateDibForBitCount(&f);
        // FAIL returns from the test, so a factory that does not throw stops the checks here.
        FAIL() << "no exception";
    } catch (CPictureException* e) {
        EXPECT_STREQ(e->m_strMessage.GetString(), "INFO: Unknown number of colors");
        // The exception is thrown as a pointer, so whoever catches it has to free it with Delete.
        e->Delete();
    }
    // Four bits is a known depth that this factory does not make, so the message differs from the
    // one for 12 bits.
    h.biBitCount = 4;
    CMemFile g(reinterpret_cast<BYTE*>(&h), 40);
    g.SetFilePath("INFO");
    try {
        CreateDibForBitCount(&g);
        FAIL() << "no exception";
    } catch (CPictureException* e) {
        EXPECT_STREQ(e->m_strMessage.GetString(), "INFO: Format not supported");
        e->Delete();
    }
    std::vector<BYTE> junk = {'X', 'Y', 0, 0};
    CMemFile j(junk.data(), 4);
    j.SetFilePath("junk");
    try {
        CreateDibFromImage(&j);
        FAIL() << "no exception";
    } catch (CPictureException* e) {
        EXPECT_STREQ(e->m_strMessage.GetString(), "junk: File type unknown");
        e->Delete();
    }
}

TEST(Dib, MapToPaletteSendsTheKeyTo200) {
    CDib256 d;
    d.Create(2, 1);
    *d.GetPixelAddress(0, 0) = 5;
    *d.GetPixelAddress(1, 0) = 6;
    // The key has to be known before the mapping. Treated as an ordinary grey, index 5 would go to
    // entry 250 of the reversed ramp.
    d.SetTransparent(0x01000005);
    std::vector<BYTE> buf(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) lp->palPalEntry[i] = PALETTEENTRY{BYTE(255 - i), BYTE(255 - i), BYTE(255 - i), 0};
    CPalette pal;
    pal.CreatePalette(lp);
    ASSERT_TRUE(d.MapToPalette(&pal));
    EXPECT_EQ(d.GetPixel(0, 0), 200);
    EXPECT_EQ(d.GetPixel(1, 0), 249);  // grey 6 is entry 249 of the reversed ramp
    // 0xC8 is 200: the stored key moves along with its pixels, so the picture stays transparent in
    // the same places.
    EXPECT_EQ(d.m_nTransparent, 0x010000C8);
}

}  // namespace

namespace {

using kestrova::test::Ref;
using kestrova::test::W;

// The count of references a COM object has, read without changing it.
ULONG references(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

TEST(PictureStreams, TheFactoriesGiveTheStreamBackAsTheyFoundIt) {
    kestrova::test::TempFolder folder;
    const std::u16string path = W((folder.path() / "screen.cfb").string());
    // A picture header stream and a whole BMP file stream, as screen files hold them.
    BITMAPINFOHEADER h{40, 2, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    // The stream has no 14-byte file header, only the info header and 256 zeroed table entries.
    std::string header(reinterpret_cast<const char*>(&h), 40);
    header += std::string(1024, '\0');
    // The 8 bytes at the end are two rows of 2 pixels, each padded to 4 bytes.
    std::string file = "BM" + std::string(12, '\0') + header + std::string(8, '\x05');
    const uint32_t size = static_cast<uint32_t>(file.size()), offset = 14 + 40 + 1024;
    std::memcpy(&file[2], &size, 4);
    std::memcpy(&file[10], &offset, 4);
    {
        // The inner block releases the storage before the file is opened again below, since it was
        // created for exclusive use.
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, root.out()), S_OK);
        ASSERT_EQ(kestrova::test::write_stream(root.get(), "BITMAPINFO", header), S_OK);
        ASSERT_EQ(kestrova::test::write_stream(root.get(), "IMAGE", file), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    const struct {
        const char* stream;
        CDib* (*make)(IStream*);
    } cases[] = {{"BITMAPINFO", CreateDibFromStream}, {"IMAGE", CreateDibFromImageStream}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream);
        {
            Ref<IStorage> root;
            ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, root.out()), S_OK);
            Ref<IStream> stream;
            ASSERT_EQ(root->OpenStream(W(c.stream).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.out()), S_OK);
            const ULONG before = references(stream.get());
            std::unique_ptr<CDib> d(c.make(stream.get()));
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->GetWidth(), 2);
            // The picture is still alive here, so equal counts show that neither the factory nor
            // the picture keeps a reference to the stream.
            EXPECT_EQ(references(stream.get()), before);
        }
        // Every reference given back, the file is free for writing again.
        Ref<IStorage> writer;
        EXPECT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, writer.out()), S_OK);
    }
}

// A bitmap file of 2 x 2 pixels of 8 bits, its two rows of 4 bytes as given
// (top-down when `height` is negative).
std::string bitmap_file(int height, const std::string& rows) {
    BITMAPINFOHEADER h{40, 2, height, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    std::string file = "BM" + std::string(12, '\0') + std::string(reinterpret_cast<const char*>(&h), 40) +
                       std::string(1024, '\0') + rows;
    const uint32_t size = static_cast<uint32_t>(file.size()), offset = 14 + 40 + 1024;
    std::memcpy(&file[2], &size, 4);
    std::memcpy(&file[10], &offset, 4);
    return file;
}

// A screen's picture is decoded once while its file is unchanged; each
// caller gets its own copy, and a changed file is decoded again.
TEST(PictureStreams, AKeptPictureIsACopyAndAChangedFileIsDecodedAgain) {
    kestrova::test::TempFolder folder;
    kestrova::storage::forget_cached_trees();
    // The former age is kept so that the end of the test can put it back.
    const time_t age = kestrova::storage::set_trusted_file_age(0);  // keep the files just written
    const std::u16string path = W((folder.path() / "screen.cfb").string());
    auto write_screen = [&](const std::string& image) {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, root.out()), S_OK);
        ASSERT_EQ(kestrova::test::write_stream(root.get(), "IMAGE", image), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    };
    // The picture's rows, bottom row first as a picture holds them.
    auto decode = [&]() -> std::string {
        Ref<IStorage> root;
        // Failures come back as marker strings because ASSERT macros need a function that returns
        // nothing. The comparison in the caller then names the step that failed.
        if (StgOpenStorage(path.c_str(), nullptr, STGM_PRIORITY, nullptr, 0, root.out()) != S_OK) return "<open>";
        Ref<IStream> stream;
        if (root->OpenStream(u"IMAGE", nullptr, STGM_SHARE_EXCLUSIVE, 0, stream.out()) != S_OK) return "<stream>";
        std::unique_ptr<CDib> d(CreateDibFromImageStream(stream.get()));
        if (!d || !d->m_pBits || d->GetHeight() != 2) return "<picture>";
        // A file stored top-down must arrive with a positive height too, so its rows have been
        // turned round by now.
        EXPECT_GT(d->m_pInfo->bmiHeader.biHeight, 0);
        std::string rows(reinterpret_cast<const char*>(d->m_pBits), 8);
        // If this memory were shared with the kept picture, the next decode would return these
        // 0xEE bytes.
        std::memset(d->m_pBits, 0xEE, 8);  // drawn on by its screen
        return rows;
    };
    // For height -2 the file's first four bytes, ABCD, are the top row. Held bottom row first, the
    // picture reads EFGHABCD.
    const struct {
        int height;
        const char* rows;
        const char* changed;
        const char* held;  // bottom row first
        const char* held_changed;
    } cases[] = {
        {2, "ABCDEFGH", "abcdefgh", "ABCDEFGH", "abcdefgh"},
        {-2, "ABCDEFGH", "abcdefgh", "EFGHABCD", "efghabcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        write_screen(bitmap_file(c.height, c.rows));
        // The second decode can be answered from the kept picture and must give the same rows,
        // although the first copy was overwritten.
        EXPECT_EQ(decode(), c.held);
        EXPECT_EQ(decode(), c.held);
        // The new image is exactly as long as the old one, so the stream's size gives no hint of
        // the change.
        write_screen(bitmap_file(c.height, c.changed));
        EXPECT_EQ(decode(), c.held_changed);
        EXPECT_EQ(decode(), c.held_changed);
    }
    kestrova::storage::set_trusted_file_age(age);
    kestrova::storage::forget_cached_trees();
}

}  // namespace
