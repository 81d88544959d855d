// The main window's start-up and a zone switch, on an empty database and on
// one of 100,000 readings per zone (the first full frame is timed in
// FirstFrameBench.cpp); the main window's layout painted without any data;
// and a zone's whole readings list read through its grid, next to the same
// rows read straight from the engine.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QTableView>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/Frame.h"
#include "bench/PlainQuery.h"
#include "bench/StartProgram.h"
#include "database/DataFolder.h"
#include "database/Database.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/FixtureDb.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"
#include "views/Form3.h"

namespace {

constexpr long ReadingsPerZone = 100000;

struct Folders {
  support::TempDataFolder empty;
  support::TempDataFolder full;
  Folders() {
    support::FixtureDb(empty.database()).defaultPatients();
    support::FixtureDb fixture(full.database());
    fixture.defaultPatients();
    for (int zone = 1; zone <= 3; ++zone) fixture.readings(zone, ReadingsPerZone, "Zone" + std::to_string(zone));
  }
};

Folders& folders() {
  static Folders f;
  return f;
}

}  // namespace

namespace shellbench {
// Arg 0: the empty database; arg 1: 100,000 readings per zone.
const std::string& folderFor(const benchmark::State& state) {
  return state.range(0) ? folders().full.path() : folders().empty.path();
}
}  // namespace shellbench

namespace {

using shellbench::folderFor;

void BM_StartUp(benchmark::State& state) {
  support::ScopedEnv appData("AppData", folderFor(state));
  for (auto _ : state) {
    state.PauseTiming();
    support::resetProgramState();
    state.ResumeTiming();
    bench::startProgram();
    forms::processEvents();
  }
  support::resetProgramState();
  state.SetLabel(state.range(0) ? "100,000 readings per zone" : "empty database");
}

// The floor: the main window's layout, the same widgets with no data and
// no start-up, built and painted in full.
class BareMainWindow : public forms::Form {
 public:
  BareMainWindow() : Form(":/ui/Form1.ui") {}
};

void BM_FirstFrameLayoutOnly(benchmark::State& state) {
  for (auto _ : state) {
    support::resetProgramState();
    const auto began = std::chrono::steady_clock::now();
    BareMainWindow& window = forms::instance<BareMainWindow>();
    window.Show();
    forms::processEvents();
    window.widget()->repaint();
    state.SetIterationTime(bench::millisecondsSince(began) / 1000);
  }
  support::resetProgramState();
}

void BM_ZoneSwitch(benchmark::State& state) {
  support::ScopedEnv appData("AppData", folderFor(state));
  support::resetProgramState();
  bench::startProgramSettled();
  Form1& f = Form1::instance();
  int tab = 0;
  for (auto _ : state) {
    tab = (tab + 1) % 3;
    f.main3.setTab(tab);
    forms::processEvents();
  }
  benchmark::DoNotOptimize(f.Adodc1.Recordset().RecordCount());
  support::resetProgramState();
  state.SetLabel(state.range(0) ? "100,000 readings per zone" : "empty database");
}

// The backup copy of every start, alone and on the calling thread: written,
// read back by its check and made durable (the start makes it on a thread
// of its own, once the first frame is painted).
void BM_Backup(benchmark::State& state) {
  const std::string folder = folderFor(state);
  for (auto _ : state) database::backup(folder + "/blood.mdb", folder + "/bench-backup.mdb");
  state.SetLabel(state.range(0) ? "100,000 readings per zone" : "empty database");
}

// Every cell of zone 1's 100,000 readings: the list queried again and read
// through the model its grid shows, as a user scrolling to the end would.
void BM_ReadingsThroughGridModel(benchmark::State& state) {
  support::ScopedEnv appData("AppData", folders().full.path());
  support::resetProgramState();
  bench::startProgramSettled();
  Form1& f = Form1::instance();
  auto* view = static_cast<QTableView*>(f.DataGrid301[0].widget());
  long cells = 0;
  for (auto _ : state) {
    f.Adodc1.Refresh();
    QAbstractItemModel* model = view->model();
    const int rows = model->rowCount(), columns = model->columnCount();
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(model->data(model->index(r, c)));
    cells = static_cast<long>(rows) * columns;
  }
  state.counters["cells"] = static_cast<double>(cells);
  support::resetProgramState();
}

// The same rows and columns with the engine alone: the floor for the above.
void BM_ReadingsPlainQuery(benchmark::State& state) {
  const bench::ReadOnlyDatabase db(folders().full.path() + "/blood.mdb");
  long cells = 0;
  for (auto _ : state)
    cells = 6 * db.readRows(
                    "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM bloodpresure "
                    "WHERE Remark = '1' ORDER BY `Number` DESC, `Date` DESC, `Time` DESC",
                    6);
  state.counters["cells"] = static_cast<double>(cells);
}

// Renaming the user of a zone of 100,000 readings that all carry the old
// names: every reading takes the new ones. The names change back and forth.
void BM_RenameZone(benchmark::State& state) {
  support::ScopedEnv appData("AppData", folders().full.path());
  support::resetProgramState();
  bench::startProgramSettled();
  Form1& f = Form1::instance();
  bool toggle = false;
  for (auto _ : state) {
    toggle = !toggle;
    forms::guarded([&] {
      f.EDIT1.click();
      Form3& editor = Form3::instance();
      editor.fname1.setText(toggle ? "Ann" : "Zone1");
      editor.save2_Click();
    });
    forms::processEvents();
  }
  if (toggle) forms::guarded([&] {  // leave the fixture's names as they were
    f.EDIT1.click();
    Form3::instance().fname1.setText("Zone1");
    Form3::instance().save2_Click();
  });
  support::resetProgramState();
}

BENCHMARK(BM_StartUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FirstFrameLayoutOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ZoneSwitch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Backup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadingsThroughGridModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadingsPlainQuery)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RenameZone)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
