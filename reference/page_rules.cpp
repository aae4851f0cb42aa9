/*
 * Works out page contents without touching a window: two calculations split glossary entries and
 * chapters into pages and columns, and two functions look on the disk for page folders and an ini
 * file's section. No state is kept between calls.
 */
#include "reference/page_rules.h"

#include <cstdio>

#include "core/config/file_utils.h"
#include "platform/registry/profile.h"

namespace kestrova::reference {

// With first 7, heights 40, 50, 30 and a column of 100, the sum reaches 120 at entry 9, so the
// pages are (7, 8) and (9, 9).
std::vector<std::pair<int, int>> BuildLetterPages(int first, const std::vector<int>& heights, int columnHeight) {
    std::vector<std::pair<int, int>> pages;
    if (heights.empty()) return pages;
    int pageFirst = first;
    int running = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        const int entry = first + static_cast<int>(i);
        running += heights[i];
        if (running > columnHeight && entry > pageFirst) {
            pages.emplace_back(pageFirst, entry - 1);
            pageFirst = entry;
            running = heights[i];
        }
    }
    // The loop closes a page only when a later entry overflows it, so the last page is still open
    // here.
    pages.emplace_back(pageFirst, first + static_cast<int>(heights.size()) - 1);
    return pages;
}

// For 20 chapters, page 2 has pageFirst 13 and total 4: A is 13 to 18, "3/4", and B 19 to 20,
// "4/4". A page past the end gives two empty columns.
std::pair<ChapterColumn, ChapterColumn> ChapterListColumns(int count, int page) {
    ChapterColumn a, b;
    if (count <= 0 || page < 1) return {a, b};
    const int pageFirst = 12 * page - 11;
    const int total = (count - 1) / 6 + 1;
    if (count <= 6) {
        if (page == 1) {
            b.firstChapter = 1;
            b.lastChapter = count;
            b.indicator = "1/1";
        }
        return {a, b};
    }
    char text[32];
    if (pageFirst <= count) {
        a.firstChapter = pageFirst;
        a.lastChapter = std::min(count, pageFirst + 5);
        std::snprintf(text, sizeof text, "%d/%d", 2 * page - 1, total);
        a.indicator = text;
    }
    if (pageFirst + 6 <= count) {
        b.firstChapter = pageFirst + 6;
        b.lastChapter = std::min(count, pageFirst + 11);
        std::snprintf(text, sizeof text, "%d/%d", 2 * page, total);
        b.indicator = text;
    }
    return {a, b};
}

// Folders up to `already` are taken as present and not tested; the first missing number ends the
// count.
int CountPresentationPages(const CString& base, int already) {
    int count = already;
    for (;;) {
        CString folder;
        folder.Format("%s%d", static_cast<LPCSTR>(base), count + 1);
        if (!IsDirectory(folder)) return count;
        ++count;
    }
}

namespace {
bool HasTitle(const CString& iniPath, const CString& section) {
    if (section.IsEmpty()) return false;
    char title[100] = {};
    GetPrivateProfileStringA(section, "Title", "", title, sizeof title, iniPath);
    return title[0] != 0;
}
}  // namespace

BOOL ChoosePresentationSection(const CString& iniPath, const CString& studentLanguage, const CString& lastCourse,
                               CString& section) {
    if (!FileExists(iniPath)) return FALSE;
    for (const CString& candidate : {studentLanguage, CString("Ang"), lastCourse.Left(3)}) {
        if (HasTitle(iniPath, candidate)) {
            section = candidate;
            return TRUE;
        }
    }
    char names[4096] = {};
    GetPrivateProfileSectionNamesA(names, sizeof names, iniPath);
    if (!names[0]) return FALSE;
    // The names come back separated by null characters, so the CString holds only the first.
    section = CString(names).Left(3);
    return TRUE;
}

}  // namespace kestrova::reference
