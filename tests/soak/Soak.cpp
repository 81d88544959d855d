#include "Soak.h"

#include "Input.h"

#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "download/Form5.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "statistics/ExtremeListWindow.h"
#include "support/ProgramState.h"
#include "views/DataReport1.h"
#include "views/Form2.h"
#include "views/Form3.h"
#include "views/Form9.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace soak {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::uint64_t splitMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// How long the soak waits at its end for its steps to come back.
constexpr std::chrono::seconds WindingDownLimit{5};

// How long Qt's calendar keeps a typed date before it takes it, and a bit.
constexpr milliseconds CalendarTypingDelay{1600};

long inMilliseconds(Clock::duration d) { return static_cast<long>(std::chrono::duration_cast<milliseconds>(d).count()); }

// ---- The windows of the program --------------------------------------------------

template <class F>
bool isOpen() {
  if (!forms::exists<F>()) return false;
  F& f = forms::instance<F>();
  return f.Loaded() && f.Visible();
}

template <class F>
QWidget* windowOf() {
  return isOpen<F>() ? forms::instance<F>().widget() : nullptr;
}

struct WindowKind {
  const char* name;
  // Holds the main window's guarded buttons off while it is open.
  bool guarded;
  bool (*open)();
  QWidget* (*widget)();
};

const WindowKind Windows[] = {
    {"main window", false, &isOpen<Form1>, &windowOf<Form1>},
    {"chart", true, &isOpen<Form2>, &windowOf<Form2>},
    {"zone-name editor", true, &isOpen<Form3>, &windowOf<Form3>},
    {"delete dialog", true, &isOpen<Form9>, &windowOf<Form9>},
    {"readings report", true, &isOpen<DataReport1>, &windowOf<DataReport1>},
    {"save window", true, &isOpen<Form5>, &windowOf<Form5>},
    {"Maximum Systolic list", false, &isOpen<Form4>, &windowOf<Form4>},
    {"Minimum Systolic list", false, &isOpen<Form6>, &windowOf<Form6>},
    {"Maximum Diastolic list", false, &isOpen<Form7>, &windowOf<Form7>},
    {"Minimum Diastolic list", false, &isOpen<Form8>, &windowOf<Form8>},
};

const char* kindOf(const QWidget* window) {
  for (const WindowKind& k : Windows)
    if (k.widget() == window) return k.name;
  return nullptr;
}

// The program's windows on show, in the table's order.
std::vector<QWidget*> openWindows() {
  std::vector<QWidget*> all;
  for (const WindowKind& k : Windows)
    if (QWidget* w = k.widget(); w && w->isVisible() && w->windowHandle()) all.push_back(w);
  return all;
}

std::string nameOf(const QWidget* w) {
  if (!w) return "(none)";
  if (const char* kind = kindOf(w)) return kind;
  std::string name = w->objectName().toStdString();
  const std::string type = w->metaObject()->className();
  return name.empty() ? type : name + " (" + type + ")";
}

// ---- Keys --------------------------------------------------------------------------

struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* name;
  int weight;
};

// What a person presses most in these windows: moving the focus and pressing
// what has it; then arrows, pages, digits for dates and letters for names.
const Key Keys[] = {
    {Qt::Key_Tab, Qt::NoModifier, "Tab", 12},
    {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab", 6},
    {Qt::Key_Space, Qt::NoModifier, "Space", 10},
    {Qt::Key_Return, Qt::NoModifier, "Enter", 6},
    {Qt::Key_Escape, Qt::NoModifier, "Escape", 5},
    {Qt::Key_Up, Qt::NoModifier, "Up", 3},
    {Qt::Key_Down, Qt::NoModifier, "Down", 3},
    {Qt::Key_Left, Qt::NoModifier, "Left", 3},
    {Qt::Key_Right, Qt::NoModifier, "Right", 3},
    {Qt::Key_PageUp, Qt::NoModifier, "Page Up", 2},
    {Qt::Key_PageDown, Qt::NoModifier, "Page Down", 2},
    {Qt::Key_Home, Qt::NoModifier, "Home", 1},
    {Qt::Key_End, Qt::NoModifier, "End", 1},
    {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home", 1},
    {Qt::Key_End, Qt::ControlModifier, "Ctrl+End", 1},
    {Qt::Key_Backspace, Qt::NoModifier, "Backspace", 2},
    {Qt::Key_Delete, Qt::NoModifier, "Delete", 1},
    {Qt::Key_F4, Qt::NoModifier, "F4", 1},
    {Qt::Key_Down, Qt::AltModifier, "Alt+Down", 1},
    {Qt::Key_P, Qt::ControlModifier, "Ctrl+P", 1},
    {Qt::Key_Slash, Qt::NoModifier, "/", 1},
    {Qt::Key_Minus, Qt::NoModifier, "-", 1},
};
constexpr int DigitWeight = 8, LetterWeight = 5;

// The keys a dialog of Qt's own takes from the soak: they move about it and
// close it, but change none of its choices (the printer, a file to print
// to, a folder).
const Key DialogKeys[] = {
    {Qt::Key_Tab, Qt::NoModifier, "Tab", 4},
    {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab", 2},
    {Qt::Key_Escape, Qt::NoModifier, "Escape", 1},
};

bool pressesButton(Qt::Key key) { return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter; }

// ---- Where the soak stands, for a crash or a hang ---------------------------------

// Written at every step; read by the watchdog thread, and by the crash
// handlers, which may only write it out.
char g_note[8192] = "";
std::mutex g_noteMutex;

void writeNote() {
  const ssize_t ignored = write(STDERR_FILENO, g_note, strnlen(g_note, sizeof g_note));
  (void)ignored;
}

extern "C" void onFatalSignal(int signal) {
  writeNote();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// Stops the process when the window thread has not come back for limit.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) : limit_(limit), beat_(now()) {
    thread_ = std::thread([this] { watch(); });
  }
  ~Watchdog() {
    stop_ = true;
    thread_.join();
  }
  void beat() { beat_ = now(); }

 private:
  static long long now() { return std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count(); }
  void watch() {
    while (!stop_) {
      std::this_thread::sleep_for(milliseconds(200));
      if (now() - beat_ > std::chrono::duration_cast<milliseconds>(limit_).count()) {
        std::lock_guard<std::mutex> lock(g_noteMutex);
        std::fprintf(stderr, "\nsoak: HANG: the window thread has not come back for %lld s\n",
                     static_cast<long long>(limit_.count()));
        writeNote();
        std::abort();
      }
    }
  }
  std::chrono::seconds limit_;
  std::atomic<long long> beat_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

// ---- Settings ----------------------------------------------------------------------

Settings Settings::fromEnvironment(Settings s) {
  if (const char* v = std::getenv("TENSIWIN_SOAK_SEED"); v && *v) s.seed = std::strtoull(v, nullptr, 0);
  if (const char* v = std::getenv("TENSIWIN_SOAK_SECONDS"); v && *v)
    s.duration = milliseconds(static_cast<long>(std::strtod(v, nullptr) * 1000));
  if (const char* v = std::getenv("TENSIWIN_SOAK_STEPS"); v && *v) s.steps = std::strtol(v, nullptr, 10);
  if (const char* v = std::getenv("TENSIWIN_SOAK_LAYOUTS"); v && *v) {
    s.layouts.clear();
    for (const char* p = v; *p; ++p)
      if (*p >= '1' && *p <= '3') s.layouts.push_back(*p - '0');
  }
  return s;
}

Run Settings::run(int layout) const {
  Run r;
  r.seed = splitMix(seed ^ (0x100000001B3ULL * static_cast<std::uint64_t>(layout)));
  r.duration = duration / static_cast<long>(std::max<size_t>(layouts.size(), 1));
  r.steps = steps;
  r.repeat = "TENSIWIN_SOAK_SEED=" + std::to_string(seed) + " TENSIWIN_SOAK_LAYOUTS=" + std::to_string(layout);
  return r;
}

std::string Report::summary() const {
  std::ostringstream s;
  s << steps << " steps in " << took.count() / 1000.0 << " s; opened:";
  for (const auto& [kind, count] : opened) s << " " << kind << " " << count << ",";
  s << " most at once: " << mostOpenAtOnce.size() << " (";
  bool first = true;
  for (const std::string& k : mostOpenAtOnce) {
    s << (first ? "" : ", ") << k;
    first = false;
  }
  s << "); message boxes " << messageBoxes << " (" << messages.size() << " different), Qt dialogs " << qtDialogs
    << ", drop-downs and menus " << popups << ", ends asked for " << endsAsked;
  return s.str();
}

// ---- The soak ----------------------------------------------------------------------

struct Soak::Impl {
  enum class Action { Key, Click, Open, Drag, Wheel, Switch, Close, Resize, Idle };

  std::mt19937_64 random;
  Run run;
  std::function<void()> start;
  Report report;

  soak::Input input;
  QObject anchor;  // the context of the soak's own timers: they go with it
  std::uint64_t generation = 0;  // the step scheduled last; earlier ones are void
  Clock::time_point began, scheduledAt, windingSince;
  long step = 0;
  int depth = 0;  // steps on the stack: more than one while a step waits in an event loop of a dialog or menu
  bool stopping = false;
  bool finished = false;  // the soak itself ended the event loop
  bool endAsked = false;  // the step under way may end the program (Exit, the main window's close box)
  bool restartPending = false;
  std::string action;  // the step under way (the innermost one while steps wait in event loops)
  std::deque<std::string> recent;
  std::set<std::string> openBefore;
  QPointer<QWidget> popupSeen, dialogSeen;
  Clock::time_point calendarTyped{};
  // TENSIWIN_SOAK_TRACE: every step is written to standard error as it starts.
  const bool trace = std::getenv("TENSIWIN_SOAK_TRACE") && *std::getenv("TENSIWIN_SOAK_TRACE");
  int dialogSteps = 0, dialogPatience = 0;

  // ---- random choices ----
  long uniform(long n) { return n <= 1 ? 0 : static_cast<long>(random() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return uniform(100) < percent; }
  template <class T>
  T& pick(std::vector<T>& items) {
    return items[static_cast<size_t>(uniform(static_cast<long>(items.size())))];
  }
  template <class T, class Weight>
  const T* weighted(const std::vector<T>& items, Weight weight) {
    long total = 0;
    for (const T& i : items) total += weight(i);
    if (total <= 0) return nullptr;
    long at = uniform(total);
    for (const T& i : items) {
      at -= weight(i);
      if (at < 0) return &i;
    }
    return nullptr;
  }

  // ---- the run ----
  void schedule(int delayMs = 0) {
    const std::uint64_t mine = ++generation;
    scheduledAt = Clock::now() + milliseconds(delayMs);
    QTimer::singleShot(delayMs, &anchor, [this, mine] {
      if (mine == generation) tick();
    });
  }

  std::string repeatCommand() const {
    return (run.repeat.empty() ? "" : run.repeat + " ") + "TENSIWIN_SOAK_STEPS=" + std::to_string(step);
  }

  void fail(const std::string& what) {
    if (!report.failures.empty()) return;
    report.failures.push_back(what + " (step " + std::to_string(step) + ": " + action + ")");
    report.lastSteps.assign(recent.begin(), recent.end());
    stopping = true;
  }

  bool timeUp() const {
    return (run.steps > 0 && step >= run.steps) || (run.steps <= 0 && Clock::now() - began >= run.duration);
  }

  void tick() {
    const Clock::duration late = Clock::now() - scheduledAt;
    if (late > run.answerWithin && !stopping)
      fail("the program took " + std::to_string(inMilliseconds(late)) + " ms to come back to its event loop");
    if (!stopping && timeUp()) stopping = true;
    if (!stopping && !restartPending) windingSince = Clock::now();
    if (stopping || restartPending) return windDown();
    ++depth;
    ++step;
    report.steps = step;
    const bool outerEndAsked = std::exchange(endAsked, false);
    schedule();  // before acting: a dialog or menu that the step opens waits in an event loop of its own
    act();
    if (depth == 1 && !stopping && !restartPending && !forms::ending()) check();
    endAsked = outerEndAsked;
    --depth;
  }

  // Names the step under way before its input is sent, so that a crash or a
  // hang in it shows what it was.
  void describe(const std::string& what) {
    action = what;
    recent.push_back("#" + std::to_string(step) + (depth > 1 ? " (inside an earlier step) " : " ") + what);
    while (recent.size() > 30) recent.pop_front();
    std::lock_guard<std::mutex> lock(g_noteMutex);
    std::string note = "soak: step " + std::to_string(step) + ", repeat with " + repeatCommand() + "; the last steps:\n";
    for (const std::string& r : recent) note += "  " + r + "\n";
    std::snprintf(g_note, sizeof g_note, "%s", note.c_str());
    if (trace) std::fprintf(stderr, "soak: %s\n", recent.back().c_str());
  }

  // Closes what holds the event loop (a menu, a list, a dialog), one a step,
  // then starts the program again after an end it was asked for, or leaves.
  void windDown() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
      return schedule();
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
      return schedule();
    }
    if (depth > 0) {
      // A step below has not come back from an event loop that is neither
      // a dialog's nor a menu's (a drag, say); it is given a few seconds.
      if (Clock::now() - windingSince > WindingDownLimit) {
        fail("a step did not come back from an event loop of the program");
        finished = true;
        QCoreApplication::exit(0);
        return;
      }
      return schedule(10);
    }
    // Qt's calendar keeps a date typed into it in a helper that it forgets
    // to free when the calendar goes within 1.5 s (a leak of Qt's, not the
    // program's): let that time pass before the windows go.
    if (const auto since = Clock::now() - calendarTyped; since < CalendarTypingDelay)
      return schedule(static_cast<int>(inMilliseconds(CalendarTypingDelay - since)) + 1);
    if (restartPending && !stopping) {
      restartPending = false;
      describe("start again");
      startProgram();
      return schedule();
    }
    finished = true;
    QCoreApplication::exit(0);
  }

  void startProgram() {
    support::resetProgramState();
    forms::setMsgBoxHandler([this](const forms::MsgBoxCall& call) { return answer(call); });
    forms::setEndHandler([this] { ended(); });
    start();
    if (!isOpen<Form1>()) fail("the program did not start");
  }

  int answer(const forms::MsgBoxCall& call) {
    ++report.messageBoxes;
    report.messages.insert(call.prompt);
    std::vector<int> buttons;
    switch (call.style & 7) {
      case 1: buttons = {forms::vbOK, forms::vbCancel}; break;
      case 2: buttons = {forms::vbAbort, forms::vbRetry, forms::vbIgnore}; break;
      case 3: buttons = {forms::vbYes, forms::vbNo, forms::vbCancel}; break;
      case 4: buttons = {forms::vbYes, forms::vbNo}; break;
      case 5: buttons = {forms::vbRetry, forms::vbCancel}; break;
      default: buttons = {forms::vbOK}; break;
    }
    const int chosen = pick(buttons);
    recent.push_back("  a message box \"" + call.prompt.substr(0, 80) + "\", answered " + std::to_string(chosen));
    if (trace) std::fprintf(stderr, "soak: %s\n", recent.back().c_str());
    return chosen;
  }

  void ended() {
    if (!endAsked) {
      fail("the program ended on its own (End was reached)");
      return;
    }
    ++report.endsAsked;
    restartPending = true;
  }

  // ---- after every step ----
  void check() {
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return;
    Form1* main = isOpen<Form1>() ? &Form1::instance() : nullptr;
    if (!main) return fail("the main window is not shown");
    std::set<std::string> open;
    const WindowKind* guard = nullptr;
    for (const WindowKind& k : Windows)
      if (k.open()) {
        open.insert(k.name);
        if (k.guarded) guard = &k;
      }
    for (const std::string& k : open)
      if (!openBefore.count(k)) ++report.opened[k];
    if (open.size() > report.mostOpenAtOnce.size()) report.mostOpenAtOnce = open;
    openBefore = open;

    Form1& f = *main;
    const std::vector<std::pair<const char*, forms::CommandButton*>> buttons{
        {"EDIT1", &f.EDIT1}, {"del1", &f.del1}, {"view1", &f.view1}, {"print2", &f.print2}, {"pc1", &f.pc1}};
    std::string on, off;
    for (const auto& [name, b] : buttons) (b->Enabled() ? on : off) += std::string(" ") + name;
    if (!on.empty() && !off.empty())
      return fail("the main window's guarded buttons are partly off:" + off + " (on:" + on + ")");
    if (!off.empty() && !guard) return fail("stuck: the main window's buttons are off, and no window is open to give them back");
    if (off.empty() && guard) return fail(std::string("the main window's buttons are on while the ") + guard->name + " is open");
    const bool saveWindow = open.count("save window") > 0;
    if (f.EXIT1.Enabled() == saveWindow)
      return fail(std::string("the main window's Exit is ") + (saveWindow ? "on" : "off") + " while the save window is " +
                  (saveWindow ? "open" : "closed"));
    if (forms::Screen.MousePointer() != forms::vbDefault || QApplication::overrideCursor())
      return fail("the hourglass stays after the step");
  }

  // ---- one step ----
  void act() {
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* modal = popup ? nullptr : QApplication::activeModalWidget();
    if (popup && popup != popupSeen) {
      popupSeen = popup;
      ++report.popups;
    }
    if (modal) return dialogStep(modal);
    static const std::vector<std::pair<Action, int>> actions{
        {Action::Key, 40},   {Action::Click, 28}, {Action::Open, 10},  {Action::Drag, 4},  {Action::Wheel, 4},
        {Action::Switch, 6}, {Action::Close, 3},  {Action::Resize, 2}, {Action::Idle, 3}};
    const Action a = weighted(actions, [](const auto& p) { return p.second; })->first;
    if (popup && a != Action::Key && a != Action::Click) return popupStep(popup);
    switch (a) {
      case Action::Key: return keyStep(popup);
      case Action::Click: return popup ? popupStep(popup) : clickStep();
      case Action::Open: return openStep();
      case Action::Drag: return dragStep();
      case Action::Wheel: return wheelStep();
      case Action::Switch: return switchStep();
      case Action::Close: return closeStep();
      case Action::Resize: return resizeStep();
      case Action::Idle: return idleStep();
    }
  }

  // A dialog of Qt's own: a few keys that change nothing in it, then it is
  // cancelled, or taken as it stands (the print dialog prints to the test's
  // queue, the page-setup dialog keeps its paper).
  void dialogStep(QWidget* dialog) {
    if (dialog != dialogSeen) {
      dialogSeen = dialog;
      dialogSteps = 0;
      dialogPatience = 1 + static_cast<int>(uniform(6));
      ++report.qtDialogs;
    }
    if (++dialogSteps > dialogPatience) {
      auto* d = qobject_cast<QDialog*>(dialog);
      const bool accept = d && chance(30);
      describe((accept ? "accept the dialog " : "cancel the dialog ") + nameOf(dialog));
      if (accept)
        d->accept();
      else if (d)
        d->reject();
      else
        dialog->close();
      return;
    }
    const std::vector<Key> keys(std::begin(DialogKeys), std::end(DialogKeys));
    const Key& k = *weighted(keys, [](const Key& key) { return key.weight; });
    describe(std::string("key ") + k.name + " in the dialog " + nameOf(dialog));
    if (QWindow* handle = dialog->windowHandle()) input.key(handle, k.key, k.modifiers);
  }

  // A drop-down list, calendar or menu: a key or a click in it, or a click
  // beside it, which closes it.
  void popupStep(QWidget* popup) {
    if (chance(70)) return keyStep(popup);
    if (chance(75)) {
      const QPoint at(static_cast<int>(uniform(popup->width())), static_cast<int>(uniform(popup->height())));
      describe("click in " + nameOf(popup) + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
      if (QWindow* handle = popup->windowHandle()) input.click(handle, at, Qt::LeftButton);
      return;
    }
    clickStep();
  }

  // The window a person types into: the active one, else one they bring up.
  QWidget* typingWindow(QWidget* popup) {
    if (popup) return popup;
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible() && kindOf(active)) return active;
    std::vector<QWidget*> open = openWindows();
    if (open.empty()) return nullptr;
    QWidget* w = pick(open);
    w->activateWindow();
    return w;
  }

  void keyStep(QWidget* popup) {
    QWidget* window = typingWindow(popup);
    if (popup && popup->findChild<QCalendarWidget*>()) calendarTyped = Clock::now();
    if (!window || !window->windowHandle()) {
      describe("key: no window");
      return;
    }
    QWidget* focus = window->focusWidget();
    const std::string where = nameOf(window) + " (focus " + nameOf(focus) + ")";
    const long which = uniform(100);
    if (which < DigitWeight) {
      const char c = static_cast<char>('0' + uniform(10));
      describe(std::string("key ") + c + " in " + where);
      input.character(window->windowHandle(), c);
      return;
    }
    if (which < DigitWeight + LetterWeight) {
      const char c = static_cast<char>((chance(80) ? 'a' : 'A') + uniform(26));
      describe(std::string("key ") + c + " in " + where);
      input.character(window->windowHandle(), c);
      return;
    }
    static const std::vector<Key> keys(std::begin(Keys), std::end(Keys));
    const Key& k = *weighted(keys, [](const Key& key) { return key.weight; });
    // Now and then a key held down: the keyboard repeats it.
    const int repeats = chance(6) ? 1 + static_cast<int>(uniform(8)) : 0;
    describe(std::string("key ") + k.name + (repeats ? " held for " + std::to_string(repeats) + " repeats" : "") +
             " in " + where);
    // A held key may walk onto Exit on its way.
    if (Form1* main = isOpen<Form1>() ? &Form1::instance() : nullptr;
        main && window == main->widget() && pressesButton(k.key) && (repeats || focus == main->EXIT1.widget()))
      endAsked = true;
    input.key(window->windowHandle(), k.key, k.modifiers, repeats);
  }

  // Whether a control takes clicks that do something: it is picked more
  // often than a label or a frame.
  static bool takesClicks(QWidget* w) {
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QTabBar*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSlider*>(w))
      return true;
    QWidget* parent = w->parentWidget();
    if (auto* view = qobject_cast<QAbstractItemView*>(parent); view && view->viewport() == w) return true;
    if (auto* view = qobject_cast<QGraphicsView*>(parent); view && view->viewport() == w) return true;
    return false;
  }

  // A point of a window where one of its controls shows, picked at random.
  QPoint somewhereIn(QWidget* window) {
    struct Place {
      QWidget* widget;
      QRect shown;
      int weight;
    };
    std::vector<Place> places{{window, window->rect(), 1}};
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (w->window() != window || !w->isVisible() || w->testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
      const QRect shown = w->visibleRegion().boundingRect();
      if (shown.isEmpty()) continue;
      places.push_back({w, shown, takesClicks(w) ? 4 : 1});
    }
    const Place& p = *weighted(places, [](const Place& place) { return place.weight; });
    const QPoint inside(p.shown.left() + static_cast<int>(uniform(p.shown.width())),
                        p.shown.top() + static_cast<int>(uniform(p.shown.height())));
    const QPoint at = p.widget->mapTo(window, inside);
    // (0, 0) means "the middle" to QTest.
    return at.isNull() ? QPoint(1, 1) : at;
  }

  bool onExit(QWidget* window, QPoint at) {
    if (!isOpen<Form1>() || window != Form1::instance().widget()) return false;
    QWidget* exit = Form1::instance().EXIT1.widget();
    QWidget* hit = window->childAt(at);
    return hit && (hit == exit || exit->isAncestorOf(hit));
  }

  QWidget* windowToClick() {
    std::vector<QWidget*> open = openWindows();
    return open.empty() ? nullptr : pick(open);
  }

  void clickStep() {
    QWidget* window = windowToClick();
    if (!window) return;
    const QPoint at = somewhereIn(window);
    QWidget* hit = window->childAt(at);
    const long how = uniform(100);
    const Qt::MouseButton button = how < 85 ? Qt::LeftButton : how < 93 ? Qt::RightButton : Qt::LeftButton;
    const bool twice = how >= 93;
    Qt::KeyboardModifiers modifiers;
    if (chance(3)) modifiers = Qt::ShiftModifier;
    if (chance(3)) modifiers = Qt::ControlModifier;
    describe(std::string(twice ? "double-click" : button == Qt::RightButton ? "right-click" : "click") + " on " +
             nameOf(hit ? hit : window) + " in " + nameOf(window) + " at " + std::to_string(at.x()) + "," +
             std::to_string(at.y()));
    endAsked = button == Qt::LeftButton && onExit(window, at);
    window->activateWindow();  // the window manager brings up the window clicked
    if (twice)
      input.doubleClick(window->windowHandle(), at, button, modifiers);
    else
      input.click(window->windowHandle(), at, button, modifiers);
  }

  // A button of the main window that opens a window or computes, or a tab.
  void openStep() {
    if (!isOpen<Form1>()) return clickStep();
    QWidget* main = Form1::instance().widget();
    struct Target {
      QWidget* widget;
      QRect area;
      int weight;
    };
    std::vector<Target> targets;
    for (QPushButton* b : main->findChildren<QPushButton*>()) {
      if (b->window() != main || !b->isVisible() || !b->isEnabled() || b->objectName() == "EXIT1") continue;
      const QString name = b->objectName();
      int weight = 1;
      if (name == "view1" || name == "EDIT1" || name == "del1" || name == "print2") weight = 4;
      if (name.startsWith("MAX") || name.startsWith("MIN")) weight = 3;
      if (name == "pc1") weight = 2;
      targets.push_back({b, b->rect(), weight});
    }
    for (QTabBar* bar : main->findChildren<QTabBar*>())
      if (bar->window() == main && bar->isVisible())
        for (int i = 0; i < bar->count(); ++i) targets.push_back({bar, bar->tabRect(i), 2});
    const Target* t = weighted(targets, [](const Target& target) { return target.weight; });
    if (!t) return clickStep();
    const QPoint at = t->widget->mapTo(main, t->area.center());
    describe("press " + nameOf(t->widget) + " in the main window");
    main->activateWindow();
    input.click(main->windowHandle(), at, Qt::LeftButton);
  }

  void dragStep() {
    QWidget* window = windowToClick();
    if (!window) return;
    const QPoint from = somewhereIn(window);
    std::vector<QPoint> path;
    for (long i = 0, moves = 1 + uniform(4); i < moves; ++i) {
      const QPoint to(static_cast<int>(uniform(window->width())), static_cast<int>(uniform(window->height())));
      path.push_back(to.isNull() ? QPoint(1, 1) : to);
    }
    std::string text = "drag from " + nameOf(window->childAt(from)) + " in " + nameOf(window) + " at " +
                       std::to_string(from.x()) + "," + std::to_string(from.y());
    for (const QPoint& p : path) text += " to " + std::to_string(p.x()) + "," + std::to_string(p.y());
    describe(text);
    endAsked = onExit(window, from) && onExit(window, path.back());
    window->activateWindow();
    QPointer<QWindow> handle(window->windowHandle());
    input.press(handle, from, Qt::LeftButton);
    for (const QPoint& p : path) input.move(handle, p);
    input.release(handle, path.back(), Qt::LeftButton);
  }

  void wheelStep() {
    QWidget* window = windowToClick();
    if (!window) return;
    const QPoint at = somewhereIn(window);
    QWidget* target = window->childAt(at);
    if (!target) target = window;
    const int notches = static_cast<int>(uniform(7)) - 3;
    describe("wheel " + std::to_string(notches) + " on " + nameOf(target) + " in " + nameOf(window));
    QWheelEvent wheel(target->mapFrom(window, QPointF(at)), window->mapToGlobal(QPointF(at)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
  }

  void switchStep() {
    std::vector<QWidget*> open = openWindows();
    if (open.empty()) return;
    QWidget* w = pick(open);
    describe("bring up " + nameOf(w));
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();  // offscreen has no stacking
    w->activateWindow();
  }

  // The close box of a window; now and then the main window's, which ends
  // the program (the soak then starts it again).
  void closeStep() {
    std::vector<QWidget*> open = openWindows();
    QWidget* main = isOpen<Form1>() ? Form1::instance().widget() : nullptr;
    std::vector<QWidget*> others;
    for (QWidget* w : open)
      if (w != main) others.push_back(w);
    QWidget* w = others.empty() || chance(8) ? main : pick(others);
    if (!w || !w->windowHandle()) return;
    describe("close box of " + nameOf(w));
    endAsked = w == main;
    w->windowHandle()->close();
  }

  void resizeStep() {
    QWidget* w = windowToClick();
    if (!w) return;
    const QSize size(std::max(120, static_cast<int>(w->width() * (50 + uniform(90)) / 100)),
                     std::max(90, static_cast<int>(w->height() * (50 + uniform(90)) / 100)));
    describe("resize " + nameOf(w) + " to " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
    w->resize(size);
  }

  // Nothing for a moment: the program's timers and posted work run.
  void idleStep() {
    const int pause = 10 + static_cast<int>(uniform(140));
    describe("wait " + std::to_string(pause) + " ms");
    schedule(pause);
  }
};

Soak::Soak(Run run, std::function<void()> start) : d_(new Impl) {
  d_->random.seed(run.seed);
  d_->run = std::move(run);
  d_->start = std::move(start);
}

Soak::~Soak() { delete d_; }

Report Soak::run() {
  Impl& d = *d_;
  const forms::MsgBoxHandler boxes = forms::setMsgBoxHandler({});
  const forms::EndHandler end = forms::setEndHandler({});

  // A crash writes where the soak stood; the sanitizers write their report
  // first.
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(&writeNote);
#else
  struct sigaction fatal {}, previous[4];
  fatal.sa_handler = &onFatalSignal;
  const int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT};
  for (int i = 0; i < 4; ++i) sigaction(fatalSignals[i], &fatal, &previous[i]);
#endif
  const QMetaObject::Connection quit = QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                                                        &d.anchor, [&d] {
                                                          if (!d.finished)
                                                            d.fail("the program's event loop was told to quit");
                                                        });
  {
    Watchdog watchdog(d.run.answerWithin * 2);
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&watchdog] { watchdog.beat(); });
    beat.start(100);
    d.began = Clock::now();
    d.describe("start");
    d.startProgram();
    d.schedule();
    QApplication::exec();
    if (!d.finished) d.fail("the program's event loop ended");
    d.report.took = std::chrono::duration_cast<milliseconds>(Clock::now() - d.began);
    d.report.repeat = d.repeatCommand();
  }
  QObject::disconnect(quit);
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(nullptr);
#else
  for (int i = 0; i < 4; ++i) sigaction(fatalSignals[i], &previous[i], nullptr);
#endif
  forms::setMsgBoxHandler(boxes);
  forms::setEndHandler(end);
  return d.report;
}

}  // namespace soak
