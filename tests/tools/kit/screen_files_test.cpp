// The screen-layout files of the program folder: the layouts the screens
// read, byte for byte where a hand layout says it; the rules every reader
// relies on, checked over every file; the system's own storage and picture
// readers and two outside readers opening them.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "display/bitmaps/dib.h"
#include "core/storage/storage_stack.h"
#include "platform/storage/compound_reader.h"
#include "platform/storage/storage_interfaces.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/kit/sample_build.h"
#include "tools/kit/output_files.h"
#include "tools/kit/palette.h"
#include "tools/kit/screen_source.h"

namespace kestrova::kit {
namespace {

namespace fs = std::filesystem;
using storage::Element;

// Builds the layout files of all screens from these sources into a temporary folder and reads each
// one back into a flat map from path to stream bytes. Most tests work on that map: some compare
// single streams with bytes laid out by hand, others walk every file and check rules that tie
// neighbouring streams together. Later tests open the same files with the system's storage and
// picture classes and with outside tools. The last ones build small files of their own to check
// repeatability and the errors.
const fs::path kSources = fs::path(KESTROVA_SOURCE_DIR) / "sample/screens";

// Keeps the low byte of each 16-bit unit, which is right only for plain ASCII names.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// path -> stream bytes; storages map to nullopt.
using Tree = std::map<std::string, std::optional<Bytes>>;
// Goes depth first and joins names with '/', without a leading one at the root: INFO in UP in
// Bouton1 becomes "Bouton1/UP/INFO". Storages get an entry too, so a test can ask whether a
// container exists.
void flatten(const Element& e, const std::string& prefix, Tree& out) {
    for (const auto& c : e.children) {
        const std::string path = prefix.empty() ? narrow(c->name) : prefix + "/" + narrow(c->name);
        if (c->type == STGTY_STORAGE) {
            out[path] = std::nullopt;
            flatten(*c, path, out);
        } else {
            out[path] = Bytes(c->data.begin(), c->data.end());
        }
    }
}

// A file that can't be read records a failure and gives an empty tree.
Tree read_tree(const Bytes& file) {
    storage::ReadResult r = storage::read_compound_file(file.data(), file.size());
    EXPECT_EQ(r.hr, S_OK);
    Tree t;
    if (r.root) flatten(*r.root, "", t);
    return t;
}

// Little-endian, with no check of the length: at + 3 must lie inside the data. The top byte is
// widened to unsigned first, since shifting a value of 128 or more by 24 would run into the sign
// bit of an int.
uint32_t u32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
int32_t i32(const Bytes& b, size_t at) { return static_cast<int32_t>(u32(b, at)); }

// Every screen, both page widths, built once for the suite.
class ScreenFilesTest : public ::testing::Test {
protected:
    // The files are written first, then each is read back whole, so the tests below look at what
    // is on disk and not at the writer's own objects.
    static void SetUpTestSuite() {
        out = new test::TempFolder;
        names = new std::vector<std::string>(write_screen_files(kSources, out->path()));
        trees = new std::map<std::string, Tree>;
        for (const auto& n : *names) (*trees)[n] = read_tree(*read_bytes(out->path() / n));
    }
    static void TearDownTestSuite() {
        delete trees;
        delete names;
        delete out;
    }
    // Throws for a file name that was not written, which the test framework reports as a failure
    // of the test.
    static const Tree& tree(const std::string& name) { return trees->at(name); }
    // Throws when the path is missing or names a storage, so a test may use the bytes at once. The
    // reference stays valid until the suite ends, as the trees are not changed after the set-up.
    static const Bytes& stream(const std::string& file, const std::string& path) {
        const auto& t = tree(file);
        auto it = t.find(path);
        if (it == t.end() || !it->second) throw std::runtime_error(file + ": no stream " + path);
        return *it->second;
    }
    static test::TempFolder* out;
    static std::vector<std::string>* names;
    static std::map<std::string, Tree>* trees;
};
test::TempFolder* ScreenFilesTest::out = nullptr;
std::vector<std::string>* ScreenFilesTest::names = nullptr;
std::map<std::string, Tree>* ScreenFilesTest::trees = nullptr;

TEST_F(ScreenFilesTest, OnlyTheEightBitFormsOfEveryScreenAreWritten) {
    // Eight names under two prefixes, 16 files that must exist. More files are allowed, but each
    // of them has to start with L.
    std::set<std::string> want;
    for (const char* s : {"Acc", "Titre", "Barre", "GraDi", "Att", "CREDI", "Pave", "Synth"})
        for (const char* p : {"L06", "L10"}) want.insert(std::string(p) + s + ".ECR");
    const std::set<std::string> got(names->begin(), names->end());
    for (const auto& w : want) EXPECT_TRUE(got.count(w)) << w;
    for (const auto& g : got) EXPECT_EQ(g[0], 'L') << g << ": an E file would steer the display-mode choice";
}

// A push button's INFO, the INFO of its UP state and the picture streams,
// at both page widths: positions and sizes scale by 8/5.
TEST_F(ScreenFilesTest, ButtonMatchesItsHandLayout) {
    struct Case {
        const char* file;
        Bytes info;
        int width, height;
    };
    // The record is four little-endian 32-bit values: command, x, y and tooltip. 27 07 is 0x0727 =
    // 1831 and F6 13 is 0x13F6 = 5110. For the wide page 20 and 140 become 32 and 224, while 48 x
    // 32 gives 76.8 x 51.2, rounded to 77 x 51.
    const Case cases[] = {
        // The video questions' answer button 1831 at (20, 140), tooltip
        // 5110; a 48 x 32 picture.
        {"L06VidEx.ECR", {0x27, 0x07, 0, 0, 20, 0, 0, 0, 140, 0, 0, 0, 0xF6, 0x13, 0, 0}, 48, 32},
        // (32, 224); 77 x 51, rows padded to 80 bytes.
        {"L10VidEx.ECR", {0x27, 0x07, 0, 0, 32, 0, 0, 0, 224, 0, 0, 0, 0xF6, 0x13, 0, 0}, 77, 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The 'S' is followed by two 32-bit offsets, both 0, and the byte that says opaque: 10
        // bytes in all.
        EXPECT_EQ(stream(c.file, "Bouton6/INFO"), c.info);
        // A still picture at the button's own place, drawn whole (opaque).
        EXPECT_EQ(stream(c.file, "Bouton6/UP/INFO"), (Bytes{'S', 0, 0, 0, 0, 0, 0, 0, 0, 1}));
        const Bytes& bi = stream(c.file, "Bouton6/UP/BITMAPINFO");
        // The 40-byte header and 256 colours of four bytes each.
        ASSERT_EQ(bi.size(), 40u + 1024u);
        // Rounds a row up to a multiple of 4: 77 becomes 80 and 48 stays 48.
        const int bpl = (c.width + 3) & ~3;
        EXPECT_EQ(u32(bi, 0), 40u);
        EXPECT_EQ(i32(bi, 4), c.width);
        EXPECT_EQ(i32(bi, 8), c.height);
        EXPECT_EQ(bi[12] | bi[13] << 8, 1);
        EXPECT_EQ(bi[14] | bi[15] << 8, 8);
        EXPECT_EQ(u32(bi, 16), 0u) << "BI_RGB";
        // The image size counts the padding: 80 * 51 = 4080 for the wide page.
        EXPECT_EQ(u32(bi, 20), static_cast<uint32_t>(bpl * c.height));
        EXPECT_EQ(u32(bi, 32), 0u) << "biClrUsed 0: both picture readers find the rows in one place";
        const Palette& pal = display_palette();
        // A few entries stand for the table. They are stored blue, green, red, the reverse of the
        // order in which Rgb is written.
        for (int i : {0, 10, 149, 200, 255}) {
            EXPECT_EQ(bi[40 + 4 * i], pal[i].b);
            EXPECT_EQ(bi[40 + 4 * i + 1], pal[i].g);
            EXPECT_EQ(bi[40 + 4 * i + 2], pal[i].r);
        }
        const Bytes& rows = stream(c.file, "Bouton6/UP/DONNEES");
        ASSERT_EQ(rows.size(), static_cast<size_t>(bpl * c.height));
        // The raised edge: the light top row is the last stored row, the
        // dark bottom row the first; padding bytes are zero.
        const uint8_t bottom = rows[0], top = rows[static_cast<size_t>(bpl) * (c.height - 1) + c.width / 2];
        EXPECT_NE(bottom, top);
        // Only the 77-wide picture has padding; rows[77] is the first padding byte of the first
        // stored row.
        if (bpl != c.width) {
            EXPECT_EQ(rows[static_cast<size_t>(c.width)], 0);
        }
    }
}

// A button whose look names a text record: each state is a sheet of one
// frame spanning the face and the record, placed at the union's corner, its
// pixels outside the face the key (so the record's text shows through and
// the whole is hit by its rectangle). The home's 3786 (56, 180, 96 x 56) is
// named by record 3002 (36, 238, 172, 260): (36, 180, 172, 260) at 640,
// (58, 288, 275, 416) at 1024.
TEST_F(ScreenFilesTest, ANamedButtonsPicturesSpanItsName) {
    struct Case {
        const char* file;
        int32_t dx;
        int width, height, face_width;
    };
    // At 640 the record starts at 36 and the face at 56, so dx is -20; the width is 172 - 36 = 136
    // and the height 260 - 180 = 80. At 1024 the edges are scaled and rounded one by one, and the
    // sizes follow from them: 58 - 90 = -32, 275 - 58 = 217 and 416 - 288 = 128.
    const Case cases[] = {{"L06Acc.ECR", -20, 136, 80, 96}, {"L10Acc.ECR", -32, 217, 128, 154}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        for (const char* state : {"UP", "DOWN", "FOCUS", "DISABLED"}) {
            SCOPED_TRACE(state);
            const std::string at = std::string("Bouton1/") + state;
            const Bytes& info = stream(c.file, at + "/INFO");
            ASSERT_GE(info.size(), 9u);
            // 'A' marks an animated picture where a still one has 'S'. The two offsets follow
            // directly at bytes 1 and 5, so they are not aligned.
            EXPECT_EQ(info[0], 'A');
            EXPECT_EQ(i32(info, 1), c.dx);
            EXPECT_EQ(i32(info, 5), 0);
            const Bytes& type = stream(c.file, at + "/TYPE");
            // One column and one row, 6 frames a second, raw rows, with a key colour.
            EXPECT_EQ(std::string(type.begin(), type.end()), "MEM-1-1-6-0-1-");
            EXPECT_EQ(u32(stream(c.file, at + "/TRANSPARENCE"), 8) & 0xFF, 253u) << "the key index";
            const Bytes& bi = stream(c.file, at + "/BITMAPINFO");
            EXPECT_EQ(i32(bi, 4), c.width);
            EXPECT_EQ(i32(bi, 8), c.height);
            // Rows bottom up: the bottom row is the name's, key beside the
            // face; the top row is the face's from -dx on.
            const Bytes& rows = stream(c.file, at + "/DONNEES");
            const size_t bpl = static_cast<size_t>((c.width + 3) & ~3);
            ASSERT_EQ(rows.size(), bpl * c.height);
            // Rows are stored bottom up, so the last one is the top of the picture. At 640 the
            // face fills columns 20 to 115 of it: column 19 is the last key pixel on the left and
            // column 116 the first on the right.
            const size_t top = bpl * (c.height - 1);
            EXPECT_EQ(rows[0], 253);
            EXPECT_EQ(rows[top + static_cast<size_t>(-c.dx) - 1], 253) << "left of the face";
            EXPECT_NE(rows[top + static_cast<size_t>(-c.dx)], 253) << "the face's corner";
            EXPECT_EQ(rows[top + static_cast<size_t>(-c.dx + c.face_width)], 253) << "right of the face";
        }
    }
}

// The record is six 32-bit values and three flag bytes: control, text, left, top, right, bottom,
// then centred, spread and framed. B9 0B is 0x0BB9 = 3001, C2 13 is 0x13C2 = 5058 and 08 02 is
// 0x0208 = 520.
TEST_F(ScreenFilesTest, TextRecordMatchesItsHandLayout) {
    // Control 3001, text 5058, (120, 100, 520, 150), centred, spread, not framed.
    const Bytes want = {0xB9, 0x0B, 0, 0, 0xC2, 0x13, 0, 0, 120, 0, 0, 0, 100, 0, 0, 0,
                        0x08, 0x02, 0, 0, 150, 0, 0, 0, 1, 1, 0};
    EXPECT_EQ(stream("L06Acc.ECR", "Texte1"), want);
}

TEST(SpriteRleTest, RowsMatchTheirHandLayouts) {
    // The top two bits of a code byte choose the kind and the low six bits hold the count: C0
    // skips transparent pixels and is followed by one 0 byte, 80 repeats the next byte, 40 copies
    // that many literal bytes, and 00 ends the row.
    struct Case {
        const char* what;
        std::vector<uint8_t> row;
        std::optional<uint8_t> key;
        Bytes want;
    };
    // 76 pixels in all: three key pixels give C3 00, two literals 42 10 11, five 20s 85 20. The 64
    // pixels of 30 are one more than six bits can count, so they give BF 30 and 81 30. The last
    // two key pixels give C2 00, and 00 closes the row.
    std::vector<uint8_t> long_row = {253, 253, 253, 10, 11};
    long_row.insert(long_row.end(), 5, 20);
    long_row.insert(long_row.end(), 64, 30);
    long_row.insert(long_row.end(), 2, 253);
    const Case cases[] = {
        {"transparent runs, literals, runs split at 63", long_row, 253,
         {0xC3, 0, 0x42, 10, 11, 0x85, 20, 0xBF, 30, 0x81, 30, 0xC2, 0, 0x00}},
        {"without a key the key index is a colour", {253, 253, 253, 7}, std::nullopt, {0x83, 253, 0x41, 7, 0x00}},
        {"two alike stay literal", {1, 1, 2}, std::nullopt, {0x43, 1, 1, 2, 0x00}},
    };
    for (const auto& c : cases) {
        IndexedPicture p;
        p.width = static_cast<int>(c.row.size());
        p.height = 1;
        p.pixels = c.row;
        EXPECT_EQ(sprite_rle(p, c.key), c.want) << c.what;
    }
    // Long literal stretches split at 63 as well, and rows follow top first.
    IndexedPicture p;
    // 70 alternating pixels hold no run, so the first row is a code and 63 bytes, a code and 7
    // bytes, and the closing 0: 73 bytes. The second row therefore starts at rle[73], where 70
    // equal pixels split into 63 and 7.
    p.width = 70;
    p.height = 2;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 70; ++x) p.pixels.push_back(static_cast<uint8_t>(y == 0 ? x % 2 : 9));
    const Bytes rle = sprite_rle(p, std::nullopt);
    ASSERT_EQ(rle.size(), 1 + 63 + 1 + 7 + 1 + 5u);
    EXPECT_EQ(rle[0], 0x40 | 63);
    EXPECT_EQ(rle[64], 0x40 | 7);
    EXPECT_EQ(rle[72], 0x00);
    EXPECT_EQ((Bytes{rle.begin() + 73, rle.end()}), (Bytes{0xBF, 9, 0x87, 9, 0x00}));
}

// Walks one SpriteRle stream as the expansion reads it: the counts of every
// row make the width, every row ends with a zero skip, the data ends with
// the last row.
::testing::AssertionResult well_formed_rle(const Bytes& d, int width, int height) {
    size_t i = 0;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        for (;;) {
            if (i >= d.size()) return ::testing::AssertionFailure() << "ends inside row " << y;
            const uint8_t op = d[i++];
            const int n = op & 0x3F;
            x += n;
            if ((op & 0xC0) == 0x00) break;
            // Literals carry one byte for each pixel; a run or a skip carries a single byte
            // whatever its count. A step past the end is caught at the top of the loop, before the
            // next code is read.
            i += (op & 0xC0) == 0x40 ? static_cast<size_t>(n) : 1;
        }
        if (x != width) return ::testing::AssertionFailure() << "row " << y << " counts " << x << ", width " << width;
    }
    if (i != d.size()) return ::testing::AssertionFailure() << d.size() - i << " bytes after the last row";
    return ::testing::AssertionSuccess();
}

struct Header {
    int width = 0, height = 0;
};
// Width and height are at bytes 4 and 8 of the bitmap header.
Header header_of(const Bytes& bi) { return {i32(bi, 4), i32(bi, 8)}; }

// The readers' unwritten rules, over every picture of every file.
TEST_F(ScreenFilesTest, EveryPictureKeepsTheReadersRules) {
    for (const auto& name : *names) {
        SCOPED_TRACE(name);
        const Tree& t = tree(name);
        for (const auto& [path, data] : t) {
            // For a path without a slash rfind gives npos, and npos + 1 wraps to 0, so the leaf is
            // then the whole path.
            const std::string leaf = path.substr(path.rfind('/') + 1);
            // A compound file has room for 31 characters and a terminator in an element's name.
            EXPECT_LE(leaf.size(), 31u) << path;
            // Each BITMAPINFO stands for one picture; its other streams are looked up beside it in
            // the same storage.
            if (leaf != "BITMAPINFO") continue;
            const std::string dir = path.substr(0, path.rfind('/'));
            const Bytes& bi = *data;
            ASSERT_EQ(bi.size(), 1064u) << path;
            EXPECT_EQ(u32(bi, 0), 40u);
            EXPECT_EQ(bi[14], 8) << path;
            EXPECT_GT(i32(bi, 8), 0) << path << ": rows bottom-up";
            EXPECT_EQ(u32(bi, 32), 0u) << path;
            const Header h = header_of(bi);
            const size_t raw = static_cast<size_t>((h.width + 3) & ~3) * h.height;
            // The TYPE stream tells an animated picture from a still one. Without it DONNEES must
            // hold the raw rows and nothing else.
            auto type_it = t.find(dir + "/TYPE");
            if (type_it == t.end()) {
                // Still picture: exactly the raw rows.
                EXPECT_EQ(t.at(dir + "/DONNEES")->size(), raw) << path;
                continue;
            }
            const std::string type(type_it->second->begin(), type_it->second->end());
            int a = 0, b = 0, fps = 0, rle = 0, transp = 0;
            // MEM is a sheet whose frames lie in one picture, a columns by b rows. FIC keeps a
            // frames, each in a storage of its own.
            const bool sheet = type.rfind("MEM-", 0) == 0;
            if (sheet) {
                // sscanf counts the numbers it read, so 5 here and 4 below mean that every field
                // was there. It does not report a missing '-' after the last number, which is why
                // the end of the text is checked separately.
                ASSERT_EQ(std::sscanf(type.c_str(), "MEM-%d-%d-%d-%d-%d-", &a, &b, &fps, &rle, &transp), 5) << type;
            } else {
                ASSERT_EQ(type.rfind("FIC-", 0), 0u) << type;
                ASSERT_EQ(std::sscanf(type.c_str(), "FIC-%d-%d-%d-%d-", &a, &fps, &rle, &transp), 4) << type;
            }
            EXPECT_EQ(type.back(), '-') << type << ": every field ends with '-'";
            EXPECT_GE(fps, 1) << path;
            // The flag in TYPE and the stream must agree in both directions: no key without the
            // flag and no flag without the key.
            EXPECT_EQ(t.count(dir + "/TRANSPARENCE"), transp ? 1u : 0u) << path;
            if (transp) {
                const Bytes& tr = *t.at(dir + "/TRANSPARENCE");
                ASSERT_EQ(tr.size(), 12u);
                EXPECT_EQ(u32(tr, 0) | u32(tr, 4), 0u);
                // The key is stored in the form PALETTEINDEX gives: 1 in the top byte, the palette
                // index in the lowest and zeros between.
                EXPECT_EQ(u32(tr, 8) & 0xFFFFFF00u, 0x01000000u);
            }
            if (sheet) {
                const Bytes& d = *t.at(dir + "/DONNEES");
                if (rle) EXPECT_TRUE(well_formed_rle(d, h.width, h.height)) << path;
                else EXPECT_EQ(d.size(), raw) << path;
                // Without TRANSPARENCE index 255 is not drawn: no sheet uses it.
                if (!transp && !rle) {
                    for (uint8_t v : d) ASSERT_NE(v, 255) << path;
                }
                // A sheet is cut into equal frames, so its width must divide by the columns and
                // its height by the rows. A remainder would leave pixels that belong to no frame.
                EXPECT_EQ(h.width % a, 0) << path;
                EXPECT_EQ(h.height % b, 0) << path;
                continue;
            }
            // Frames are numbered from 0 with three digits, so eight of them run from IMAGE000 to
            // IMAGE007.
            for (int f = 0; f < a; ++f) {
                char frame[32];
                std::snprintf(frame, sizeof frame, "/IMAGE%03d", f);
                const Bytes& pos = stream(name, dir + frame + "/POSITION");
                ASSERT_EQ(pos.size(), 16u);
                // POSITION holds left, top, right and bottom. The frame's size comes from their
                // differences, and later frames may differ in size from the header.
                const int w = i32(pos, 8) - i32(pos, 0), ht = i32(pos, 12) - i32(pos, 4);
                ASSERT_GT(w, 0);
                ASSERT_GT(ht, 0);
                if (f == 0) {
                    EXPECT_EQ(w, h.width) << path << ": the first frame has the header's size";
                    EXPECT_EQ(ht, h.height) << path;
                }
                const Bytes& d = stream(name, dir + frame + "/DONNEES");
                if (rle) EXPECT_TRUE(well_formed_rle(d, w, ht)) << path << frame;
                else EXPECT_EQ(d.size(), static_cast<size_t>((w + 3) & ~3) * ht) << path << frame;
            }
        }
    }
}

// What each screen's code looks for.
TEST_F(ScreenFilesTest, EveryScreenHoldsWhatItsScreenReads) {
    // Paths that must exist in the files of both page widths. An entry may be a stream or a
    // storage, since only its presence is checked, and files may hold more than is listed.
    const std::map<std::string, std::vector<std::string>> must = {
        {"Acc",
         {"IMAGE", "MAPID/MCTRL", "MAPID/VRECT", "Bouton11/INFO", "Bouton1/DOWN/DONNEES", "Bouton1/FOCUS/DONNEES",
          "Bouton1/DISABLED/DONNEES", "Bouton9/FOCUS/TRANSPARENCE", "1/INFO", "2/IMAGE003/POSITION", "2/TRANSPARENCE",
          "3/TYPE", "Texte12"}},
        {"Titre", {"2050", "2051", "2052", "ANG/2053/INFO", "ANG/2053/DONNEES", "FRA/2053/BITMAPINFO"}},
        {"Barre",
         {"Bouton9/INFO", "Bouton1/DISABLED/DONNEES", "MAPID/MCTRL", "MAPID/VRECT", "ANG/Bouton1/DOWN2/DONNEES",
          "ANG/Bouton1/UP2/BITMAPINFO", "FRA/Bouton1/FOCUS2/DONNEES"}},
        {"GraDi",
         {"IMAGE", "UTILE", "2054", "2113", "2114", "2115", "2116", "2117", "Bouton1/UP4/DONNEES", "Bouton3/UP3/DONNEES",
          "Bouton2/FOCUS2/DONNEES", "Bouton2/DISABLED/DONNEES", "Bouton5/INFO", "Grammaire/Texte2",
          "Grammaire/2140/DONNEES"}},
        {"Att", {"IMAGE", "1751/INFO", "1751/FOCUS/TYPE", "1751/FOCUS/IMAGE007/DONNEES"}},
        {"CREDI", {"IMAGE", "1750", "1752", "1751/INFO", "1751/DONNEES"}},
        {"Pave",
         {"IMAGE", "2010", "2011", "2012", "2020", "2021", "2022", "2032", "2030/BITMAPINFO", "2030/DONNEES",
          "2031/DONNEES"}},
        {"Synth",
         {"IMAGE", "3132/DONNEES", "3144/INFO", "3145", "3150", "3155", "Bouton1/UP/DONNEES", "Bouton2/INFO"}},
        {"Video", {"IMAGE", "1805", "Texte1", "Texte2", "Bouton4/INFO", "Bouton4/DISABLED/DONNEES"}},
        {"DIAPO", {"IMAGE", "2152/INFO", "2152/DONNEES", "2153", "2154", "2155", "2156", "Bouton2/INFO"}},
        {"VidEx", {"IMAGE", "1809", "Texte1", "Texte3", "1293/INFO", "1294/DONNEES", "Bouton6/INFO"}},
        {"VidSy", {"IMAGE", "1809", "Texte1", "Texte2", "1816/INFO", "1819/DONNEES"}},
    };
    for (const auto& [screen, paths] : must)
        for (const char* page : {"L06", "L10"}) {
            const Tree& t = tree(page + screen + ".ECR");
            for (const auto& p : paths) EXPECT_TRUE(t.count(p)) << page << screen << ": " << p;
        }
    // Button commands in loading order, and which are push buttons.
    auto commands = [&](const std::string& file, const std::string& prefix) {
        // Counts up from Bouton1 and stops at the first missing number, so a button behind a gap
        // would be left out of the list. The command is the first value of INFO.
        std::vector<uint32_t> out;
        for (int i = 1; tree(file).count(prefix + "Bouton" + std::to_string(i)); ++i)
            out.push_back(u32(stream(file, prefix + "Bouton" + std::to_string(i) + "/INFO"), 0));
        return out;
    };
    EXPECT_EQ(commands("L06Acc.ECR", ""),
              (std::vector<uint32_t>{3786, 3787, 3789, 3790, 3791, 3792, 3794, 3795, 3797, 5010, 5026}));
    EXPECT_FALSE(tree("L06Acc.ECR").count("Bouton11/DOWN")) << "the credits button posts at the press";
    EXPECT_EQ(commands("L06Barre.ECR", ""),
              (std::vector<uint32_t>{3784, 3785, 3787, 3789, 3790, 3791, 3794, 3795, 3796}));
    for (const char* lang : {"ANG/", "FRA/"}) EXPECT_EQ(commands("L06Barre.ECR", lang), (std::vector<uint32_t>{3793}));
    EXPECT_EQ(commands("L06GraDi.ECR", ""), (std::vector<uint32_t>{2100, 2101, 2102, 2110, 2111}));
    EXPECT_EQ(commands("L06Synth.ECR", ""), (std::vector<uint32_t>{3130, 3131}));
    // The statistics bars are masks: index 0 drawn on 255, which is also
    // the key at (0, 0).
    for (int bar = 3132; bar <= 3144; ++bar) {
        const std::string dir = std::to_string(bar);
        const Bytes& rows = stream("L06Synth.ECR", dir + "/DONNEES");
        const std::set<uint8_t> indices(rows.begin(), rows.end());
        // The set is taken over whole rows, padding included, and must hold exactly these two
        // indices.
        EXPECT_EQ(indices, (std::set<uint8_t>{0, 255})) << bar;
        const Header h = header_of(stream("L06Synth.ECR", dir + "/BITMAPINFO"));
        // The first byte of the last stored row is the top left pixel.
        EXPECT_EQ(rows[static_cast<size_t>((h.width + 3) & ~3) * (h.height - 1)], 255) << bar;
        // Byte 9 is the opaque flag, here 0, so the key colour is left out when the bar is drawn.
        EXPECT_EQ(stream("L06Synth.ECR", dir + "/INFO")[9], 0) << bar;
    }
    EXPECT_FALSE(tree("L06GraDi.ECR").count("Grammaire/IMAGE")) << "the tab draws over the container's background";
    // Bitmap-button pictures carry no sprite INFO.
    EXPECT_FALSE(tree("L06Barre.ECR").count("Bouton1/UP/INFO"));
    auto text = [&](const std::string& file, const std::string& path) {
        const Bytes& b = stream(file, path);
        return std::string(b.begin(), b.end());
    };
    // Read by the fields above: 8 frames, 10 a second, run-length coded, without a key.
    // "MEM-2-2-8-0-1-" is a raw two by two sheet at 8 a second with a key.
    EXPECT_EQ(text("L06Att.ECR", "1751/FOCUS/TYPE"), "FIC-8-10-1-0-");
    EXPECT_EQ(text("L06Acc.ECR", "2/TYPE"), "FIC-4-6-1-1-");
    EXPECT_EQ(text("L06Acc.ECR", "Bouton9/FOCUS/TYPE"), "MEM-2-2-8-0-1-");
    EXPECT_EQ(text("L06Acc.ECR", "3/TYPE"), "MEM-3-1-4-1-0-");
    // The title strip's flag is drawn whole.
    EXPECT_EQ(stream("L06Titre.ECR", "ANG/2053/INFO")[9], 1);
}

// The help map counts match their records, and the 1024 page scales areas.
TEST_F(ScreenFilesTest, HelpMapsCountTheirRecords) {
    for (const auto& name : *names) {
        const Tree& t = tree(name);
        // Not every screen has help areas; the ones without a map are passed over.
        if (!t.count("MAPID/MCTRL")) continue;
        const Bytes& m = stream(name, "MAPID/MCTRL");
        const Bytes& v = stream(name, "MAPID/VRECT");
        // A 32-bit count comes first, then 8 bytes for each MCTRL record and 20 for each VRECT
        // record, the latter being four coordinates and one more value.
        EXPECT_EQ(m.size(), 4 + 8 * u32(m, 0)) << name;
        EXPECT_EQ(v.size(), 4 + 20 * u32(v, 0)) << name;
        EXPECT_EQ(u32(m, 4), 0u) << name << ": the screen's own topic first";
    }
    const Bytes& v06 = stream("L06Acc.ECR", "MAPID/VRECT");
    const Bytes& v10 = stream("L10Acc.ECR", "MAPID/VRECT");
    EXPECT_EQ(i32(v06, 4), 100);
    EXPECT_EQ(i32(v10, 4), 160);
    EXPECT_EQ(i32(v10, 16), 253) << "158 x 8 / 5, rounded";
    // The value after the four coordinates is not a measure, so it must be the same on both pages.
    EXPECT_EQ(u32(v10, 20), u32(v06, 20));
}

// The system's storage layer and picture readers take every picture: the
// backgrounds as whole images, stills and bitmap-button looks as raw rows
// of exactly their size, sheets and frames as the animations load them.
class PictureLoader {
public:
    // Opens the file once as the root. Everything the loader hands out later starts from a copy of
    // this stack.
    explicit PictureLoader(const fs::path& file) {
        EXPECT_TRUE(root_.OpenFile(CString(file.string().c_str()), FALSE, FALSE, FALSE)) << file;
    }
    // Works on a copy, so the root stays where it is and calls don't depend on each other.
    // "Bouton1/UP" opens Bouton1 and then UP; an empty path gives the root itself, and the last
    // part ends the loop because start moves past the end of the text.
    StorageStack at(const std::string& dir) {
        StorageStack s = root_;
        size_t start = 0;
        while (!dir.empty() && start <= dir.size()) {
            size_t end = std::min(dir.find('/', start), dir.size());
            EXPECT_TRUE(s.OpenStorage(CString(dir.substr(start, end - start).c_str()), FALSE, FALSE)) << dir;
            start = end + 1;
        }
        return s;
    }
    // Streams are released by Close, as every reader of the system does.
    struct Closer {
        void operator()(CStream* st) const {
            st->Close();
            delete st;
        }
    };
    // The stream is opened in the innermost storage of the stack, so the caller should keep that
    // stack while it reads.
    std::unique_ptr<CStream, Closer> open(StorageStack& s, const char* name) {
        std::unique_ptr<CStream, Closer> st(new CStream);
        st->OpenStream(s.GetTop(), name, FALSE);
        return st;
    }

private:
    StorageStack root_;
};

TEST_F(ScreenFilesTest, SystemReadersLoadEveryPicture) {
    for (const auto& name : *names) {
        SCOPED_TRACE(name);
        PictureLoader loader(out->path() / name);
        const Tree& t = tree(name);
        for (const auto& [path, data] : t) {
            const size_t slash = path.rfind('/');
            const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
            const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash);
            // Only a stream called exactly IMAGE is a whole picture. The frames' storages have
            // digits after that name and are reached through their BITMAPINFO.
            if (leaf == "IMAGE" && data) {
                StorageStack s = loader.at(dir);
                auto st = loader.open(s, "IMAGE");
                std::unique_ptr<CDib> d(CreateDibFromImageStream(st->GetStream()));
                ASSERT_TRUE(d) << path;
                EXPECT_TRUE(d->IsKindOf(RUNTIME_CLASS(CDib256))) << path;
                continue;
            }
            if (leaf != "BITMAPINFO") continue;
            StorageStack s = loader.at(dir);
            auto bi = loader.open(s, "BITMAPINFO");
            // This makes the picture from the header and colour table alone; the pixels are added
            // by LoadBits from another stream.
            std::unique_ptr<CDib> d(CreateDibFromStream(bi->GetStream()));
            ASSERT_TRUE(d) << path;
            ASSERT_TRUE(d->IsKindOf(RUNTIME_CLASS(CDib256))) << path;
            // Without TYPE the picture is a still one and its rows are raw, so the coding argument
            // is FALSE.
            if (!t.count(dir + "/TYPE")) {
                auto rows = loader.open(s, "DONNEES");
                EXPECT_TRUE(d->LoadBits(rows->GetStream(), FALSE, TRUE)) << path;
                continue;
            }
            const Bytes& type = *t.at(dir + "/TYPE");
            const bool sheet = type[0] == 'M';
            int a = 0, b = 0, fps = 0, r = 0, tr = 0;
            const std::string text(type.begin(), type.end());
            if (sheet) std::sscanf(text.c_str(), "MEM-%d-%d-%d-%d-%d-", &a, &b, &fps, &r, &tr);
            else std::sscanf(text.c_str(), "FIC-%d-%d-%d-%d-", &a, &fps, &r, &tr);
            // The key must be set before any rows are loaded, since transparent runs are expanded
            // to it.
            if (tr) d->SetTransparent(static_cast<int>(u32(*t.at(dir + "/TRANSPARENCE"), 8)));
            if (sheet) {
                auto rows = loader.open(s, "DONNEES");
                EXPECT_TRUE(d->LoadBits(rows->GetStream(), r, TRUE)) << path;
                continue;
            }
            for (int f = 0; f < a; ++f) {
                char frame[32];
                std::snprintf(frame, sizeof frame, "IMAGE%03d", f);
                // A fresh copy for each frame: opening IMAGE001 on the stack that already holds
                // IMAGE000 would look for it inside that frame.
                StorageStack fs_ = s;
                ASSERT_TRUE(fs_.OpenStorage(frame, FALSE, FALSE)) << path << frame;
                const CRect pos = fs_.ReadRect("POSITION");
                // One picture object serves all frames, so it takes the frame's size before the
                // rows are read. With the size of the frame before, rows of another length would
                // be misread.
                d->SetWidth(pos.Width());
                d->SetHeight(pos.Height());
                auto rows = loader.open(fs_, "DONNEES");
                ASSERT_TRUE(d->LoadBits(rows->GetStream(), r, TRUE)) << path << frame;
                if (tr) {
                    // Transparent runs expand to the key: the sample's frames
                    // leave the middle of their bottom row transparent.
                    EXPECT_EQ(d->GetPixel(pos.Width() / 2, pos.Height() - 1), static_cast<BYTE>(u32(*t.at(dir + "/TRANSPARENCE"), 8))) << path << frame;
                }
            }
        }
    }
}

TEST_F(ScreenFilesTest, OutsideReadersOpenEveryFile) {
    const bool gsf = std::system("command -v gsf >/dev/null 2>&1") == 0;
    const bool olefile = std::system("/usr/bin/python3 -c 'import olefile' >/dev/null 2>&1") == 0;
    // Both tools are needed, and a machine without them skips the test and does not fail it.
    if (!gsf || !olefile) GTEST_SKIP() << "gsf (libgsf-bin) or python3-olefile is not installed";
    const std::string script = std::string(KESTROVA_SOURCE_DIR) + "/tests/platform/storage/olefile_dump.py";
    for (const auto& name : *names) {
        const fs::path file = out->path() / name;
        EXPECT_EQ(std::system(("gsf list '" + file.string() + "' >/dev/null").c_str()), 0) << name;
        // A new folder for each file, so that nothing dumped from the file before can stand in for
        // a missing stream.
        test::TempFolder dump;
        ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + file.string() + "' '" + dump.str() + "'").c_str()), 0)
            << name;
        for (const auto& [path, data] : tree(name)) {
            if (!data) {
                EXPECT_TRUE(fs::is_directory(dump.path() / path)) << name << ": " << path;
                continue;
            }
            // Both sides are optional, so a stream that was not dumped compares unequal and fails
            // here.
            EXPECT_EQ(read_bytes(dump.path() / path), data) << name << ": " << path;
            // One small stream is also read through gsf, so its contents and not just its listing
            // are compared.
            if (path == "Bouton1/INFO") {
                std::string cat;
                FILE* p = popen(("gsf cat '" + file.string() + "' Bouton1/INFO").c_str(), "r");
                ASSERT_TRUE(p);
                char buf[64];
                // Reads by count and not by line, because the record holds zero bytes.
                for (size_t k; (k = fread(buf, 1, sizeof buf, p)) > 0;) cat.append(buf, k);
                // pclose waits for the command and gives its exit status, so a failing gsf is
                // noticed even if some bytes came through.
                EXPECT_EQ(pclose(p), 0);
                EXPECT_EQ(Bytes(cat.begin(), cat.end()), *data) << name;
            }
        }
    }
}

TEST(ScreenFileWriterTest, TwoBuildsGiveTheSameBytes) {
    // Two separate folders, so neither the place nor the moment of writing may show in the bytes.
    test::TempFolder a, b;
    for (const char* screen : {"Acc", "Barre", "GraDi"}) {
        const fs::path first = write_sample_screen(a, screen, 1024), second = write_sample_screen(b, screen, 1024);
        EXPECT_EQ(first.filename(), screen_file_name(screen, 1024));
        EXPECT_EQ(read_bytes(first), read_bytes(second)) << screen;
    }
    EXPECT_EQ(write_sample_screen(a, "Acc", 640, "E06Acc.ECR").filename(), "E06Acc.ECR");
}

TEST(ScreenFileWriterTest, RefusesWhatTheFormatCannotHold) {
    ScreenFile f;
    // Writing a stream creates the storages on its way: Bouton1 exists from here on although
    // nothing asked for it by name.
    f.stream("Bouton1/INFO", button_info(1, 2, 3, 4));
    EXPECT_THROW(f.stream("Bouton1/INFO/X", {}), std::invalid_argument) << "a path through a stream";
    EXPECT_THROW(f.storage("Bouton1/INFO"), std::invalid_argument);
    // One character over the limit of 31; the same name with 31 is accepted below. "A//B" is
    // refused for its empty middle part.
    EXPECT_THROW(f.stream(std::string(32, 'N'), {}), std::invalid_argument);
    EXPECT_THROW(f.stream("A//B", {}), std::invalid_argument);
    EXPECT_NO_THROW(f.stream(std::string(31, 'N'), {}));
    // A replaced stream keeps one element.
    f.stream("Bouton1/INFO", Bytes(10, 0));
    EXPECT_EQ(f.read("Bouton1/INFO")->size(), 10u);
    // Bouton1 is a storage: it exists, but it has no bytes to read.
    EXPECT_FALSE(f.read("Bouton1"));
    EXPECT_TRUE(f.has("Bouton1"));
}

TEST(ScreenSourceTest, ErrorsNameTheSource) {
    test::TempFolder dir;
    // Valid JSON whose only fault is a button with an empty list of states. The message must name
    // both the source file and the missing UP state.
    const fs::path bad = dir.write("Bad.json", R"({"buttons": [{"command": 1, "at": [0, 0], "states": {}}]})");
    try {
        build_screen_file(bad, 640);
        ADD_FAILURE() << "a button without pictures was written";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Bad.json"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("UP"), std::string::npos) << e.what();
    }
    // A page width other than 640 or 1024 is a mistake of the caller and has an exception type of
    // its own. The source here is the faulty one, so the width must be refused before the button
    // is.
    EXPECT_THROW(build_screen_file(bad, 800), std::invalid_argument);
}

}  // namespace
}  // namespace kestrova::kit
