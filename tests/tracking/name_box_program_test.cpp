// The name box as start-up shows it in the real program: its prompt drawn
// in the text window over item 1443, on the dialog's texture, its buttons'
// words, and its name field's caret and selection on the text it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/platform/backend/scene.h"
#include "tests/support/box_faces.h"
#include "tests/support/program_driver.h"
#include "tests/support/step_report.h"

namespace kestrova::test {
namespace {

bool dark(uint32_t c) { return (c >> 16 & 255) < 90 && (c >> 8 & 255) < 90 && (c & 255) < 90; }

// Dark pixels (text) in a part of a screenshot.
int dark_pixels(const display::RgbFrame& f, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += dark(f.at(x, y)) ? 1 : 0;
    return n;
}

// The real program's name box, shot as start-up shows it with the given
// interface language ("" keeps the default). Identification obligatory: Enter
// on an empty name leaves the box up, so that the shot is sure to find it (a
// step script's first shot could come before start-up shows it).
// `library`, when given, takes the place of that language's library.
display::RgbFrame NameBoxShot(const std::string& language, const std::filesystem::path& library = {}) {
    ProgramOptions options;
    options.prepare = [language, library](ProgramRun& run) {
        ProgramRun::write_setting_int("Pro", "IdentificationObligatory", 1);
        if (!language.empty()) ProgramRun::write_setting("MAIN", "StudentLang", language);
        if (!library.empty())
            std::filesystem::copy_file(library, run.program() / (language + "40.LAN"),
                                       std::filesystem::copy_options::overwrite_existing);
    };
    ProgramRun run(options);
    const auto shot = run.root() / "name-box.png";
    std::string report;
    EXPECT_EQ(run.run_real_program({"name ", "shot " + shot.string(), "type Anna", "key 13", "key 13", "close"}, &report),
              0)
        << report;
    std::ifstream in(shot, std::ios::binary);
    const auto frame = decode_png(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(frame.width, 640) << report;
    return frame;
}

TEST(NameBoxInTheProgram, ShowsItsPromptAboveTheNameField) {
    const auto frame = NameBoxShot("");
    ASSERT_EQ(frame.width, 640);
    // The box is centred on the 640 x 480 page: 220 x 90 dialog units of
    // its 8-point font make its client area (153, 183) - (487, 323); the
    // prompt's place is its upper part, above the name field (from row
    // 238); "Your name:" is right-aligned there, in black.
    EXPECT_GT(dark_pixels(frame, 160, 186, 484, 236), 40) << "no prompt above the name field";
    EXPECT_EQ(dark_pixels(frame, 160, 186, 300, 236), 0) << "the prompt is right-aligned";
}

// The ends of the dark ink in a part of a screenshot, as a width (0: none).
int ink_width(const display::RgbFrame& f, int left, int top, int right, int bottom) {
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (dark(f.at(x, y))) {
                if (first < 0 || x < first) first = x;
                last = std::max(last, x);
            }
    return first < 0 ? 0 : last - first + 1;
}

class NameBoxButtons : public ::testing::TestWithParam<const char*> {};

// The Cancel button reads as a word of the interface language, as the
// printer dialog's does, not as a one-letter mark ("X").
TEST_P(NameBoxButtons, CancelIsWrittenInTheInterfaceLanguage) {
    const auto frame = NameBoxShot(GetParam());
    ASSERT_EQ(frame.width, 640);
    // Cancel's face: 62 x 32 from (335, 283), inside its 2-pixel edges.
    const int width = ink_width(frame, 337, 285, 395, 313);
    EXPECT_GT(width, 24) << "Cancel's face holds " << width << " columns of ink";
}

// The normal look of a box face as the build drew it (an 8-bit BMP of four
// looks side by side), inside its bevel, as BoxFace::ink reads a shot.
std::string FaceInk(const std::string& name) {
    const std::string bmp = read_all(std::filesystem::path(KESTROVA_BINARY_DIR) / "platform" / "resources" /
                                     "pictures" / ("face_" + name + ".bmp"));
    const auto u32 = [&](size_t at) {
        return at + 4 <= bmp.size() ? static_cast<uint32_t>(static_cast<uint8_t>(bmp[at]) |
                                                            static_cast<uint8_t>(bmp[at + 1]) << 8 |
                                                            static_cast<uint8_t>(bmp[at + 2]) << 16 |
                                                            static_cast<uint8_t>(bmp[at + 3]) << 24)
                                    : 0u;
    };
    const uint32_t bits = u32(10), width = u32(18), height = u32(22);
    const size_t stride = (width + 3) / 4 * 4;
    if (height != 32 || bits + stride * height > bmp.size()) return {};
    std::string ink;
    for (uint32_t y = 2; y < 30; ++y)
        for (uint32_t x = 2; x < 60; ++x) {
            const auto index = static_cast<uint8_t>(bmp[bits + (height - 1 - y) * stride + x]);
            const uint32_t colour = u32(14 + 40 + 4 * index) & 0xFFFFFF;  // BGR
            ink += colour == 0x000000 || colour == 0x808080 ? '#' : '.';
        }
    return ink;
}

// A French library whose texts carry French of Canada, or neutral French,
// shows the French faces beside its French texts, not the neutral (English)
// ones: the faces of its language, whatever the sublanguage.
class NameBoxFaces : public ::testing::TestWithParam<const char*> {};

TEST_P(NameBoxFaces, ALibraryOfAnotherFrenchTakesTheFrenchFaces) {
    const std::string french = FaceInk("annuler_fra");
    ASSERT_FALSE(french.empty());
    ASSERT_NE(french, FaceInk("annuler_ang"));
    const std::filesystem::path library =
        std::filesystem::path(KESTROVA_FRENCH_VARIANTS) / (std::string("FRA40-") + GetParam() + ".LAN");
    const std::vector<BoxFace> faces = BoxFaces(NameBoxShot("FRA", library));
    ASSERT_EQ(faces.size(), 2u);  // OK, Cancel
    EXPECT_EQ(faces[1].ink, french);
}

INSTANTIATE_TEST_SUITE_P(FrenchLibraries, NameBoxFaces, ::testing::Values("CANADIAN", "NEUTRAL"),
                         [](const auto& info) { return std::string(info.param); });

display::RgbFrame ReadShot(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return decode_png(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The name field's well: the rows of the box where white runs longest.
RECT FieldWell(const display::RgbFrame& f) {
    RECT well{0, 0, 0, 0};
    for (int y = 190; y < 320; ++y) {
        int first = -1, last = -1;
        for (int x = 155; x < 485; ++x)
            if (f.at(x, y) == 0xFFFFFF) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0 || last - first < 250) continue;
        if (well.bottom == 0) well = RECT{first, y, last + 1, y + 1};
        well.bottom = y + 1;
    }
    return well;
}

// After "Peggy Lee" is typed (a descender, a blank), the caret stands where
// the drawn text ends, and Tab
// back into the field selects all of it: the highlight covers every glyph,
// which are drawn in the highlight's text colour. The field's line fits its
// box: the caret, the selection and the line's height are measured in the
// font the field draws with.
TEST(NameBoxInTheProgram, TheFieldsCaretAndSelectionFollowTheTextItDraws) {
    ProgramOptions options;
    options.prepare = [](ProgramRun&) { ProgramRun::write_setting_int("Pro", "IdentificationObligatory", 1); };
    ProgramRun run(options);
    const auto typed = run.root() / "typed.png", selected = run.root() / "selected.png";
    std::string report;
    // The field is the box's one tab stop: Tab comes back into it.
    ASSERT_EQ(run.run_real_program({"asked", "type Peggy Lee", "shot " + typed.string(), "key 9",
                                    "shot " + selected.string(), "key 13", "close"},
                                   &report),
              0)
        << report;
    // Test mode names no fault of the field's line: cut by its box, or dark
    // on the highlight.
    EXPECT_EQ(report.find("\"Peggy Lee\""), std::string::npos) << "a fault names the field's line:\n" << report;

    const display::RgbFrame t = ReadShot(typed), s = ReadShot(selected);
    ASSERT_EQ(t.width, 640) << report;
    ASSERT_EQ(s.width, 640) << report;
    const RECT well = FieldWell(t);
    ASSERT_GT(well.bottom - well.top, 10) << "no name field found";

    // The caret is the one dark column as tall as the line; the text's ink
    // is the rest.
    int caret = -1, tallest = 0, ink_left = -1, ink_right = -1;
    for (int x = well.left; x < well.right; ++x) {
        int run_length = 0, longest = 0;
        for (int y = well.top; y < well.bottom; ++y) {
            run_length = dark(t.at(x, y)) ? run_length + 1 : 0;
            longest = std::max(longest, run_length);
        }
        if (longest > tallest) {
            tallest = longest;
            caret = x;
        }
    }
    ASSERT_GE(caret, 0) << "no caret in the field";
    for (int y = well.top; y < well.bottom; ++y)
        for (int x = well.left; x < well.right; ++x)
            if (x != caret && dark(t.at(x, y))) {
                if (ink_left < 0 || x < ink_left) ink_left = x;
                ink_right = std::max(ink_right, x);
            }
    ASSERT_GE(ink_left, 0) << "no text in the field";
    EXPECT_LT(ink_right, caret) << "text is drawn right of the caret (caret at " << caret << ")";
    EXPECT_LE(caret - ink_right, 3) << "the caret stands off the text's end (" << ink_right << ")";

    // The selection: navy cells over the text, glyphs white inside them.
    const auto navy = [](uint32_t c) { return c == 0x000080; };
    RECT sel{-1, -1, -1, -1};
    for (int y = well.top; y < well.bottom; ++y)
        for (int x = well.left; x < well.right; ++x)
            if (navy(s.at(x, y))) {
                if (sel.left < 0 || x < sel.left) sel.left = x;
                if (sel.top < 0) sel.top = y;
                sel.right = std::max<LONG>(sel.right, x + 1);
                sel.bottom = y + 1;
            }
    ASSERT_GE(sel.left, 0) << "nothing is highlighted after Tab";
    EXPECT_LE(sel.left, ink_left);
    EXPECT_GT(sel.right, ink_right) << "the highlight ends inside the text";
    int white = 0, darker = 0;
    for (int y = sel.top; y < sel.bottom; ++y)
        for (int x = sel.left; x < sel.right; ++x) {
            const uint32_t c = s.at(x, y);
            // Only navy, the highlight's white text and their blends: black
            // ink darkens the blue.
            if ((c & 255) < 110) ++darker;
            if (c == 0xFFFFFF) ++white;
        }
    EXPECT_EQ(darker, 0) << "text inside the highlight is drawn dark";
    EXPECT_GT(white, 20) << "the selected glyphs are not in the highlight's text colour";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, NameBoxButtons, ::testing::Values("ANG", "FRA"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace kestrova::test
