#pragma once
// The arithmetic of the window-picture print: the window's size in pixels,
// the printed size at three quarters, and the place that centres the picture
// on the page. Results are 32-bit whole numbers rounded half to even, as the
// print has always computed them; a result beyond 32 bits is run-time error 6.

#include <cstdint>

namespace views {

struct PixelSize {
  std::int32_t width = 0, height = 0;
};

// A value rounded to a 32-bit whole number, a half to the even neighbour.
std::int32_t roundToLong(double value);

// The canvas for a window of the given outer size in twips.
PixelSize windowPixels(double widthTwips, double heightTwips, double twipsPerPixelX, double twipsPerPixelY);

// The printed length of a canvas length in twips: the length times 75,
// rounded, divided by 100 with the remainder dropped.
std::int32_t threeQuarters(double twips);

// Where a printed length starts so that it stands centred on a page length;
// negative when it is longer than the page (it is never shrunk).
std::int32_t centredStart(double pageTwips, std::int32_t printedTwips);

}  // namespace views
