#pragma once
// How a dictionary article of a number of lines is shown two pages at a
// time over the reference screen's two columns.

namespace kestrova::reference {

struct ArticlePages {
    bool article = false;  // false: "no article" is shown in its place
    int pageCount = 1;
    int pageHeight = 0;  // lines per page x line height
};

// A line height of 0 or less, or a line taller than the column, counts as
// no article: the article could not be cut into pages of whole lines.
ArticlePages ComputeArticlePages(int lines, int lineHeight, int columnHeight);

// The last double page (from 0) of a page count.
inline int LastDoublePage(int pageCount) { return (pageCount + 1) / 2 - 1; }

}  // namespace kestrova::reference
