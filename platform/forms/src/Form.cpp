#include "forms/Form.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "Internal.h"
#include "com/Err.h"
#include "forms/Controls.h"
#include "forms/Layouts.h"
#include "forms/Runtime.h"

namespace forms {

namespace {

std::map<std::type_index, std::unique_ptr<Form>>& registry() {
  static std::map<std::type_index, std::unique_ptr<Form>> forms;
  return forms;
}

std::vector<std::unique_ptr<Form>>& graveyard() {
  static std::vector<std::unique_ptr<Form>> forms;
  return forms;
}

QPointer<QWidget>& firstShown() {
  static QPointer<QWidget> widget;
  return widget;
}

// The windows placed so far, the last one last.
std::vector<QPointer<QWidget>>& placedWindows() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}

// A window with its frame, as the window system has it now (a widget learns
// of a frame drawn after it was shown only at its next move).
QRect frameOf(QWidget* w) {
  if (const QWindow* handle = w->windowHandle()) return handle->frameGeometry();
  return w->frameGeometry();
}

// The frame around a window's client area: the one the window system draws
// (a title bar makes its top deeper than its sides; the offscreen platform
// reports a thin frame of equal sides and no bar), else the frame and title
// bar the style draws for a window.
Form::FrameMargins marginsOf(QWidget* w) {
  Form::FrameMargins m;
  const QMargins drawn = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
  if (w->isVisible() && drawn.top() > drawn.bottom()) {
    m.left = drawn.left();
    m.top = drawn.top();
    m.right = drawn.right();
    m.bottom = drawn.bottom();
    m.drawnBySystem = true;
    return m;
  }
  QStyleOptionTitleBar bar;
  bar.initFrom(w);
  bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  const int border = w->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, w);
  m.left = m.right = m.bottom = border;
  m.top = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, w);
  return m;
}

// Places a window that is shown for the first time where the system places
// a new window. The first window of the program in the middle of the
// screen; every later one a title bar's height down and right of the last
// one placed that is still open, so that the title of each shows: back at
// the screen's top left corner where it would leave the screen, and never
// on the very spot of another open window of the program.
void placeNewWindow(QWidget* w) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  auto& placed = placedWindows();
  std::erase_if(placed, [](const QPointer<QWidget>& p) { return !p || !p->isVisible(); });
  if (placed.empty()) {
    const QSize size = w->size().boundedTo(area.size());
    w->resize(size);
    w->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    placed.emplace_back(w);
    return;
  }
  QWidget* last = placed.back();
  // A new window's frame is the frame the others have.
  const Form::FrameMargins m = marginsOf(last);
  const QSize frame(m.left + m.right, m.top + m.bottom);
  const QSize size = w->size().boundedTo(area.size() - frame);
  w->resize(size);
  const int step = std::max(m.top, 1);
  const auto fits = [&](QPoint at) { return area.contains(QRect(at, size + frame)); };
  const auto taken = [&](QPoint at) {
    for (QWidget* other : QApplication::topLevelWidgets())
      if (other != w && other->isVisible() && frameOf(other).topLeft() == at) return true;
    return false;
  };
  QPoint at = frameOf(last).topLeft() + QPoint(step, step);
  for (qsizetype tries = QApplication::topLevelWidgets().size(); tries >= 0; --tries) {
    if (!fits(at)) at = area.topLeft();
    if (!taken(at)) break;
    at += QPoint(step, step);
  }
  w->move(at);
  placed.emplace_back(w);
}

// A window shown once the main window (the program's first) is there is
// owned by it, as the secondary windows of a desktop program are: the
// window manager keeps it above the main window whatever brings that one
// forward (a click on it, a taskbar), so it is never lost behind it, and
// it goes and comes back with it when the main window is minimized. It
// stays modeless: the main window takes the clicks beside it.
QWidget* ownerOf(QWidget* w) {
  QWidget* main = firstShown();
  return main != w ? main : nullptr;
}

// Before an owned window is first placed: its type tells the window system
// that it may belong to another window (one of the plain type is made the
// transient of no other). It keeps the frame of any other window: title,
// minimize, maximize and close.
void makeOwnable(QWidget* w) {
  if (!ownerOf(w) || w->windowType() == Qt::Dialog) return;
  w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                    Qt::WindowCloseButtonHint);
}

// Before an owned window shows: its owner, on the window system's window
// (made now, where it is placed, if need be). An owner that does not show
// leaves it owned by the program as a whole.
void nameOwner(QWidget* w) {
  QWidget* owner = ownerOf(w);
  if (!owner || w->windowType() != Qt::Dialog) return;
  w->winId();  // creates it
  if (QWindow* handle = w->windowHandle())
    handle->setTransientParent(owner->isVisible() ? owner->windowHandle() : nullptr);
}

// The property through which a placed panel's controls carry their index.
constexpr const char* IndexProperty = "ctlIndex";

std::map<std::string, LayoutSetup>& layouts() {
  static std::map<std::string, LayoutSetup> table;
  return table;
}

QWidget* buildLayout(const std::string& name, QWidget* parent) {
  const auto found = layouts().find(name);
  if (found == layouts().end()) com::raise(75, "Window layout " + name + " not found");
  auto widget = std::make_unique<QWidget>(parent);
  found->second(widget.get());
  return widget.release();
}

// A placeholder widget with the property "include" receives the layout it
// names. Names of the form <letters>x<digits> in that layout take the
// placeholder's "nameDigit" for the x and its "arrayIndex" as their index;
// every other name takes its "sharedIndex". So one panel, designed once,
// serves every place of a control array.
void expandIncludes(QWidget* root) {
  static const QRegularExpression patterned(QStringLiteral("^([A-Za-z]+)x(\\d+)$"));
  std::vector<QWidget*> pending;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (!w->property("include").toString().isEmpty()) pending.push_back(w);
  while (!pending.empty()) {
    QWidget* place = pending.back();
    pending.pop_back();
    const std::string layout = place->property("include").toString().toStdString();
    place->setProperty("include", QVariant());
    QWidget* panel = buildLayout(layout, place);
    if (!place->layout()) {
      auto* box = new QVBoxLayout(place);
      box->setContentsMargins(0, 0, 0, 0);
    }
    place->layout()->addWidget(panel);
    const QString digit = place->property("nameDigit").toString();
    const QVariant arrayIndex = place->property("arrayIndex");
    const QVariant sharedIndex = place->property("sharedIndex");
    QList<QWidget*> members = panel->findChildren<QWidget*>();
    members.prepend(panel);
    for (QWidget* w : members) {
      const auto match = patterned.match(w->objectName());
      if (match.hasMatch() && !digit.isEmpty()) {
        w->setObjectName(match.captured(1) + digit + match.captured(2));
        w->setProperty(IndexProperty, arrayIndex.isValid() ? arrayIndex : QVariant(-1));
      } else {
        w->setProperty(IndexProperty, sharedIndex.isValid() ? sharedIndex : QVariant(-1));
      }
      if (w != panel && !w->property("include").toString().isEmpty()) pending.push_back(w);
    }
  }
}

class CloseFilter : public QObject {
 public:
  CloseFilter(Form* form, QObject* parent) : QObject(parent), form_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Form* form_;
};

}  // namespace

struct FormAccess {
  static void closeBox(Form& form) { form.unloadWithMode(vbFormControlMenu); }
  static bool hiding(const Form& form);
};

struct Form::Impl {
  std::string ui;
  QWidget* root = nullptr;
  std::vector<Control*> controls;
  bool loaded = false;
  bool discarded = false;
  bool unloading = false;
  bool hiding = false;
  bool everShown = false;
  QObject* closeFilter = nullptr;
};

bool FormAccess::hiding(const Form& form) { return form.d_->hiding; }

bool CloseFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close || FormAccess::hiding(*form_)) return false;
  // The window decides itself whether and how it closes.
  event->ignore();
  guarded([this] { FormAccess::closeBox(*form_); });
  return true;
}

Form::Form(std::string uiResource) : d_(std::make_unique<Impl>()) { d_->ui = std::move(uiResource); }

Form::~Form() {
  for (Control* c : d_->controls) c->release();
  if (d_->root) {
    // Destroying a shown window closes it: that is no close box.
    d_->root->removeEventFilter(d_->closeFilter);
    delete d_->root;
  }
}

void Form::adopt(Control* control) { d_->controls.push_back(control); }

void Form::forget(Control* control) {
  auto& v = d_->controls;
  v.erase(std::remove(v.begin(), v.end(), control), v.end());
}

void Form::load() {
  if (d_->loaded || d_->discarded) return;
  if (!d_->root) {
    std::unique_ptr<QWidget> root(buildLayout(d_->ui, nullptr));
    expandIncludes(root.get());
    QHash<QString, QList<QWidget*>> byName;
    for (QWidget* w : root->findChildren<QWidget*>()) byName[w->objectName()].append(w);
    for (Control* c : d_->controls) {
      const QList<QWidget*> candidates = byName.value(QString::fromStdString(c->Name()));
      QWidget* found = nullptr;
      if (c->Index() < 0) {
        if (candidates.size() == 1) found = candidates.front();
      } else {
        for (QWidget* w : candidates)
          if (w->property(IndexProperty).toInt() == c->Index() && w->property(IndexProperty).isValid()) {
            found = w;
            break;
          }
      }
      if (!found) {
        std::string name = c->Name();
        if (c->Index() >= 0) name.append("(").append(std::to_string(c->Index())).append(")");
        com::raise(340, "Control " + name + " is missing from the window layout " + d_->ui);
      }
      c->resolve(found);
    }
    d_->closeFilter = new CloseFilter(this, root.get());
    root->installEventFilter(d_->closeFilter);
    d_->root = root.release();
  }
  d_->loaded = true;
  Form_Load();
}

void Form::Show() {
  load();
  if (!d_->loaded || d_->discarded) return;
  QWidget* w = d_->root;
  const bool firstShow = !d_->everShown;
  if (!d_->everShown) {
    d_->everShown = true;
    makeOwnable(w);
    // The layout's designed size, but never below what its contents need.
    w->resize(w->size().expandedTo(w->minimumSizeHint()));
    placeNewWindow(w);
    if (!firstShown()) firstShown() = w;
  }
  nameOwner(w);
  // Showing a visible window brings it to the front.
  if (w->isVisible()) w->raise();
  w->show();
  // Once shown: the load may have added widgets of its own, and some are
  // laid out only now.
  if (firstShow) internal::arrangeKeyboard(w);
  // Asked of the window itself: Qt counts a window as active already while
  // another window of its owner's has the focus, and would not ask.
  if (QWindow* handle = w->windowHandle()) handle->requestActivate();
}

void Form::Hide() {
  if (!d_->root) return;
  d_->hiding = true;
  d_->root->hide();
  d_->hiding = false;
}

void Form::Unload() { unloadWithMode(vbFormCode); }

void Form::unloadWithMode(int unloadMode) {
  if (!d_->loaded || d_->unloading) return;
  d_->unloading = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{d_->unloading};
  int cancel = 0;
  Form_QueryUnload(cancel, unloadMode);
  if (cancel) return;
  d_->loaded = false;
  d_->discarded = true;
  Hide();
  // For the user the window is gone, though its object goes only later:
  // what the window system had already sent to it (the second click of a
  // double-click, the repeats of a key held down) must reach none of its
  // controls, or "Delete" deletes again.
  if (d_->root) d_->root->setEnabled(false);
  auto& forms = registry();
  for (auto it = forms.begin(); it != forms.end(); ++it) {
    if (it->second.get() == this) {
      graveyard().push_back(std::move(it->second));
      forms.erase(it);
      internal::scheduleFlush();
      break;
    }
  }
}

bool Form::Loaded() const { return d_->loaded; }
bool Form::Visible() const { return d_->root && d_->root->isVisible(); }
bool Form::Discarded() const { return d_->discarded; }

QWidget* Form::widget() {
  if (!d_->root) load();
  return d_->root;
}

std::string Form::Caption() const {
  return d_->root ? d_->root->windowTitle().toStdString() : std::string();
}

void Form::setCaption(const std::string& caption) {
  widget()->setWindowTitle(QString::fromStdString(caption));
}

Form::FrameMargins Form::frameMargins() { return marginsOf(widget()); }

long Form::Width() {
  const FrameMargins m = frameMargins();
  return std::lround((widget()->width() + m.left + m.right) * Screen.TwipsPerPixelX());
}

long Form::Height() {
  const FrameMargins m = frameMargins();
  return std::lround((widget()->height() + m.top + m.bottom) * Screen.TwipsPerPixelY());
}

bool registerLayout(const char* name, LayoutSetup setup) {
  layouts()[name] = setup;
  return true;
}

namespace detail {

Form* findInstance(std::type_index type) {
  auto& forms = registry();
  auto it = forms.find(type);
  return it == forms.end() ? nullptr : it->second.get();
}

Form& storeInstance(std::type_index type, std::unique_ptr<Form> form) {
  Form& ref = *form;
  registry()[type] = std::move(form);
  return ref;
}

}  // namespace detail

void flushUnloaded() {
  // A destructor never runs a handler, but take the list first anyway.
  auto dead = std::move(graveyard());
  graveyard().clear();
  if (dead.empty()) return;
  dead.clear();
  // A closed window's rows and drawing are freed now, but the allocator
  // keeps freed memory for the process (a window's large buffers come from
  // its heap once a first large buffer has been freed) and would hold the
  // most the program ever had open: give the free pages back.
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void discardAll() {
  flushUnloaded();
  auto all = std::move(registry());
  registry().clear();
  all.clear();
  flushUnloaded();
  firstShown() = nullptr;
  placedWindows().clear();
  internal::resetEnding();
}

namespace internal {

void scheduleFlush() {
  if (!QCoreApplication::instance()) return;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        if (activeHandlers() == 0) flushUnloaded();
      },
      Qt::QueuedConnection);
}

void hideAll() {
  for (auto& [type, form] : registry()) form->Hide();
}

QWidget* firstShownWindow() { return firstShown(); }

}  // namespace internal

}  // namespace forms
