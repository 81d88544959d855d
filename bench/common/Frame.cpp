#include "bench/Frame.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <algorithm>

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
    if (event->type() == QEvent::Paint && object->isWidgetType()) ++paints;
    return false;
  }
  int paints = 0;
};

}  // namespace

int untilPainted() {
  const PaintCount count;
  int before = -1;
  while (count.paints != before) {
    before = count.paints;
    forms::processEvents();
  }
  return count.paints;
}

namespace {

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

}  // namespace

void AgainstFloor::add(benchmark::State& state, double actionMs, double floorMs) {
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
  if (floor > 0) state.counters["x_floor"] = action / floor;
}

}  // namespace bench
