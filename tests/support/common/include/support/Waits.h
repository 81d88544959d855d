#pragma once
// Waiting for what the window system does to the program's windows.

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "forms/Runtime.h"

namespace support {

// A window with the frame the window manager drew around it.
inline QRect frameOf(QWidget* w) { return w->windowHandle()->frameGeometry(); }

inline bool hasFrame(QWidget* w) {
  return w->isVisible() && w->windowHandle() && w->windowHandle()->frameMargins().top() > 0;
}

// Waits until the window manager has framed a shown window (on a busy
// machine that may take a while).
inline bool framed(QWidget* w) {
  return QTest::qWaitFor(
      [w] {
        forms::processEvents();
        return hasFrame(w) && w->windowHandle()->isExposed();
      },
      20000);
}

// Waits until the window has the keyboard focus, at most ms milliseconds.
// (Qt counts a window as active while any window of its owner's family has
// the focus: waiting for an active window would not wait for this one.)
inline bool focused(QWidget* w, int ms = 20000) {
  return QTest::qWaitFor(
      [w] {
        forms::processEvents();
        return QApplication::activeWindow() == w;
      },
      ms);
}

}  // namespace support
