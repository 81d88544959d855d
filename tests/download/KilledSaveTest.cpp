// Save killed part-way: a child process downloads, saves and is killed
// inside Save's transaction; the database it leaves holds either the old
// or the new readings, never a mixture, and is sound.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "DownloadFixture.h"
#include "ado/Adodc.h"
#include "support/ChildProcess.h"

namespace dltest {

namespace {

std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int k = from; k <= to; ++k) v.push_back(k);
  return v;
}

std::vector<std::string> zoneDates(support::FixtureDb& db) {
  return db.column("SELECT `Date` FROM bloodpresure WHERE Remark = '1' ORDER BY `Number`, rowid");
}

std::vector<std::string> datesOf(const std::vector<int>& ks) {
  std::vector<std::string> v;
  for (int k : ks) v.push_back(dateText(meterReading(k)));
  return v;
}

// Downloads, saves and is killed after the given number of inserts.
const support::ChildRole killedSave("killed-save", [](const std::string& argument) {
  const int killAt = std::stoi(argument);
  support::ChildApplication application;
  metersim::TestRegistry registry;
  metersim::MeterSimulator sim;
  metersim::MeterImage image(0);
  for (int k : range(23, 27)) image.addReading(1, meterReading(k));
  sim.addMeter(image);
  sim.start();
  support::MsgBoxRecorder boxes;
  int tick = 0;
  download::testing::setClock(
      {[&] { return tick++ % 60; }, [] {}, [] { return download::CalendarDay{2024, 6, 15}; }, {}});
  download::testing::setSaveInsertHook([killAt](int inserted) {
    if (inserted == killAt) ::kill(::getpid(), SIGKILL);
  });

  Form1& f = forms::instance<Form1>();
  f.Show();
  f.pc1.click();
  if (!forms::exists<Form5>() || !forms::instance<Form5>().Loaded()) return 2;
  forms::instance<Form5>().Command1.click();
  return 3;  // the hook should have ended the process
});

}  // namespace

TEST(KilledSave, LeavesTheOldOrTheNewReadingsAndASoundDatabase) {
  for (int killAt : {1, 5}) {
    SCOPED_TRACE(killAt);
    support::resetProgramState();
    support::TempDataFolder folder;
    {
      support::FixtureDb db(folder.database());
      db.settings(1, 0, 99);
      for (int k = 0; k <= 25; ++k) db.reading(storedReading(1, k + 1, k));
    }
    ado::closeAllConnections();

    const support::ChildResult child = support::runChild("killed-save:" + std::to_string(killAt), folder.path());
    ASSERT_TRUE(child.killedBy(SIGKILL)) << "child ended with status " << child.status;

    // The first connection after the kill rolls the interrupted commit back.
    EXPECT_EQ(support::integrityCheck(folder.database()), "ok");
    support::FixtureDb db(folder.database());
    const auto dates = zoneDates(db);
    const auto oldReadings = datesOf(range(0, 25));
    const auto newReadings = datesOf(range(0, 27));
    EXPECT_TRUE(dates == oldReadings || dates == newReadings) << ::testing::PrintToString(dates);
    // Killed before the commit: nothing of the save is left.
    EXPECT_EQ(dates, oldReadings);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM bloodpresure WHERE FirstName <> 'Old'"), 0);
    support::resetProgramState();
  }
}

}  // namespace dltest
