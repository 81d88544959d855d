#include "views/PictureArithmetic.h"

#include <cmath>
#include <limits>

#include "com/Err.h"

namespace views {

namespace {
constexpr long Overflow = 6;
}

std::int32_t roundToLong(double value) {
  // nearbyint rounds in the current mode; the program never leaves the
  // default, round to nearest with halves to even.
  const double rounded = std::nearbyint(value);
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() && rounded <= std::numeric_limits<std::int32_t>::max()))
    com::raise(Overflow);
  return static_cast<std::int32_t>(rounded);
}

PixelSize windowPixels(double widthTwips, double heightTwips, double twipsPerPixelX, double twipsPerPixelY) {
  return {roundToLong(widthTwips / twipsPerPixelX), roundToLong(heightTwips / twipsPerPixelY)};
}

std::int32_t threeQuarters(double twips) {
  return roundToLong(twips * 75) / 100;
}

std::int32_t centredStart(double pageTwips, std::int32_t printedTwips) {
  return roundToLong((pageTwips - printedTwips) / 2);
}

}  // namespace views
