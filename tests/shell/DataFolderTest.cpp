// The data folder at start: a backup that never replaces a good copy with a
// bad one and that the first frame does not wait for, a new database that
// never costs the old backup its readings, a database refused untouched
// when it cannot be used, and the folder and the database held against a
// second program.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QTableView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "database/DataFolder.h"
#include "download/Form5.h"
#include "views/Form3.h"
#include "i18n/WModule.h"
#include "strings/TextIds.h"
#include "support/ChildProcess.h"
#include "support/Faults.h"
#include "support/MainWindowTest.h"
#include "shell/DataFolder.h"
#include "shell/Program.h"

namespace {

namespace fs = std::filesystem;
using support::MainWindowTest;
using CopyStage = database::testing::CopyStage;
using CreateStep = database::testing::CreateStep;
constexpr const strings::MessageIds& messageIds = strings::textIds.message;

constexpr const char* Part = "backup.mdb.part";

bool startsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

long readingsIn(const std::string& path) { return std::stol(support::valueIn(path, "SELECT count(*) FROM bloodpresure")); }

// Every entry of a folder with its kind, size, time of change and a hash of
// its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::directory_iterator(folder)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    if (entry.is_regular_file()) bytes << in.rdbuf();
    all[entry.path().filename().string()] = std::to_string(st.st_mode) + "/" + std::to_string(st.st_size) + "/" +
                                            std::to_string(st.st_mtim.tv_sec) + "." +
                                            std::to_string(st.st_mtim.tv_nsec) + "/" +
                                            std::to_string(std::hash<std::string>{}(bytes.str()));
  }
  return all;
}

std::vector<std::string> datedBackups(const std::string& folder) {
  static const std::regex dated(R"(backup-\d{8}-\d{6}(-\d+)?\.mdb)");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (std::regex_match(entry.path().filename().string(), dated)) names.push_back(entry.path().filename().string());
  return names;
}

// Whether the 7 readings of an old backup (zone 3, first name "Old") are
// all in backup.mdb or in a dated copy of it.
bool oldReadingsKept(const std::string& folder) {
  std::vector<std::string> places{"backup.mdb"};
  for (const std::string& dated : datedBackups(folder)) places.push_back(dated);
  for (const std::string& place : places)
    if (support::valueIn(folder + "/" + place, "SELECT count(*) FROM bloodpresure WHERE FirstName = 'Old'") == "7")
      return true;
  return false;
}

// ---- What a child plays -----------------------------------------------------

std::string appData() { return std::getenv("AppData"); }

// The program started in the child, as main() starts it, reporting what the
// user met.
struct ChildRun {
  support::ChildApplication application;
  support::MsgBoxRecorder boxes;
  int ends = 0;

  ChildRun() { forms::setEndHandler([this] { ++ends; }); }

  // Starts and runs the events of the first frame, then those it leaves
  // behind: the lists count their rows once they have painted them.
  void start() {
    forms::guarded([] { Form1::instance().Show(); });
    database::waitForBackup();
    forms::processEvents();
    forms::processEvents();
  }

  void report() {
    support::childReport("ends", std::to_string(ends));
    for (const auto& call : boxes.calls()) support::childReport("box", call.prompt);
    if (!ends) {
      Form1& f = Form1::instance();
      const auto* grid = qobject_cast<QTableView*>(f.DataGrid301[0].widget());
      support::childReport("visible", f.Visible() ? "1" : "0");
      support::childReport("rows", std::to_string(grid->model()->rowCount()));
    }
  }
};

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// A start in a folder the backup cannot be written to: "read-only", or
// "small-disk:<bytes>".
const support::ChildRole startIn("start-in", [](const std::string& place) {
  support::enterPrivateMounts();
  if (place == "read-only")
    support::mountReadOnly(appData());
  else
    support::mountSmallDisk(appData(), std::stoul(place.substr(place.find(':') + 1)));
  const std::string before = fileBytes(appData() + "/backup.mdb");
  ChildRun run;
  run.start();
  run.report();
  support::childReport("backupUnchanged", fileBytes(appData() + "/backup.mdb") == before ? "1" : "0");
  support::childReport("partLeft", fs::exists(appData() + "/" + Part) ? "1" : "0");
  return 0;
});

// A program started on folder runs without a message or an end and lists
// rows readings (its zone 1).
void expectAStartThatShowsItsReadings(const std::string& folder, const std::string& rows) {
  const support::ChildResult next = support::runChild("start", folder);
  ASSERT_TRUE(next.exited(0)) << next.report("failure");
  EXPECT_EQ(next.report("ends"), "0");
  EXPECT_EQ(next.reports.count("box"), 0u) << next.report("box");
  EXPECT_EQ(next.report("rows"), rows);
}

// Kills the process while the backup copies ("copying") or once the copy
// was checked and before it replaces the backup ("checked").
void killInCopy(const std::string& stage, int pagesPerStep) {
  const CopyStage at = stage == "checked" ? CopyStage::Checked : CopyStage::Copying;
  database::testing::setCopyHook(
      [at](CopyStage s, int) {
        if (s == at) ::kill(::getpid(), SIGKILL);
      },
      pagesPerStep);
}

// A start killed while it copies or once the copy was checked.
const support::ChildRole killedInCopy("killed-in-copy", [](const std::string& stage) {
  killInCopy(stage, 2);
  ChildRun run;
  run.start();
  return 3;  // the hook should have ended the process
});

// The whole program, as main() runs it, ended by the user while its backup
// is still being copied; reports whether the backup was whole by the time
// the program returned.
const support::ChildRole endedInCopy("ended-in-copy", [](const std::string&) {
  database::testing::setCopyHook(
      [](CopyStage stage, int) {
        if (stage != CopyStage::Copying) return;
        static bool asked = false;
        if (!std::exchange(asked, true)) forms::post([] { forms::End(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      },
      1);
  char name[] = "child";
  char* argv[] = {name, nullptr};
  const int status = shell::runProgram(1, argv);
  support::childReport("whole", fs::exists(appData() + "/" + Part) ? "0" : "1");
  return status;
});

const support::ChildRole plainStart("start", [](const std::string&) {
  ChildRun run;
  run.start();
  run.report();
  return 0;
});

// A start that says when it begins and when its backup has ended.
const support::ChildRole timedStart("timed-start", [](const std::string&) {
  ChildRun run;
  support::childReport("starting", "1");
  run.start();
  support::childReport("started", "1");
  return 0;
});

// A start killed at a step of making a new database: "written",
// "old-backup-kept", "named"; or of its backup copy: "copying", "checked".
const support::ChildRole killedCreating("killed-creating", [](const std::string& step) {
  const std::map<std::string, CreateStep> steps{
      {"written", CreateStep::Written}, {"old-backup-kept", CreateStep::OldBackupKept}, {"named", CreateStep::Named}};
  if (const auto it = steps.find(step); it != steps.end()) {
    database::testing::setCreateHook([at = it->second](CreateStep s) {
      if (s == at) ::kill(::getpid(), SIGKILL);
    });
  } else {
    killInCopy(step, 1);
  }
  ChildRun run;
  run.start();
  return 3;  // the hook should have ended the process
});

// A start as a user who is not the owner of the files: as "nobody" when
// the test runs as root, for whom no file is out of reach.
const support::ChildRole startUnprivileged("start-unprivileged", [](const std::string&) {
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) throw std::runtime_error("there is no user nobody");
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
      throw std::runtime_error(std::string("cannot become nobody: ") + std::strerror(errno));
  }
  ChildRun run;
  run.start();
  run.report();
  return 0;
});

// Another program that holds the database locked until it is killed.
const support::ChildRole holdsTheDatabase("holds-the-database", [](const std::string&) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((appData() + "/blood.mdb").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("cannot lock the database: ") + sqlite3_errmsg(db));
  support::childReport("locked", "1");
  ::pause();
  return 0;
});

// The whole program, as main() runs it, that the user ends with Exit at
// once while its start's copy still takes a few seconds.
const support::ChildRole exitWhileCopying("exit-while-copying", [](const std::string&) {
  database::testing::setCopyHook(
      [](CopyStage stage, int) {
        static bool asked = false;
        if (stage != CopyStage::Copying || std::exchange(asked, true)) return;
        forms::post([] {
          support::childReport("exited", "1");
          Form1::instance().EXIT1.click();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      },
      1);
  char name[] = "child";
  char* argv[] = {name, nullptr};
  return shell::runProgram(1, argv);
});

// A start that renames zone 1's user in the zone-name editor, as a user
// does, once the backup of the start has ended.
const support::ChildRole renameZoneUser("rename-zone-user", [](const std::string&) {
  ChildRun run;
  run.start();
  Form1::instance().EDIT1.click();
  Form3& editor = Form3::instance();
  editor.fname1.setText("Anna");
  editor.save2.click();
  support::childReport("renamed", forms::exists<Form3>() && editor.Visible() ? "0" : "1");
  run.report();
  return 0;
});

// ---- The tests ----------------------------------------------------------------

class DataFolderTest : public MainWindowTest {
 protected:
  void TearDown() override {
    database::testing::setCopyHook({});
    MainWindowTest::TearDown();
  }

  // The backup an earlier start left in a folder: a database with readings
  // of its own in zone 3. Gives its bytes.
  static std::string oldBackup(const support::TempDataFolder& at, long readings = 7) {
    support::FixtureDb(at.file("old.mdb")).readings(3, readings, "Old");
    ado::closeAllConnections();
    fs::rename(at.file("old.mdb"), at.backup());
    return at.readFile("backup.mdb");
  }

  // A folder's database with the zone users and readings in zone 1 (then
  // whatever more does), beside an old backup; gives the backup's bytes.
  static std::string seed(const support::TempDataFolder& at, long readings,
                          const std::function<void(support::FixtureDb&)>& more = {}) {
    {
      support::FixtureDb fixture(at.database());
      fixture.defaultPatients().readings(1, readings);
      if (more) more(fixture);
    }
    return oldBackup(at);
  }

  // The test's own folder: its database with readings in zone 1.
  void readings(long count) { db().defaultPatients().readings(1, count); }

  std::string databaseUnusable() const { return WModule::LoadWResString(messageIds.databaseUnusable); }
};

TEST_F(DataFolderTest, ADatabaseDamagedInsideNeverReplacesTheBackup) {
  // One page overwritten with random bytes; the schema still reads. The
  // start either reads the page itself and fails there, or shows the window
  // and learns of the damage from the copy's check.
  struct Case {
    const char* name;
    const char* page;  // which page, from the engine's page list
    bool windowShown;
  };
  for (const Case& c : std::vector<Case>{
           {"a page the start reads: the root of the index that lists zone 1",
            "SELECT rootpage FROM sqlite_master WHERE name = 'bloodpresure_zone_number'", false},
           {"a page the start does not read: old readings of zone 2",
            "SELECT pageno FROM dbstat WHERE name = 'bloodpresure' AND pagetype = 'leaf' ORDER BY path DESC LIMIT 1",
            true},
       }) {
    SCOPED_TRACE(c.name);
    freshProcess();
    boxes.clear();
    support::TempDataFolder own;
    const std::string old = seed(own, 300, [](support::FixtureDb& fixture) {
      fixture.readings(2, 300).exec("UPDATE bloodpresure SET `Date` = '01/01/1990' WHERE Remark = '2'");
    });
    const long page = std::stol(support::valueIn(own.database(), c.page));
    ASSERT_GT(page, 1);
    std::mt19937 random(369);
    std::string noise(4096, '\0');
    for (char& ch : noise) ch = static_cast<char>(random());
    {
      std::fstream file(own.database(), std::ios::binary | std::ios::in | std::ios::out);
      file.seekp((page - 1) * 4096);
      file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }

    EXPECT_EQ(start().Visible(), c.windowShown);
    backupEnded();
    ASSERT_EQ(boxes.count(), 1u) << ::testing::PrintToString(boxes.prompts());
    EXPECT_TRUE(startsWith(boxes.last().prompt, databaseUnusable())) << boxes.last().prompt;
    EXPECT_EQ(boxes.last().title, "Message!!!");
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(own.readFile("backup.mdb"), old);
    EXPECT_FALSE(own.exists(Part));
  }
}

TEST_F(DataFolderTest, ANewDatabaseKeepsTheOldBackupUnderADatedName) {
  const std::string old = oldBackup(folder);
  Form1& f = start();
  backupEnded();
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_TRUE(f.Visible());
  const auto dated = datedBackups(folder.path());
  ASSERT_EQ(dated.size(), 1u);
  EXPECT_EQ(folder.readFile(dated[0]), old) << "the old readings are all there";
  EXPECT_EQ(readingsIn(folder.backup()), 0) << "the backup is the new, empty database";

  // A later start on the database that is there now keeps no further copy.
  freshProcess();
  start();
  backupEnded();
  EXPECT_EQ(datedBackups(folder.path()).size(), 1u);
}

TEST_F(DataFolderTest, ALinkToAMissingDatabaseIsLeftAsItIs) {
  folder.writeLanguageMode("2");
  const std::string target = folder.file("unmounted/blood.mdb");
  fs::create_symlink(target, folder.database());
  const auto before = snapshot(folder.path());
  start();
  backupEnded();
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_TRUE(startsWith(boxes.last().prompt, databaseUnusable())) << boxes.last().prompt;
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(fs::read_symlink(folder.database()), target);
  // The settings file is written at every start, before the database is
  // looked at; nothing else is created or changed.
  auto after = snapshot(folder.path());
  EXPECT_EQ(after.erase(WModule::GetIniFileName()), 1u);
  auto expected = before;
  expected.erase(WModule::GetIniFileName());
  EXPECT_EQ(after, expected);
}

TEST_F(DataFolderTest, ADatabaseThatCannotBeCreatedSaysSoAndCreatesNothing) {
  support::ScopedEnv missing("AppData", folder.file("not-there"));
  start();
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_TRUE(startsWith(boxes.last().prompt, "The database file cannot be opened or created, so the program stops. "
                                              "No file has been changed!!"))
      << boxes.last().prompt;
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(folder.exists("not-there"));
}

TEST_F(DataFolderTest, ABackupThatCannotBeWrittenIsReportedOnceAndTheProgramGoesOn) {
  readings(12);
  fs::create_directory(folder.backup());  // "backup.mdb" is a folder
  Form1& f = start();
  backupEnded();
  forms::processEvents();
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_TRUE(startsWith(boxes.last().prompt, "Run-time error 75: Path/File access error")) << boxes.last().prompt;
  EXPECT_EQ(boxes.last().title, "Message!!!");
  EXPECT_EQ(boxes.last().style, forms::vbExclamation);
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(f.Adodc1.Recordset().RecordCount(), 12);
  EXPECT_TRUE(fs::is_directory(folder.backup()));
  EXPECT_FALSE(folder.exists(Part));
}

TEST_F(DataFolderTest, AReadOnlyFolderOrAFullDiskIsReportedAndTheReadingsShow) {
  struct Case {
    const char* name;
    std::string place;
    std::string error;
  };
  for (const bool readOnly : {true, false}) {
    freshProcess();
    support::TempDataFolder own;
    const std::string old = seed(own, 3000);
    own.writeLanguageMode("2");
    // Room for what is there and a little more, not for a second copy.
    const auto room = fs::file_size(own.database()) + fs::file_size(own.backup()) + 64 * 1024;
    const Case c = readOnly ? Case{"read-only folder", "read-only", "Run-time error 70: Permission denied"}
                            : Case{"full disk", "small-disk:" + std::to_string(room), "Run-time error 61: Disk full"};
    SCOPED_TRACE(c.name);
    const support::ChildResult child = support::runChild("start-in:" + c.place, own.path());
    ASSERT_TRUE(child.exited(0)) << child.report("failure");
    EXPECT_EQ(child.report("ends"), "0");
    ASSERT_EQ(child.reports.count("box"), 1u);
    ASSERT_EQ(child.reports.at("box").size(), 1u);
    EXPECT_TRUE(startsWith(child.report("box"), c.error)) << child.report("box");
    EXPECT_EQ(child.report("visible"), "1");
    EXPECT_EQ(child.report("rows"), "3000");
    EXPECT_EQ(child.report("backupUnchanged"), "1");
    EXPECT_EQ(child.report("partLeft"), "0");
    EXPECT_EQ(own.readFile("backup.mdb"), old);
  }
}

TEST_F(DataFolderTest, AStartKilledWhileCopyingLeavesTheOldBackupAndTheNextStartCleansUp) {
  for (const char* stage : {"copying", "checked"}) {
    SCOPED_TRACE(stage);
    freshProcess();
    support::TempDataFolder own;
    const std::string old = seed(own, 500);

    const support::ChildResult child = support::runChild(std::string("killed-in-copy:") + stage, own.path());
    ASSERT_TRUE(child.killedBy(SIGKILL)) << child.report("failure");
    EXPECT_EQ(own.readFile("backup.mdb"), old) << "never a half file";
    EXPECT_TRUE(own.exists(Part)) << "the test killed the copy where it meant to";

    // The kernel let the folder go with the process: the next start runs.
    start();
    backupEnded();
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_FALSE(own.exists(Part));
    EXPECT_EQ(support::integrityCheck(own.backup()), "ok");
    EXPECT_EQ(readingsIn(own.backup()), 500);
  }
}

TEST_F(DataFolderTest, TheFirstFrameDoesNotWaitForTheCopyButASaveDoes) {
  readings(40);
  db().staged(4);
  // The copy stays at its first pages until a write of the program waits.
  std::atomic<int> pointerWhileWaiting{-1};
  std::atomic<bool> sawAWaitingWrite{false};
  database::testing::setCopyHook(
      [&](CopyStage stage, int) {
        if (stage != CopyStage::Copying || sawAWaitingWrite) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ado::writesWaiting() == 0 && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        sawAWaitingWrite = ado::writesWaiting() > 0;
        pointerWhileWaiting = forms::Screen.MousePointer();
      },
      1);

  Form1& f = start();
  ASSERT_TRUE(f.Visible());
  EXPECT_EQ(f.Adodc1.Recordset().RecordCount(), 40) << "the readings show while the copy runs";
  EXPECT_FALSE(database::takeBackupOutcome(false)) << "the copy is still running";

  Form5& save = forms::instance<Form5>();
  save.Show();
  ASSERT_TRUE(save.Visible());
  save.Command1.click();

  EXPECT_TRUE(sawAWaitingWrite) << "Save waited for the copy";
  EXPECT_EQ(pointerWhileWaiting, forms::vbHourglass);
  backupEnded();
  EXPECT_EQ(boxes.count(), 0u) << ::testing::PrintToString(boxes.prompts());
  EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);
  EXPECT_EQ(db().count("SELECT COUNT(*) FROM bloodpresure WHERE Remark = '1'"), 44);
  EXPECT_EQ(db().count("SELECT COUNT(DISTINCT `Number`) FROM bloodpresure WHERE Remark = '1'"), 44);
  EXPECT_EQ(db().count("SELECT COUNT(*) FROM savedata"), 0);
  EXPECT_EQ(readingsIn(folder.backup()), 40) << "the backup is the database as it stood at start";
}

// The copy leaves the machine to the first frame: it begins once a window
// has been painted, and copies the database as it stood at the start.
TEST_F(DataFolderTest, TheCopyBeginsOnceTheFirstFrameIsPainted) {
  readings(40);
  struct PaintSeen : QObject {
    std::atomic<bool> painted{false};
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) painted = true;
      return false;
    }
  } watch;
  forms::processEvents();  // what earlier tests left waiting runs first
  qApp->installEventFilter(&watch);
  std::atomic<int> paintedWhenCopyBegan{-1};
  database::testing::setCopyHook(
      [&](CopyStage stage, int) {
        if (stage == CopyStage::Copying && paintedWhenCopyBegan < 0) paintedWhenCopyBegan = watch.painted ? 1 : 0;
      },
      1);

  start();
  EXPECT_EQ(paintedWhenCopyBegan, -1) << "nothing copied before the window is on screen";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!database::takeBackupOutcome(false) && std::chrono::steady_clock::now() < until) forms::processEvents();
  qApp->removeEventFilter(&watch);

  EXPECT_EQ(paintedWhenCopyBegan, 1);
  EXPECT_EQ(boxes.count(), 0u) << ::testing::PrintToString(boxes.prompts());
  EXPECT_EQ(readingsIn(folder.backup()), 40);
}

TEST_F(DataFolderTest, ASecondProgramOnTheFolderStopsWithoutTouchingAFile) {
  readings(5);
  start();
  backupEnded();
  ASSERT_EQ(boxes.count(), 0u);
  const auto before = snapshot(folder.path());

  const support::ChildResult second = support::runChild("start", folder.path());
  ASSERT_TRUE(second.exited(0)) << second.report("failure");
  EXPECT_EQ(second.report("ends"), "1");
  ASSERT_EQ(second.reports.count("box"), 1u);
  EXPECT_TRUE(startsWith(second.report("box"), "Run-time error 70: Permission denied")) << second.report("box");
  EXPECT_NE(second.report("box").find(folder.path()), std::string::npos) << "it names the folder";
  EXPECT_EQ(snapshot(folder.path()), before);

  // Once this program has gone, the folder is free again.
  freshProcess();
  expectAStartThatShowsItsReadings(folder.path(), "5");
}

// The program ended while its backup is still being copied: it goes only
// once the backup is whole.
TEST_F(DataFolderTest, TheProgramEndsOnlyOnceItsBackupIsWhole) {
  readings(2000);
  oldBackup(folder);  // 7 readings of zone 3
  const support::ChildResult run = support::runChild("ended-in-copy", folder.path());
  ASSERT_TRUE(run.exited(0)) << run.report("failure");
  EXPECT_EQ(run.report("whole"), "1");
  EXPECT_FALSE(fs::exists(folder.file(Part)));
  EXPECT_EQ(readingsIn(folder.backup()), 2000);
}

// ---- A new database and the old backup --------------------------------------

TEST_F(DataFolderTest, AStartKilledAtAnyStepOfMakingANewDatabaseKeepsTheOldReadings) {
  for (const char* step : {"written", "old-backup-kept", "named", "copying", "checked"}) {
    SCOPED_TRACE(step);
    freshProcess();
    support::TempDataFolder own;
    oldBackup(own);
    const support::ChildResult child = support::runChild(std::string("killed-creating:") + step, own.path());
    EXPECT_TRUE(child.killedBy(SIGKILL)) << child.report("failure");
    EXPECT_TRUE(oldReadingsKept(own.path())) << "right after the kill";

    // The next start finds whatever the killed one left.
    start();
    backupEnded();
    EXPECT_EQ(boxes.count(), 0u) << ::testing::PrintToString(boxes.prompts());
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(oldReadingsKept(own.path())) << "after the next start";
    EXPECT_FALSE(own.exists("blood.mdb.new"));
  }
}

TEST_F(DataFolderTest, AStartKilledAtRandomMomentsOfMakingANewDatabaseKeepsTheOldReadings) {
  // How long a start that makes a new database takes, here and now.
  std::chrono::steady_clock::duration took{};
  {
    support::TempDataFolder own;
    oldBackup(own);
    support::RunningChild child("timed-start", own.path());
    ASSERT_TRUE(child.waitForReport("starting"));
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(child.waitForReport("started")) << child.finish().report("failure");
    took = std::chrono::steady_clock::now() - began;
    EXPECT_TRUE(child.finish().exited(0));
  }
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 5 / 4);
  for (int kill = 1; kill <= 30; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    freshProcess();
    support::TempDataFolder own;
    oldBackup(own);
    {
      support::RunningChild child("timed-start", own.path());
      ASSERT_TRUE(child.waitForReport("starting"));
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      child.kill(SIGKILL);
      child.finish();
    }
    EXPECT_TRUE(oldReadingsKept(own.path())) << "right after the kill";
    start();
    backupEnded();
    EXPECT_EQ(boxes.count(), 0u) << ::testing::PrintToString(boxes.prompts());
    EXPECT_TRUE(oldReadingsKept(own.path())) << "after the next start";
  }
}

// ---- A database that cannot be used ------------------------------------------

TEST_F(DataFolderTest, AFileOfAnotherLayoutIsLeftUntouchedAndTheBackupKept) {
  struct Case {
    const char* name;
    const char* change;  // on a database of the program's own
    const char* named;   // what the message names
  };
  for (const Case& c : std::vector<Case>{
           {"readings of another program, without meter settings",
            "DROP VIEW bloodpresure1; DROP TABLE bloodpresure; DROP TABLE usernumber;"
            "CREATE TABLE bloodpresure (ID INTEGER, Reading TEXT, Taken TEXT);"
            "INSERT INTO bloodpresure VALUES (1, '120/80', '2024-01-02');"
            "CREATE VIEW bloodpresure1 AS SELECT * FROM bloodpresure;",
            "table bloodpresure lacks Number"},
           {"a view without the computed columns",
            "DROP VIEW bloodpresure1; CREATE VIEW bloodpresure1 AS SELECT rowid AS _rowid, `Number`, `Date`, `Time`, "
            "Systolic, Diastolic, Pulse, Remark, FirstName, LastName FROM bloodpresure;",
            "view bloodpresure1 lacks Date1, Time1, Systolic1, Diastolic1"},
           {"zone users of another layout", "DROP TABLE Pateintdata; CREATE TABLE Pateintdata (Other TEXT);",
            "table Pateintdata lacks PatientID"},
           {"meter settings of another layout", "DROP TABLE usernumber; CREATE TABLE usernumber (Users INTEGER);",
            "table usernumber lacks UserNumber"},
           {"an insert trigger of the view that stores nothing",
            "DROP TRIGGER bloodpresure1_insert; "
            "CREATE TRIGGER bloodpresure1_insert INSTEAD OF INSERT ON bloodpresure1 BEGIN SELECT 1; END;",
            "trigger bloodpresure1_insert on bloodpresure1 is not the program's"},
           {"an insert trigger of the view that swaps systolic and diastolic",
            "DROP TRIGGER bloodpresure1_insert; "
            "CREATE TRIGGER bloodpresure1_insert INSTEAD OF INSERT ON bloodpresure1 BEGIN "
            "INSERT INTO bloodpresure (`Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark, FirstName, "
            "LastName) VALUES (NEW.`Number`, NEW.`Date`, NEW.`Time`, NEW.Diastolic, NEW.Systolic, NEW.Pulse, "
            "NEW.Remark, NEW.FirstName, NEW.LastName); END;",
            "trigger bloodpresure1_insert on bloodpresure1 is not the program's"},
           {"a trigger of another program that deletes readings after every insert",
            "CREATE TRIGGER tidy AFTER INSERT ON bloodpresure BEGIN DELETE FROM bloodpresure WHERE rowid % 2 = 0; END;",
            "trigger tidy on bloodpresure is not the program's"},
           {"the view with a filter",
            "DROP VIEW bloodpresure1; CREATE VIEW bloodpresure1 AS SELECT rowid AS _rowid, `Number`, `Date`, `Time`, "
            "Systolic, Diastolic, Pulse, Remark, FirstName, LastName, Date1, Time1, Systolic1, Diastolic1 "
            "FROM bloodpresure WHERE Pulse > 60;",
            "view bloodpresure1 is not the program's"},
           {"the computed columns stored as plain columns",
            "DROP VIEW bloodpresure1; ALTER TABLE bloodpresure RENAME TO earlier; "
            "CREATE TABLE bloodpresure (`Number` INTEGER, `Date` TEXT, `Time` TEXT, Systolic TEXT, Diastolic TEXT, "
            "Pulse INTEGER, Remark TEXT, FirstName TEXT, LastName TEXT, Date1 DATE, Time1 INTEGER, Systolic1 TEXT, "
            "Diastolic1 TEXT); "
            "INSERT INTO bloodpresure SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark, FirstName, "
            "LastName, Date1, Time1, Systolic1, Diastolic1 FROM earlier; DROP TABLE earlier; "
            "CREATE VIEW bloodpresure1 AS SELECT rowid AS _rowid, * FROM bloodpresure;",
            "column Date1 of table bloodpresure is not computed"},
           {"staged readings in another column order",
            "DROP TABLE savedata; CREATE TABLE savedata (Remark TEXT, `Number` INTEGER, `Date` TEXT, `Time` TEXT, "
            "Systolic TEXT, Diastolic TEXT, Pulse INTEGER);",
            "table savedata does not begin with the columns Number, Date, Time"},
       }) {
    SCOPED_TRACE(c.name);
    freshProcess();
    boxes.clear();
    support::TempDataFolder own;
    seed(own, 20, [&](support::FixtureDb& fixture) { fixture.exec(c.change); });
    const auto before = snapshot(own.path());

    start();
    backupEnded();
    ASSERT_EQ(boxes.count(), 1u) << ::testing::PrintToString(boxes.prompts());
    EXPECT_TRUE(startsWith(boxes.last().prompt, databaseUnusable())) << boxes.last().prompt;
    EXPECT_NE(boxes.last().prompt.find(c.named), std::string::npos) << boxes.last().prompt;
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(snapshot(own.path()), before) << "neither the file nor the backup was touched, nor a settings file made";
  }
}

TEST_F(DataFolderTest, ASoundDatabaseOutOfReachIsNotCalledDamaged) {
  struct Case {
    const char* name;
    std::function<void(const support::TempDataFolder&)> prepare;
    std::string reason;  // the system's, in the message
    bool unprivileged = false;
  };
  std::unique_ptr<support::RunningChild> holder;
  const std::vector<Case> cases = {
      {"a file the user may not read",
       [](const support::TempDataFolder& at) {
         fs::permissions(at.database(), fs::perms::none);
         fs::permissions(at.path(), fs::perms::all);  // the folder itself stays open to the user
       },
       "Permission denied", true},
      {"another program holds it for longer than the engine waits",
       [&](const support::TempDataFolder& at) {
         holder = std::make_unique<support::RunningChild>("holds-the-database", at.path());
         ASSERT_TRUE(holder->waitForReport("locked")) << holder->finish().report("failure");
       },
       "database is locked"},
      {"its journal is a folder",
       [](const support::TempDataFolder& at) { fs::create_directory(at.database() + "-journal"); },
       "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshProcess();
    boxes.clear();
    support::TempDataFolder own;
    seed(own, 20);
    ado::closeAllConnections();
    c.prepare(own);
    const auto before = snapshot(own.path());

    std::string prompt;
    if (c.unprivileged) {
      const support::ChildResult child = support::runChild("start-unprivileged", own.path());
      ASSERT_TRUE(child.exited(0)) << child.report("failure");
      EXPECT_EQ(child.report("ends"), "1");
      ASSERT_EQ(child.reports.count("box"), 1u);
      ASSERT_EQ(child.reports.at("box").size(), 1u);
      prompt = child.report("box");
    } else {
      start();
      backupEnded();
      EXPECT_EQ(ends, 1);
      ASSERT_EQ(boxes.count(), 1u) << ::testing::PrintToString(boxes.prompts());
      prompt = boxes.last().prompt;
    }
    holder.reset();
    EXPECT_TRUE(startsWith(prompt, databaseUnusable())) << prompt;
    EXPECT_NE(prompt.find(c.reason), std::string::npos) << prompt;
    EXPECT_NE(prompt.find("cannot be opened now"), std::string::npos) << prompt;
    EXPECT_EQ(prompt.find("not a readable database"), std::string::npos) << prompt;
    EXPECT_EQ(prompt.find("move it away"), std::string::npos) << prompt;
    auto after = snapshot(own.path());
    after.erase(WModule::GetIniFileName());
    EXPECT_EQ(after, before) << "nothing was changed";
  }
}

// A disk that fails every read of blood.mdb from some place on: past its
// first page (the start's first reads of the tables fail), or further in
// (only the readings' pages). Whichever read meets it, the start says the
// file cannot be opened now, with the system's reason, never that it is
// damaged or should be moved away, and writes nothing.
TEST_F(DataFolderTest, AReadErrorAtStartIsOutOfReachAndWritesNothing) {
  for (const long long from : {4096LL, 40960LL}) {
    SCOPED_TRACE("reads fail from byte " + std::to_string(from));
    support::TempDataFolder own;
    const std::string unusable = databaseUnusable();  // this process's own lookup, before the files are taken
    seed(own, 2000);
    ado::closeAllConnections();
    own.writeFile(WModule::GetIniFileName(), "[ENVIRENMENT]\nLANGMODE=2\nLANG_OFFSET=0\n");
    ASSERT_GT(fs::file_size(own.database()), static_cast<std::uintmax_t>(4 * from));
    const auto before = snapshot(own.path());

    support::ChildResult child;
    {
      const auto faults = support::ChildFaults::readsFailFrom("blood.mdb", from);
      child = support::runChild("start", own.path());
    }
    ASSERT_TRUE(child.exited(0)) << child.report("failure");
    EXPECT_EQ(child.report("ends"), "1");
    ASSERT_EQ(child.reports.count("box"), 1u);
    ASSERT_EQ(child.reports.at("box").size(), 1u) << ::testing::PrintToString(child.reports.at("box"));
    const std::string prompt = child.report("box");
    EXPECT_TRUE(startsWith(prompt, unusable)) << prompt;
    EXPECT_NE(prompt.find("cannot be opened now"), std::string::npos) << prompt;
    EXPECT_NE(prompt.find("Input/output error"), std::string::npos) << prompt;
    EXPECT_EQ(prompt.find("malformed"), std::string::npos) << prompt;
    EXPECT_EQ(prompt.find("move it away"), std::string::npos) << prompt;
    EXPECT_EQ(snapshot(own.path()), before) << "nothing was written";
  }
}

// A start that makes a new database and then cannot give it its name, after
// it set the old backup aside: the old backup is back under its name before
// the message says that no file has changed, and the next start copies the
// new database's emptiness over nothing that held readings.
TEST_F(DataFolderTest, ANewDatabaseThatCannotTakeItsNameLeavesTheOldBackupWhereItWas) {
  support::TempDataFolder own;
  const std::string old = oldBackup(own);
  const auto before = snapshot(own.path());

  support::ChildResult child;
  {
    const auto faults = support::ChildFaults::renamesFailOnto("blood.mdb");
    child = support::runChild("start", own.path());
  }
  ASSERT_TRUE(child.exited(0)) << child.report("failure");
  EXPECT_EQ(child.report("ends"), "1");
  ASSERT_EQ(child.reports.count("box"), 1u);
  const std::string prompt = child.report("box");
  EXPECT_TRUE(startsWith(prompt, databaseUnusable())) << prompt;
  EXPECT_EQ(own.readFile("backup.mdb"), old) << prompt;
  EXPECT_TRUE(datedBackups(own.path()).empty());
  auto after = snapshot(own.path());
  after.erase(WModule::GetIniFileName());
  auto expected = before;
  expected.erase(WModule::GetIniFileName());
  EXPECT_EQ(after.size(), expected.size()) << "no new file is left beside them";
  EXPECT_FALSE(fs::exists(own.database()));
}

// The settings file's name is a link, symbolic or hard, to the database,
// in a folder where the user may write the files that are there but make
// no new one. The settings are only ever replaced whole, never rewritten in
// place, so the database keeps every reading, whatever the start then says.
TEST_F(DataFolderTest, ASettingsFileThatLinksToTheDatabaseNeverWritesOverIt) {
  for (const bool symbolic : {true, false}) {
    SCOPED_TRACE(symbolic ? "a symbolic link" : "a hard link");
    support::TempDataFolder own;
    seed(own, 200);
    ado::closeAllConnections();
    const fs::path ini = own.file(WModule::GetIniFileName());
    fs::remove(ini);
    if (symbolic)
      fs::create_symlink(own.database(), ini);
    else
      fs::create_hard_link(own.database(), ini);
    for (const auto& entry : fs::directory_iterator(own.path()))
      if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms(0666));
    const std::string database = own.readFile("blood.mdb");
    fs::permissions(own.path(), fs::perms(0555));
    const support::ChildResult child = support::runChild("start-unprivileged", own.path());
    fs::permissions(own.path(), fs::perms::owner_all);
    ASSERT_TRUE(child.exited(0)) << child.report("failure");
    EXPECT_EQ(own.readFile("blood.mdb"), database) << ::testing::PrintToString(child.reports);
    EXPECT_EQ(readingsIn(own.database()), 200);
  }
}

// Started without AppData (as from a menu, not through scripts/run), the
// program keeps its files in the user's data folder, never beside its
// executable, where a clean rebuild would delete the readings.
TEST_F(DataFolderTest, WithoutAppDataTheFilesGoToTheUsersDataFolder) {
  support::TempDataFolder home;
  const fs::path besideExecutable = fs::read_symlink("/proc/self/exe").parent_path() / "blood.mdb";
  const bool wasBeside = fs::exists(besideExecutable);
  const support::ChildResult child = [&] {
    const support::ScopedEnv homeIs("HOME", home.path()), noXdg("XDG_DATA_HOME", std::nullopt);
    return support::runChild("start", "");
  }();

  ASSERT_TRUE(child.exited(0)) << child.report("failure");
  EXPECT_EQ(child.report("ends"), "0");
  EXPECT_EQ(child.reports.count("box"), 0u) << child.report("box");
  const std::string folder = home.path() + "/.local/share/Tensiwin";
  EXPECT_TRUE(fs::is_regular_file(folder + "/blood.mdb"));
  EXPECT_TRUE(fs::is_regular_file(folder + "/backup.mdb"));
  EXPECT_TRUE(fs::is_regular_file(folder + "/" + WModule::GetIniFileName()));
  EXPECT_EQ(fs::exists(besideExecutable), wasBeside) << "nothing was made beside the executable";
}

// A write that reported success survives a power cut: by the time it is
// done, the removal of its journal has reached the disk too (the folder is
// synced after it), so no journal comes back after the cut to roll the
// write back.
TEST_F(DataFolderTest, AWriteThatSucceededHasTheRemovalOfItsJournalOnDisk) {
  support::TempDataFolder own, logs;
  seed(own, 20);
  ado::closeAllConnections();
  const std::string log = logs.file("syncs.log");
  support::ChildResult child;
  {
    const auto faults = support::ChildFaults::syncsLoggedTo(log);
    child = support::runChild("rename-zone-user", own.path());
  }
  ASSERT_TRUE(child.exited(0)) << child.report("failure");
  ASSERT_EQ(child.report("renamed"), "1") << child.report("box");
  EXPECT_EQ(support::valueIn(own.database(), "SELECT FirstName FROM Pateintdata WHERE PatientID = 1"), "Anna");

  std::vector<std::string> lines;
  std::istringstream text(logs.readFile("syncs.log"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  const auto removed = std::find(lines.rbegin(), lines.rend(), "unlink blood.mdb-journal");
  ASSERT_NE(removed, lines.rend()) << "the rename wrote through a journal";
  const std::string folderSynced = "sync-folder " + fs::canonical(own.path()).string();
  EXPECT_NE(std::find(lines.rbegin(), removed, folderSynced), removed)
      << "the folder was not synced after the journal went:\n" << ::testing::PrintToString(lines);
}

// ---- One program on one database ---------------------------------------------

TEST_F(DataFolderTest, AProgramOnAnotherFolderWhoseDatabaseLinksHereIsRefused) {
  readings(5);
  start();
  backupEnded();
  ASSERT_EQ(boxes.count(), 0u);
  support::TempDataFolder other;
  fs::create_symlink(folder.database(), other.database());
  const auto here = snapshot(folder.path());
  const auto there = snapshot(other.path());

  const support::ChildResult second = support::runChild("start", other.path());
  ASSERT_TRUE(second.exited(0)) << second.report("failure");
  EXPECT_EQ(second.report("ends"), "1");
  ASSERT_EQ(second.reports.count("box"), 1u);
  EXPECT_TRUE(startsWith(second.report("box"), "Run-time error 70: Permission denied")) << second.report("box");
  EXPECT_NE(second.report("box").find("in use by another copy of the program"), std::string::npos);
  EXPECT_NE(second.report("box").find(other.database()), std::string::npos) << "it names the database it meant";
  EXPECT_EQ(snapshot(folder.path()), here);
  EXPECT_EQ(snapshot(other.path()), there);

  // The hold is no lock of the database engine's: another program still
  // locks the file through the engine while this one holds it.
  {
    support::RunningChild engine("holds-the-database", folder.path());
    EXPECT_TRUE(engine.waitForReport("locked")) << engine.finish().report("failure");
  }

  // Once this program has gone, the other folder's program uses the file.
  freshProcess();
  expectAStartThatShowsItsReadings(other.path(), "5");
}

TEST_F(DataFolderTest, AStartRightAfterExitWaitsForTheProgramThatIsEnding) {
  readings(2000);
  support::RunningChild ending("exit-while-copying", folder.path());
  ASSERT_TRUE(ending.waitForReport("exited")) << ending.finish().report("failure");
  ASSERT_TRUE(ending.running()) << "the program that was left still finishes its copy";

  const support::ChildResult next = support::runChild("start", folder.path());
  ASSERT_TRUE(next.exited(0)) << next.report("failure");
  EXPECT_EQ(next.reports.count("box"), 0u) << next.report("box");
  EXPECT_EQ(next.report("ends"), "0");
  EXPECT_EQ(next.report("visible"), "1");
  EXPECT_EQ(next.report("rows"), "2000");
  EXPECT_TRUE(ending.finish().exited(0));
}

// ---- The copy ----------------------------------------------------------------

TEST_F(DataFolderTest, ADatabaseInWalModeIsBackedUpAsOneFile) {
  readings(30);
  db().exec("PRAGMA journal_mode=WAL");
  ado::closeAllConnections();
  auto backupFiles = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
      if (startsWith(entry.path().filename().string(), "backup")) names.push_back(entry.path().filename().string());
    return names;
  };
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("start " + std::to_string(run));
    freshProcess();
    start();
    backupEnded();
    EXPECT_EQ(boxes.count(), 0u) << ::testing::PrintToString(boxes.prompts());
    EXPECT_EQ(backupFiles(), std::vector<std::string>{"backup.mdb"});
    EXPECT_EQ(support::valueIn(folder.backup(), "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(readingsIn(folder.backup()), 30);
    EXPECT_EQ(backupFiles(), std::vector<std::string>{"backup.mdb"}) << "reading it leaves nothing beside it";
  }
}

}  // namespace
