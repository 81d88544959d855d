// Typing a date into a date picker, field by field, as the date picker of
// the windows' own platform takes it: the digits typed go into the
// selected field (month, day or year), which moves on to the next field
// once no further digit could belong to it; a separator typed after some
// digits moves on too, so "10102024", "10/10/2024" and "1/5/2024" all give
// their date. A click selects the field under the mouse. Every digit
// leaves a whole date in the picker: a year of one or two digits reads as
// 1930 to 2029 until more digits follow, and a day that the month lacks in
// the year shown (the 29th of February) waits for the year typed after it.

#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>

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
      case QEvent::FocusOut:
        day_ = 0;
        digits_.clear();
        return false;
      case QEvent::MouseButtonPress:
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

  bool key(const QKeyEvent& e) {
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = e.text();
    if (text.size() == 1 && text.front().isDigit() && text.front().unicode() < 128) {
      digit(text.front().digitValue());
      return true;
    }
    if (text.size() == 1 && QStringLiteral("/-. ").contains(text.front())) {
      // After digits, the field is done; right after a field was left by
      // itself, the separator only stands where the user expects it.
      if (!digits_.isEmpty()) {
        const QDateTimeEdit::Section s = field();
        digits_.clear();
        select(next(s));
      }
      return true;
    }
    digits_.clear();
    return false;
  }

  void digit(int d) {
    const QDateTimeEdit::Section s = field();
    digits_ += QString::number(d);
    const QDate date = edit_->date();
    int year = date.year(), month = date.month(), day = day_ ? day_ : date.day();
    bool done = false;
    int value = digits_.toInt();
    if (s == QDateTimeEdit::MonthSection) {
      if (digits_.size() == 2 && (value < 1 || value > 12)) digits_ = QString::number(value = d);
      done = digits_.size() == 2 || value > 1;
      if (value >= 1) month = value;
    } else if (s == QDateTimeEdit::DaySection) {
      // The longest the month can be: the 29th of February stays open
      // until the year is typed.
      const int last = QDate(2000, month, 1).daysInMonth();
      if (digits_.size() == 2 && (value < 1 || value > last)) digits_ = QString::number(value = d);
      done = digits_.size() == 2 || value * 10 > last;
      if (value >= 1) day_ = day = value;
    } else {
      if (digits_.size() > 4) digits_ = QString::number(value = d);
      if (digits_.size() <= 2)
        year = value < 30 ? 2000 + value : 1900 + value;
      else if (digits_.size() == 4)
        year = value;
      done = digits_.size() == 4;
    }
    day = std::min(day, QDate(year, month, 1).daysInMonth());
    const QDate typed(year, month, day);
    if (typed.isValid() && typed >= edit_->minimumDate() && typed <= edit_->maximumDate()) edit_->setDate(typed);
    if (done) digits_.clear();
    select(done ? next(s) : s);
  }

  QDateTimeEdit* edit_;
  QDateTimeEdit::Section field_ = QDateTimeEdit::NoSection;
  QString digits_;  // typed into field_ so far
  int day_ = 0;     // the day typed, kept while the month or year makes it too late
};

}  // namespace

void typeDatesByField(QDateTimeEdit* edit, QObject* context) { new DateTyping(edit, context); }

}  // namespace forms::internal
