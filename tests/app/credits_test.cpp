// The credits screen through the running program: which credits file is
// shown (the interface language's, else "Cred_ang.txt"), how its lines are
// drawn (headings between brackets in the heading colour without their
// brackets, every line centred, an empty line left empty), and the home
// screen's reload of the course list when the current course has gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "app/home.h"
#include "display/text/credits_text.h"
#include "display/screens/sprite_button.h"
#include "tests/support/program_driver.h"
#include "tests/support/step_report.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

constexpr UINT kCommandCredits = 5026;
// The sample's credits screen at 640 x 480: the scroll area (120, 140, 520,
// 400), 20 pixels a line, its middle at x 320.
constexpr int kAreaLeft = 120, kAreaTop = 140, kAreaRight = 520, kAreaBottom = 400, kLine = 20;

// The file name of a program path (drive letters and backslashes).
std::string file_name(const CString& path) {
    const std::string p = path.GetString();
    const size_t slash = p.find_last_of("\\/");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

struct Ink {
    int count = 0, left = 10000, right = -1;
    // The longest vertical run of ink in the leftmost inked column.
    int left_run = 0;
    int middle2() const { return left + right; }  // twice the ink's middle
};

bool heading_colour(uint32_t c) {
    const int r = c >> 16 & 255, b = c & 255;
    return b > r + 40 && r < 120;  // RGB(70, 70, 140) on the display's palette
}
bool text_colour(uint32_t c) {
    const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    return r > 220 && g > 80 && g < 160 && b < 70;  // kCreditLineColour, RGB(255, 120, 20)
}

Ink ink_in(const display::RgbFrame& f, int top, bool heading) {
    Ink ink;
    const auto inked = [&](int x, int y) { return heading ? heading_colour(f.at(x, y)) : text_colour(f.at(x, y)); };
    for (int y = std::max(top, kAreaTop); y < std::min(top + kLine, kAreaBottom); ++y)
        for (int x = kAreaLeft; x < kAreaRight; ++x)
            if (inked(x, y)) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
    if (ink.count == 0) return ink;
    int run = 0;
    for (int y = std::max(top, kAreaTop); y < std::min(top + kLine, kAreaBottom); ++y) {
        run = inked(ink.left, y) ? run + 1 : 0;
        ink.left_run = std::max(ink.left_run, run);
    }
    return ink;
}

void write_credits(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Lines 0 to 4 of the credits: a heading "[ooo]", a text line that starts
// with a bracket but does not end with one, an empty line, a plain text line
// and a text line "[ooo]x" (brackets inside are text).
constexpr const char* kCredits = "[ooo]\r\n[ooo\r\n\r\nooo\r\n[ooo]x\r\n";

TEST(Credits, HeadingsLoseTheirBracketsEveryLineIsCentredAndAnEmptyLineStaysEmpty) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.prepare = [](ProgramRun& r) { write_credits(r.courses() / "Cred_ANG.txt", kCredits); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    ASSERT_NE(GetPravettoApp()->m_pCredits, nullptr);
    EXPECT_EQ(file_name(GetPravettoApp()->m_pCredits->GetTextPath()), "Cred_ANG.txt");
    EXPECT_FALSE(GetPravettoApp()->m_pCredits->IsHeadingFromTextFont());
    run.probe().post_command(kCommandCredits);
    ASSERT_EQ(run.top_screen(), "CVueCredit");
    // 5 s: the picture's top has risen 100 pixels, to y 300; all five lines
    // lie inside the area.
    ASSERT_TRUE(run.probe().advance(5000));
    const display::RgbFrame f = run.probe().screenshot();
    const int top = kAreaBottom - 5000 / 50;
    const Ink heading = ink_in(f, top, true);
    const Ink open = ink_in(f, top + kLine, false);
    const Ink plain = ink_in(f, top + 3 * kLine, false);
    const Ink inside = ink_in(f, top + 4 * kLine, false);
    ASSERT_GT(heading.count, 0) << "no heading drawn";
    EXPECT_EQ(ink_in(f, top, false).count, 0) << "the heading in the text colour";
    ASSERT_GT(open.count, 0);
    EXPECT_EQ(ink_in(f, top + kLine, true).count, 0) << "a line without its closing bracket is no heading";
    EXPECT_EQ(ink_in(f, top + 2 * kLine, false).count + ink_in(f, top + 2 * kLine, true).count, 0);
    ASSERT_GT(plain.count, 0);
    ASSERT_GT(inside.count, 0);
    EXPECT_EQ(ink_in(f, top + 4 * kLine, true).count, 0);
    // A bracket's stem is a long vertical run at the ink's left edge; an
    // 'o' gives a short one. The heading starts with its 'o'.
    EXPECT_GT(open.left_run, plain.left_run + 3) << "the open line lost its bracket";
    EXPECT_LT(heading.left_run, open.left_run - 3) << "the heading kept its bracket";
    EXPECT_GT(inside.right - inside.left, open.right - open.left) << "the brackets inside a text line";
    // Centred in the area (its middle at 320), within a pixel of rounding and
    // a glyph's side bearing each side.
    for (const Ink* line : {&heading, &open, &plain, &inside}) {
        SCOPED_TRACE(line - &heading);
        EXPECT_NEAR(line->middle2(), kAreaLeft + kAreaRight, 4);
    }
    // The lines read on the sample's ground. The heading's blue, which no
    // ground reads beside the lines' orange, is named as the credits' own.
    EXPECT_EQ(UnreadableTexts(run), "");
    const std::string given = UnreadableTexts(run, true);
    EXPECT_EQ(given.rfind("ooo ", 0), 0u) << given;
    EXPECT_EQ(std::count(given.begin(), given.end(), '\n'), 1) << given;
    EXPECT_EQ(run.close(), 0);
}

// An interface language whose credits no root holds: "Cred_ang.txt" of the
// first root that has it, its headings in a font made from the text font's
// entry; with the interface language's own file, that file.
struct ChoiceCase {
    const char* name;
    bool own_file;
    const char* chosen;
    bool heading_from_text_font;
};

class CreditsChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(CreditsChoice, TheInterfaceLanguagesFileElseTheEnglishOne) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const ChoiceCase& c = GetParam();
    ProgramOptions options;
    options.prepare = [&c](ProgramRun& r) {
        ProgramRun::write_setting("MAIN", "StudentLang", "FRA");
        fs::remove(r.courses() / "Cred_FRA.txt");
        fs::remove(r.courses() / "Cred_ANG.txt");
        write_credits(r.courses() / "Cred_ang.txt", "[ooo]\r\nang\r\n");
        if (c.own_file) write_credits(r.courses() / "Cred_FRA.txt", "[ooo]\r\nfra\r\n");
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    ASSERT_EQ(ProgramRun::setting("MAIN", "LanguageLAN"), "FRA40.LAN");
    CTexteCredit* credits = GetPravettoApp()->m_pCredits;
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(file_name(credits->GetTextPath()), c.chosen);
    EXPECT_EQ(credits->IsHeadingFromTextFont() != FALSE, c.heading_from_text_font);
    run.probe().post_command(kCommandCredits);
    ASSERT_EQ(run.top_screen(), "CVueCredit");
    ASSERT_TRUE(run.probe().advance(2000));
    const display::RgbFrame f = run.probe().screenshot();
    const int top = kAreaBottom - 2000 / 50;
    EXPECT_GT(ink_in(f, top, true).count, 0) << "the heading";
    EXPECT_GT(ink_in(f, top + kLine, false).count, 0) << "the text line";
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, CreditsChoice,
                         ::testing::Values(ChoiceCase{"Own", true, "Cred_FRA.txt", false},
                                           ChoiceCase{"English", false, "Cred_ang.txt", true}),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// The home screen made again once the current course's folder has gone: the
// course list is read again and no course is current.
TEST(Credits, HomeReloadsTheCoursesWhenTheCurrentCoursesFolderHasGone) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    ASSERT_NE(GetPravettoApp()->m_pCurrentCourse, nullptr);
    const CString folder = GetPravettoApp()->m_pCurrentCourse->GetFolderName();
    ASSERT_EQ(folder, "ANG10001");
    fs::rename(run.courses() / "ANG10001", run.root() / "gone");
    run.probe().post_command(kCommandCredits);
    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(GetPravettoApp()->m_pCurrentCourse, nullptr);
    // One usable course left: the course choice is off.
    auto* home = run.top<CPravettoView>();
    ASSERT_NE(home, nullptr);
    CBoutonDeSprite* choice = home->FindButton(ID_FRAME_COURSE_CHOICE);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetState(), CBoutonDeSprite::kDisabled);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
