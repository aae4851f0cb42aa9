// The main road of the whole program: start, the student's name, home,
// credits, Back, credits, Home, close; what it shows and what it leaves.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/app/main_frame.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Rgb {
    int r, g, b;
};
Rgb rgb(uint32_t c) { return {static_cast<int>(c >> 16 & 255), static_cast<int>(c >> 8 & 255), static_cast<int>(c & 255)}; }
bool is_grey(Rgb c) { return std::abs(c.r - c.g) < 10 && std::abs(c.g - c.b) < 10; }
// The face of the course-choice button, #8cb4e6.
bool is_choice_blue(Rgb c) { return c.b > c.r + 50 && c.b > 180; }

// A point of the course-choice button's face (the button is at (56, 180),
// 96x56, its globe centred at (48, 28)): left of the globe, off the edge.
constexpr int kChoiceX = 66, kChoiceY = 208;
// "Create a new student under this name?"
constexpr UINT kNewStudentQuestion = 4793;

TEST(MainRoad, HomeCreditsBackAndHomeLeaveTheirFiles) {
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    // Two usable courses: the course-choice button keeps its own look.
    EXPECT_TRUE(is_choice_blue(rgb(run.probe().screenshot().at(kChoiceX, kChoiceY))));

    run.probe().post_command(kCommandCredits);
    EXPECT_EQ(run.top_screen(), "CVueCredit");
    // The home screen was kept: class description, schema 1, its name.
    const std::string undo = read_all(run.writable() / "undo.000");
    ASSERT_GE(undo.size(), 19u);
    EXPECT_EQ(undo.substr(0, 6), std::string("\xFF\xFF\x01\x00\x0D\x00", 6));
    EXPECT_EQ(undo.substr(6, 13), "CPravettoView");

    run.probe().post_command(ID_FRAME_BACK);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_FALSE(fs::exists(run.writable() / "undo.000"));

    run.probe().post_command(kCommandCredits);
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_FALSE(fs::exists(run.writable() / "undo.000"));

    EXPECT_EQ(run.close(), 0);
    // The one question of the run: a new student is made for the name.
    ASSERT_EQ(run.boxes().size(), 1u);
    EXPECT_EQ(run.box_ids(), std::vector<UINT>{kNewStudentQuestion}) << run.boxes().front().text;
    EXPECT_FALSE(fs::exists(run.writable() / "MIXER.SER"));
    EXPECT_TRUE(fs::exists(run.writable() / "Serie.SER"));
}

TEST(MainRoad, OneCourseTurnsTheCourseChoiceButtonOff) {
    ProgramOptions options;
    options.one_course = true;
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_TRUE(is_grey(rgb(run.probe().screenshot().at(kChoiceX, kChoiceY))));
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
