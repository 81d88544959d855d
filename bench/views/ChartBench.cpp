// The chart window on a zone of 100 readings and on one of 100,000: from
// the click on "View Chart" to the window's first frame, one step of the
// scroll bar and one step of "Next" (each to the frame that shows it), and
// the memory the open chart takes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QScrollBar>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "bench/StartProgram.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/FixtureDb.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"
#include "views/Form2.h"

namespace {

struct Folders {
  support::TempDataFolder small, large;
  Folders() {
    support::FixtureDb(small.database()).defaultPatients().readings(1, 100, "Zone1");
    support::FixtureDb(large.database()).defaultPatients().readings(1, 100000, "Zone1");
  }
};

Folders& folders() {
  static Folders f;
  return f;
}

const std::string& folderFor(const benchmark::State& state) {
  return state.range(0) == 100 ? folders().small.path() : folders().large.path();
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

QWidget* chartViewport() { return Form2::instance().Strip1.widget()->findChild<QChartView*>()->viewport(); }

// Runs events until the chart has painted once more.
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

void openChart(Form1& f, PaintCounter& counter) {
  f.view1.click();
  if (!forms::exists<Form2>() || !Form2::instance().Visible()) std::abort();
  chartViewport()->installEventFilter(&counter);
  untilPainted(counter);
}

const char* label(const benchmark::State& state) {
  return state.range(0) == 100 ? "100 readings" : "100,000 readings";
}

void BM_OpenChart(benchmark::State& state) {
  support::ScopedEnv appData("AppData", folderFor(state));
  for (auto _ : state) {
    state.PauseTiming();
    Form1& f = startProgram();
    PaintCounter counter;
    state.ResumeTiming();
    openChart(f, counter);
    state.PauseTiming();
    Form2::instance().Command1.click();
    forms::processEvents();
    state.ResumeTiming();
  }
  support::resetProgramState();
  state.SetLabel(label(state));
}

// One step of the open chart, to the frame that shows it; the steps go
// back and forth.
void measureSteps(benchmark::State& state, const std::function<void(Form2&, bool back)>& step) {
  support::ScopedEnv appData("AppData", folderFor(state));
  Form1& f = startProgram();
  PaintCounter counter;
  openChart(f, counter);
  bool back = true;
  for (auto _ : state) {
    step(Form2::instance(), back);
    back = !back;
    untilPainted(counter);
  }
  support::resetProgramState();
  state.SetLabel(label(state));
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

// Resident and peak memory of the process, in MB.
double statusMB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::strtod(line.c_str() + key.size() + 1, nullptr) / 1024;
  return 0;
}

void BM_ChartMemory(benchmark::State& state) {
  support::ScopedEnv appData("AppData", folderFor(state));
  double growth = 0;
  for (auto _ : state) {
    Form1& f = startProgram();
    const double before = statusMB("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    PaintCounter counter;
    openChart(f, counter);
    growth = statusMB("VmHWM") - before;
    support::resetProgramState();
  }
  state.counters["peak_growth_MB"] = growth;
  state.SetLabel(label(state));
}

BENCHMARK(BM_OpenChart)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScrollStep)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_NavigationStep)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ChartMemory)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
