// The readings report of a zone of 100,000 readings (3,572 A4 pages): from
// the click on "Print Data" to its first page painted in the report window,
// and the whole report printed on a PDF printer of a private CUPS server,
// until the printer has written the PDF. Beside each, the process's peak
// memory so far.
#include <benchmark/benchmark.h>

#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/StartProgram.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/CupsServer.h"
#include "support/FixtureDb.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"
#include "views/DataReport1.h"

namespace {

constexpr long Readings = 100000;

support::TempDataFolder& folder() {
  static support::TempDataFolder data;
  static bool filled = false;
  if (!filled) {
    support::FixtureDb db(data.database());
    db.defaultPatients().readings(1, Readings, "Zone1", "Lee");
    filled = true;
  }
  return data;
}

// The largest resident size of the process so far, in megabytes.
double peakMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return 0;
}

void openReport(Form1& f) {
  f.print2.click();
  if (!forms::exists<DataReport1>() || !DataReport1::instance().Visible()) std::abort();
}

void BM_ReportFirstPage(benchmark::State& state) {
  support::ScopedEnv appData("AppData", folder().path());
  support::resetProgramState();
  Form1& f = bench::startProgramSettled();
  long pages = 0;
  for (auto _ : state) {
    openReport(f);
    QWidget* page = DataReport1::instance().widget()->findChild<QWidget*>(QStringLiteral("reportPage"));
    benchmark::DoNotOptimize(page->grab());  // the first page, painted
    state.PauseTiming();
    pages = DataReport1::instance().Pages();
    DataReport1::instance().widget()->close();
    forms::processEvents();
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["peak_MB"] = peakMegabytes();
  support::resetProgramState();
}

void BM_ReportPrintedToPdf(benchmark::State& state) {
  support::ScopedEnv appData("AppData", folder().path());
  support::CupsServer cups;
  cups.addPdfPrinter();
  support::resetProgramState();
  Form1& f = bench::startProgramSettled();
  openReport(f);
  double handedOver = 0;
  size_t printed = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    DataReport1::instance().PrintReport(false);
    handedOver = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cups.waitForPdfs(++printed, std::chrono::seconds(1800));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["handed_over_s"] = handedOver;
  state.counters["pdf_pages"] = support::pdfPageCount(cups.pdfs().back());
  state.counters["peak_MB"] = peakMegabytes();
  support::resetProgramState();
}

BENCHMARK(BM_ReportFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReportPrintedToPdf)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
