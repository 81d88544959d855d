// The window-picture print's arithmetic: canvas pixels, three quarters and
// the centred place, with halves rounded to the even neighbour in 32 bits.
#include <gtest/gtest.h>

#include "com/Err.h"
#include "views/PictureArithmetic.h"

namespace {

using views::centredStart;
using views::roundToLong;
using views::threeQuarters;
using views::windowPixels;

constexpr double A4Width = 11906, A4Height = 16838;
constexpr double LetterWidth = 12240, LetterHeight = 15840;

TEST(PictureArithmetic, WindowPrintedAtThreeQuartersCentredOnThePage) {
  struct Case {
    double windowWidth, windowHeight, twipsPerPixel, pageWidth, pageHeight;
    int pixelsWide, pixelsHigh, printedWidth, printedHeight, x, y;
  };
  const Case cases[] = {
      // The 9000 x 6000 twips window at 15 twips per pixel.
      {9000, 6000, 15, A4Width, A4Height, 600, 400, 6750, 4500, 2578, 6169},
      {9000, 6000, 15, LetterWidth, LetterHeight, 600, 400, 6750, 4500, 2745, 5670},
      // 12 twips per pixel (120 dots per inch): same window, more pixels.
      {9000, 6000, 12, A4Width, A4Height, 750, 500, 6750, 4500, 2578, 6169},
      // An odd pixel count: 9015 * 75 / 100 drops its remainder.
      {9015, 6015, 15, A4Width, A4Height, 601, 401, 6761, 4511, 2572, 6164},
      // Wider than the page: x turns negative, nothing is shrunk.
      {18000, 6000, 15, A4Width, A4Height, 1200, 400, 13500, 4500, -797, 6169},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.windowWidth << "x" << c.windowHeight << " at " << c.twipsPerPixel
                                    << " on " << c.pageWidth);
    const views::PixelSize canvas = windowPixels(c.windowWidth, c.windowHeight, c.twipsPerPixel, c.twipsPerPixel);
    EXPECT_EQ(canvas.width, c.pixelsWide);
    EXPECT_EQ(canvas.height, c.pixelsHigh);
    const int w75 = threeQuarters(canvas.width * c.twipsPerPixel);
    const int h75 = threeQuarters(canvas.height * c.twipsPerPixel);
    EXPECT_EQ(w75, c.printedWidth);
    EXPECT_EQ(h75, c.printedHeight);
    EXPECT_EQ(centredStart(c.pageWidth, w75), c.x);
    EXPECT_EQ(centredStart(c.pageHeight, h75), c.y);
  }
}

TEST(PictureArithmetic, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(roundToLong(2.5), 2);
  EXPECT_EQ(roundToLong(3.5), 4);
  EXPECT_EQ(roundToLong(-2.5), -2);
  EXPECT_EQ(roundToLong(2.4999), 2);
  // 9006 / 12 = 750.5 and 9018 / 12 = 751.5 pixels.
  EXPECT_EQ(windowPixels(9006, 9018, 12, 12).width, 750);
  EXPECT_EQ(windowPixels(9006, 9018, 12, 12).height, 752);
  // 1.5 * 75 = 112.5 rounds to 112 before the division, 2.5 * 75 = 187.5 to 188.
  EXPECT_EQ(threeQuarters(1.5), 1);
  EXPECT_EQ(threeQuarters(2.5), 1);
  // (11907 - 6750) / 2 = 2578.5 and (11909 - 6750) / 2 = 2579.5; (10 - 11) / 2 = -0.5.
  EXPECT_EQ(centredStart(11907, 6750), 2578);
  EXPECT_EQ(centredStart(11909, 6750), 2580);
  EXPECT_EQ(centredStart(10, 11), 0);
}

TEST(PictureArithmetic, BeyondThirtyTwoBitsIsOverflow) {
  for (double value : {2147483647.5, -2147483649.0, 1e12}) {
    SCOPED_TRACE(value);
    try {
      roundToLong(value);
      ADD_FAILURE() << "no error";
    } catch (const com::RuntimeError& e) {
      EXPECT_EQ(e.number(), 6);
    }
  }
  EXPECT_EQ(roundToLong(2147483647.4), 2147483647);
  EXPECT_THROW(threeQuarters(3e7), com::RuntimeError);  // 3e7 * 75 is past 32 bits
}

}  // namespace
