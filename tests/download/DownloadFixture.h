#pragma once
// What every download test stands on: a fresh data folder and database, a
// component registry with the built meter library in it, the simulated
// meter on the transport of the test, the message-box recorder, a clock
// that never waits and a fixed today, and the main window started on that
// database.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "download/Download.h"
#include "download/Form5.h"
#include "forms/Forms.h"
#include "metersim/MeterImage.h"
#include "metersim/MeterSimulator.h"
#include "metersim/TestRegistry.h"
#include "metersim/TransportTest.h"
#include "shell/Form1.h"
#include "support/FixtureDb.h"
#include "support/MsgBoxRecorder.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"

namespace dltest {

// Reading k of a test meter: one a day from the 1st of January on, at
// distinct times, all before the fixed today of the tests (15 June 2024).
inline metersim::Reading meterReading(int k) {
  metersim::Reading r;
  r.month = 1 + k / 28;
  r.day = 1 + k % 28;
  r.hour = (5 + 7 * k) % 24;
  r.minute = (11 * k) % 60;
  r.systolic = 95 + (k * 7) % 60;
  r.diastolic = 60 + (k * 3) % 30;
  r.pulse = 60 + k % 30;
  return r;
}

inline std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

inline std::string three(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%03d", v);
  return b;
}

// The texts the download gives a reading of 2024.
inline std::string dateText(const metersim::Reading& r, int year = 2024) {
  return two(r.month) + "/" + two(r.day) + "/" + std::to_string(year);
}
inline std::string timeText(const metersim::Reading& r) {
  const int h12 = r.hour % 12 == 0 ? 12 : r.hour % 12;
  return two(h12) + ":" + two(r.minute) + (r.hour >= 12 ? " PM" : " AM");
}

// Reading k as the zone stored it earlier, under the given names.
inline support::Reading storedReading(int zone, int number, int k, const std::string& firstName = "Old",
                                      const std::string& lastName = "Name") {
  const metersim::Reading r = meterReading(k);
  support::Reading s;
  s.zone = zone;
  s.number = number;
  s.date = dateText(r);
  // The stored form of a time may differ from the download's ("5:07 AM").
  const int h12 = r.hour % 12 == 0 ? 12 : r.hour % 12;
  s.time = std::to_string(h12) + ":" + two(r.minute) + (r.hour >= 12 ? " PM" : " AM");
  s.systolic = three(r.systolic);
  s.diastolic = three(r.diastolic);
  s.pulse = r.pulse;
  s.firstName = firstName;
  s.lastName = lastName;
  return s;
}

// A zone's stored reading as its Number, Date and FirstName (the date tells
// the test readings apart).
struct Row {
  long number;
  std::string date, firstName;
  bool operator==(const Row&) const = default;
};

inline void PrintTo(const Row& r, std::ostream* os) {
  *os << "{" << r.number << ", " << r.date << ", " << r.firstName << "}";
}

class DownloadTestBase : public ::testing::Test {
 protected:
  explicit DownloadTestBase(metersim::Transport transport) : sim(transport) {}

  void SetUp() override {
    METERSIM_SKIP_UNLESS_AVAILABLE(sim);
    support::resetProgramState();
    useClock(2024, 6, 15);
    download::testing::setMeterCallLog([this](std::string_view call) { calls.emplace_back(call); });
  }

  metersim::Transport transport() const { return sim.transport(); }

  void TearDown() override {
    support::resetProgramState();
    download::testing::resetClock();
    download::testing::setMeterCallLog({});
    download::testing::setSaveInsertHook({});
  }

  // Today's date for the decoding; the seconds field moves on by one at
  // every read, so the download's wait ends at once.
  void useClock(int year, int month, int day) {
    // The computer's own monotonic time: no download here runs near the limit.
    download::testing::setClock(
        {[this] { return (tick_++) % 60; }, [] {}, [=] { return download::CalendarDay{year, month, day}; }, {}});
  }

  // The meter with these readings in zone 1 (or the zone given).
  metersim::MeterImage meterWith(int memoryType, const std::vector<int>& readings, int zone = 1) {
    metersim::MeterImage image(memoryType);
    for (int k : readings) image.addReading(zone, meterReading(k));
    return image;
  }

  void plugIn(const metersim::MeterImage& image) {
    sim.addKeyboard();
    meter = sim.addMeter(image);
    sim.start();
  }
  void plugInNothing() {
    sim.addKeyboard();
    sim.addMouse();
    sim.start();
  }

  // Starts the main window on a meter of that many zones.
  Form1& startMain(int zones = 3, int memoryType = 7, int total = 80) {
    db.settings(zones, memoryType, total);
    Form1& f = forms::instance<Form1>();
    f.Show();
    return f;
  }
  Form1& main() { return forms::instance<Form1>(); }

  void pressPcLink() {
    main().pc1.click();
    forms::processEvents();
  }

  bool saveWindowOpen() { return forms::exists<Form5>() && forms::instance<Form5>().Loaded(); }
  Form5& saveWindow() { return forms::instance<Form5>(); }

  void pressSave(const std::string& firstName = "", const std::string& lastName = "") {
    Form5& w = saveWindow();
    if (!firstName.empty()) w.Text1.setText(firstName);
    if (!lastName.empty()) w.Text2.setText(lastName);
    w.Command1.click();
    forms::processEvents();
  }

  std::vector<Row> zoneRows(int zone) {
    std::vector<Row> out;
    for (const auto& r : db.rows("SELECT `Number`, `Date`, FirstName FROM bloodpresure WHERE Remark = '" +
                                 std::to_string(zone) + "' ORDER BY `Number`, rowid"))
      out.push_back({static_cast<long>(r[0].toInteger()), r[1].toString(), r[2].toString()});
    return out;
  }

  // The zone as it should read: readings ks in this order, numbered from 1,
  // each with the first name given for it.
  static std::vector<Row> expectedRows(const std::vector<std::pair<int, std::string>>& ks) {
    std::vector<Row> out;
    long n = 1;
    for (const auto& [k, name] : ks) out.push_back({n++, dateText(meterReading(k)), name});
    return out;
  }

  void seedZone(int zone, const std::vector<int>& ks, const std::string& firstName = "Old") {
    int number = 1;
    for (int k : ks) db.reading(storedReading(zone, number++, k, firstName));
  }

  long savedataCount() { return db.count("SELECT COUNT(*) FROM savedata"); }

  bool allButtonsEnabled() {
    Form1& f = main();
    return f.EDIT1.Enabled() && f.del1.Enabled() && f.view1.Enabled() && f.print2.Enabled() && f.pc1.Enabled() &&
           f.EXIT1.Enabled();
  }

  // The meter was closed, then let go, and nothing was called after.
  bool closedThenReleased() const {
    return calls.size() >= 2 && calls[calls.size() - 2] == "closedevice" && calls.back() == "release";
  }
  long readsAfterLastWrite() const {
    long reads = 0;
    for (const auto& c : calls) {
      if (c == "Writedevice") reads = 0;
      if (c == "Readdevice") ++reads;
    }
    return reads;
  }

  support::TempDataFolder folder;
  support::FixtureDb db{folder.database()};
  metersim::TestRegistry registry;
  metersim::MeterSimulator sim;
  support::MsgBoxRecorder boxes;
  std::vector<std::string> calls;
  int meter = -1;

 private:
  int tick_ = 0;
};

// Runs on both transports (instantiated in DownloadTest.cpp).
class DownloadTest : public DownloadTestBase, public ::testing::WithParamInterface<metersim::Transport> {
 protected:
  DownloadTest() : DownloadTestBase(GetParam()) {}
};

// A table of cases, each run on both transports.
template <class Case>
class DownloadCases : public DownloadTestBase,
                      public ::testing::WithParamInterface<std::tuple<Case, metersim::Transport>> {
 protected:
  DownloadCases() : DownloadTestBase(std::get<1>(this->GetParam())) {}
  const Case& testCase() const { return std::get<0>(this->GetParam()); }
};

}  // namespace dltest
