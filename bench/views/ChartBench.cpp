// The chart window on zones of 100 to 1,000,000 readings: from the click on
// "View Chart" to the window's first frame, one step of the scroll bar at
// the full range and one step of "Next" (each to the frame that shows it),
// and the memory the open chart takes. Beside the opening, its floor: the
// window's own query, with the three values of every reading read from it.
// Beside the scroll step, its floor: a plain widget of the chart's size that
// only fills itself, one frame per step.
//
// The steps report the median and the slowest single step (median_ms,
// max_ms) beside the mean that the benchmark's own time gives.
#include <benchmark/benchmark.h>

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

// A data folder whose zone 1 holds that many readings, made once.
const std::string& folderFor(long readings) {
  static std::map<long, std::unique_ptr<support::TempDataFolder>> folders;
  auto& folder = folders[readings];
  if (!folder) {
    folder = std::make_unique<support::TempDataFolder>();
    support::FixtureDb(folder->database()).defaultPatients().readings(1, readings, "Zone1");
  }
  return folder->path();
}

std::string label(long readings) {
  const std::string digits = std::to_string(readings);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped + " readings";
}

using support::PaintCounter;

// Runs events until the watched widget has painted once more.
void untilPainted(PaintCounter& counter) {
  const int before = counter.paints;
  QElapsedTimer waited;
  waited.start();
  while (counter.paints == before && waited.elapsed() < 5000) {
    forms::processEvents();
    if (counter.paints == before) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  if (counter.paints == before) std::abort();  // a frame that never comes measures nothing
}

Form1& startProgram() {
  support::resetProgramState();
  Form1& f = bench::startProgramSettled();
  forms::processEvents();
  return f;
}

QWidget* chartWidget() { return Form2::instance().Strip1.widget(); }

void openChart(Form1& f, std::unique_ptr<PaintCounter>& counter) {
  f.view1.click();
  if (!forms::exists<Form2>() || !Form2::instance().Visible()) std::abort();
  counter = std::make_unique<PaintCounter>(chartWidget());
  untilPainted(*counter);
}

// The median and the slowest of single steps, in milliseconds.
void reportSteps(benchmark::State& state, std::vector<double> steps) {
  if (steps.empty()) return;
  std::sort(steps.begin(), steps.end());
  state.counters["median_ms"] = steps[steps.size() / 2];
  state.counters["max_ms"] = steps.back();
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenChart(benchmark::State& state) {
  support::ScopedEnv appData("AppData", folderFor(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Form1& f = startProgram();
    std::unique_ptr<PaintCounter> counter;
    state.ResumeTiming();
    openChart(f, counter);
    state.PauseTiming();
    counter.reset();
    Form2::instance().Command1.click();
    forms::processEvents();
    state.ResumeTiming();
  }
  support::resetProgramState();
  state.SetLabel(label(state.range(0)));
}

// The floor of the opening: the window's query of the zone through a data
// control, and the values the chart plots read from every row.
void BM_ChartQueryFloor(benchmark::State& state) {
  const long readings = state.range(0);
  const std::string& folder = folderFor(readings);
  for (auto _ : state) {
    ado::Adodc view;
    sql::bind(view, sql::connectionText(folder + "/blood.mdb"), sql::chartReadings("1"));
    double sum = 0;
    for (long row = 0; row < readings; ++row)
      for (int column = 5; column <= 7; ++column) sum += std::strtod(view.Recordset().cellText(row, column).c_str(), nullptr);
    benchmark::DoNotOptimize(sum);
    if (view.Recordset().RecordCount() != readings) std::abort();
  }
  state.SetLabel(label(readings));
}

// One step of the open chart, to the frame that shows it; the steps go
// back and forth.
void measureSteps(benchmark::State& state, const std::function<void(Form2&, bool back)>& step) {
  support::ScopedEnv appData("AppData", folderFor(state.range(0)));
  Form1& f = startProgram();
  std::unique_ptr<PaintCounter> counter;
  openChart(f, counter);
  bool back = true;
  std::vector<double> steps;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    step(Form2::instance(), back);
    back = !back;
    untilPainted(*counter);
    steps.push_back(since(start));
  }
  counter.reset();
  support::resetProgramState();
  reportSteps(state, std::move(steps));
  state.SetLabel(label(state.range(0)));
}

void BM_ScrollStep(benchmark::State& state) {
  measureSteps(state, [](Form2& chart, bool back) {
    static_cast<QScrollBar*>(chart.FlatScrollBar1.widget())
        ->triggerAction(back ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
  });
}

void BM_NavigationStep(benchmark::State& state) {
  measureSteps(state, [](Form2& chart, bool back) { (back ? chart.Command3 : chart.Command2).click(); });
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
    std::unique_ptr<PaintCounter> counter;
    openChart(f, counter);
    size = chartWidget()->size();
    counter.reset();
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
  }
  reportSteps(state, std::move(steps));
  state.SetLabel(std::to_string(size.width()) + " x " + std::to_string(size.height()) + " pixels");
}

// Resident and peak memory of the process, in MB.
double statusMB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::strtod(line.c_str() + key.size() + 1, nullptr) / 1024;
  return 0;
}

void BM_ChartMemory(benchmark::State& state) {
  support::ScopedEnv appData("AppData", folderFor(state.range(0)));
  double growth = 0;
  for (auto _ : state) {
    Form1& f = startProgram();
    const double before = statusMB("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    std::unique_ptr<PaintCounter> counter;
    openChart(f, counter);
    growth = statusMB("VmHWM") - before;
    counter.reset();
    support::resetProgramState();
  }
  state.counters["peak_growth_MB"] = growth;
  state.SetLabel(label(state.range(0)));
}

BENCHMARK(BM_OpenChart)->Arg(100)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ChartQueryFloor)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PaintFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScrollStep)->Arg(100)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_NavigationStep)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ChartMemory)->Arg(100)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
