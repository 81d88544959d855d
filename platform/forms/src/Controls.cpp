#include "forms/Controls.h"

#include <QAbstractTableModel>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <utility>
#include <vector>

#include "Internal.h"
#include "ado/Adodc.h"
#include "com/Err.h"
#include "forms/Form.h"
#include "forms/Runtime.h"

namespace forms {

namespace {

using internal::as;
using internal::q;
using internal::s;

// Runs a function for mouse presses on the watched widgets, before they
// handle the presses themselves.
class PressFilter : public QObject {
 public:
  PressFilter(std::function<void(const QMouseEvent&)> onPress, QObject* parent)
      : QObject(parent), onPress_(std::move(onPress)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) onPress_(*static_cast<QMouseEvent*>(event));
    return false;
  }

 private:
  std::function<void(const QMouseEvent&)> onPress_;
};

// Runs a function for the show and hide events of a widget.
class VisibilityHook : public QObject {
 public:
  VisibilityHook(QWidget* watched, std::function<void(bool shown)> onChange, QObject* parent)
      : QObject(parent), onChange_(std::move(onChange)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) onChange_(true);
    if (event->type() == QEvent::Hide) onChange_(false);
    return false;
  }

 private:
  std::function<void(bool)> onChange_;
};

constexpr long InvalidPropertyValue = 380;
constexpr long FlexSubscript = 381;

}  // namespace

// ---- Control ----------------------------------------------------------------

Control::Control(Form* owner, std::string name, int index)
    : owner_(owner), name_(std::move(name)), index_(index) {
  if (owner_) owner_->adopt(this);
}

Control::~Control() {
  release();
  if (owner_) owner_->forget(this);
}

void Control::resolve(QWidget* widget) {
  release();
  widget_ = widget;
  context_ = new QObject(widget);
  attach();
}

void Control::release() {
  delete context_;  // ends every connection made for this handle
  context_ = nullptr;
}

QWidget* Control::widget() const {
  if (!widget_ && owner_) owner_->load();
  if (!widget_) com::raise(91, "Control " + name_ + " has no window");
  return widget_;
}

QObject* Control::context() const { return context_; }

bool Control::Visible() const { return !widget()->isHidden(); }
void Control::setVisible(bool visible) { widget()->setVisible(visible); }
bool Control::Enabled() const { return !widget()->testAttribute(Qt::WA_ForceDisabled); }

namespace {

// A control turned off while it has the focus keeps its place as the
// window's focus on the windows' own platform, and has the focus again once
// it is turned on. Qt moves the focus on to the next control instead (for
// the main window's guarded buttons: "Print", the control before "Exit"):
// the window remembers the control that lost it, and where Qt put it.
class DisabledFocus : public QObject {
 public:
  explicit DisabledFocus(QWidget* window) : QObject(window) { setObjectName(QStringLiteral("disabledFocus")); }
  static DisabledFocus* of(QWidget* window, bool create) {
    // No meta-object of its own: found by name.
    auto* found = static_cast<DisabledFocus*>(
        window->findChild<QObject*>(QStringLiteral("disabledFocus"), Qt::FindDirectChildrenOnly));
    return found || !create ? found : new DisabledFocus(window);
  }
  QPointer<QWidget> owner;    // the control that had the focus
  QPointer<QWidget> movedTo;  // where Qt put the focus (none: nowhere)
};

bool holdsFocus(QWidget* control, QWidget* focus) { return focus && (focus == control || control->isAncestorOf(focus)); }

}  // namespace

void Control::setEnabled(bool enabled) {
  QWidget* w = widget();
  QWidget* window = w->window();
  if (!enabled) {
    QWidget* focus = window->focusWidget();
    w->setEnabled(false);
    if (!holdsFocus(w, focus)) return;
    DisabledFocus* lost = DisabledFocus::of(window, true);
    // A control that had the focus only because Qt moved it there passes on
    // the place of the one before it.
    if (!lost->owner || lost->movedTo != focus) lost->owner = w;
    lost->movedTo = window->focusWidget();
    return;
  }
  w->setEnabled(true);
  DisabledFocus* lost = DisabledFocus::of(window, false);
  if (!lost || lost->owner != w) return;
  // Unless the user has moved the focus since.
  if (window->focusWidget() == lost->movedTo) w->setFocus(Qt::OtherFocusReason);
  delete lost;
}

void Control::SetFocus() { widget()->setFocus(Qt::OtherFocusReason); }

bool Control::HasFocus() const {
  QWidget* w = widget();
  return w->hasFocus() || w->window()->focusWidget() == w;
}

// ---- CommandButton ----------------------------------------------------------

std::string CommandButton::Caption() const { return s(as<QPushButton>(widget(), Name())->text()); }
void CommandButton::setCaption(const std::string& caption) { as<QPushButton>(widget(), Name())->setText(q(caption)); }

void CommandButton::attach() {
  QObject::connect(as<QPushButton>(widget(), Name()), &QPushButton::clicked, context(), [this] {
    if (click_) guarded(click_);
  });
}

void CommandButton::click() {
  QWidget* w = widget();
  if (!w->isEnabled() || w->isHidden()) return;
  if (click_) guarded(click_);
}

// ---- Label, Frame -------------------------------------------------------------

std::string Label::Caption() const { return s(as<QLabel>(widget(), Name())->text()); }
void Label::setCaption(const std::string& caption) {
  auto* label = as<QLabel>(widget(), Name());
  label->setTextFormat(Qt::PlainText);
  label->setText(q(caption));
}

std::string Frame::Caption() const { return s(as<QGroupBox>(widget(), Name())->title()); }
void Frame::setCaption(const std::string& caption) { as<QGroupBox>(widget(), Name())->setTitle(q(caption)); }

// ---- TextBox ------------------------------------------------------------------

TextBox::~TextBox() {
  if (source_) {
    source_->Recordset().removeListener(resetToken_);
    source_->Recordset().removeListener(moveToken_);
  }
}

std::string TextBox::Text() const { return s(as<QLineEdit>(widget(), Name())->text()); }

void TextBox::setText(const std::string& text) {
  as<QLineEdit>(widget(), Name())->setText(q(text));
  if (!showing_) writeBack(text);
  if (change_) guarded(change_);
}

void TextBox::attach() {
  auto* edit = as<QLineEdit>(widget(), Name());
  QObject::connect(edit, &QLineEdit::textEdited, context(), [this](const QString& text) {
    guarded([&] {
      writeBack(s(text));
      if (change_) change_();
    });
  });
}

void TextBox::bind(ado::Adodc& source, const std::string& field, Binding mode) {
  if (source_) {
    source_->Recordset().removeListener(resetToken_);
    source_->Recordset().removeListener(moveToken_);
  }
  source_ = &source;
  field_ = field;
  mode_ = mode;
  resetToken_ = source.Recordset().onReset([this] { showField(); });
  moveToken_ = source.Recordset().onMove([this] { showField(); });
  showField();
}

void TextBox::showField() {
  ado::Recordset& rs = source_->Recordset();
  std::string text;
  if (!rs.BOF() && !rs.EOF() && rs.FieldIndex(field_) >= 0) text = rs.Fields(field_).Value().toString();
  showing_ = true;
  try {
    as<QLineEdit>(widget(), Name())->setText(q(text));
  } catch (...) {
    showing_ = false;
    throw;
  }
  showing_ = false;
}

void TextBox::writeBack(const std::string& text) {
  if (!source_ || mode_ != Binding::Edit) return;
  ado::Recordset& rs = source_->Recordset();
  if (rs.BOF() || rs.EOF()) return;
  rs.Fields(field_).setValue(com::Variant(text));
}

// ---- OptionButton -------------------------------------------------------------

bool OptionButton::Value() const { return as<QRadioButton>(widget(), Name())->isChecked(); }

void OptionButton::setValue(bool value) {
  auto* radio = as<QRadioButton>(widget(), Name());
  if (value) {
    radio->setChecked(true);
  } else if (radio->isChecked()) {
    // An exclusive option cannot be cleared by itself; a group may still
    // end up with none selected.
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(true);
  }
}

std::string OptionButton::Caption() const { return s(as<QRadioButton>(widget(), Name())->text()); }
void OptionButton::setCaption(const std::string& caption) { as<QRadioButton>(widget(), Name())->setText(q(caption)); }

void OptionButton::attach() {
  QObject::connect(as<QRadioButton>(widget(), Name()), &QRadioButton::clicked, context(), [this] {
    if (click_) guarded(click_);
  });
}

void OptionButton::click() {
  QWidget* w = widget();
  if (!w->isEnabled() || w->isHidden()) return;
  setValue(true);
  if (click_) guarded(click_);
}

// ---- DTPicker -----------------------------------------------------------------

namespace {

QDateTime toQt(com::DateValue v) {
  const com::DateParts p = com::splitDate(v);
  return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

com::DateValue fromQt(const QDateTime& t) {
  const QDate d = t.date();
  const QTime c = t.time();
  return com::makeDate(d.year(), d.month(), d.day(), c.hour(), c.minute(), c.second());
}

}  // namespace

com::DateValue DTPicker::Value() const {
  if (hasValue_) return value_;
  return fromQt(as<QDateTimeEdit>(widget(), Name())->dateTime());
}

void DTPicker::setValue(com::DateValue value) {
  value_ = value;
  hasValue_ = true;
  showValue();
}

void DTPicker::showValue() {
  auto* edit = as<QDateTimeEdit>(widget(), Name());
  setting_ = true;
  edit->setDateTime(toQt(value_));
  setting_ = false;
}

void DTPicker::attach() {
  auto* edit = as<QDateTimeEdit>(widget(), Name());
  QObject::connect(edit, &QDateTimeEdit::dateChanged, context(), [this](const QDate& date) {
    if (setting_) return;
    // A new date from the user keeps the time of day of the value.
    const com::DateParts p = com::splitDate(Value());
    value_ = com::makeDate(date.year(), date.month(), date.day(), p.hour, p.minute, p.second);
    hasValue_ = true;
  });
  auto* filter = new PressFilter(
      [this](const QMouseEvent&) {
        if (click_) guarded(click_);
      },
      context());
  edit->installEventFilter(filter);
  for (QWidget* child : edit->findChildren<QWidget*>()) child->installEventFilter(filter);
  internal::typeDatesByField(edit, context());
}

void DTPicker::click() {
  QWidget* w = widget();
  if (!w->isEnabled() || w->isHidden()) return;
  if (click_) guarded(click_);
}

// ---- SSTab --------------------------------------------------------------------

int SSTab::Tab() const { return as<QTabWidget>(widget(), Name())->currentIndex(); }

void SSTab::checkTab(int tab) const {
  if (tab < 0 || tab >= Tabs()) com::raise(InvalidPropertyValue);
}

void SSTab::setTab(int tab) {
  checkTab(tab);
  auto* tabs = as<QTabWidget>(widget(), Name());
  if (tab == tabs->currentIndex()) return;
  const int previous = tabs->currentIndex();
  setting_ = true;
  tabs->setCurrentIndex(tab);
  setting_ = false;
  current_ = tab;
  if (click_) guarded([&] { click_(previous); });
}

int SSTab::Tabs() const { return as<QTabWidget>(widget(), Name())->count(); }

std::string SSTab::Caption() const {
  auto* tabs = as<QTabWidget>(widget(), Name());
  return s(tabs->tabText(tabs->currentIndex()));
}

void SSTab::setCaption(const std::string& caption) {
  auto* tabs = as<QTabWidget>(widget(), Name());
  tabs->setTabText(tabs->currentIndex(), q(caption));
}

std::string SSTab::TabCaption(int tab) const {
  checkTab(tab);
  return s(as<QTabWidget>(widget(), Name())->tabText(tab));
}

void SSTab::setTabCaption(int tab, const std::string& caption) {
  checkTab(tab);
  as<QTabWidget>(widget(), Name())->setTabText(tab, q(caption));
}

void SSTab::attach() {
  auto* tabs = as<QTabWidget>(widget(), Name());
  current_ = tabs->currentIndex();
  QObject::connect(tabs, &QTabWidget::currentChanged, context(), [this](int index) {
    if (setting_ || index < 0) return;
    const int previous = current_;
    current_ = index;
    if (click_) guarded([&] { click_(previous); });
  });
  // A click on the selected tab changes nothing, yet it is a click all the
  // same (the only tab of a one-tab set is always selected). A click on
  // another tab is raised by the change above.
  QTabBar* bar = tabs->tabBar();
  bar->installEventFilter(new PressFilter(
      [this, tabs, bar](const QMouseEvent& press) {
        const int index = bar->tabAt(press.position().toPoint());
        if (press.button() != Qt::LeftButton || index < 0 || index != tabs->currentIndex()) return;
        if (!bar->isEnabled() || !bar->isTabEnabled(index)) return;
        if (click_) guarded([&] { click_(index); });
      },
      context()));
}

// ---- Grids --------------------------------------------------------------------

// Reads the cells of a record set for a view; holds no copy of them. While
// its view is not on screen (a hidden tab or layout, a window not shown
// yet) it shows nothing and ignores the record set's changes, so only the
// grids a user can see cost anything when their data control refreshes.
//
// Counting a large result takes the engine a while, so a record set that
// has not counted its rows yet shows the rows it holds, and the count runs
// once the view has painted them: the rest of the rows then come in as
// inserted rows, and the scroll bar takes its true range in the next frame.
// A key, a click or a wheel turn on the view counts first, so that moving
// to the end reaches the true end.
struct DataGrid::Model : QAbstractTableModel {
  ado::Adodc* source = nullptr;
  bool live = false;

  explicit Model(QTableView* view) : QAbstractTableModel(view) {
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    view->verticalScrollBar()->installEventFilter(this);
  }

  bool showing() const { return live && source; }
  // Qt asks from its paint and layout code, where an error must not escape:
  // a row that cannot be read shows as empty, and the next refresh tries again.
  int rowCount(const QModelIndex& parent) const override {
    if (parent.isValid() || !showing()) return 0;
    if (shown < 0) {
      try {
        ado::Recordset& rs = source->Recordset();
        countDue = !rs.RecordCountKnown();
        shown = countDue ? rs.RecordsFetched() : rs.RecordCount();
      } catch (const com::RuntimeError&) {
        return 0;
      }
    }
    return static_cast<int>(shown);
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() || !showing() ? 0 : source->Recordset().FieldCount();
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !showing() || !index.isValid()) return {};
    ado::Recordset& rs = source->Recordset();
    try {
      if (index.row() >= rowCount({}) || index.column() >= rs.FieldCount()) return {};
      return QString::fromStdString(rs.cellText(index.row(), index.column()));
    } catch (const com::RuntimeError&) {
      return {};
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || !showing()) return {};
    if (orientation == Qt::Horizontal) {
      ado::Recordset& rs = source->Recordset();
      if (section < rs.FieldCount()) return QString::fromStdString(rs.FieldName(section));
      return {};
    }
    return section + 1;
  }
  // The record set was rebuilt or changed.
  void reset() {
    if (!live) return;
    beginResetModel();
    forget();
    endResetModel();
  }
  void setLive(bool on) {
    if (live == on) return;
    beginResetModel();
    live = on;
    forget();
    endResetModel();
  }
  // Shows every row once they are counted.
  void countRows() {
    if (!countDue) return;
    countDue = false;
    if (!showing() || shown < 0) return;
    long total = 0;
    try {
      total = source->Recordset().RecordCount();
    } catch (const com::RuntimeError&) {
      return;
    }
    if (total <= shown) return;
    beginInsertRows({}, static_cast<int>(shown), static_cast<int>(total - 1));
    shown = total;
    endInsertRows();
  }
  // Whether the view shows the row (0-based), counting the rows first when
  // it lies past those shown.
  bool shows(long row) {
    if (row < rowCount({})) return true;
    countRows();
    return row < shown;
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (!countDue) return false;
    switch (event->type()) {
      case QEvent::Paint:
        // After this paint: the rows it shows are on screen first.
        QMetaObject::invokeMethod(this, [this] { countRows(); }, Qt::QueuedConnection);
        break;
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        countRows();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void forget() {
    shown = -1;
    countDue = false;
  }
  // The rows the views were told of since the last reset; -1 before they ask.
  mutable long shown = -1;
  // The record set's rows are not counted yet: the views see the rows it
  // held when they asked.
  mutable bool countDue = false;
};

namespace {

// Gives each column the width its header and first rows need and spreads
// what is left of the view over all columns; a narrow view scrolls.
class ColumnFitter : public QObject {
 public:
  ColumnFitter(QTableView* view, QObject* parent) : QObject(parent), view_(view) {
    setObjectName(QStringLiteral("columnFitter"));
    view->viewport()->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    // A new size spreads the space again; the widths the texts need stay.
    if (event->type() == QEvent::Resize) fit(false);
    return false;
  }
  // measure: the rows may have changed, so their widths are taken again.
  void fit(bool measure = true) {
    QAbstractItemModel* model = view_->model();
    if (!model) return;
    const int columns = model->columnCount();
    if (columns == 0) return;
    if (measure || static_cast<int>(widths_.size()) != columns) {
      const QFontMetrics header(view_->horizontalHeader()->font());
      const QFontMetrics cells(view_->font());
      const int rows = std::min(model->rowCount(), SampleRows);
      widths_.assign(columns, 0);
      for (int c = 0; c < columns; ++c) {
        int w = header.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) + 12;
        for (int r = 0; r < rows; ++r)
          w = std::max(w, cells.horizontalAdvance(model->index(r, c).data().toString()) + 10);
        widths_[c] = w;
      }
    }
    const std::vector<int>& widths = widths_;
    int needed = 0;
    for (int w : widths) needed += w;
    const int available = view_->viewport()->width();
    const int spare = available > needed ? available - needed : 0;
    QHeaderView* h = view_->horizontalHeader();
    int given = 0;
    for (int c = 0; c < columns; ++c) {
      int w = widths[c] + spare / columns;
      if (c == columns - 1) w = std::max(widths[c], available - given);
      h->resizeSection(c, w);
      given += w;
    }
  }

 private:
  static constexpr int SampleRows = 20;
  QTableView* view_;
  std::vector<int> widths_;  // what the header and the first rows need, per column
};

void fitColumns(QTableView* view) {
  // The fitter has no meta-object of its own: find it by name.
  if (auto* fitter = view->findChild<QObject*>(QStringLiteral("columnFitter"), Qt::FindDirectChildrenOnly))
    static_cast<ColumnFitter*>(fitter)->fit();
}

// An item view repaints all it shows whenever its window is activated or
// deactivated, for a selection drawn in the inactive colours. Where the
// palette draws both alike nothing would change: the view lets the event
// pass by, so that another window opening over a grid costs no repaint of
// every cell the grid shows.
class SameLookWhenInactive : public QObject {
 public:
  SameLookWhenInactive(QAbstractItemView* view, QObject* parent) : QObject(parent), view_(view) {
    view->viewport()->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    return (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate) &&
           view_->palette().isEqual(QPalette::Active, QPalette::Inactive);
  }

 private:
  QAbstractItemView* view_;
};

void styleGrid(QTableView* view) {
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setAlternatingRowColors(true);
  view->setWordWrap(false);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  view->horizontalHeader()->setStretchLastSection(false);
  view->horizontalHeader()->setHighlightSections(false);
  new ColumnFitter(view, view);
  new SameLookWhenInactive(view, view);
}

}  // namespace

DataGrid::~DataGrid() {
  if (source_) {
    source_->Recordset().removeListener(resetToken_);
    source_->Recordset().removeListener(moveToken_);
  }
  // The view outlives the handle a little; its data control may not.
  if (model_) {
    model_->setLive(false);
    model_->source = nullptr;
  }
}

void DataGrid::attach() {
  auto* view = as<QTableView>(widget(), Name());
  styleGrid(view);
  view->verticalHeader()->setVisible(false);
  model_ = new Model(view);
  view->setModel(model_);
  new VisibilityHook(
      view,
      [this, view](bool shown) {
        model_->setLive(shown);
        if (!shown || !source_) return;
        fitColumns(view);
        follow();
      },
      context());
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, context(),
                   [this](const QModelIndex& current, const QModelIndex&) {
                     if (following_ || !source_ || !current.isValid()) return;
                     guarded([&] { source_->Recordset().setAbsolutePosition(current.row() + 1); });
                   });
  if (ado::Adodc* designed = std::exchange(source_, nullptr)) bind(*designed);
}

void DataGrid::bind(ado::Adodc& source) {
  if (!model_) {
    // Not loaded yet: attach() completes the binding.
    source_ = &source;
    return;
  }
  if (source_) {
    source_->Recordset().removeListener(resetToken_);
    source_->Recordset().removeListener(moveToken_);
  }
  source_ = &source;
  model_->source = &source;
  model_->setLive(false);
  model_->setLive(widget()->isVisible());
  fitColumns(as<QTableView>(widget(), Name()));
  resetToken_ = source.Recordset().onReset([this] {
    model_->reset();
    if (model_->live) fitColumns(as<QTableView>(widget(), Name()));
    follow();
  });
  moveToken_ = source.Recordset().onMove([this] { follow(); });
  follow();
}

void DataGrid::follow() {
  if (!model_->live) return;
  auto* view = as<QTableView>(widget(), Name());
  ado::Recordset& rs = source_->Recordset();
  const long position = rs.AbsolutePosition();
  following_ = true;
  if (position >= 1 && rs.FieldCount() > 0 && model_->shows(position - 1)) {
    const int column = std::max(0, view->currentIndex().column());
    const QModelIndex index = model_->index(static_cast<int>(position - 1), column);
    view->setCurrentIndex(index);
    view->scrollTo(index);
  } else {
    view->selectionModel()->clear();
  }
  following_ = false;
}

MSHFlexGrid::~MSHFlexGrid() {
  if (source_) source_->Recordset().removeListener(resetToken_);
  if (model_) {
    model_->setLive(false);
    model_->source = nullptr;
  }
}

void MSHFlexGrid::attach() {
  auto* view = as<QTableView>(widget(), Name());
  styleGrid(view);
  view->verticalHeader()->setVisible(false);
  model_ = new DataGrid::Model(view);
  view->setModel(model_);
  new VisibilityHook(
      view,
      [this, view](bool shown) {
        model_->setLive(shown);
        if (shown) fitColumns(view);
      },
      context());
}

void MSHFlexGrid::bind(ado::Adodc& source) {
  widget();
  if (source_) source_->Recordset().removeListener(resetToken_);
  source_ = &source;
  model_->source = &source;
  model_->setLive(false);
  model_->setLive(widget()->isVisible());
  fitColumns(as<QTableView>(widget(), Name()));
  resetToken_ = source.Recordset().onReset([this] {
    model_->reset();
    if (model_->live) fitColumns(as<QTableView>(widget(), Name()));
  });
}

long MSHFlexGrid::Rows() const {
  widget();
  return source_ ? source_->Recordset().RecordCount() + 1 : 1;
}

int MSHFlexGrid::Cols() const {
  widget();
  return source_ ? source_->Recordset().FieldCount() + 1 : 1;
}

std::string MSHFlexGrid::TextMatrix(long row, int col) const {
  if (row < 0 || row >= Rows() || col < 0 || col >= Cols()) com::raise(FlexSubscript, com::standardDescription(com::err::SubscriptOutOfRange));
  if (col == 0) return {};
  ado::Recordset& rs = source_->Recordset();
  if (row == 0) return rs.FieldName(col - 1);
  return rs.cellText(row - 1, col - 1);
}

ado::StoredCell MSHFlexGrid::StoredMatrix(long row, int col) const {
  // The count is not asked for: a row past the last is found on reaching it.
  if (!source_ || row < 1 || col < 1 || col >= Cols())
    com::raise(FlexSubscript, com::standardDescription(com::err::SubscriptOutOfRange));
  try {
    return source_->Recordset().storedCell(row - 1, col - 1);
  } catch (const com::RuntimeError& e) {
    if (e.number() != com::err::SubscriptOutOfRange) throw;
    com::raise(FlexSubscript, com::standardDescription(com::err::SubscriptOutOfRange));
  }
}

std::string_view MSHFlexGrid::TextMatrix(long row, int col, std::string& scratch) const {
  // The fixed row and column, and what lies outside the grid, as above.
  if (row < 1 || col < 1 || row >= Rows() || col >= Cols()) return scratch = TextMatrix(row, col);
  return source_->Recordset().cellText(row - 1, col - 1, scratch);
}

}  // namespace forms
