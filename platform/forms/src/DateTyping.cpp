// Typing a date into a date picker, field by field, as the date picker of
// the windows' own platform takes it: the digits typed go into the
// selected field (month, day or year), which moves on to the next field
// once no further digit could belong to it; a separator typed after some
// digits moves on too, so "10102024", "10/10/2024" and "1/5/2024" all give
// their date. A click selects the field under the mouse. Every digit
// leaves a whole date in the picker: a year of one or two digits reads as
// 1930 to 2029 until more digits follow, and a day that the month lacks in
// the year shown (the 29th of February) waits for the year typed after it.
//
// Typing that gives no calendar date (month 13, day 00, the 30th of
// February, the 29th of February of a year that has none, a year outside
// the picker's range) is refused, never read as another date: the picker
// goes back to the date it had before the typing began, beeps and marks
// its field, and takes no digit until the person starts anew (a key that
// moves or clears, Escape, a click, or leaving the picker).

#include <QApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <algorithm>
#include <optional>

#include "Internal.h"

namespace forms::internal {

namespace {

class DateTyping : public QObject {
 public:
  DateTyping(QDateTimeEdit* edit, QObject* parent) : QObject(parent), edit_(edit) {
    edit->installEventFilter(this);
    if (QLineEdit* text = edit->findChild<QLineEdit*>()) text->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        return watched == edit_ && key(*static_cast<QKeyEvent*>(event));
      case QEvent::FocusIn:
        if (watched != edit_) return false;  // the picker hands its text box the focus it got
        endRefusal();
        endTyping();
        return false;
      case QEvent::FocusOut:
        if (watched != edit_) return false;
        // Leaving ends the typing: a day that the month and year shown lack
        // is refused now, before anything reads the picker.
        if (day_ && day_ > edit_->date().daysInMonth()) refuse();
        endTyping();
        return false;
      case QEvent::MouseButtonPress:
        endRefusal();
        digits_.clear();
        return false;
      case QEvent::MouseButtonRelease:
        // Once the text box has placed its cursor: the field there.
        QMetaObject::invokeMethod(
            this,
            [edit = QPointer<QDateTimeEdit>(edit_)] {
              if (edit && edit->hasFocus()) edit->setSelectedSection(edit->currentSection());
            },
            Qt::QueuedConnection);
        return false;
      default:
        return false;
    }
  }

 private:
  static bool isField(QDateTimeEdit::Section s) {
    return s == QDateTimeEdit::MonthSection || s == QDateTimeEdit::DaySection || s == QDateTimeEdit::YearSection;
  }

  // The field the typing goes to: the selected one, else the first.
  QDateTimeEdit::Section field() {
    QDateTimeEdit::Section s = edit_->currentSection();
    if (!isField(s)) s = edit_->sectionAt(0);
    if (s != field_) digits_.clear();
    field_ = s;
    return s;
  }

  void select(QDateTimeEdit::Section s) {
    field_ = s;
    edit_->setSelectedSection(s);
  }

  // The field after s, or s when it is the last.
  QDateTimeEdit::Section next(QDateTimeEdit::Section s) const {
    for (int i = 0; i + 1 < edit_->sectionCount(); ++i)
      if (edit_->sectionAt(i) == s) return edit_->sectionAt(i + 1);
    return s;
  }

  // Keys that move through the picker or clear it: the person starts anew.
  static bool startsAnew(int key) {
    switch (key) {
      case Qt::Key_Escape:
      case Qt::Key_Backspace:
      case Qt::Key_Delete:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        return true;
      default:
        return false;
    }
  }

  bool key(const QKeyEvent& e) {
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = e.text();
    if (text.size() == 1 && text.front().isDigit() && text.front().unicode() < 128) {
      digit(text.front().digitValue());
      return true;
    }
    if (text.size() == 1 && QStringLiteral("/-. ").contains(text.front())) {
      if (refused_) {
        QApplication::beep();
        return true;
      }
      // After digits, the field is done; right after a field was left by
      // itself, the separator only stands where the user expects it.
      if (!digits_.isEmpty()) {
        const QDateTimeEdit::Section s = field();
        digits_.clear();
        select(next(s));
      }
      return true;
    }
    if (refused_ && startsAnew(e.key())) {
      endRefusal();
      if (e.key() == Qt::Key_Escape) return true;  // it only takes the refusal back
    }
    digits_.clear();
    return false;
  }

  // Ends the typing of a date: the next digit begins a new one.
  void endTyping() {
    digits_.clear();
    day_ = 0;
    before_.reset();
  }

  // The typing gives no calendar date: the date it began with comes back,
  // marked, with a beep, and the field it began in selected.
  void refuse() {
    const QDateTimeEdit::Section first = startField_;
    if (before_) edit_->setDate(*before_);
    endTyping();
    refused_ = true;
    if (!marked_) {
      ownPalette_ = edit_->testAttribute(Qt::WA_SetPalette);
      palette_ = edit_->palette();
      QPalette refusedLook = palette_;
      refusedLook.setColor(QPalette::Base, RefusedBase);
      edit_->setPalette(refusedLook);
      marked_ = true;
    }
    QApplication::beep();
    if (edit_->hasFocus() && isField(first)) select(first);
  }

  void endRefusal() {
    refused_ = false;
    if (!marked_) return;
    edit_->setPalette(ownPalette_ ? palette_ : QPalette());
    marked_ = false;
  }

  void digit(int d) {
    if (refused_) {
      QApplication::beep();
      return;
    }
    const QDateTimeEdit::Section s = field();
    if (!before_) {
      before_ = edit_->date();
      startField_ = s;
    }
    digits_ += QString::number(d);
    const QDate date = edit_->date();
    int year = date.year(), month = date.month(), day = day_ ? day_ : date.day();
    bool done = false;
    const int value = digits_.toInt();
    if (s == QDateTimeEdit::MonthSection) {
      if (digits_.size() == 2 && (value < 1 || value > 12)) return refuse();
      done = digits_.size() == 2 || value > 1;
      if (value >= 1) month = value;
    } else if (s == QDateTimeEdit::DaySection) {
      // The longest the month can be: the 29th of February stays open
      // until the year is typed.
      const int last = QDate(2000, month, 1).daysInMonth();
      if (digits_.size() == 2 && (value < 1 || value > last)) return refuse();
      done = digits_.size() == 2 || value * 10 > last;
      if (value >= 1) day_ = day = value;
    } else {
      if (digits_.size() <= 2)
        year = value < 30 ? 2000 + value : 1900 + value;
      else if (digits_.size() == 4)
        year = value;
      done = digits_.size() == 4;
    }
    // A day typed into this date must be one of the month's, in any year
    // while the year is open, in the year typed once it is whole.
    if (done && day_ && day_ > QDate(2000, month, 1).daysInMonth()) return refuse();
    const bool wholeYear = s == QDateTimeEdit::YearSection && done;
    if (wholeYear && day_ && day_ > QDate(year, month, 1).daysInMonth()) return refuse();
    day = std::min(day, QDate(year, month, 1).daysInMonth());
    const QDate typed(year, month, day);
    const bool inRange = typed.isValid() && typed >= edit_->minimumDate() && typed <= edit_->maximumDate();
    if (wholeYear && !inRange) return refuse();
    if (inRange) edit_->setDate(typed);
    if (done) digits_.clear();
    if (wholeYear) endTyping();
    select(done ? next(s) : s);
  }

  // The look of a field whose typing was refused.
  static constexpr QColor RefusedBase{255, 205, 205};

  QDateTimeEdit* edit_;
  QDateTimeEdit::Section field_ = QDateTimeEdit::NoSection;
  QString digits_;  // typed into field_ so far
  int day_ = 0;     // the day typed, kept while the month or year makes it too late
  std::optional<QDate> before_;  // the date the typing began with
  QDateTimeEdit::Section startField_ = QDateTimeEdit::NoSection;  // the field it began in
  bool refused_ = false;  // digits wait for the person to start anew
  bool marked_ = false;
  bool ownPalette_ = false;
  QPalette palette_;  // the look before the mark
};

}  // namespace

void typeDatesByField(QDateTimeEdit* edit, QObject* context) { new DateTyping(edit, context); }

}  // namespace forms::internal
