// How a report falls into pages, and its page fields.
#include <gtest/gtest.h>

#include "print/Paging.h"

namespace {

using print::PageGeometry;

// The readings report's sections on a sheet with one-inch margins.
PageGeometry readingsReport(long pageHeight) {
  // Values are in twips, where 1440 is one inch, so the two margins together take 2880 of the page
  // height.
  PageGeometry g;
  g.pageHeight = pageHeight;
  g.topMargin = g.bottomMargin = 1440;
  g.headerHeight = 960;
  g.detailHeight = 447;
  g.footerHeight = 480;
  return g;
}

TEST(Paging, RowsPerPageFromTheSectionsAndThePage) {
  struct Case {
    const char* paper;
    long height, rows;
  };
  // Rows are the room left after margins, header and footer, divided by the detail height, rounded
  // down and never below one. For A4 landscape that is 11906 - 2880 - 960 - 480 = 7586, and 7586 /
  // 447 gives 16; 4000 leaves -320 and still gets 1.
  const Case cases[] = {
      {"A4", 16838, 28},          // 12518 twips of room: exactly 28 lines
      {"Letter", 15840, 25},      // 11520: 25 lines and a bit
      {"A4 landscape", 11906, 16},
      {"too short for a line", 4000, 1},
      {"shorter than its sections", 1000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    EXPECT_EQ(print::rowsPerPage(readingsReport(c.height)), c.rows);
  }
  // The footer rests on the bottom margin: 16838 - 1440 - 480.
  EXPECT_EQ(print::footerTop(readingsReport(16838)), 16838 - 1440 - 480);
}

TEST(Paging, PagesAndTheRowsOnEach) {
  struct Case {
    long rows, perPage, pages, lastFirst, lastCount;
  };
  // Page counts round up and are never below one, so 100000 rows make 3572 pages, the last
  // starting at 3571 * 28.
  const Case cases[] = {
      {1, 28, 1, 0, 1},       // one reading: one page
      {0, 28, 1, 0, 0},       // no rows: one page of headers
      {28, 28, 1, 0, 28},
      {29, 28, 2, 28, 1},
      {300, 28, 11, 280, 20},
      {100000, 28, 3572, 99988, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    const long pages = print::pageCount(c.rows, c.perPage);
    EXPECT_EQ(pages, c.pages);
    const print::PageRows last = print::rowsOnPage(pages, c.rows, c.perPage);
    EXPECT_EQ(last.first, c.lastFirst);
    EXPECT_EQ(last.count, c.lastCount);
    // A page past the end holds no rows.
    EXPECT_EQ(print::rowsOnPage(pages + 1, c.rows, c.perPage).count, 0);
  }
  EXPECT_EQ(print::rowsOnPage(2, 300, 28).first, 28);
  EXPECT_EQ(print::rowsOnPage(2, 300, 28).count, 28);
}

TEST(Paging, PageFieldsInCaptions) {
  struct Case {
    const char* caption;
    const char* filled;
  };
  // %p is this page and %P the total; a % before any other character stays as it is, so in "%%p"
  // the second % begins the field.
  const Case cases[] = {
      {"%P", "11"}, {"%p", "3"}, {"Total pages", "Total pages"}, {"%p / %P", "3 / 11"},
      {"100%", "100%"}, {"%x%", "%x%"}, {"%%p", "%3"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(print::fillPageFields(c.caption, 3, 11), c.filled) << c.caption;
}

}  // namespace
