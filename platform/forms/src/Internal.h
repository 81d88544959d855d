#pragma once
// What the parts of the window layer share among themselves.

#include <QString>
#include <QWidget>
#include <string>

#include "com/Err.h"

class QDateTimeEdit;

namespace forms::internal {

// The widget of a control as the kind its window expects.
template <class W>
W* as(QWidget* w, const std::string& name) {
  auto* typed = qobject_cast<W*>(w);
  if (!typed) com::raise(13, "Control " + name + " is not of the kind its window expects");
  return typed;
}

inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string s(const QString& q) { return q.toStdString(); }

// Guard bookkeeping: handlers running now (all levels), and the nesting of
// guards within the current event-loop level (a modal box starts a new one).
int activeHandlers();
int swapGuardDepth(int depth);

// Destroys the discarded windows later, from the event loop.
void scheduleFlush();

// Hides every window (the end of the program).
void hideAll();

// Clears the end-of-program state.
void resetEnding();

// The first window that was shown (the screenshot hook grabs it).
QWidget* firstShownWindow();

// Makes a date picker take typed dates field by field; the typing ends
// with context.
void typeDatesByField(QDateTimeEdit* edit, QObject* context);

// Sets up the keyboard of a shown window: Tab and Shift+Tab from control
// to control in reading order, the focus on the first control, Enter on
// buttons, a ring around a focused grid or scroll bar.
void arrangeKeyboard(QWidget* window);

}  // namespace forms::internal
