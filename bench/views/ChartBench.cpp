// The chart window as a user meets it, on a file whose zones 2 and 3 hold
// 100,000 readings each and zone 1 the number each benchmark names:
//
// - BM_OpenChart: zone 2 shown, then zone 1 again (the state right after a
//   zone switch, untimed), then timed from the click on "View Chart" to the
//   first full frame of the chart window, every event the click set off
//   handled and the whole window painted. Beside it, in the same iterations,
//   its floor: the window's own query run alone through the engine, every
//   row stepped and every column's value taken.
// - BM_ScrollStep / BM_ScrollPage / BM_ScrollDrag / BM_NavigationStep: one
//   step of the open chart, from the action to the frame that shows it, with
//   the median and the slowest single step. Beside them, BM_PaintFloor: a
//   plain widget of the chart's size that only fills itself.
// - BM_ChartMemory: six opens and closes of the chart; what the process and
//   its heap hold after the last close, against before the first open.
//
// Each timed step is measured on its own (median_ms, max_ms); the
// benchmark's own time is their mean. See README.md beside this file.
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
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ado/Adodc.h"
#include "bench/PlainQuery.h"
#include "bench/StartProgram.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/FixtureDb.h"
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
  std::string digits = std::to_string(readings);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return digits + " readings in zone 1";
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median and the slowest of single steps, in milliseconds.
void reportSteps(benchmark::State& state, const std::vector<double>& steps) {
  if (steps.empty()) return;
  state.counters["median_ms"] = median(steps);
  state.counters["max_ms"] = *std::max_element(steps.begin(), steps.end());
}

using support::PaintCounter;

// Runs events until the watched widget has painted once more, then until
// the events that paint set off are handled and paint nothing more: the
// frame a step ends on is the last one it causes.
void untilPainted(PaintCounter& counter) {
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
void switchToZone1(Form1& f) {
  f.main3.setTab(1);
  forms::processEvents();
  f.main3.setTab(0);
  forms::processEvents();
}

QWidget* chartWidget() { return Form2::instance().Strip1.widget(); }

// The click on "View Chart" to the first full frame: every event it set
// off handled, then the whole window painted.
void openChart(Form1& f) {
  f.view1.click();
  if (!forms::exists<Form2>() || !Form2::instance().Visible()) std::abort();
  forms::processEvents();
  Form2::instance().widget()->repaint();
}

void closeChart() {
  Form2::instance().Command1.click();
  forms::processEvents();
  forms::flushUnloaded();
}

// The floor of the opening: the window's query alone through the engine on
// a connection of its own, each row stepped and each column's value taken,
// what any program showing these rows must do at least.
long queryFloor(const bench::ReadOnlyDatabase& db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) std::abort();
  long rows = 0;
  const int columns = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++rows;
    for (int c = 0; c < columns; ++c) {
      sqlite3_value* value = sqlite3_column_value(st, c);
      if (sqlite3_value_type(value) == SQLITE_TEXT) benchmark::DoNotOptimize(sqlite3_value_text(value));
      benchmark::DoNotOptimize(sqlite3_value_bytes(value));
    }
  }
  sqlite3_finalize(st);
  return rows;
}

void BM_OpenChart(benchmark::State& state) {
  const long readings = state.range(0);
  support::ScopedEnv appData("AppData", folderFor(readings));
  const bench::ReadOnlyDatabase db(folderFor(readings) + "/blood.mdb");
  const std::string floorSql = ado::translateJet(sql::chartReadings("1"));
  Form1& f = startProgram();
  std::vector<double> opens, floors;
  for (auto _ : state) {
    switchToZone1(f);
    const auto floorStart = std::chrono::steady_clock::now();
    if (queryFloor(db, floorSql) != readings) std::abort();
    floors.push_back(since(floorStart));

    switchToZone1(f);
    const auto start = std::chrono::steady_clock::now();
    openChart(f);
    opens.push_back(since(start));
    state.SetIterationTime(opens.back() / 1000);
    if (Form2::instance().Strip1.TracePoints(0).size() != static_cast<size_t>(readings)) std::abort();
    closeChart();
  }
  support::resetProgramState();
  reportSteps(state, opens);
  state.counters["floor_ms"] = median(floors);
  state.counters["ratio"] = median(opens) / median(floors);
  state.SetLabel(label(readings));
}

// One step of the open chart, to the frame that shows it.
void measureSteps(benchmark::State& state, const std::function<void(Form2&, long step)>& act) {
  support::ScopedEnv appData("AppData", folderFor(state.range(0)));
  Form1& f = startProgram();
  switchToZone1(f);
  openChart(f);
  PaintCounter counter(chartWidget());
  std::vector<double> steps;
  long step = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    act(Form2::instance(), step++);
    untilPainted(counter);
    steps.push_back(since(start));
    state.SetIterationTime(steps.back() / 1000);
  }
  support::resetProgramState();
  reportSteps(state, steps);
  state.SetLabel(label(state.range(0)));
}

QScrollBar* scrollBar(Form2& chart) { return static_cast<QScrollBar*>(chart.FlatScrollBar1.widget()); }

// Arrow clicks at the right end of the range, back and forth.
void BM_ScrollStep(benchmark::State& state) {
  measureSteps(state, [](Form2& chart, long step) {
    scrollBar(chart)->triggerAction(step % 2 == 0 ? QAbstractSlider::SliderSingleStepSub
                                                  : QAbstractSlider::SliderSingleStepAdd);
  });
}

// Clicks beside the thumb: forty pages towards the start, then back.
void BM_ScrollPage(benchmark::State& state) {
  measureSteps(state, [](Form2& chart, long step) {
    scrollBar(chart)->triggerAction(step % 80 < 40 ? QAbstractSlider::SliderPageStepSub
                                                   : QAbstractSlider::SliderPageStepAdd);
  });
}

// The thumb dragged over the whole bar, end to start and back, in 50 moves
// each way: every frame shows another stretch of the readings.
void BM_ScrollDrag(benchmark::State& state) {
  measureSteps(state, [](Form2& chart, long step) {
    QScrollBar* bar = scrollBar(chart);
    const long phase = step % 100, at = phase < 50 ? 50 - phase : phase - 50;
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->minimum() + static_cast<int>((bar->maximum() - bar->minimum()) * at / 50));
    bar->setSliderDown(false);
  });
}

void BM_NavigationStep(benchmark::State& state) {
  measureSteps(state, [](Form2& chart, long step) { (step % 2 == 0 ? chart.Command3 : chart.Command2).click(); });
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
  std::vector<double> steps;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    filler->update();
    untilPainted(counter);
    steps.push_back(since(start));
    state.SetIterationTime(steps.back() / 1000);
  }
  reportSteps(state, steps);
  state.SetLabel(std::to_string(size.width()) + " x " + std::to_string(size.height()) + " pixels");
}

// Resident memory of the process, and what its heap holds in use (the
// chunks handed out and not freed, mapped ones included), in MiB.
double residentMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024;
  return 0;
}

double heapInUseMiB() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024 * 1024);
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
    const double resident = residentMiB(), heap = heapInUseMiB();
    for (int cycle = 0; cycle < 6; ++cycle) {
      openChart(f);
      residentOpen = std::max(residentOpen, residentMiB() - resident);
      heapOpen = std::max(heapOpen, heapInUseMiB() - heap);
      closeChart();
      switchToZone1(f);
    }
    residentClosed = residentMiB() - resident;
    heapClosed = heapInUseMiB() - heap;
    support::resetProgramState();
  }
  state.counters["resident_open_MiB"] = residentOpen;
  state.counters["resident_closed_MiB"] = residentClosed;
  state.counters["heap_open_MiB"] = heapOpen;
  state.counters["heap_closed_MiB"] = heapClosed;
  state.SetLabel(label(state.range(0)));
}

BENCHMARK(BM_OpenChart)->Arg(100)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PaintFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScrollStep)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ScrollPage)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(160);
BENCHMARK(BM_ScrollDrag)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_NavigationStep)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ChartMemory)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
