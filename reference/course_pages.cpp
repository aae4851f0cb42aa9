/*
 * Works out which courses share a page of six and which layout rectangles hold them, from plain
 * counts and indexes with no state kept between calls.
 */
#include "reference/course_pages.h"

#include <algorithm>

namespace kestrova::reference {

std::vector<UINT> CourseSlotRectIds(int count) {
    switch (count) {
        case 1: return {10570};
        case 2: return {10570, 10572};
        case 3: return {10570, 10572, 10574};
        case 4: return {10570, 10572, 10573, 10575};
        case 5: return {10570, 10571, 10572, 10573, 10574};
        case 6: return {10570, 10571, 10572, 10573, 10574, 10575};
        default: return {};
    }
}

namespace {
CoursePage page_from(int total, int first) { return {first, std::min(total - first, kCoursesPerPage)}; }
}  // namespace

CoursePage PageOfSelection(int total, int selected) {
    // Integer division rounds down to the page start: with 14 courses, selection 8 gives page {6,
    // 6} and selection 13 gives {12, 2}.
    const int first = selected < 0 ? 0 : selected / kCoursesPerPage * kCoursesPerPage;
    // A selection beyond the list falls back to the first page: 5 courses with selection 7 give
    // {0, 5}.
    if (total - first <= 0) return page_from(std::max(total, 0), 0);
    return page_from(total, first);
}

std::optional<CoursePage> NextCoursePage(int total, int first) {
    // With 14 courses, first 6 leads to {12, 2}, and first 12 has no next page since 18 >= 14.
    if (total <= kCoursesPerPage || first + kCoursesPerPage >= total) return std::nullopt;
    return page_from(total, first + kCoursesPerPage);
}

std::optional<CoursePage> PreviousCoursePage(int total, int first) {
    if (total <= kCoursesPerPage || first <= 0) return std::nullopt;
    return page_from(total, first - kCoursesPerPage);
}

}  // namespace kestrova::reference
