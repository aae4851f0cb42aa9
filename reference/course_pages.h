#pragma once
// The course choice screen's pages: six courses to a page, laid out in the
// layout rectangles 10570 to 10575 according to how many the page holds.
#include <optional>
#include <vector>

#include "platform/base/win_types.h"

namespace kestrova::reference {

constexpr int kCoursesPerPage = 6;

struct CoursePage {
    int first;   // index of the page's first course, a multiple of 6
    int onPage;  // courses on the page, 0 only when there are none

    bool operator==(const CoursePage&) const = default;
};

// The layout rectangle ids of the slots of a page holding `count` courses
// (1 to 6), in slot order; none for another count.
std::vector<UINT> CourseSlotRectIds(int count);

// The page showing `selected` (-1: none, the first page).
CoursePage PageOfSelection(int total, int selected);
// The next or previous page; nullopt when there is none (six courses or
// fewer, or already the last or first page).
std::optional<CoursePage> NextCoursePage(int total, int first);
std::optional<CoursePage> PreviousCoursePage(int total, int first);

}  // namespace kestrova::reference
