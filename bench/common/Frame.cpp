/*
 * Timing helpers for benchmarks of windows. They pump the forms event loop until painting settles
 * or a window's first frame is done, and count paints with filters installed on the application.
 * The filters exist only while their waiting function runs. AgainstFloor collects each iteration's
 * action time and a floor time, then reports their medians and their ratio.
 */
#include "bench/Frame.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "forms/Forms.h"

namespace bench {

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

namespace {

class PaintCount : public QObject {
 public:
  PaintCount() { qApp->installEventFilter(this); }
  ~PaintCount() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* object, QEvent* event) override {
    // Counts every widget's paint and returns false, so the paint is still delivered.
    if (event->type() == QEvent::Paint && object->isWidgetType()) ++paints;
    return false;
  }
  int paints = 0;
};

}  // namespace

int untilPainted() {
  const PaintCount count;
  int before = -1;
  // Since before starts at -1, at least one pass always runs. The loop stops after a pass that
  // brings no new paint.
  while (count.paints != before) {
    before = count.paints;
    forms::processEvents();
  }
  return count.paints;
}

namespace {

// Notes when a frame of the watched window is done: at its first paint it
// posts a note to itself, which the event loop delivers once the paint and
// the events already waiting are through.
class FrameWatch : public QObject {
 public:
  explicit FrameWatch(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~FrameWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* object, QEvent* event) override {
    // painted_ lets only the first paint of the window or one of its descendants post the note.
    // The queued call runs after that paint is handled.
    if (!painted_ && event->type() == QEvent::Paint && object->isWidgetType() &&
        (object == window_ || window_->isAncestorOf(static_cast<QWidget*>(object)))) {
      painted_ = true;
      QMetaObject::invokeMethod(this, [this] { done = Clock::now(); }, Qt::QueuedConnection);
    }
    return false;
  }
  std::optional<Clock::time_point> done;

 private:
  QWidget* window_;
  bool painted_ = false;
};

}  // namespace

Clock::time_point untilFirstFrame(QWidget* window) {
  FrameWatch watch(window);
  const Clock::time_point began = Clock::now();
  while (!watch.done) {
    if (millisecondsSince(began) > 10000) std::abort();  // a frame that never comes measures nothing
    forms::processEvents();
  }
  return *watch.done;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  // For an even count this takes the upper middle value, so {1,2,3,4} gives 3. An empty list gives
  // 0.
  std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

void AgainstFloor::add(benchmark::State& state, double actionMs, double floorMs) {
  // SetIterationTime takes seconds, hence the division by 1000. It only counts in a benchmark that
  // uses manual time.
  state.SetIterationTime(actionMs / 1000);
  actions_.push_back(actionMs);
  floors_.push_back(floorMs);
}

void AgainstFloor::report(benchmark::State& state) const {
  if (actions_.empty()) return;
  const double action = median(actions_), floor = median(floors_);
  state.counters["median_ms"] = action;
  state.counters["max_ms"] = *std::max_element(actions_.begin(), actions_.end());
  state.counters["floor_ms"] = floor;
  // x_floor is left out when the floor median is 0, since the ratio would need a division by zero.
  if (floor > 0) state.counters["x_floor"] = action / floor;
}

}  // namespace bench
