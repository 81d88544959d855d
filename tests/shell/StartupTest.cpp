// Start-up and shutdown of the main window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>

#include "Probe.h"
#include "i18n/WModule.h"
#include "strings/TextIds.h"
#include "support/ChildProcess.h"
#include "support/MainWindowTest.h"
#include "views/Form3.h"

namespace {

using support::MainWindowTest;
using support::Reading;
using com::Variant;
// Message text ids, used to build expected prompts in the language in force.
constexpr const strings::MessageIds& messageIds = strings::textIds.message;

class StartupTest : public MainWindowTest {};

// The expected connection string is this prefix, then the database path, then ";Persist Security
// Info=False".
constexpr const char* Connection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";

TEST_F(StartupTest, FirstStartCreatesTheDatabaseAndTheDefaultZoneUsers) {
  Form1& f = start();
  // The backup file is checked only after backupEnded().
  backupEnded();
  ASSERT_TRUE(f.Visible());
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_TRUE(folder.exists("blood.mdb"));
  EXPECT_TRUE(folder.exists("backup.mdb"));
  EXPECT_TRUE(folder.exists("pdmenv100.ini"));

  // Rows come sorted by PatientID, so users[z - 1] is zone z. For example, zone 2 must read
  // FirstName "Zone2" with an empty LastName.
  const auto users = db().rows("SELECT PatientID, FirstName, LastName FROM Pateintdata ORDER BY PatientID");
  ASSERT_EQ(users.size(), 3u);
  for (int z = 1; z <= 3; ++z) {
    EXPECT_EQ(users[z - 1][0].toInteger(), z);
    EXPECT_EQ(users[z - 1][1].toString(), "Zone" + std::to_string(z));
    EXPECT_EQ(users[z - 1][2], Variant(""));
  }
  for (int t = 0; t < 3; ++t) EXPECT_EQ(f.main3.TabCaption(t), "Zone" + std::to_string(t + 1));
  EXPECT_EQ(f.fname2.Text(), "Zone1");
  EXPECT_EQ(f.lname2.Text(), "");
  EXPECT_EQ(f.Label23.Caption(), "zone1");
  EXPECT_TRUE(com::looseEquals(f.zone, 1));
  // Zone 1 is selected: Index 0 and the first tab of main3.
  EXPECT_EQ(f.Index, 0);
  EXPECT_EQ(f.main3.Tab(), 0);
  // The meter settings of a new database: three zones, memory type 7.
  EXPECT_TRUE(com::looseEquals(f.person, 3));
  EXPECT_EQ(f.Label1.Caption(), "7");
  EXPECT_TRUE(com::looseEquals(f.total, 80));
}

TEST_F(StartupTest, DataControlsTakeTheirTexts) {
  Form1& f = start();
  const std::string connection = Connection + folder.database() + ";Persist Security Info=False";
  EXPECT_EQ(Form1Probe::connectionText(f), connection);
  // All five data controls share the one connection text, and each runs its source as command
  // text.
  for (ado::Adodc* c : {&f.Adodc1, &f.Adodc2, &f.Adodc3, &f.Adodc4, &f.Adodc5}) {
    EXPECT_EQ(c->ConnectionString, connection);
    EXPECT_EQ(c->CommandType, ado::adCmdText);
  }
  EXPECT_EQ(f.Adodc5.RecordSource, "SELECT * FROM savedata");
  EXPECT_EQ(f.Adodc4.RecordSource, "SELECT * FROM usernumber");
  EXPECT_EQ(f.Adodc3.RecordSource,
            "SELECT `Number`,`FirstName`,`LastName`, `Date1`, `Time`,Systolic,Diastolic,Pulse From bloodpresure1 "
            "Where Remark like 1 ORDER BY `Date1`desc, `Time`desc ");
  EXPECT_EQ(f.Adodc2.RecordSource, "SELECT * FROM Pateintdata ORDER BY `PatientID` ");
  EXPECT_EQ(f.Adodc1.RecordSource,
            "SELECT `Number`, `Date`, `Time`,Systolic,Diastolic,Pulse From bloodpresure Where Remark like 1 "
            "ORDER BY `Number`desc, `Date`desc, `Time`desc ");
  // The readings list's query is the one recorded as last, so Adodc1 is the last control queried
  // at start.
  EXPECT_EQ(Form1Probe::lastSql(f), f.Adodc1.RecordSource);
}

TEST_F(StartupTest, TheMeterSettingsChooseTheLayout) {
  struct Case {
    const char* name;
    Variant userNumber;
    int visibleLayout;
  };
  // The stored user number picks one of main1, main2 or main3. Zero and null both fall back to the
  // three-zone layout.
  for (const Case& c : std::vector<Case>{{"one zone", 1, 1},
                                         {"two zones", 2, 2},
                                         {"three zones", 3, 3},
                                         {"zero", 0, 3},
                                         {"empty", Variant::null(), 3}}) {
    SCOPED_TRACE(c.name);
    freshProcess();
    support::TempDataFolder own;
    // The settings are written into the fresh database before start() reads them.
    support::FixtureDb(own.database()).settings(c.userNumber);
    Form1& f = start();
    ASSERT_EQ(boxes.count(), 0u);
    EXPECT_EQ(f.main1.Visible(), c.visibleLayout == 1);
    EXPECT_EQ(f.main2.Visible(), c.visibleLayout == 2);
    EXPECT_EQ(f.main3.Visible(), c.visibleLayout == 3);
    // The pickers of the layout on show hold the present moment.
    forms::DTPicker& picker = c.visibleLayout == 1   ? f.DTPicker106
                              : c.visibleLayout == 2 ? f.DTPicker206[1]
                                                     : f.DTPicker306[2];
    // The serial counts days, so 2.0 / 86400 is two seconds. A non-zero fraction means the picker
    // holds a time of day and not only a date.
    EXPECT_NEAR(picker.Value().serial, forms::Now().serial, 2.0 / 86400);
    EXPECT_GT(picker.Value().serial - std::floor(picker.Value().serial), 0.0) << "with the time of day";
    // The one- and two-zone tabs keep their design captions.
    EXPECT_EQ(f.main1.TabCaption(0), "Zone1");
    EXPECT_EQ(f.main2.TabCaption(1), "Zone2");
    EXPECT_EQ(f.Label23.Caption(), "zone1");
  }
}

TEST_F(StartupTest, TabCaptionsComeFromTheZoneUsers) {
  struct Case {
    const char* name;
    std::vector<std::vector<Variant>> users;  // PatientID, FirstName, LastName
    std::vector<std::string> captions;
    std::string fname2, lname2;
  };
  // A tab takes the FirstName of the user whose PatientID is its number. An empty first name keeps
  // the design caption, while a null first name with a last name clears the caption. Rows are read
  // in PatientID order and only the first three count: with IDs 0 to 3, user 3 "Cy" is never
  // reached, so tab 3 keeps "Zone3". Without PatientID 1, fname2 and lname2 stay empty.
  const std::vector<Case> cases = {
      {"named users", {{1, "Ann", "Lee"}, {2, "Bo", "Ma"}, {3, "Cy", "Ng"}}, {"Ann", "Bo", "Cy"}, "Ann", "Lee"},
      {"no names keep the design caption, a last name alone gives an empty caption",
       {{1, "Ann", "Lee"}, {2, "", ""}, {3, Variant::null(), "Ng"}},
       {"Ann", "Zone2", ""},
       "Ann",
       "Lee"},
      {"a PatientID outside 1 to 3 names no tab", {{1, "Ann", ""}, {7, "Sev", ""}}, {"Ann", "Zone2", "Zone3"}, "Ann", ""},
      {"only the first three rows are read",
       {{0, "Zero", "Z"}, {1, "Ann", "Lee"}, {2, "Bo", ""}, {3, "Cy", ""}},
       {"Ann", "Bo", "Zone3"},
       "Ann",
       "Lee"},
      {"zone 1 shows the user whose PatientID is 1", {{2, "Bo", "Ma"}, {3, "Cy", ""}}, {"Zone1", "Bo", "Cy"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshProcess();
    support::TempDataFolder own;
    support::FixtureDb fixture(own.database());
    for (const auto& u : c.users) fixture.patient(u[0], u[1], u[2]);
    Form1& f = start();
    ASSERT_EQ(boxes.count(), 0u);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(f.main3.TabCaption(t), c.captions[t]) << "tab " << t;
    EXPECT_EQ(f.fname2.Text(), c.fname2);
    EXPECT_EQ(f.lname2.Text(), c.lname2);
    EXPECT_TRUE(com::looseEquals(f.zone, 1));
    EXPECT_EQ(f.main3.Tab(), 0);
    // The start writes no default users into a table that already has users.
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM Pateintdata"), static_cast<long>(c.users.size()))
        << "existing zone users are never added to";
  }
}

// Three zone-1 readings and one zone-2 reading numbered 9. Only the zone-1 numbers appear, highest
// first.
TEST_F(StartupTest, TheReadingsListShowsZoneOneNewestFirst) {
  for (int n = 1; n <= 3; ++n) {
    Reading r;
    r.number = n;
    db().reading(r);
  }
  Reading other;
  other.zone = 2;
  other.number = 9;
  db().reading(other);
  Form1& f = start();
  EXPECT_EQ(column(f.Adodc1, "Number"), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(firstColumn(f.DataGrid301[0]), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(headers(f.DataGrid301[0]),
            (std::vector<std::string>{"Number", "Date", "Time", "Systolic", "Diastolic", "Pulse"}));
  EXPECT_EQ(f.MSHFlexGrid301[0].Rows(), 4);
  EXPECT_EQ(f.MSHFlexGrid301[0].TextMatrix(0, 4), "Date1");
  // The list starts on its first row, the newest reading.
  EXPECT_EQ(f.Adodc1.Recordset().AbsolutePosition(), 1);
}

TEST_F(StartupTest, EveryStartOverwritesTheBackup) {
  start();
  freshProcess();
  // Added between the two starts, these five readings with Remark '2' must reach the backup. That
  // proves the second start rewrote the backup made by the first.
  db().readings(2, 5);
  start();
  backupEnded();
  ASSERT_EQ(boxes.count(), 0u);
  support::FixtureDb backup(folder.backup());
  EXPECT_EQ(backup.count("SELECT COUNT(*) FROM bloodpresure WHERE Remark = '2'"), 5);
}

// rfind(text, 0) == 0 tests that the prompt starts with the localized "database unusable" text.
// The bytes of the file must stay as written, and no backup may be made.
TEST_F(StartupTest, AFileThatIsNoDatabaseIsLeftUntouchedAndTheProgramStops) {
  const std::string garbage = "This is not a database file.\n";
  folder.writeFile("blood.mdb", garbage);
  start();
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().title, "Message!!!");
  EXPECT_EQ(boxes.last().style, 48);
  EXPECT_EQ(boxes.last().prompt.rfind(WModule::LoadWResString(messageIds.databaseUnusable), 0), 0u)
      << boxes.last().prompt;
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(folder.readFile("blood.mdb"), garbage);
  EXPECT_FALSE(folder.exists("backup.mdb"));
}

// With no settings row, the start uses the defaults: three zones and the three-zone layout, with
// no message.
TEST_F(StartupTest, AMissingSettingsRowGetsTheDefaultOne) {
  db().noSettingsRow();
  Form1& f = start();
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(com::looseEquals(f.person, 3));
  EXPECT_TRUE(f.main3.Visible());
}

TEST_F(StartupTest, AnyOtherStartUpFailureEndsWithAMessage) {
  // Zone users that a fresh database cannot be given.
  db().exec("DROP TABLE Pateintdata; "
            "CREATE TABLE Pateintdata (PatientID INTEGER CHECK (PatientID > 3), FirstName TEXT, LastName TEXT)");
  start();
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().title, "Message!!!");
  EXPECT_EQ(boxes.last().prompt.rfind("Run-time error", 0), 0u) << boxes.last().prompt;
  EXPECT_EQ(ends, 1);
}

// ---- Shutdown ---------------------------------------------------------------------

TEST_F(StartupTest, ClosingEmptiesTheStagingTableAndEndsTheProgram) {
  struct Case {
    const char* name;
    int staged;
    std::function<void(Form1&)> close;
  };
  // The Exit button and the window's close box must both empty savedata and end exactly once.
  // Nothing staged must also pass without a box.
  const std::vector<Case> cases = {
      {"Exit with staged readings", 4, [](Form1& f) { f.EXIT1.click(); }},
      {"close box with staged readings", 4, [](Form1& f) { f.widget()->close(); }},
      {"Exit with nothing staged", 0, [](Form1& f) { f.EXIT1.click(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshProcess();
    support::TempDataFolder own;
    support::FixtureDb fixture(own.database());
    fixture.staged(c.staged);
    Form1& f = start();
    c.close(f);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM savedata"), 0);
  }
}

TEST_F(StartupTest, ClosingEndsTheProgramEvenWhenEmptyingFails) {
  db().staged(2);
  Form1& f = start();
  // The trigger is created after start, so only the DELETE at shutdown is made to fail. The
  // program must still end once, without a box.
  db().exec("CREATE TRIGGER keep BEFORE DELETE ON savedata BEGIN SELECT RAISE(ABORT, 'kept'); END");
  f.EXIT1.click();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(StartupTest, EditDisablesTheGuardedButtonsAndOpensTheEditor) {
  Form1& f = start();
  f.EDIT1.click();
  // Edit disables these five buttons. Exit, print1 and Next stay usable, and Form3 is shown.
  for (forms::CommandButton* b : {&f.EDIT1, &f.del1, &f.view1, &f.print2, &f.pc1}) EXPECT_FALSE(b->Enabled()) << b->Name();
  EXPECT_TRUE(f.EXIT1.Enabled());
  EXPECT_TRUE(f.print1.Enabled());
  EXPECT_TRUE(f.next1.Enabled());
  EXPECT_TRUE(forms::exists<Form3>() && forms::instance<Form3>().Visible());
}

// The program started in a child as main() starts it: what the user met,
// and the caption of the Exit button as the language in force gives it.
const support::ChildRole startAndReport("start-and-report", [](const std::string&) {
  support::ChildApplication application;
  support::MsgBoxRecorder boxes;
  int ends = 0;
  // Ends are counted instead of leaving the child, so the reports can still be written afterwards.
  forms::setEndHandler([&] { ++ends; });
  forms::guarded([] { Form1::instance().Show(); });
  // Waiting for the backup and then processing pending events lets the window reach its final
  // state before it is reported.
  database::waitForBackup();
  forms::processEvents();
  // Each report is a key and a text, read by the parent through child.report and child.reports.
  support::childReport("ends", std::to_string(ends));
  for (const auto& call : boxes.calls()) support::childReport("box", call.prompt);
  support::childReport("visible", Form1::instance().Visible() ? "1" : "0");
  support::childReport("exit", Form1::instance().EXIT1.Caption());
  return 0;
});

TEST_F(StartupTest, ASettingsFileThatIsAPipeIsLeftAloneAndTheStartGoesOn) {
  const std::string settings = folder.file("pdmenv100.ini");
  // The settings file is a named pipe. Opening a FIFO for reading blocks until a writer appears,
  // so the start runs in a child with a 60-second limit.
  ASSERT_EQ(::mkfifo(settings.c_str(), 0644), 0);
  // Twice: a first start that hung would also hold the folder against the
  // second.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    // The child runs with the test folder as its data folder and replays startAndReport.
    const support::ChildResult child = support::runChild("start-and-report", folder.path(), std::chrono::seconds(60));
    ASSERT_FALSE(child.timedOut) << "the start hung on the settings file";
    ASSERT_TRUE(child.exited(0)) << child.report("failure");
    EXPECT_EQ(child.report("ends"), "0");
    EXPECT_EQ(child.reports.count("box"), 0u) << child.report("box");
    EXPECT_EQ(child.report("visible"), "1");
    EXPECT_EQ(child.report("exit"), "Exit") << "the default language";
  }
  struct stat st {};
  // lstat does not follow links, so this checks the path itself is still the FIFO, neither
  // replaced nor removed.
  ASSERT_EQ(::lstat(settings.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "neither replaced nor removed";
}

}  // namespace
