// The chart window as a user meets it, on a file whose zones 2 and 3 hold
// 100,000 readings each and zone 1 the number each benchmark names:
//
// - BM_OpenChart: zone 2 shown, then zone 1 again (the state right after a
//   zone switch, untimed; the allocator holds no memory freed by an earlier
//   opening, as in a run that opens the chart for the first time), then
//   timed from the click on "View Chart" to the first full frame of the
//   chart window, every event the click set off handled and the whole
//   window painted. Beside it, in the same iterations, its floor: the
//   window's own query run alone through the engine, every row stepped and
//   every column's value taken.
// - BM_ScrollStep / BM_ScrollPage / BM_ScrollDrag / BM_NavigationStep: one
//   step of the open chart, from the action to the frame that shows it, with
//   the median and the slowest single step. Beside them, BM_PaintFloor: a
//   plain widget of the chart's size that only fills itself.
// - BM_ChartMemory: six opens and closes of the chart; what the process and
//   its heap hold after the last close, against before the first open.
//
// Each timed step is measured on its own (median_ms, max_ms); the
// benchmark's own time is their mean. The opening and its floor also
// report the time their thread ran (thread_ms, floor_thread_ms), and the
// steps the slowest step by that time (max_thread_ms), which waiting for a
// busy machine's processors does not lengthen. The steps run in three
// passes of the same steps: max_best_ms is the slowest step by its best
// pass, a step slow every time. See README.md beside this file.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ado/Adodc.h"
#include "bench/Frame.h"
#include "bench/PlainQuery.h"
#include "bench/StartProgram.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/FixtureDb.h"
#include "support/Memory.h"
#include "support/PaintCounter.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"
#include "texts/SqlTexts.h"
#include "views/Form2.h"

namespace {

constexpr long OtherZones = 100000;

// A data folder whose zone 1 holds that many readings and zones 2 and 3 a
// hundred thousand each, made once.
const std::string& folderFor(long readings) {
  static std::map<long, std::unique_ptr<support::TempDataFolder>> folders;
  auto& folder = folders[readings];
  if (!folder) {
    folder = std::make_unique<support::TempDataFolder>();
    support::FixtureDb(folder->database())
        .defaultPatients()
        .readings(1, readings, "Zone1")
        .readings(2, OtherZones, "Zone2")
        .readings(3, OtherZones, "Zone3");
  }
  return folder->path();
}

std::string label(long readings) {
  // Built front to back: GCC 12 at -O3 takes an insert into the middle of a
  // string for an overlapping copy and warns.
  const std::string digits = std::to_string(readings);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped.append(" readings in zone 1");
}

// The time the calling thread has run, in milliseconds: on a machine that
// others share, it leaves out the time spent waiting for a processor.
double threadMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The median and the slowest of single steps, in milliseconds.
void reportSteps(benchmark::State& state, const std::vector<double>& steps) {
  if (steps.empty()) return;
  state.counters["median_ms"] = bench::median(steps);
  state.counters["max_ms"] = *std::max_element(steps.begin(), steps.end());
}

// Times one step each: on the clock, and by what the thread ran.
struct StepTimes {
  std::vector<double> wall, thread;
  template <class Step>
  void time(benchmark::State& state, Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    const double ran = threadMilliseconds();
    step();
    thread.push_back(threadMilliseconds() - ran);
    wall.push_back(bench::millisecondsSince(start));
    state.SetIterationTime(wall.back() / 1000);
  }
  // passLength: the steps were passes of that many, each pass the same
  // steps from the same state. max_best_ms is then the slowest step by its
  // best pass: a step that is slow every time, where one slowed by the
  // machine's other work in one pass is left out.
  void report(benchmark::State& state, size_t passLength = 0) const {
    reportSteps(state, wall);
    if (!thread.empty()) state.counters["max_thread_ms"] = *std::max_element(thread.begin(), thread.end());
    if (passLength == 0 || wall.size() < 2 * passLength) return;
    double slowest = 0;
    for (size_t i = 0; i < passLength; ++i) {
      double best = wall[i];
      for (size_t at = i + passLength; at < wall.size(); at += passLength) best = std::min(best, wall[at]);
      slowest = std::max(slowest, best);
    }
    state.counters["max_best_ms"] = slowest;
  }
};

// The step benchmarks run their steps in three passes.
constexpr int Passes = 3;

using support::PaintCounter;

// Counts the paints of every widget of the chart window, the window
// included, from before the window exists.
class ChartWindowPaints : public QObject {
 public:
  ChartWindowPaints() { qApp->installEventFilter(this); }
  ~ChartWindowPaints() override { qApp->removeEventFilter(this); }
  int paints = 0;
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && object->isWidgetType() && forms::exists<Form2>() &&
        Form2::instance().Loaded() && static_cast<QWidget*>(object)->window() == Form2::instance().widget())
      ++paints;
    return false;
  }
};

// Runs events until the counted widgets have painted once more, then until
// the events that paint set off are handled and paint nothing more: the
// frame a step ends on is the last one it causes.
template <class Counter>
void untilPainted(Counter& counter) {
  const int before = counter.paints;
  QElapsedTimer waited;
  waited.start();
  while (counter.paints == before && waited.elapsed() < 5000) {
    forms::processEvents();
    if (counter.paints == before) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  if (counter.paints == before) std::abort();  // a frame that never comes measures nothing
  for (int settled = counter.paints;; settled = counter.paints) {
    forms::processEvents();
    if (counter.paints == settled) break;
  }
}

Form1& startProgram() {
  support::resetProgramState();
  Form1& f = bench::startProgramSettled();
  forms::processEvents();
  return f;
}

// What a user sees before the click: zone 2 shown, then zone 1 again.
// The switch as a user's next click meets it: the lists have painted their
// first rows and then counted the rest, which they do in the events their
// paint leaves behind.
void switchToZone1(Form1& f) {
  f.main3.setTab(1);
  forms::processEvents();
  f.main3.setTab(0);
  bench::untilPainted();
}

QWidget* chartWidget() { return Form2::instance().Strip1.widget(); }

// The click on "View Chart" to the first full frame: the new window's
// first paint (all of it, as it was never shown), and whatever that frame
// set off painted too.
void openChart(Form1& f) {
  ChartWindowPaints paints;
  f.view1.click();
  if (!forms::exists<Form2>() || !Form2::instance().Visible()) std::abort();
  untilPainted(paints);
}

void closeChart() {
  Form2::instance().Command1.click();
  forms::processEvents();
  forms::flushUnloaded();
}

// The floor of the opening: the window's query alone through the engine,
// each row stepped and each column's value taken as stored (no number
// turned into text), what any program showing these rows must do at least.
// Out of line, so that a profile shows it apart.
[[gnu::noinline]] long queryFloor(const bench::ReadOnlyDatabase& db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) std::abort();
  long rows = 0;
  const int columns = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++rows;
    for (int c = 0; c < columns; ++c) {
      sqlite3_value* value = sqlite3_column_value(st, c);
      switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
          benchmark::DoNotOptimize(sqlite3_value_int64(value));
          break;
        case SQLITE_FLOAT:
          benchmark::DoNotOptimize(sqlite3_value_double(value));
          break;
        case SQLITE_TEXT:
          benchmark::DoNotOptimize(sqlite3_value_text(value));
          benchmark::DoNotOptimize(sqlite3_value_bytes(value));
          break;
        default:
          break;
      }
    }
  }
  sqlite3_finalize(st);
  return rows;
}

void BM_OpenChart(benchmark::State& state) {
  const long readings = state.range(0);
  support::ScopedEnv appData("AppData", folderFor(readings));
  const bench::ReadOnlyDatabase db(folderFor(readings) + "/blood.mdb", SQLITE_OPEN_NOMUTEX);
  const std::string floorSql = ado::translateJet(sql::chartReadings("1"));
  Form1& f = startProgram();
  std::vector<double> opens, floors, openThread, floorThread;
  for (auto _ : state) {
    switchToZone1(f);
    const auto floorStart = std::chrono::steady_clock::now();
    const double floorRan = threadMilliseconds();
    if (queryFloor(db, floorSql) != readings) std::abort();
    floorThread.push_back(threadMilliseconds() - floorRan);
    floors.push_back(bench::millisecondsSince(floorStart));

    switchToZone1(f);
    // As in a run that has not opened the chart yet, no memory freed by an
    // earlier opening waits in the allocator to be used again.
    malloc_trim(0);
    const auto start = std::chrono::steady_clock::now();
    const double ran = threadMilliseconds();
    openChart(f);
    openThread.push_back(threadMilliseconds() - ran);
    opens.push_back(bench::millisecondsSince(start));
    state.SetIterationTime(opens.back() / 1000);
    if (Form2::instance().Strip1.TracePoints(0).size() != static_cast<size_t>(readings)) std::abort();
    closeChart();
  }
  support::resetProgramState();
  reportSteps(state, opens);
  state.counters["floor_ms"] = bench::median(floors);
  state.counters["ratio"] = bench::median(opens) / bench::median(floors);
  state.counters["thread_ms"] = bench::median(openThread);
  state.counters["floor_thread_ms"] = bench::median(floorThread);
  state.counters["thread_ratio"] = bench::median(openThread) / bench::median(floorThread);
  state.SetLabel(label(readings));
}

// One step of the open chart, to the frame that shows it; passLength steps
// bring the chart back to where they started, or where `start` put it.
void measureSteps(benchmark::State& state, long passLength, const std::function<void(Form2&, long step)>& act,
                  const std::function<void(Form2&)>& start = {}) {
  support::ScopedEnv appData("AppData", folderFor(state.range(0)));
  Form1& f = startProgram();
  switchToZone1(f);
  openChart(f);
  PaintCounter counter(chartWidget());
  if (start) {
    start(Form2::instance());
    untilPainted(counter);
  }
  StepTimes steps;
  long step = 0;
  for (auto _ : state)
    steps.time(state, [&] {
      act(Form2::instance(), step++ % passLength);
      untilPainted(counter);
    });
  support::resetProgramState();
  steps.report(state, static_cast<size_t>(passLength));
  state.SetLabel(label(state.range(0)));
}

QScrollBar* scrollBar(Form2& chart) { return static_cast<QScrollBar*>(chart.FlatScrollBar1.widget()); }

// Arrow clicks at the right end of the range, back and forth.
constexpr long ScrollSteps = 200, PageSteps = 160, FromStartSteps = 200, DragSteps = 200, NavigationSteps = 200;

void BM_ScrollStep(benchmark::State& state) {
  measureSteps(state, ScrollSteps, [](Form2& chart, long step) {
    scrollBar(chart)->triggerAction(step % 2 == 0 ? QAbstractSlider::SliderSingleStepSub
                                                  : QAbstractSlider::SliderSingleStepAdd);
  });
}

// Clicks beside the thumb: forty pages towards the start, then back.
void BM_ScrollPage(benchmark::State& state) {
  measureSteps(state, PageSteps, [](Form2& chart, long step) {
    scrollBar(chart)->triggerAction(step % 80 < 40 ? QAbstractSlider::SliderPageStepSub
                                                   : QAbstractSlider::SliderPageStepAdd);
  });
}

// From the start of the range, a hundred clicks beside the thumb towards
// the end and a hundred back: the chart shows the first 10 to 1,010
// readings, a few points a pixel column and fewer, drawn as lines.
void BM_ScrollFromStart(benchmark::State& state) {
  measureSteps(
      state, FromStartSteps,
      [](Form2& chart, long step) {
        scrollBar(chart)->triggerAction(step < FromStartSteps / 2 ? QAbstractSlider::SliderPageStepAdd
                                                                  : QAbstractSlider::SliderPageStepSub);
      },
      [](Form2& chart) { scrollBar(chart)->triggerAction(QAbstractSlider::SliderToMinimum); });
}

// The thumb dragged over the whole bar, end to start and back, in 50 moves
// each way: every frame shows another stretch of the readings.
void BM_ScrollDrag(benchmark::State& state) {
  measureSteps(state, DragSteps, [](Form2& chart, long step) {
    QScrollBar* bar = scrollBar(chart);
    const long phase = step % 100, at = phase < 50 ? 49 - phase : phase - 49;
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->minimum() + static_cast<int>((bar->maximum() - bar->minimum()) * at / 50));
    bar->setSliderDown(false);
  });
}

void BM_NavigationStep(benchmark::State& state) {
  measureSteps(state, NavigationSteps,
               [](Form2& chart, long step) { (step % 2 == 0 ? chart.Command3 : chart.Command2).click(); });
}

// The floor of a step: a window holding nothing but a widget of the
// chart's size, which fills itself at every frame.
class Filler : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
  }
};

void BM_PaintFloor(benchmark::State& state) {
  QSize size;
  {
    support::ScopedEnv appData("AppData", folderFor(100));
    Form1& f = startProgram();
    openChart(f);
    size = chartWidget()->size();
    support::resetProgramState();
  }
  QWidget window;
  auto* filler = new Filler;
  filler->setParent(&window);
  filler->setGeometry(QRect(QPoint(0, 0), size));
  window.resize(size);
  window.show();
  PaintCounter counter(filler);
  filler->update();
  untilPainted(counter);
  StepTimes steps;
  for (auto _ : state)
    steps.time(state, [&] {
      filler->update();
      untilPainted(counter);
    });
  steps.report(state);
  state.SetLabel(std::to_string(size.width()) + " x " + std::to_string(size.height()) + " pixels");
}

// Six opens and closes of the chart after a zone switch. resident_* and
// heap_* are growths against before the first open: while the chart is
// open (the largest), and after the last close. What the heap still holds
// after the close is kept by objects; what the process holds beyond it is
// freed memory the allocator has not given back.
void BM_ChartMemory(benchmark::State& state) {
  support::ScopedEnv appData("AppData", folderFor(state.range(0)));
  double residentOpen = 0, residentClosed = 0, heapOpen = 0, heapClosed = 0;
  for (auto _ : state) {
    Form1& f = startProgram();
    switchToZone1(f);
    const double resident = support::residentMiB(), heap = support::heapInUseMiB();
    for (int cycle = 0; cycle < 6; ++cycle) {
      openChart(f);
      residentOpen = std::max(residentOpen, support::residentMiB() - resident);
      heapOpen = std::max(heapOpen, support::heapInUseMiB() - heap);
      closeChart();
      switchToZone1(f);
    }
    residentClosed = support::residentMiB() - resident;
    heapClosed = support::heapInUseMiB() - heap;
    support::resetProgramState();
  }
  state.counters["resident_open_MiB"] = residentOpen;
  state.counters["resident_closed_MiB"] = residentClosed;
  state.counters["heap_open_MiB"] = heapOpen;
  state.counters["heap_closed_MiB"] = heapClosed;
  state.SetLabel(label(state.range(0)));
}

BENCHMARK(BM_OpenChart)->Arg(100)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_OpenChart)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_PaintFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScrollStep)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Passes * ScrollSteps);
BENCHMARK(BM_ScrollPage)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Passes * PageSteps);
BENCHMARK(BM_ScrollFromStart)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Passes * FromStartSteps);
BENCHMARK(BM_ScrollDrag)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Passes * DragSteps);
BENCHMARK(BM_NavigationStep)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Passes * NavigationSteps);
BENCHMARK(BM_ChartMemory)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
