#include "forms/ComboBox.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <algorithm>
#include <climits>

#include "Internal.h"
#include "com/Err.h"
#include "forms/Runtime.h"

namespace forms {

namespace {

using internal::as;
using internal::q;
using internal::s;

constexpr long InvalidArrayIndex = 381;
constexpr long TextReadOnly = 383;

// The key codes the windows' key handlers receive.
int keyCode(const QKeyEvent& e) {
  const int key = e.key();
  const bool keypad = e.modifiers() & Qt::KeypadModifier;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? 96 + (key - Qt::Key_0) : key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F16) return 112 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return keypad ? 107 : 187;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    case Qt::Key_Period: return keypad ? 110 : 190;
    case Qt::Key_Slash: return keypad ? 111 : 191;
    case Qt::Key_Comma: return 188;
    default: return 0;
  }
}

int shiftMask(const QKeyEvent& e) {
  int mask = 0;
  if (e.modifiers() & Qt::ShiftModifier) mask |= vbShiftMask;
  if (e.modifiers() & Qt::ControlModifier) mask |= vbCtrlMask;
  if (e.modifiers() & Qt::AltModifier) mask |= vbAltMask;
  return mask;
}

// Watches the box's own events: keys for KeyDown and KeyUp, and the two
// events on which an editable box would take a typed text that matches an
// item for a pick (Enter and the loss of focus).
class BoxEvents : public QObject {
 public:
  BoxEvents(QComboBox* box, std::function<void(QKeyEvent&)> down, std::function<void(QKeyEvent&)> up,
            bool& notAPick, QObject* parent)
      : QObject(parent), box_(box), down_(std::move(down)), up_(std::move(up)), notAPick_(notAPick) {
    box->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != box_) return false;
    const bool press = event->type() == QEvent::KeyPress;
    if (press) down_(static_cast<QKeyEvent&>(*event));
    if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
      up_(static_cast<QKeyEvent&>(*event));
    if (!box_->isEditable()) return false;
    const bool enter = press && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                 static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    if (!enter && event->type() != QEvent::FocusOut) return false;
    // Deliver the event here, so that what the box does with it is known
    // to come from this event.
    QScopedValueRollback<bool> scope(notAPick_, true);
    static_cast<QObject*>(box_)->event(event);
    return true;
  }

 private:
  QComboBox* box_;
  std::function<void(QKeyEvent&)> down_, up_;
  bool& notAPick_;
};

// The flag lives with the widget's connections, which end with the handle.
struct PickState : QObject {
  using QObject::QObject;
  bool notAPick = false;
};

// A list whose items are made when they are read, from their index.
class GeneratedItems : public QAbstractListModel {
 public:
  GeneratedItems(long count, ComboBox::ItemText item, QObject* parent)
      : QAbstractListModel(parent), count_(static_cast<int>(std::clamp<long>(count, 0, INT_MAX))), item_(std::move(item)) {}
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= count_ || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return q(item_(index.row()));
  }

 private:
  int count_;
  ComboBox::ItemText item_;
};

bool holdsGeneratedItems(const QComboBox* box) { return dynamic_cast<GeneratedItems*>(box->model()) != nullptr; }

// Gives the box a new list model, with no item selected and an editable
// box's text as it was. The box deletes the model it held.
void replaceModel(QComboBox* box, QAbstractItemModel* model) {
  const QString text = box->currentText();
  box->setModel(model);
  box->setCurrentIndex(-1);
  if (box->isEditable()) box->setEditText(text);
}

// Turns a generated list back into items of their own, so that single items
// can be added to it.
void materialize(QComboBox* box) {
  auto* items = new QStandardItemModel(0, 1, box);
  const int count = box->count();
  for (int i = 0; i < count; ++i) items->appendRow(new QStandardItem(box->itemText(i)));
  const int index = box->currentIndex();
  const QString text = box->currentText();
  box->setModel(items);
  box->setCurrentIndex(index);
  if (box->isEditable()) box->setEditText(text);
}

}  // namespace

void ComboBox::attach() {
  auto* box = as<QComboBox>(widget(), Name());
  if (box->isEditable()) {
    box->setInsertPolicy(QComboBox::NoInsert);
    // The text is what the user typed, never completed from the list.
    box->setCompleter(nullptr);
  }
  auto* state = new PickState(context());
  new BoxEvents(
      box,
      [this](QKeyEvent& e) {
        if (keyDown_) guarded([&] { keyDown_(keyCode(e), shiftMask(e)); });
      },
      [this](QKeyEvent& e) {
        if (keyUp_) guarded([&] { keyUp_(keyCode(e), shiftMask(e)); });
      },
      state->notAPick, state);
  QObject::connect(box, &QComboBox::activated, context(), [this, state](int) {
    if (state->notAPick) return;
    if (click_) guarded(click_);
  });
}

void ComboBox::Clear() {
  auto* box = as<QComboBox>(widget(), Name());
  if (holdsGeneratedItems(box))
    replaceModel(box, new QStandardItemModel(0, 1, box));
  else
    box->clear();
  if (box->isEditable()) box->clearEditText();
}

void ComboBox::AddItem(const std::string& item) {
  auto* box = as<QComboBox>(widget(), Name());
  if (holdsGeneratedItems(box)) materialize(box);
  const int index = box->currentIndex();
  const QString text = box->currentText();
  box->addItem(q(item));
  // The first item of an empty box would become its text.
  if (index < 0 && box->currentIndex() >= 0) {
    box->setCurrentIndex(-1);
    if (box->isEditable()) box->setEditText(text);
  }
}

void ComboBox::setItems(long count, ItemText item) {
  auto* box = as<QComboBox>(widget(), Name());
  // Items of one height: the opened list places them without measuring each.
  if (auto* list = qobject_cast<QListView*>(box->view())) list->setUniformItemSizes(true);
  replaceModel(box, new GeneratedItems(count, std::move(item), box));
}

long ComboBox::ListCount() const { return as<QComboBox>(widget(), Name())->count(); }

std::string ComboBox::List(long index) const {
  auto* box = as<QComboBox>(widget(), Name());
  if (index < 0 || index >= box->count()) com::raise(InvalidArrayIndex);
  return s(box->itemText(static_cast<int>(index)));
}

long ComboBox::ListIndex() const {
  auto* box = as<QComboBox>(widget(), Name());
  if (!box->isEditable()) return box->currentIndex();
  // An editable box's text is an item when it reads exactly like one.
  if (box->currentText().isEmpty()) return -1;
  return box->findText(box->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

std::string ComboBox::Text() const { return s(as<QComboBox>(widget(), Name())->currentText()); }

void ComboBox::setText(const std::string& text) {
  auto* box = as<QComboBox>(widget(), Name());
  if (box->isEditable()) {
    box->setEditText(q(text));
    return;
  }
  if (text.empty()) {
    box->setCurrentIndex(-1);
    return;
  }
  const int index = box->findText(q(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) com::raise(TextReadOnly);
  box->setCurrentIndex(index);
}

bool ComboBox::Editable() const { return as<QComboBox>(widget(), Name())->isEditable(); }

void ComboBox::pick(long index) {
  auto* box = as<QComboBox>(widget(), Name());
  if (!box->isEnabled() || box->isHidden()) return;
  if (index < 0 || index >= box->count()) com::raise(InvalidArrayIndex);
  box->setCurrentIndex(static_cast<int>(index));
  if (click_) guarded(click_);
}

}  // namespace forms
