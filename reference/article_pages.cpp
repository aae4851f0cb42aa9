/*
 * Cuts an article into pages of whole lines, rounding up: 25 lines of 20 in a column of 210 give 3
 * pages 200 high.
 */
#include "reference/article_pages.h"

namespace kestrova::reference {

ArticlePages ComputeArticlePages(int lines, int lineHeight, int columnHeight) {
    ArticlePages pages;
    if (lines <= 0 || lineHeight <= 0) return pages;
    const int perPage = columnHeight / lineHeight;
    if (perPage <= 0) return pages;
    pages.article = true;
    pages.pageCount = lines / perPage + (lines % perPage ? 1 : 0);
    pages.pageHeight = perPage * lineHeight;
    return pages;
}

}  // namespace kestrova::reference
