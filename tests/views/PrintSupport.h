#pragma once
// What the printing tests share: a main-window fixture with a private CUPS
// server, modal dialogs answered as they open, and pictures measured.

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <functional>
#include <optional>

#include "support/CupsServer.h"
#include "support/MainWindowTest.h"

namespace printtest {

class PrintingTest : public support::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    try {
      cups.emplace();
    } catch (const std::exception& e) {
      FAIL() << "no CUPS server for the printing tests: " << e.what();
    }
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    cups.reset();
  }
  std::string png(const std::string& pdf, int page, int dpi) {
    return support::pdfPagePng(pdf, page, dpi, folder.file("page" + std::to_string(page)));
  }
  std::optional<support::CupsServer> cups;
};

// Runs action on the next modal dialog of kind D once it is up (the action
// accepts or rejects it, so the test goes on).
template <class D>
void whenModalOpens(std::function<void(D*)> action) {
  auto* timer = new QTimer(QApplication::instance());
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      action(dialog);
    }
  });
  timer->start(20);
}

// The smallest rectangle holding every pixel that is not (nearly) white.
inline QRect inkBox(const QImage& page) {
  const QImage image = page.convertToFormat(QImage::Format_RGB32);
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qRed(line[x]) < 245 || qGreen(line[x]) < 245 || qBlue(line[x]) < 245) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Mean difference (0-255) of two pictures seen as small grey thumbnails.
inline double thumbnailDifference(const QImage& a, const QImage& b) {
  const QSize size(64, 48);
  const QImage x = a.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
  const QImage y = b.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
  double sum = 0;
  for (int r = 0; r < size.height(); ++r)
    for (int c = 0; c < size.width(); ++c) sum += std::abs(int(x.constScanLine(r)[c]) - int(y.constScanLine(r)[c]));
  return sum / (size.width() * size.height());
}

}  // namespace printtest
