#pragma once
// Counts the paints of a widget and of every widget inside it, which may be
// the ones that draw it: a window test or benchmark waits on these to know a
// frame reached the screen.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace support {

class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* watched) : watched_(watched) { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  int paints = 0;
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && object->isWidgetType() &&
        (object == watched_ || watched_->isAncestorOf(static_cast<QWidget*>(object))))
      ++paints;
    return false;
  }

 private:
  QWidget* watched_;
};

}  // namespace support
