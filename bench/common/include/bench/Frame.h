#pragma once
// An action timed to the frame a user sees after it, beside its floor taken
// in turn with it in the same run, so that a busy machine weighs on both
// alike and their ratio stays readable when the times themselves do not.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

class QWidget;

namespace bench {

using Clock = std::chrono::steady_clock;
double millisecondsSince(Clock::time_point start);

// Runs the events an action left behind until a round of them paints
// nothing more: when it returns, the last frame the action asked for (in
// any window, a window it opened too) has been painted. Gives the number
// of widget paints it ran.
int untilPainted();

// Runs events until window (or a widget inside it) has painted a frame;
// gives the time that frame was done, before whatever its paint left to do
// next. For a start, whose lists show their first rows before they count
// the rest.
Clock::time_point untilFirstFrame(QWidget* window);

// The median of values (the upper one of an even count); 0 for none.
double median(std::vector<double> values);

// The times of an action and of its floor, one pair per iteration, in
// milliseconds. add() gives the action's time to the benchmark as the
// iteration's (the benchmark runs on manual time); report() sets the
// counters: median_ms and max_ms of the action, floor_ms the median floor,
// x_floor the ratio of the two medians.
class AgainstFloor {
 public:
  void add(benchmark::State& state, double actionMs, double floorMs);
  void report(benchmark::State& state) const;

 private:
  std::vector<double> actions_;
  std::vector<double> floors_;
};

// Times body, in milliseconds.
template <class Body>
double timed(Body body) {
  const Clock::time_point began = Clock::now();
  body();
  return millisecondsSince(began);
}

}  // namespace bench
