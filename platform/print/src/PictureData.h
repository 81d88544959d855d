#pragma once
// The bitmap behind a picture, for the parts of this layer.
#include <QImage>

#include "print/Printer.h"

namespace print {

struct Picture::Data {
  QImage image;
};

Picture pictureOf(const QImage& image);

}  // namespace print
