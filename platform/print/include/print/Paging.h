#pragma once
// How a report of a page header, one detail line per row and a page footer
// falls into pages: plain arithmetic in twips.

#include <string>

namespace print {

struct PageGeometry {
  long pageHeight = 0;  // the whole sheet
  long topMargin = 0, bottomMargin = 0;
  long headerHeight = 0, detailHeight = 0, footerHeight = 0;
};

// Detail lines between the page header and the page footer; at least one,
// so that every row is printed even on a page too short for its sections.
long rowsPerPage(const PageGeometry& geometry);

// Pages for a number of rows; a report without rows is one page of headers.
long pageCount(long rows, long perPage);

// The rows of page (1-based): first (0-based) and how many.
struct PageRows {
  long first = 0, count = 0;
};
PageRows rowsOnPage(long page, long rows, long perPage);

// Where the page footer starts on the sheet.
long footerTop(const PageGeometry& geometry);

// A caption with the report's page fields filled in: "%P" becomes the page
// count and "%p" the page's own number.
std::string fillPageFields(const std::string& caption, long page, long pages);

}  // namespace print
