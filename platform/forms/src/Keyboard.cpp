// The keyboard in a window, as the controls of the windows' own platform
// have it: Tab and Shift+Tab go from control to control in the order a
// person reads the window and never walk inside a control (a grid's cells
// and a date picker's fields take the arrow keys); Enter presses the
// focused button, as Space does; a focused grid or scroll bar shows a
// ring around it.

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QBoxLayout>
#include <QEvent>
#include <QFocusFrame>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <tuple>
#include <vector>

#include "Internal.h"

namespace forms::internal {

namespace {

// A widget the keyboard can reach: a control, or a part of one.
bool focusable(const QWidget* w) { return w->focusPolicy() != Qt::NoFocus; }

// One option of a group whose options exclude each other.
QRadioButton* groupOption(QWidget* w) {
  auto* option = qobject_cast<QRadioButton*>(w);
  return option && option->autoExclusive() && !option->group() ? option : nullptr;
}

bool sameGroup(QWidget* a, QWidget* b) {
  return groupOption(a) && groupOption(b) && a->parentWidget() == b->parentWidget();
}

class ReadingOrder {
 public:
  std::vector<QWidget*> stops;

  void widget(QWidget* w) {
    if (seen_.contains(w)) return;
    seen_.insert(w);
    // A part that hands its focus to the control around it (the page of a
    // chart view) is no control of its own.
    if (QWidget* proxy = w->focusProxy(); proxy && proxy->isAncestorOf(w)) return;
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      // The tabs first, then what the pages hold.
      seen_.insert(tabs->tabBar());
      stops.push_back(tabs->tabBar());
      for (int i = 0; i < tabs->count(); ++i) widget(tabs->widget(i));
      return;
    }
    if (focusable(w)) {
      // A control: what it holds inside is its own affair.
      stops.push_back(w);
      return;
    }
    if (w->layout()) layout(w->layout());
    // Children outside any layout, in the order they were made.
    for (QObject* child : w->children())
      if (auto* c = qobject_cast<QWidget*>(child); c && !c->isWindow()) widget(c);
  }

  // A layout's items top to bottom, each row left to right.
  void layout(QLayout* l) {
    struct Item {
      std::tuple<int, int> place;
      QLayoutItem* item;
    };
    std::vector<Item> items;
    for (int i = 0; i < l->count(); ++i) {
      int row = i, column = 0;
      if (auto* grid = qobject_cast<QGridLayout*>(l)) {
        // A control that spans rows beside others is read after what
        // stands left of it: with the last of its rows.
        int rowSpan, columnSpan;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        if (column > 0) row += rowSpan - 1;
      } else if (auto* form = qobject_cast<QFormLayout*>(l)) {
        QFormLayout::ItemRole role;
        form->getItemPosition(i, &row, &role);
        column = role == QFormLayout::FieldRole ? 1 : 0;
      } else if (auto* box = qobject_cast<QBoxLayout*>(l)) {
        const auto direction = box->direction();
        if (direction == QBoxLayout::RightToLeft || direction == QBoxLayout::BottomToTop) row = l->count() - 1 - i;
      }
      items.push_back({{row, column}, l->itemAt(i)});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.place < b.place; });
    for (const Item& i : items) {
      if (QWidget* w = i.item->widget())
        widget(w);
      else if (QLayout* nested = i.item->layout())
        layout(nested);
    }
  }

 private:
  QSet<QWidget*> seen_;
};

// Tab and Shift+Tab on any part of the window move the focus to the next
// or the previous control in reading order; no control sees them. The
// options of a group are one stop, whose selected option takes the focus.
class TabKeys : public QObject {
 public:
  TabKeys(QWidget* window, const std::vector<QWidget*>& stops) : QObject(window), window_(window) {
    for (QWidget* w : stops) stops_.emplace_back(w);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const bool backwards =
        key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (key->key() != Qt::Key_Tab && !backwards) return false;
    move(!backwards);
    return true;
  }

  QWidget* first() const {
    for (const QPointer<QWidget>& w : stops_)
      if (w && reachable(w) && stopsAt(w)) return w;
    return nullptr;
  }

 private:
  bool reachable(QWidget* w) const {
    return w->window() == window_ && w->isVisibleTo(window_) && w->isEnabled() &&
           ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus || groupOption(w));
  }

  // Whether a group of options takes the focus at this option: the
  // selected one, or the first one met when none is selected.
  bool stopsAt(QWidget* w) const {
    if (!groupOption(w) || groupOption(w)->isChecked()) return true;
    for (const QPointer<QWidget>& other : stops_)
      if (other && sameGroup(w, other) && groupOption(other)->isChecked() && reachable(other)) return false;
    return true;
  }

  void move(bool forward) {
    const int count = static_cast<int>(stops_.size());
    QWidget* focus = window_->focusWidget();
    int at = -1;
    for (int i = 0; focus && i < count; ++i)
      if (stops_[i] && (stops_[i] == focus || stops_[i]->isAncestorOf(focus))) at = i;
    if (at < 0) at = forward ? -1 : count;
    for (int step = 1; step <= count; ++step) {
      const int i = ((at + (forward ? step : -step)) % count + count) % count;
      QWidget* w = stops_[i];
      if (!w || !reachable(w) || !stopsAt(w) || (at >= 0 && at < count && sameGroup(w, stops_[at]))) continue;
      w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  }

  QWidget* window_;
  std::vector<QPointer<QWidget>> stops_;
};

// The ring around a focused control whose picture shows no focus of its
// own: a grid (one without rows has no current cell to mark), a scrolled
// page, a scroll bar.
class FocusRing : public QObject {
 public:
  using QObject::QObject;
  static bool needed(const QWidget* w) {
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSlider*>(w);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      auto* control = static_cast<QWidget*>(watched);
      if (!ring_) {
        ring_ = new QFocusFrame(control);
        // The colour a focused text box has.
        QPalette palette = ring_->palette();
        palette.setColor(QPalette::WindowText, control->palette().color(QPalette::Highlight));
        ring_->setPalette(palette);
      }
      ring_->setWidget(control);
    } else if (event->type() == QEvent::FocusOut && ring_) {
      ring_->setWidget(nullptr);
    }
    return false;
  }

 private:
  QPointer<QFocusFrame> ring_;
};

// Enter on a focused tool button presses it, as it does a push button (a
// tool button knows only Space).
class EnterPresses : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    static_cast<QToolButton*>(watched)->click();
    return true;
  }
};

}  // namespace

void arrangeKeyboard(QWidget* window) {
  ReadingOrder order;
  order.widget(window);
  auto* tabKeys = new TabKeys(window, order.stops);
  auto* ring = new FocusRing(window);
  auto* enter = new EnterPresses(window);
  window->installEventFilter(tabKeys);
  // Not in a list that drops down from a box: it has keys of its own.
  for (QWidget* w : window->findChildren<QWidget*>())
    if (focusable(w) && w->window() == window) w->installEventFilter(tabKeys);
  for (QWidget* w : order.stops) {
    if (auto* button = qobject_cast<QPushButton*>(w)) button->setAutoDefault(true);
    if (qobject_cast<QToolButton*>(w)) w->installEventFilter(enter);
    if (FocusRing::needed(w)) w->installEventFilter(ring);
  }
  // The window opens with the focus on its first control.
  if (!window->focusWidget())
    if (QWidget* first = tabKeys->first()) first->setFocus(Qt::OtherFocusReason);
}

}  // namespace forms::internal
