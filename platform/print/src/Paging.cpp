/*
 * Lays out a paged report: how many detail rows fit between margins, header and footer, how many
 * pages a row count needs, which rows a page shows, where the footer starts, and a caption's page
 * numbers.
 */
#include "print/Paging.h"

#include <algorithm>

namespace print {

long rowsPerPage(const PageGeometry& g) {
  if (g.detailHeight <= 0) return 1;
  const long room = g.pageHeight - g.topMargin - g.bottomMargin - g.headerHeight - g.footerHeight;
  return std::max(1L, room / g.detailHeight);
}

long pageCount(long rows, long perPage) {
  if (rows <= 0) return 1;
  perPage = std::max(1L, perPage);
  // Rounds up: 25 rows at 10 per page give (25 + 9) / 10 = 3 pages.
  return (rows + perPage - 1) / perPage;
}

PageRows rowsOnPage(long page, long rows, long perPage) {
  perPage = std::max(1L, perPage);
  const long first = (page - 1) * perPage;
  if (page < 1 || first >= rows) return {std::max(0L, first), 0};
  return {first, std::min(perPage, rows - first)};
}

long footerTop(const PageGeometry& g) { return g.pageHeight - g.bottomMargin - g.footerHeight; }

std::string fillPageFields(const std::string& caption, long page, long pages) {
  std::string out;
  out.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    // %P becomes the page count and %p the current page; any other % stays as written.
    if (caption[i] == '%' && i + 1 < caption.size() && (caption[i + 1] == 'P' || caption[i + 1] == 'p')) {
      out += std::to_string(caption[i + 1] == 'P' ? pages : page);
      ++i;
    } else {
      out += caption[i];
    }
  }
  return out;
}

}  // namespace print
