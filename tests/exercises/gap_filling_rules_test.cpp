/*
 * Checks the loader of gap filling exercises against small files written to a temporary folder.
 * Each test gives the fixture the keys of one exercise, loads the path it gets back, and compares
 * the sentence parts, the proposals and the failure fields with worked values. The loader draws
 * from the shared crt_rand sequence, so a test that depends on the order shown must seed it before
 * loading.
 */
#include "exercises/gap_filling_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exercises/exercise_files.h"
#include "platform/base/crt_rand.h"
#include "tests/support/temp_folder.h"

namespace {

class GapFilling : public ::testing::Test {
protected:
    // Puts the section header before the body and numbers each file afresh, so a second call in
    // one test gives Type7.2 beside Type7.1. The CString is built before the temporary string
    // behind c_str() goes.
    CString Write(const std::string& body) {
        return folder_.write("Type7." + std::to_string(++files_), "[Type7]\r\n" + body).string().c_str();
    }
    kestrova::test::TempFolder folder_;
    int files_ = 0;
};

TEST_F(GapFilling, SeedOneShowsTheProposalsInTheWorkedOrder) {
    // Seed 1 draws 41, 18467, 6334: the shuffle keeps size, name, card
    // (41 % 2 = 1, 18467 % 3 = 2), then 6334 % 3 = 1 exchanges the first
    // two.
    const CString path = Write("TEXT=What is your _ ?\r\nPART1=size\r\nPART2=name\r\nPART3=card\r\n");
    crt_srand(1);
    exo::GapFillingFile file;
    exo::LoadFailure failure;
    ASSERT_TRUE(exo::LoadGapFillingFile(path, file, failure));
    ASSERT_EQ(file.choices.size(), 3u);
    const char* texts[] = {"name", "size", "card"};
    const int numbers[] = {2, 1, 3};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(file.choices[i].text, CString(texts[i]));
        EXPECT_EQ(file.choices[i].number, numbers[i]);
    }
    EXPECT_EQ(file.correct, CString("size"));
    // All three have four letters; the tie goes by the file's order, since name is shown first.
    EXPECT_EQ(file.longest, CString("size"));  // the first of the longest
    EXPECT_EQ(file.start, CString("What is your "));
    EXPECT_EQ(file.end, CString(" ?"));
    EXPECT_FALSE(file.voiceAsked);
    EXPECT_EQ(crt_rand(), 26500);  // no more draws than these three
}

// The first underscore is the gap: a_b_c gives a and b_c. The line's outer spaces go, those beside
// the gap stay, and without a gap the whole text is the end.
TEST_F(GapFilling, TheGapSplitsTheSentence) {
    const struct {
        const char* text;
        const char* start;
        const char* end;
    } cases[] = {
        {"  _ is red ", "", " is red"},
        {"I see _", "I see ", ""},
        {"No gap here", "", "No gap here"},
        {"a_b_c", "a", "b_c"},
        {"_", "", ""},
    };
    for (const auto& c : cases) {
        exo::GapFillingFile file;
        exo::LoadFailure failure;
        ASSERT_TRUE(exo::LoadGapFillingFile(Write(std::string("TEXT=") + c.text + "\r\nPART1=x\r\nRECO=1\r\n"), file,
                                            failure));
        EXPECT_EQ(file.start, CString(c.start)) << c.text;
        EXPECT_EQ(file.end, CString(c.end)) << c.text;
        EXPECT_TRUE(file.voiceAsked);
        ASSERT_EQ(file.choices.size(), 1u);
    }
}

TEST_F(GapFilling, AFileWithoutProposalsIsRefused) {
    exo::GapFillingFile file;
    exo::LoadFailure failure;
    // PART2 alone does not count, as reading starts at PART1.
    EXPECT_FALSE(exo::LoadGapFillingFile(Write("TEXT=a _\r\nPART2=lost\r\n"), file, failure));
    EXPECT_EQ(failure.section, CString("Type7"));
    EXPECT_EQ(failure.key, CString("PART1"));
    // No rows gives 0 instead of a division by zero.
    EXPECT_EQ(exo::GapRowHeight(100, 0), 0);
    EXPECT_EQ(exo::GapRowHeight(100, 3), 31);  // (100 - 9 + 3) / 3
}

TEST_F(GapFilling, ProposalsStopAtTheFirstEmptyOneAndAtTheLimit) {
    std::string body = "TEXT=_\r\n";
    for (int n = 1; n <= 60; ++n) body += "PART" + std::to_string(n) + "= p" + std::to_string(n) + " \r\n";
    exo::GapFillingFile file;
    exo::LoadFailure failure;
    crt_srand(7);
    ASSERT_TRUE(exo::LoadGapFillingFile(Write(body), file, failure));
    EXPECT_EQ(file.choices.size(), size_t(exo::kMaxGapChoices));
    EXPECT_EQ(file.correct, CString("p1"));  // trimmed
    // The same object is loaded again: one choice means the earlier ones were replaced, and PART3
    // after the empty PART2 was not read.
    ASSERT_TRUE(exo::LoadGapFillingFile(Write("TEXT=_\r\nPART1=a\r\nPART2=\r\nPART3=c\r\n"), file, failure));
    EXPECT_EQ(file.choices.size(), 1u);
}

}  // namespace
