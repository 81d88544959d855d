// The soak: random keys and clicks on every window of the program, in each
// layout of the main window, seeded. CI runs a short one; a longer one runs
// by hand with TENSIWIN_SOAK_SECONDS (and TENSIWIN_SOAK_SEED for another
// sequence). A failure names the seed and the step, and the command that
// repeats the run up to that step.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <utility>

#include "Soak.h"
#include "download/Download.h"
#include "forms/Runtime.h"
#include "metersim/MeterImage.h"
#include "replay/ReplayPort.h"
#include "support/CupsServer.h"
#include "support/MainWindowTest.h"

namespace {

using namespace std::chrono_literals;

class Soak : public support::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Printing reaches a private queue that refuses every job: nothing is
    // printed, and the program's answer to a refusal is soaked too.
    try {
      cups.emplace();
      cups->addPdfPrinter();
      cups->rejectJobs();
    } catch (const std::exception& e) {
      FAIL() << "no CUPS server for the soak: " << e.what();
    }
    // PC-Link talks to a recorded meter, at once: no device of this
    // computer is touched.
    download::testing::setClock({[this] { return (tick_++) % 60; }, [] {},
                                 [] { return download::CalendarDay{2024, 6, 15}; }, [] { return 0ms; }});
    download::testing::setMeterPort([this] { return meter(); });
  }
  void TearDown() override {
    download::testing::setMeterPort({});
    download::testing::resetClock();
    MainWindowTest::TearDown();
    cups.reset();
  }

  // A meter that is not plugged in, or one with a few readings in each zone.
  std::unique_ptr<download::MeterPort> meter() {
    auto port = std::make_unique<replay::ReplayPort>();
    if (data_() % 3 == 0) {
      port->unplugged();
      return port;
    }
    metersim::MeterImage image(7);
    for (int zone = 1; zone <= 3; ++zone)
      for (int k = 0, n = static_cast<int>(data_() % 6); k < n; ++k) {
        metersim::Reading r;
        r.month = 1 + k % 12;
        r.day = 1 + static_cast<int>(data_() % 28);
        r.hour = static_cast<int>(data_() % 24);
        r.minute = static_cast<int>(data_() % 60);
        r.systolic = 90 + static_cast<int>(data_() % 90);
        r.diastolic = 50 + static_cast<int>(data_() % 50);
        r.pulse = 50 + static_cast<int>(data_() % 60);
        image.addReading(zone, r);
      }
    port->answer(0x09, image.statusAnswer());
    for (int zone = 1; zone <= 3; ++zone) port->answer(static_cast<std::uint8_t>(zone - 1), image.zoneAnswer(zone));
    return port;
  }

  // A new data folder for one layout: readings in its zones (some empty,
  // some with one reading), names, and a language, all from the seed.
  void prepare(int layout, std::uint64_t seed) {
    data_.seed(seed);
    language_.reset();
    db_.reset();
    folder_.reset();  // first: it gives AppData back as it found it
    folder_ = std::make_unique<support::TempDataFolder>();
    db_ = std::make_unique<support::FixtureDb>(folder_->database());
    static const long firstZone[] = {1, 2, 40, 150, 3000};
    static const long otherZones[] = {0, 1, 5, 40};
    db_->settings(layout);
    db_->patient(1, "Ann", "Lee").patient(2, data_() % 2 ? "Bo" : "", "").patient(3, "Cy", "Tan");
    for (int zone = 1; zone <= 3; ++zone)
      db_->readings(zone, zone == 1 ? firstZone[data_() % 5] : otherZones[data_() % 4], zone == 1 ? "Ann" : "", "");
    static const char* const languages[] = {nullptr, "zh_TW.UTF-8", "zh_CN.UTF-8"};
    const char* language = languages[data_() % 3];
    folder_->writeLanguageMode(language ? "1" : "2");
    language_.emplace(language ? language : "en_US.UTF-8");
  }

  std::optional<support::CupsServer> cups;

 private:
  std::mt19937_64 data_;
  int tick_ = 0;
  std::unique_ptr<support::TempDataFolder> folder_;
  std::unique_ptr<support::FixtureDb> db_;
  std::optional<support::SystemLanguage> language_;
};

TEST_F(Soak, RandomKeysAndClicksOnEveryWindowInEachLayout) {
  // On a desktop the run is shorter: CI runs both.
  const bool desktop = QGuiApplication::platformName() != QLatin1String("offscreen");
  const soak::Settings settings = soak::Settings::fromEnvironment({.seed = 26, .duration = desktop ? 18s : 36s});
  for (const int layout : settings.layouts) {
    const soak::Run run = settings.run(layout);
    SCOPED_TRACE("layout " + std::to_string(layout) + ", seed " + std::to_string(settings.seed));
    prepare(layout, run.seed + 1);
    std::cout << "soak: layout " << layout << ", seed " << settings.seed << std::endl;
    const soak::Report report = soak::Soak(run, [this] { start(); }).run();
    std::cout << "soak: layout " << layout << ": " << report.summary() << std::endl;
    if (!report.failures.empty()) {
      std::string steps;
      for (const std::string& s : report.lastSteps) steps += "  " + s + "\n";
      ADD_FAILURE() << report.failures.front() << "\nthe last steps:\n" << steps << "repeat with: " << report.repeat;
      return;
    }
  }
}

// The soak tells an end it did not ask for (End from the program's own
// work, or its event loop told to quit) from the ends it asks for (Exit,
// the main window's close box), after which it starts the program again.
TEST_F(Soak, FailsWhenTheProgramEndsOnItsOwn) {
  struct Case {
    const char* name;
    std::function<void()> end;  // what the program does, 0.3 s after its start
    const char* failure;
  };
  const Case cases[] = {
      {"End", [] { forms::End(); }, "the program ended on its own"},
      {"exit", [] { QCoreApplication::exit(0); }, "the program's event loop was told to quit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(3, 7);
    bool first = true;
    QObject thisCase;  // the timer goes with the case
    soak::Run fiveSeconds;
    fiveSeconds.seed = 7;
    fiveSeconds.duration = 5s;
    soak::Soak run(fiveSeconds, [this, &c, &first, &thisCase] {
      start();
      // Once, whatever ends the soak asks for meanwhile.
      if (std::exchange(first, false)) QTimer::singleShot(300, &thisCase, [&c] { forms::post(c.end); });
    });
    const soak::Report report = run.run();
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_NE(report.failures.front().find(c.failure), std::string::npos) << report.failures.front();
  }
}

}  // namespace
