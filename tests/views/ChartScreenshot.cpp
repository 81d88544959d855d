// Saves a picture of the chart window for the documentation: a new data
// folder whose zone 1 holds 100 readings (or the count given), the program
// started on it, "View Chart" pressed, "Next" pressed up to reading 40, and
// the chart window grabbed once it is drawn.
//
//   chart-screenshot <file.png> [language mode] [readings]
//
// Language mode "1" follows the system language (LANG), "2" (the default)
// is English.
#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/FixtureDb.h"
#include "support/TempDataFolder.h"
#include "views/Form2.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: chart-screenshot <file.png> [language mode]\n");
    return 2;
  }
  const std::string file = argv[1];
  support::TempDataFolder folder;
  folder.writeLanguageMode(argc > 2 ? argv[2] : "2");
  support::FixtureDb db(folder.database());
  db.patient(1, "Ann", "Lee").patient(2, "Zone2", "").patient(3, "Zone3", "");
  const long readings = argc > 3 ? std::atol(argv[3]) : 100;
  db.exec("BEGIN");
  for (long i = 1; i <= readings; ++i) {
    support::Reading r;
    r.number = i;
    // Thirty readings a month from March 2024, one a day.
    using namespace std::chrono;
    const year_month_day day{sys_days{year_month_day{year(2024) / March / 1} + months((i - 1) / 30)} +
                             days((i - 1) % 30)};
    char date[16];
    std::snprintf(date, sizeof date, "%02u/%02u/%04d", static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()), static_cast<int>(day.year()));
    r.date = date;
    r.time = i % 2 ? "7:" + std::to_string(10 + i % 40) + " AM" : "9:" + std::to_string(10 + i % 45) + " PM";
    char value[8];
    std::snprintf(value, sizeof value, "%03d", static_cast<int>(std::lround(128 + 11 * std::sin(i * 0.21) + (i % 7) - 3)));
    r.systolic = value;
    std::snprintf(value, sizeof value, "%03d", static_cast<int>(std::lround(82 + 6 * std::sin(i * 0.21 + 0.5) + (i % 5) - 2)));
    r.diastolic = value;
    r.pulse = static_cast<int>(std::lround(71 + 5 * std::cos(i * 0.33) + (i % 3)));
    r.firstName = "Ann";
    r.lastName = "Lee";
    db.reading(r);
  }
  db.exec("COMMIT");

  forms::Application application(argc, argv);
  // A message would wait for an answer nobody gives: report it and stop.
  forms::setMsgBoxHandler([](const forms::MsgBoxCall& call) {
    std::fprintf(stderr, "message: %s\n", call.prompt.c_str());
    std::exit(1);
    return forms::vbOK;
  });
  forms::guarded([] {
    Form1::instance().Show();
    Form1::instance().view1.click();
    // Reading 40 current, so the cursor stands inside the chart.
    if (forms::exists<Form2>())
      for (int i = 1; i < 40; ++i) Form2::instance().Command3.click();
  });
  if (!forms::exists<Form2>() || !Form2::instance().Visible()) return 1;
  QWidget* chart = Form2::instance().widget();
  for (int i = 0; i < 20; ++i) {
    forms::processEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  const bool saved = chart->grab().save(QString::fromStdString(file), "PNG");
  forms::discardAll();
  return saved ? 0 : 1;
}
