// A range deletion killed part-way: a child process deletes 1,000 readings
// from a zone of 100,000 and is killed at a step of the deletion's
// transaction; the database it leaves is sound and holds the zone either as
// it was or exactly as the deletion leaves it, numbered without a gap.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/ChildProcess.h"
#include "support/FixtureDb.h"
#include "support/MsgBoxRecorder.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"
#include "views/Form9.h"

namespace {

constexpr const char* ChildRoleVariable = "TENSIWIN_DELETE_CHILD";
constexpr long kZone = 100000;
constexpr const char* kFirst = "49501";
constexpr const char* kLast = "50500";

// The child: opens the dialog on zone 1, deletes the range and is killed
// by the step hook. Its exit status tells how it got past the kill.
int runChild(const std::string& step) {
  support::MsgBoxRecorder boxes;
  views::testing::setDeletionStepHook([step](const char* reached) {
    if (step == reached) ::kill(::getpid(), SIGKILL);
  });
  forms::guarded([] { Form1::instance().Show(); });
  Form1::instance().del1.click();
  if (!forms::exists<Form9>()) return 2;
  Form9& dialog = Form9::instance();
  dialog.Combo1.setText(kFirst);
  dialog.Combo2.setText(kLast);
  dialog.del.click();
  return 3;  // the hook should have ended the process
}

// Every stored value of a zone's readings, row by row, in one text; with
// renumbered, as the deletion of the range leaves them.
std::string zoneText(support::FixtureDb& db, int zone, bool renumbered = false) {
  const std::string number =
      renumbered ? std::string("CASE WHEN `Number` > ") + kLast + " THEN `Number` - 1000 ELSE `Number` END" : "`Number`";
  const std::string where = renumbered ? std::string(" AND NOT `Number` BETWEEN ") + kFirst + " AND " + kLast : "";
  return db.column("SELECT group_concat(line, ';') FROM (SELECT rowid || ':' || " + number +
                   " || '|' || `Date` || '|' || `Time` || '|' || Systolic || '|' || Diastolic || '|' || Pulse AS line "
                   "FROM bloodpresure WHERE Remark = '" +
                   std::to_string(zone) + "'" + where + " ORDER BY rowid)")
      .front();
}

TEST(KilledDelete, LeavesTheOldZoneOrTheWholeDeletionAndASoundDatabase) {
  support::resetProgramState();
  support::TempDataFolder pristine;
  std::string oldZone, deletedZone, otherZone;
  {
    support::FixtureDb db(pristine.database());
    db.patient(1, "Ann", "Lee").patient(2, "Bo", "Ma").readings(1, kZone).readings(2, 50);
    oldZone = zoneText(db, 1);
    deletedZone = zoneText(db, 1, true);
    otherZone = zoneText(db, 2);
  }
  support::resetProgramState();

  for (const char* step : {"deleted", "renumbered", "committed"}) {
    SCOPED_TRACE(step);
    support::TempDataFolder folder;
    std::filesystem::copy_file(pristine.database(), folder.database());

    const int status = support::runAsChild(ChildRoleVariable, step, folder.path());
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    // The first connection after the kill rolls an unfinished commit back.
    EXPECT_EQ(support::integrityCheck(folder.database()), "ok");
    support::FixtureDb db(folder.database());
    const std::string zone = zoneText(db, 1);
    EXPECT_TRUE(zone == oldZone || zone == deletedZone);
    EXPECT_EQ(zone, std::strcmp(step, "committed") == 0 ? deletedZone : oldZone);
    const auto counts = db.rows(
        "SELECT COUNT(*), MIN(`Number`), MAX(`Number`), COUNT(DISTINCT `Number`) FROM bloodpresure WHERE Remark = '1'");
    const long n = static_cast<long>(counts[0][0].toInteger());
    EXPECT_EQ(counts[0][1].toInteger(), 1);
    EXPECT_EQ(counts[0][2].toInteger(), n) << "numbered 1..n without a gap";
    EXPECT_EQ(counts[0][3].toInteger(), n);
    EXPECT_EQ(zoneText(db, 2), otherZone);
    support::resetProgramState();
  }
}

}  // namespace

// Started with TENSIWIN_DELETE_CHILD set, the binary plays the child.
int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (const char* step = std::getenv(ChildRoleVariable); step && *step) {
    forms::Application application(argc, argv);
    return runChild(step);
  }
  testing::InitGoogleTest(&argc, argv);
  forms::Application application(argc, argv);
  return RUN_ALL_TESTS();
}
