// The save window after a download through the simulated meter: the check
// for new readings while it loads, Cancel and the close box, and Save with
// its removal of the repeated tail, all in one transaction.

#include <QWidget>

#include <fstream>

#include "DownloadFixture.h"
#include "i18n/WModule.h"
#include "strings/TextIds.h"

namespace dltest {
namespace {

using metersim::MeterImage;
constexpr const strings::MessageIds& messageIds = strings::textIds.message;

// The database file's change counter: one more for every committed write.
std::uint32_t commitCounter(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[28] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  return (std::uint32_t{header[24]} << 24) | (std::uint32_t{header[25]} << 16) | (std::uint32_t{header[26]} << 8) |
         header[27];
}

std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int k = from; k <= to; ++k) v.push_back(k);
  return v;
}

std::vector<std::pair<int, std::string>> named(const std::vector<int>& ks, const std::string& name) {
  std::vector<std::pair<int, std::string>> v;
  for (int k : ks) v.emplace_back(k, name);
  return v;
}

std::vector<std::pair<int, std::string>> operator+(std::vector<std::pair<int, std::string>> a,
                                                   const std::vector<std::pair<int, std::string>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct SaveCase {
  const char* name;
  int memoryType;
  std::vector<int> stored;  // the zone's readings before, numbered from 1
  std::vector<int> meter;   // what the meter holds, oldest first
  std::vector<std::pair<int, std::string>> after;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class Save : public DownloadCases<SaveCase> {};

const std::vector<SaveCase> kSaves = {
    {"FirstSaveOfAnEmptyZone", 0, {}, range(0, 4), named(range(0, 4), "Ann")},
    {"SingleStagedReading", 0, {0, 1, 2}, {3}, named({0, 1, 2}, "Old") + named({3}, "Ann")},
    // The download's first three are the zone's three newest: those go and
    // come back with the rest.
    {"RepeatedTailIsReplaced", 0, range(0, 25), range(23, 27), named(range(0, 22), "Old") + named(range(23, 27), "Ann")},
    // The zone's two are the download's two oldest (recounted by date and time).
    {"ZoneSmallerThanTheDownload", 0, {0, 1}, range(0, 3), named(range(0, 3), "Ann")},
    {"DownloadHoldsEveryStoredAndANewerOne", 0, {0, 1, 2}, range(0, 3), named(range(0, 3), "Ann")},
    // The meter was cleared since the last save: nothing is stored twice
    // and nothing is removed.
    {"MeterClearedZoneSmaller", 0, {0, 1}, {10, 11, 12}, named({0, 1}, "Old") + named({10, 11, 12}, "Ann")},
    {"MeterClearedZoneLarger", 0, range(0, 4), {10, 11}, named(range(0, 4), "Old") + named({10, 11}, "Ann")},
    // A zone holding more than the meter's 30 keeps them all.
    {"ZoneBeyondTheCapacity", 5, range(0, 39), {38, 39, 40}, named(range(0, 37), "Old") + named({38, 39, 40}, "Ann")},
};

TEST_P(Save, StoresTheNewReadingsAfterTheKeptOnes) {
  const SaveCase& c = testCase();
  seedZone(1, c.stored);
  db.patient(1, "Zone1", "").patient(2, "Zone2", "").patient(3, "Zone3", "");
  Form1& f = startMain(3, c.memoryType, metersim::zoneCapacity(c.memoryType));
  plugIn(meterWith(c.memoryType, c.meter));
  pressPcLink();
  ASSERT_TRUE(saveWindowOpen());
  ASSERT_TRUE(boxes.calls().empty()) << ::testing::PrintToString(boxes.prompts());
  EXPECT_EQ(saveWindow().Text1.Text(), "Zone1");

  const std::uint32_t commitsBefore = commitCounter(folder.database());
  pressSave("Ann", "Lee");

  EXPECT_EQ(zoneRows(1), expectedRows(c.after));
  EXPECT_EQ(commitCounter(folder.database()) - commitsBefore, 1u);
  EXPECT_TRUE(boxes.calls().empty()) << ::testing::PrintToString(boxes.prompts());
  EXPECT_EQ(savedataCount(), 0);
  EXPECT_FALSE(saveWindowOpen());
  EXPECT_TRUE(allButtonsEnabled());
  EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);
  // Typed names go into the new readings only.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM bloodpresure WHERE FirstName = 'Ann' AND (LastName <> 'Lee' OR Remark <> '1')"), 0);
  EXPECT_EQ(db.column("SELECT FirstName FROM Pateintdata WHERE PatientID = 1"), std::vector<std::string>{"Zone1"});
  EXPECT_EQ(f.fname2.Text(), "Zone1");
  // The main window's spare control now holds the zone too.
  EXPECT_EQ(f.Adodc4.Recordset().RecordCount(), static_cast<long>(c.after.size()));
  // The main window lists the zone newest first.
  EXPECT_EQ(f.Adodc1.Recordset().RecordCount(), static_cast<long>(c.after.size()));
  EXPECT_EQ(f.Adodc1.Recordset().Fields("Number").Value().toInteger(), static_cast<long>(c.after.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Save, ::testing::Combine(::testing::ValuesIn(kSaves), metersim::everyTransport()),
                         metersim::caseOnTransportName<SaveCase>);

struct NothingNewCase {
  const char* name;
  std::vector<int> stored;
  std::vector<metersim::Reading> meter;
};

void PrintTo(const NothingNewCase& c, std::ostream* os) { *os << c.name; }

class NothingNew : public DownloadCases<NothingNewCase> {};

std::vector<metersim::Reading> readings(const std::vector<int>& ks) {
  std::vector<metersim::Reading> v;
  for (int k : ks) v.push_back(meterReading(k));
  return v;
}

metersim::Reading withPulse(metersim::Reading r, int pulse) {
  r.pulse = pulse;
  return r;
}

const std::vector<NothingNewCase> kNothingNew = {
    {"MeterRepeatsTheZone", range(0, 4), readings(range(0, 4))},
    {"ZoneAlsoHoldsOlderReadings", range(0, 4), readings({2, 3, 4})},
    // Pulse is not compared: both equal the same stored reading.
    {"TwoReadingsDifferingInPulse", {4, 5}, {withPulse(meterReading(5), 61), withPulse(meterReading(5), 99)}},
};

TEST_P(NothingNew, SaysSoAndClosesWhileLoading) {
  const NothingNewCase& c = testCase();
  seedZone(3, c.stored);
  Form1& f = startMain(3);
  f.main3.setTab(2);
  MeterImage image(7);
  for (const auto& r : c.meter) image.addReading(3, r);
  plugIn(image);
  const auto before = zoneRows(3);

  pressPcLink();

  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().prompt, WModule::LoadWResString(messageIds.noNewData));
  EXPECT_EQ(boxes.last().style, forms::vbExclamation);
  EXPECT_EQ(boxes.last().title, "Message!!!");
  EXPECT_FALSE(saveWindowOpen());
  EXPECT_EQ(savedataCount(), 0);
  EXPECT_EQ(zoneRows(3), before);
  EXPECT_TRUE(allButtonsEnabled());
  EXPECT_EQ(f.main3.Tab(), 2);
  EXPECT_EQ(f.Index, 2);
  EXPECT_TRUE(closedThenReleased());
}

INSTANTIATE_TEST_SUITE_P(Cases, NothingNew,
                         ::testing::Combine(::testing::ValuesIn(kNothingNew), metersim::everyTransport()),
                         metersim::caseOnTransportName<NothingNewCase>);

TEST_P(DownloadTest, CancelAndCloseBoxDropTheDownload) {
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    support::resetProgramState();
    metersim::MeterSimulator local(transport());
    local.addMeter(meterWith(0, {0, 1, 2}));
    local.start();
    Form1& f = startMain(1, 0, 99);
    f.Index = 7;  // a one-zone meter leaves it alone
    f.pc1.click();
    ASSERT_TRUE(saveWindowOpen());
    ASSERT_EQ(savedataCount(), 3);

    if (closeBox)
      saveWindow().widget()->close();
    else
      saveWindow().Cancel1.click();
    forms::processEvents();

    EXPECT_FALSE(saveWindowOpen());
    EXPECT_EQ(savedataCount(), 0);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM bloodpresure"), 0);
    EXPECT_TRUE(allButtonsEnabled());
    EXPECT_EQ(f.Index, 7);
    EXPECT_EQ(f.main1.Tab(), 0);
    // The lists are queried again with the plain field names as headers.
    EXPECT_EQ(f.Adodc1.RecordSource.find(" as "), std::string::npos);
    EXPECT_NE(f.Adodc1.RecordSource.find("( Remark = '1' )"), std::string::npos);
    EXPECT_NE(f.Adodc3.RecordSource.find("bloodpresure1"), std::string::npos);
    EXPECT_TRUE(boxes.calls().empty());
  }
}

TEST_P(DownloadTest, SaveReturnsToTheZonesTab) {
  struct Case {
    int zones, zone;
  };
  for (const Case& c : {Case{3, 3}, Case{2, 2}, Case{2, 1}}) {
    SCOPED_TRACE(c.zones * 10 + c.zone);
    support::resetProgramState();
    metersim::MeterSimulator local(transport());
    db.exec("DELETE FROM bloodpresure");
    seedZone(c.zone, {0});
    const int other = c.zone == 1 ? 2 : 1;
    seedZone(other, {20, 21, 22, 23});
    Form1& f = startMain(c.zones, c.zones == 3 ? 7 : 1, c.zones == 3 ? 80 : 90);
    forms::SSTab& tabs = c.zones == 3 ? f.main3 : f.main2;
    tabs.setTab(c.zone - 1);
    local.addMeter(meterWith(c.zones == 3 ? 7 : 1, {0, 1}, c.zone));
    local.start();
    pressPcLink();
    ASSERT_TRUE(saveWindowOpen());
    // The tabs are not guarded while the window is open.
    tabs.setTab(c.zone == 1 ? 1 : 0);

    pressSave();

    EXPECT_EQ(tabs.Tab(), c.zone - 1);
    EXPECT_EQ(f.Index, c.zone - 1);
    EXPECT_EQ(zoneRows(c.zone).size(), 2u);
    EXPECT_EQ(zoneRows(other).size(), 4u);
    EXPECT_EQ(f.Adodc1.Recordset().RecordCount(), 2);
    EXPECT_TRUE(closedThenReleased());
    // The main window's own queries still work on its controls afterwards.
    tabs.setTab(other - 1);
    EXPECT_EQ(f.Adodc1.Recordset().RecordCount(), 4);
    EXPECT_EQ(f.Adodc3.Recordset().RecordCount(), 4);
  }
}

TEST_P(DownloadTest, RefusedInsertLeavesTheStoredReadingsAsTheyWere) {
  seedZone(1, range(0, 25));
  const auto everything = [&] { return db.rows("SELECT rowid, * FROM bloodpresure ORDER BY rowid"); };
  const auto before = everything();
  startMain(1, 0, 99);
  // The tail 24 to 26 is removed before the inserts; the second insert fails.
  // (A start refuses a file with a trigger of another program's, so the
  // database learns to refuse only once the program runs.)
  db.exec("CREATE TRIGGER refuse BEFORE INSERT ON bloodpresure WHEN NEW.`Number` = 25 "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  plugIn(meterWith(0, range(23, 27)));
  pressPcLink();
  ASSERT_TRUE(saveWindowOpen());

  pressSave("Ann");

  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().prompt, "Error1");
  EXPECT_EQ(boxes.last().title, "Error Test");
  EXPECT_EQ(boxes.last().style, forms::vbOKOnly);
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(savedataCount(), 0);
  EXPECT_FALSE(saveWindowOpen());
  EXPECT_TRUE(allButtonsEnabled());
  EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);
  EXPECT_EQ(main().Adodc1.Recordset().RecordCount(), 26);
}

// Another program deletes or adds readings of the zone while the save
// window is open. Save follows the list as it loaded (the numbers it gives,
// the repeated tail it removes), so it stores nothing, not even the
// removal; the handler's guard tells why, and the window ends as a Save
// does, the main window on the zone as it now stands.
struct ChangedZoneCase {
  const char* name;
  const char* meanwhile;  // what the other program does
  long left;              // the zone's readings afterwards
};

void PrintTo(const ChangedZoneCase& c, std::ostream* os) { *os << c.name; }

class ChangedZone : public DownloadCases<ChangedZoneCase> {};

const std::vector<ChangedZoneCase> kChangedZone = {
    {"RepeatedTailDeleted", "DELETE FROM bloodpresure WHERE Remark = '1' AND `Number` >= 24", 23},
    {"OlderReadingDeleted", "DELETE FROM bloodpresure WHERE Remark = '1' AND `Number` = 5", 25},
    {"OneDeletedOneAddedTheCountKept",
     "DELETE FROM bloodpresure WHERE Remark = '1' AND `Number` = 3; "
     "INSERT INTO bloodpresure (`Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark, FirstName, LastName) "
     "VALUES (27, '06/01/2024', '9:00 AM', '120', '080', 70, '1', 'Other', '')",
     26},
    {"ReadingAdded",
     "INSERT INTO bloodpresure (`Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark, FirstName, LastName) "
     "VALUES (27, '06/01/2024', '9:00 AM', '120', '080', 70, '1', 'Other', '')",
     27},
};

TEST_P(ChangedZone, SaveStoresNothingAndSaysWhy) {
  const ChangedZoneCase& c = testCase();
  seedZone(1, range(0, 25));
  startMain(1, 0, 99);
  plugIn(meterWith(0, range(23, 27)));  // the first three repeat the zone's newest
  pressPcLink();
  ASSERT_TRUE(saveWindowOpen());
  ASSERT_EQ(support::otherProgramRuns(folder.database(), c.meanwhile), "");
  const auto everything = [&] { return db.rows("SELECT rowid, * FROM bloodpresure ORDER BY rowid"); };
  const auto changed = everything();

  pressSave("Ann");

  ASSERT_EQ(boxes.count(), 1u) << ::testing::PrintToString(boxes.prompts());
  EXPECT_EQ(boxes.last().prompt.rfind("Run-time error -2147217864: ", 0), 0u) << boxes.last().prompt;
  EXPECT_EQ(boxes.last().title, "Message!!!");
  EXPECT_EQ(everything(), changed);
  EXPECT_EQ(static_cast<long>(changed.size()), c.left);
  EXPECT_FALSE(saveWindowOpen());
  EXPECT_TRUE(allButtonsEnabled());
  EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);
  EXPECT_EQ(main().Adodc1.Recordset().RecordCount(), c.left);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedZone,
                         ::testing::Combine(::testing::ValuesIn(kChangedZone), metersim::everyTransport()),
                         metersim::caseOnTransportName<ChangedZoneCase>);

TEST_P(DownloadTest, WindowThatCannotBindGivesEverythingBack) {
  Form1& f = startMain(1, 0, 99);
  db.staged(3);
  f.guardedButtons(false, true);
  db.exec("DROP VIEW bloodpresure1");  // the stored readings cannot be listed

  forms::instance<Form5>().Show();
  forms::processEvents();

  EXPECT_EQ(boxes.prompts(), std::vector<std::string>{WModule::LoadWResString(messageIds.downloadFailed)});
  EXPECT_FALSE(saveWindowOpen());
  EXPECT_EQ(savedataCount(), 0);
  EXPECT_TRUE(allButtonsEnabled());
}

TEST_P(DownloadTest, FirstSecondAndThirdDownloadOfOneMeter) {
  // A fresh database: the settings row it starts with (three zones, type 7).
  Form1& f = forms::instance<Form1>();
  f.Show();
  plugIn(meterWith(7, range(0, 4)));

  pressPcLink();
  ASSERT_TRUE(saveWindowOpen());
  pressSave();
  EXPECT_EQ(zoneRows(1), expectedRows(named(range(0, 4), "Zone1")));

  pressPcLink();
  EXPECT_EQ(boxes.prompts(), std::vector<std::string>{WModule::LoadWResString(messageIds.noNewData)});
  EXPECT_FALSE(saveWindowOpen());
  EXPECT_EQ(zoneRows(1).size(), 5u);

  for (int k = 5; k < 8; ++k) sim.addReading(1, meterReading(k), meter);
  pressPcLink();
  ASSERT_TRUE(saveWindowOpen());
  pressSave();
  EXPECT_EQ(zoneRows(1), expectedRows(named(range(0, 7), "Zone1")));
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM (SELECT DISTINCT `Date`, `Time` FROM bloodpresure)"), 8);
  EXPECT_EQ(boxes.count(), 1u);
  EXPECT_TRUE(allButtonsEnabled());
}

}  // namespace
}  // namespace dltest
