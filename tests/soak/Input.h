#pragma once
// What the soak and the tests of its findings send to the program's windows.

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QWindow>
#include <cctype>
#include <iterator>

namespace soak {

// Input as the window system hands it to the application: each event at
// once, with no turn of the event loop between the events of a key or a
// click. (QTest's own functions turn the loop after every event: the soak's
// next step would then run inside this one.) A dialog or menu that an event
// opens still runs its own event loop, and the soak goes on inside it.
class Input {
 public:
  // repeats: the key is held down that many repeats long.
  void key(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text, int repeats = 0) {
    QPointer<QWindow> w(window);
    struct Modifier {
      Qt::KeyboardModifier flag;
      Qt::Key key;
    };
    static const Modifier order[] = {{Qt::ShiftModifier, Qt::Key_Shift},
                                     {Qt::ControlModifier, Qt::Key_Control},
                                     {Qt::AltModifier, Qt::Key_Alt}};
    Qt::KeyboardModifiers held;
    for (const Modifier& m : order)
      if (modifiers & m.flag) {
        held |= m.flag;
        if (w) qt_handleKeyEvent(w, QEvent::KeyPress, m.key, held);
      }
    if (w) qt_handleKeyEvent(w, QEvent::KeyPress, key, held, text);
    for (int i = 0; i < repeats; ++i) {
      if (w) qt_handleKeyEvent(w, QEvent::KeyRelease, key, held, text, true);
      if (w) qt_handleKeyEvent(w, QEvent::KeyPress, key, held, text, true);
    }
    if (w) qt_handleKeyEvent(w, QEvent::KeyRelease, key, held, text);
    for (auto m = std::rbegin(order); m != std::rend(order); ++m)
      if (modifiers & m->flag) {
        if (w) qt_handleKeyEvent(w, QEvent::KeyRelease, m->key, held);
        held &= ~m->flag;
      }
  }
  void key(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers, int repeats = 0) {
    const char ascii = QTest::keyToAscii(key);
    this->key(window, key, modifiers, ascii ? QString(QChar::fromLatin1(ascii)) : QString(), repeats);
  }
  // A letter or a digit as typed.
  void character(QWindow* window, char c) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const int code = lower >= 'a' && lower <= 'z' ? Qt::Key_A + (lower - 'a') : Qt::Key_0 + (c - '0');
    key(window, static_cast<Qt::Key>(code), Qt::NoModifier, QString(QChar::fromLatin1(c)));
  }

  void press(QWindow* w, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
    held_ |= button;
    mouse(w, at, button, QEvent::MouseButtonPress, modifiers);
  }
  void release(QWindow* w, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
    held_ &= ~button;
    mouse(w, at, button, QEvent::MouseButtonRelease, modifiers);
    time_ += 1000;  // the next press is no second click of this one
  }
  void move(QWindow* w, QPoint at) { mouse(w, at, Qt::NoButton, QEvent::MouseMove, {}); }
  void click(QWindow* window, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
    QPointer<QWindow> w(window);
    press(w, at, button, modifiers);
    release(w, at, button, modifiers);
  }
  void doubleClick(QWindow* window, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
    QPointer<QWindow> w(window);
    press(w, at, button, modifiers);
    held_ &= ~button;
    mouse(w, at, button, QEvent::MouseButtonRelease, modifiers);
    press(w, at, button, modifiers);
    release(w, at, button, modifiers);
  }

 private:
  void mouse(QWindow* w, QPoint at, Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers modifiers) {
    if (!w) return;
    qt_handleMouseEvent(w, QPointF(at), w->mapToGlobal(QPointF(at)), held_, button, type, modifiers, ++time_);
  }
  Qt::MouseButtons held_;
  int time_ = 0;
};

}  // namespace soak
