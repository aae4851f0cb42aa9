#pragma once
// The page rules of the reference corner, apart from the windows that show
// them: a glossary letter's pages, the grammar chapter list's columns, and
// the presentation pages' folders and language sections.
#include <string>
#include <utility>
#include <vector>

#include "platform/base/cstring.h"

namespace kestrova::reference {

// The pages of a letter's entries (first, last entry index; entries are
// numbered from `first`) given each entry's height and the column's height.
// A page closes only once it holds an entry: an entry taller than the
// column stands alone on its page, and no page is ever empty.
std::vector<std::pair<int, int>> BuildLetterPages(int first, const std::vector<int>& heights, int columnHeight);

// One column of the grammar chapter list.
struct ChapterColumn {
    int firstChapter = 0;  // 0: the column is empty (no indicator)
    int lastChapter = 0;
    std::string indicator;
};
// Columns A and B of list page `page` (from 1) for `count` chapters: with
// more than six chapters column A holds six and B the next six, each with
// its "n/total" of six-chapter columns; with six or fewer, all are in B
// ("1/1") and A is empty.
std::pair<ChapterColumn, ChapterColumn> ChapterListColumns(int count, int page);
// The last list page for `count` chapters.
inline int LastChapterListPage(int count) { return (count + 11) / 12; }

// The presentation pages: folders base + "1", base + "2", ... without a gap.
int CountPresentationPages(const CString& base, int already = 0);
// The language section of a page's "Marketin.ini": the student's language,
// else "Ang", else the last course's language (first three characters),
// each when its section has a non-empty Title; else the file's first
// section cut to three characters. FALSE without the file or any section.
BOOL ChoosePresentationSection(const CString& iniPath, const CString& studentLanguage, const CString& lastCourse,
                               CString& section);

}  // namespace kestrova::reference
