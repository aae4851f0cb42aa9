/*
 * Checks how a list of courses is cut into pages of at most six and which rectangle ids the
 * courses of a page take. A page is a first index and a count. The selection picks the page to
 * open, stepping starts from a page's first index, and the count then chooses the slots.
 */
#include "reference/course_pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using kestrova::reference::CoursePage;
using kestrova::reference::CourseSlotRectIds;
using kestrova::reference::NextCoursePage;
using kestrova::reference::PageOfSelection;
using kestrova::reference::PreviousCoursePage;

TEST(CoursePages, APageLaysItsCoursesOutByHowManyItHolds) {
    using Ids = std::vector<UINT>;
    EXPECT_EQ(CourseSlotRectIds(1), (Ids{10570}));
    EXPECT_EQ(CourseSlotRectIds(2), (Ids{10570, 10572}));
    EXPECT_EQ(CourseSlotRectIds(3), (Ids{10570, 10572, 10574}));
    // Four courses skip 10571 and 10574, so the ids cannot be had by adding the index to 10570.
    EXPECT_EQ(CourseSlotRectIds(4), (Ids{10570, 10572, 10573, 10575}));
    EXPECT_EQ(CourseSlotRectIds(5), (Ids{10570, 10571, 10572, 10573, 10574}));
    EXPECT_EQ(CourseSlotRectIds(6), (Ids{10570, 10571, 10572, 10573, 10574, 10575}));
    EXPECT_TRUE(CourseSlotRectIds(0).empty());
    EXPECT_TRUE(CourseSlotRectIds(7).empty());
}

TEST(CoursePages, TheSelectionsPageOpensFirst) {
    struct Case {
        int total, selected;
        CoursePage page;
    };
    // With 19 courses and 13 selected, 13 / 6 = 2 whole pages come before, so the page starts at
    // 12 and holds 6. A selection of -1 opens the first page.
    const Case cases[] = {
        {7, -1, {0, 6}}, {7, 5, {0, 6}},   {7, 6, {6, 1}},   {19, 13, {12, 6}},
        {19, 18, {18, 1}}, {3, 2, {0, 3}}, {0, -1, {0, 0}},
        {4, 9, {0, 4}},  // a selection past the list falls back to the first page
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageOfSelection(c.total, c.selected), c.page) << c.total << " courses, selected " << c.selected;
}

TEST(CoursePages, PageUpAndDownStopAtTheEnds) {
    // Seven courses: pages of 6 and 1, the seventh alone in 10570.
    EXPECT_EQ(NextCoursePage(7, 0), (CoursePage{6, 1}));
    EXPECT_EQ(NextCoursePage(7, 6), std::nullopt);
    EXPECT_EQ(PreviousCoursePage(7, 6), (CoursePage{0, 6}));
    EXPECT_EQ(PreviousCoursePage(7, 0), std::nullopt);
    EXPECT_EQ(CourseSlotRectIds(NextCoursePage(7, 0)->onPage), (std::vector<UINT>{10570}));
    // Six or fewer: no other page at all.
    EXPECT_EQ(NextCoursePage(6, 0), std::nullopt);
    EXPECT_EQ(PreviousCoursePage(6, 0), std::nullopt);
    // Nineteen: 6, 6, 6, 1.
    std::vector<CoursePage> pages{{0, 6}};
    while (auto next = NextCoursePage(19, pages.back().first)) pages.push_back(*next);
    // Stepping from 18 would start at 24, past the nineteenth course, so the walk ends there.
    EXPECT_EQ(pages, (std::vector<CoursePage>{{0, 6}, {6, 6}, {12, 6}, {18, 1}}));
}

}  // namespace
