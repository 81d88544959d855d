// The readings report of one zone of 10,000, 100,000 and 1,000,000
// readings: from the click on "Print Data" to its first page painted in the
// report window, beside the floor of that page in the same run (the plain
// sqlite3 query for its rows and the zone's row count that the page's total
// needs; a minimal Qt widget painting the same texts in the same font); and
// the report of 100,000 readings printed whole on a PDF printer of a private
// CUPS server, until the printer has written the PDF. Beside each, the
// process's peak memory so far.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFont>
#include <QFontInfo>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench/Frame.h"
#include "bench/StartProgram.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/CupsServer.h"
#include "support/FixtureDb.h"
#include "support/Memory.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"
#include "views/DataReport1.h"

namespace {

// A data folder whose zone 1 holds that many readings, made once per run.
support::TempDataFolder& folder(long readings) {
  static std::map<long, std::unique_ptr<support::TempDataFolder>> folders;
  auto& data = folders[readings];
  if (!data) {
    data = std::make_unique<support::TempDataFolder>();
    support::FixtureDb db(data->database());
    db.defaultPatients().readings(1, readings, "Zone1", "Lee");
  }
  return *data;
}

void openReport(Form1& f) {
  f.print2.click();
  if (!forms::exists<DataReport1>() || !DataReport1::instance().Visible()) std::abort();
}

// Opens the report and paints its first page as the window shows it.
void openAndPaint(Form1& f) {
  openReport(f);
  QWidget* page = DataReport1::instance().widget()->findChild<QWidget*>(QStringLiteral("reportPage"));
  benchmark::DoNotOptimize(page->grab());
}

void closeReport() {
  DataReport1::instance().widget()->close();
  forms::processEvents();
}

// The first report of a run also creates the report window and loads the
// report's fonts: counted once, apart, as first_open_ms.
void BM_ReportFirstPage(benchmark::State& state) {
  const long readings = state.range(0);
  support::ScopedEnv appData("AppData", folder(readings).path());
  support::resetProgramState();
  Form1& f = bench::startProgramSettled();
  const auto first = std::chrono::steady_clock::now();
  openAndPaint(f);
  const double firstOpen = bench::millisecondsSince(first);
  closeReport();
  long pages = 0;
  for (auto _ : state) {
    openAndPaint(f);
    state.PauseTiming();
    pages = DataReport1::instance().Pages();
    closeReport();
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["first_open_ms"] = firstOpen;
  state.counters["peak_MB"] = support::statusMiB("VmHWM");
  support::resetProgramState();
}

// The floor, in SQL: the rows of the first page (28 on A4) of the report's
// query, and the count of the zone's rows that "Total pages" needs, through
// the plain sqlite3 API on a connection opened beforehand.
void BM_FirstPageFloorSql(benchmark::State& state) {
  const long readings = state.range(0);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(folder(readings).database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    std::abort();
  const char* rowsSql =
      "SELECT FirstName, LastName, \"Number\", \"Date\", \"Time\", Systolic, Diastolic, Pulse FROM Bloodpresure "
      "WHERE ( Remark = '1' ) ORDER BY \"Number\" DESC, \"Date\" DESC, \"Time\" DESC";
  const char* countSql = "SELECT count(*) FROM Bloodpresure WHERE ( Remark = '1' )";
  double rowsMs = 0, countMs = 0;
  long counted = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, rowsSql, -1, &st, nullptr);
    size_t bytes = 0;
    for (int row = 0; row < 28 && sqlite3_step(st) == SQLITE_ROW; ++row)
      for (int c = 0; c < 8; ++c) bytes += static_cast<size_t>(sqlite3_column_bytes(st, c)) + (sqlite3_column_text(st, c) != nullptr);
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(bytes);
    rowsMs += bench::millisecondsSince(start);
    start = std::chrono::steady_clock::now();
    sqlite3_prepare_v2(db, countSql, -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) counted = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    countMs += bench::millisecondsSince(start);
  }
  sqlite3_close(db);
  if (counted != readings) std::abort();
  state.counters["rows_ms"] = rowsMs / static_cast<double>(state.iterations());
  state.counters["count_ms"] = countMs / static_cast<double>(state.iterations());
}

// The floor, in Qt: a bare widget of an A4 page at 100 % that paints the
// first page's texts (the header's twelve labels, 28 lines of eight fields)
// in the report's font, painted into a picture as the report's page is.
class MinimalPage : public QWidget {
 public:
  MinimalPage() {
    font_.setFamilies({QFontInfo(QFont(QStringLiteral("Arial"))).family(), QStringLiteral("Noto Sans CJK TC"),
                       QStringLiteral("Noto Sans CJK SC")});
    font_.setPixelSize(165);  // 8.25 points in twips
    resize(794, 1123);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.scale(96 / 1440.0, 96 / 1440.0);
    p.setFont(font_);
    const auto text = [&](long x, long y, const QString& s) {
      p.drawText(QRectF(1440 + x, 1440 + y, 900, 240), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
    };
    const char* header[] = {"Total pages", "3572", "FirstName", "LastName", "No.",      "Date",
                            "Time",        "Systolic", "Diastolic", "Pulse", "1", "page"};
    for (int i = 0; i < 12; ++i) text(i * 700, i < 2 ? 144 : 576, QString::fromLatin1(header[i]));
    const long columns[] = {120, 1300, 2304, 3000, 4150, 5170, 6150, 7150};
    for (int row = 0; row < 28; ++row) {
      const QString cells[] = {QStringLiteral("Zone1"),       QStringLiteral("Lee"),     QString::number(100000 - row),
                               QStringLiteral("10/15/2274"), QStringLiteral("7:52 PM"), QStringLiteral("121"),
                               QStringLiteral("081"),        QString::number(70 + row)};
      for (int c = 0; c < 8; ++c) text(columns[c], 960 + row * 447 + 144, cells[c]);
    }
  }

 private:
  QFont font_;
};

void BM_FirstPageFloorQt(benchmark::State& state) {
  for (auto _ : state) {
    MinimalPage page;
    benchmark::DoNotOptimize(page.grab());
  }
}

void BM_ReportPrintedToPdf(benchmark::State& state) {
  support::ScopedEnv appData("AppData", folder(100000).path());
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
  state.counters["peak_MB"] = support::statusMiB("VmHWM");
  support::resetProgramState();
}

BENCHMARK(BM_ReportFirstPage)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPageFloorSql)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPageFloorQt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportPrintedToPdf)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
