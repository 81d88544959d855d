#include "forms/Runtime.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "ado/Adodc.h"

#include "Internal.h"
#include "com/Err.h"
#include "forms/Form.h"
#include "strings/PlatformTexts.h"

namespace forms {

using strings::PlatformText;

namespace {

int g_active = 0;      // handlers running, at every event-loop level
int g_guardDepth = 0;  // guards nested within the current event-loop level
bool g_ending = false;
int g_pointer = vbDefault;
MsgBoxHandler g_msgBoxHandler;
EndHandler g_endHandler;

struct HandlerScope {
  bool outermost;
  HandlerScope() : outermost(g_guardDepth == 0) {
    ++g_active;
    ++g_guardDepth;
  }
  ~HandlerScope() {
    --g_guardDepth;
    if (--g_active == 0) internal::scheduleFlush();
  }
};

void report(const std::string& text) {
  Screen.setMousePointer(vbDefault);
  MsgBox(text, vbExclamation, MessageTitle);
}

// A window manager draws the title in the frame's title bar, beside the
// window's icon and its buttons, and cuts a title that has no room there.
// The box takes the width they need together: window titles are commonly
// bold, and the icon and each button about as wide as the bar is high. The
// box fits its width to the row of its buttons, so the row takes it.
void fitTitle(QMessageBox& box) {
  QFont font = box.font();
  font.setBold(true);
  QStyleOptionTitleBar option;
  option.initFrom(&box);
  option.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &box);
  // The bar of a frame that the window system drew around the window the
  // box stands on tells the bars of this desktop.
  if (const QWidget* parent = box.parentWidget(); parent && parent->windowHandle())
    bar = std::max(bar, parent->windowHandle()->frameMargins().top());
  constexpr int IconAndButtons = 4, Space = 1;  // the space around the title, one bar wide
  int needed = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + (IconAndButtons + Space) * bar;
  if (const QScreen* screen = box.screen()) needed = std::min(needed, screen->availableGeometry().width());
  auto* buttons = box.findChild<QDialogButtonBox*>();
  if (!buttons) return;
  const QMargins margins = box.layout() ? box.layout()->contentsMargins() : QMargins();
  buttons->setMinimumWidth(needed - margins.left() - margins.right());
}

int realMsgBox(const MsgBoxCall& call) {
  if (!QApplication::instance()) return vbOK;
  QMessageBox box(QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(call.prompt));
  box.setWindowTitle(QString::fromStdString(call.title.empty() ? std::string("Tensiwin") : call.title));
  switch (call.style & 0x70) {
    case 16: box.setIcon(QMessageBox::Critical); break;
    case 32: box.setIcon(QMessageBox::Question); break;
    case 48: box.setIcon(QMessageBox::Warning); break;
    case 64: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct Choice {
    QMessageBox::StandardButton button;
    int answer;
  };
  std::vector<Choice> choices;
  switch (call.style & 7) {
    case 1: choices = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
    case 2: choices = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}}; break;
    case 3: choices = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}}; break;
    case 4: choices = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
    case 5: choices = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
    default: choices = {{QMessageBox::Ok, vbOK}}; break;
  }
  for (const Choice& c : choices) box.addButton(c.button);
  const size_t defaultChoice = std::min<size_t>((call.style & 0x300) >> 8, choices.size() - 1);
  box.setDefaultButton(choices[defaultChoice].button);
  fitTitle(box);
  // The box runs an event loop of its own: a handler started from it is an
  // outermost one again.
  const int depth = internal::swapGuardDepth(0);
  box.exec();
  internal::swapGuardDepth(depth);
  const auto* clicked = box.clickedButton();
  for (const Choice& c : choices)
    if (clicked == box.button(c.button)) return c.answer;
  // Escape on a box without Cancel: the only button.
  return choices.size() == 1 ? choices.front().answer : vbCancel;
}

// Where post sends its handlers: an object of the window thread, there while
// the application lives. Never destroyed itself, so that a thread posting at
// the process's end finds it.
struct PostTarget {
  std::mutex mutex;
  QObject* receiver = nullptr;
};
PostTarget& postTarget() {
  static PostTarget& t = *new PostTarget;
  return t;
}

std::string g_qtLanguage;  // empty: Qt's defaults, from the system

// Qt's translations for the language in force, and the locale that the
// calendars take their month and day names from.
void applyQtLanguage() {
  static std::unique_ptr<QTranslator> translator;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || g_qtLanguage.empty()) return;
  if (translator) QCoreApplication::removeTranslator(translator.get());
  translator.reset();
  const QLocale locale(QString::fromStdString(g_qtLanguage));
  QLocale::setDefault(locale);
  if (locale.language() != QLocale::English) {
    auto loaded = std::make_unique<QTranslator>();
    // "qt" names the catalogue that loads those of every Qt module.
    if (loaded->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(loaded.get()))
      translator = std::move(loaded);
  }
  // A widget keeps the locale it was built with: the windows already there
  // take the new one (a widget given a locale of its own keeps it).
  for (QWidget* window : QApplication::topLevelWidgets())
    if (!window->testAttribute(Qt::WA_SetLocale)) window->unsetLocale();
}

void defaultEnd() {
  internal::hideAll();
  if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

}  // namespace

ScreenObject Screen;

int MsgBox(const std::string& prompt, int style, const std::string& title) {
  const MsgBoxCall call{prompt, style, title};
  if (g_msgBoxHandler) return g_msgBoxHandler(call);
  return realMsgBox(call);
}

MsgBoxHandler setMsgBoxHandler(MsgBoxHandler handler) {
  MsgBoxHandler previous = std::move(g_msgBoxHandler);
  g_msgBoxHandler = std::move(handler);
  return previous;
}

void setQtLanguage(const std::string& locale) {
  if (locale == g_qtLanguage) return;
  g_qtLanguage = locale;
  applyQtLanguage();
}

int ScreenObject::MousePointer() const { return g_pointer; }

void ScreenObject::setMousePointer(int pointer) {
  g_pointer = pointer;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  switch (pointer) {
    case vbDefault: break;
    case vbArrow: QApplication::setOverrideCursor(Qt::ArrowCursor); break;
    case vbHourglass: QApplication::setOverrideCursor(Qt::WaitCursor); break;
    case 13: QApplication::setOverrideCursor(Qt::BusyCursor); break;
    default: QApplication::setOverrideCursor(Qt::ArrowCursor); break;
  }
}

namespace {
double twipsPerPixel(bool horizontal) {
  constexpr double TwipsPerInch = 1440.0;
  const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::primaryScreen()
                              : nullptr;
  if (!screen) return 15.0;
  const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
  return dpi > 0 ? TwipsPerInch / dpi : 15.0;
}
}  // namespace

double ScreenObject::TwipsPerPixelX() const { return twipsPerPixel(true); }
double ScreenObject::TwipsPerPixelY() const { return twipsPerPixel(false); }

com::DateValue Now() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return com::makeDate(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

void guarded(const std::function<void()>& handler) {
  if (g_ending || !handler) return;
  HandlerScope scope;
  if (!scope.outermost) {
    // Inside a running handler: its own guard reports, and its action stops.
    handler();
    return;
  }
  try {
    handler();
  } catch (const ProgramEnd&) {
  } catch (const std::exception& e) {
    if (!g_ending) report(failureText(e));
  } catch (...) {
    if (!g_ending)
      report(strings::platformText(PlatformText::RuntimeErrorUnnumbered,
                                   {strings::platformText(PlatformText::UnexpectedFailure)}));
  }
}

std::string failureText(const std::exception& failure) {
  if (const auto* e = dynamic_cast<const com::RuntimeError*>(&failure))
    return strings::platformText(PlatformText::RuntimeError, {std::to_string(e->number()), e->description()});
  return strings::platformText(PlatformText::RuntimeErrorUnnumbered, {failure.what()});
}

void post(std::function<void()> handler) {
  PostTarget& t = postTarget();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (!t.receiver) return;
  QMetaObject::invokeMethod(t.receiver, [handler = std::move(handler)] { guarded(handler); }, Qt::QueuedConnection);
}

void resumeNext(const std::function<void()>& step, std::source_location where) {
  try {
    step();
  } catch (const std::exception& e) {
    if (const char* trace = std::getenv("TENSIWIN_TRACE"); trace && *trace)
      std::fprintf(stderr, "%s:%u: in %s: dropped %s\n", where.file_name(), static_cast<unsigned>(where.line()),
                   where.function_name(), failureText(e).c_str());
  }
}

void End() {
  g_ending = true;
  if (g_endHandler)
    g_endHandler();
  else
    defaultEnd();
  throw ProgramEnd{};
}

bool ending() { return g_ending; }

EndHandler setEndHandler(EndHandler handler) {
  EndHandler previous = std::move(g_endHandler);
  g_endHandler = std::move(handler);
  return previous;
}

namespace internal {
int activeHandlers() { return g_active; }
int swapGuardDepth(int depth) {
  const int old = g_guardDepth;
  g_guardDepth = depth;
  return old;
}
void resetEnding() {
  g_ending = false;
  Screen.setMousePointer(vbDefault);
}
}  // namespace internal

struct Application::Impl {
  QApplication* app = nullptr;
  bool owned = false;
  bool posts = false;  // this object set up the post target
};

Application::Application(int& argc, char** argv) : d_(new Impl) {
  if (!QCoreApplication::instance()) {
    d_->app = new QApplication(argc, argv);
    d_->owned = true;
    QApplication::setApplicationName(QStringLiteral("Tensiwin"));
    QApplication::setQuitOnLastWindowClosed(false);
    applyQtLanguage();
  }
  PostTarget& t = postTarget();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (!t.receiver) {
    t.receiver = new QObject;
    d_->posts = true;
    // The pointer the user had comes back when the write goes on.
    ado::setWriteWaitObserver([pointer = std::make_shared<int>(vbDefault)](bool waiting) {
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) return;
      if (waiting) {
        *pointer = Screen.MousePointer();
        Screen.setMousePointer(vbHourglass);
      } else {
        Screen.setMousePointer(*pointer);
      }
    });
  }
}

Application::~Application() {
  discardAll();
  if (d_->posts) {
    ado::setWriteWaitObserver({});
    PostTarget& t = postTarget();
    std::lock_guard<std::mutex> lock(t.mutex);
    delete t.receiver;  // its pending handlers go with it
    t.receiver = nullptr;
  }
  if (d_->owned) delete d_->app;
  delete d_;
}

void processEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  if (g_active == 0) flushUnloaded();
}

namespace {

// Watches every event of the application until the first paint, then
// posts its handler, which runs once that paint is done, and goes.
class FirstPaintWatch : public QObject {
 public:
  explicit FirstPaintWatch(std::function<void()> handler)
      : QObject(QCoreApplication::instance()), handler_(std::move(handler)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && object->isWidgetType() && !done_) {
      done_ = true;
      post(std::move(handler_));
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> handler_;
  bool done_ = false;
};

}  // namespace

void afterFirstFrame(std::function<void()> handler) {
  if (!QCoreApplication::instance()) return post(std::move(handler));
  new FirstPaintWatch(std::move(handler));
}

namespace {

// Saves the first window once it is on screen and painted, then ends.
void scheduleScreenshot(const QString& file) {
  auto* timer = new QTimer(QCoreApplication::instance());
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, waited, file] {
    QWidget* w = internal::firstShownWindow();
    const bool exposed = w && w->windowHandle() && w->windowHandle()->isExposed();
    *waited += 100;
    if (!exposed && *waited < 10000) return;
    if (exposed && *waited < 800) return;  // let the first paints settle
    timer->stop();
    if (w) w->grab().save(file, "PNG");
    QCoreApplication::exit(w ? 0 : 1);
  });
  timer->start(100);
}

}  // namespace

int runApplication(int argc, char** argv, const std::function<void()>& start) {
  Application application(argc, argv);
  bool started = false;
  guarded([&] {
    start();
    started = true;
  });
  if (!started || g_ending) return started ? 0 : 1;
  if (const char* shot = std::getenv("TENSIWIN_SCREENSHOT"); shot && *shot)
    scheduleScreenshot(QString::fromLocal8Bit(shot));
  return QApplication::exec();
}

}  // namespace forms
