// Zone switching in the two- and three-zone layouts, the zone users' names,
// reloadTab and the date-picker clicks.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cmath>

#include "Probe.h"
#include "support/MainWindowTest.h"
#include "texts/SqlTexts.h"

namespace {

using com::Variant;
using support::Reading;

// Fixture for these tests; its helper seeds the readings table through db() before start() opens
// the window.
class ZonesTest : public support::MainWindowTest {
 protected:
  // Readings numbered 1..count in each zone.
  void readings(int zone, int count) {
    for (int n = 1; n <= count; ++n) {
      Reading r;
      r.zone = zone;
      r.number = n;
      // The systolic value encodes zone and number. For example, zone 3 reading 3 gives 100 + 30 +
      // 3 = 133, which the three-zone test expects in the first data row.
      r.systolic = std::to_string(100 + zone * 10 + n);
      db().reading(r);
    }
  }
};

// Pins the exact SQL texts, spacing included, so the later RecordSource checks can compare against
// these builders.
TEST_F(ZonesTest, ReadingsTextIsBuiltPieceByPiece) {
  EXPECT_EQ(sql::readingsWithHeaders(3),
            "SELECT `Number` as `Number` , `Date` as `Date`, `Time` as `Time`,`Systolic` as Systolic,"
            "`Diastolic` as Diastolic,`Pulse`  as Pulse From bloodpresure Where Remark like 3 "
            "ORDER BY `Number`desc, `Date`desc, `Time`desc ");
  // Passing true changes only the Time alias, which comes out unquoted: `Time` as Time.
  EXPECT_EQ(sql::readingsWithHeaders(1, true),
            "SELECT `Number` as `Number` , `Date` as `Date`, `Time` as Time,`Systolic` as Systolic,"
            "`Diastolic` as Diastolic,`Pulse`  as Pulse From bloodpresure Where Remark like 1 "
            "ORDER BY `Number`desc, `Date`desc, `Time`desc ");
  // The statistics text reads bloodpresure1 and sorts by Date1 and Time, not by Number.
  EXPECT_EQ(sql::statisticsOfZone(2),
            "SELECT `Number`,`FirstName`,`LastName`, `Date1`, `Time`,Systolic,Diastolic,Pulse From bloodpresure1 "
            "Where Remark like 2 ORDER BY `Date1`desc, `Time`desc ");
}

// Zones 1, 2 and 3 get 2, 1 and 3 readings, so each tab's row count shows which zone was queried.
TEST_F(ZonesTest, ThreeZoneTabShowsItsZone) {
  db().patient(1, "Ann", "Lee").patient(2, "Bo", "Ma").patient(3, "Cy", "Ng");
  readings(1, 2);
  readings(2, 1);
  readings(3, 3);
  Form1& f = start();
  // Tab index 2 is zone 3: Index stays zero-based while zone and the Label23 caption are
  // one-based.
  f.main3.setTab(2);
  ASSERT_EQ(boxes.count(), 0u);
  EXPECT_EQ(f.Label23.Caption(), "zone3");
  EXPECT_TRUE(com::looseEquals(f.zone, 3));
  EXPECT_EQ(f.Index, 2);
  EXPECT_EQ(f.Adodc1.RecordSource, sql::readingsWithHeaders(3));
  EXPECT_EQ(f.Adodc3.RecordSource, sql::statisticsOfZone(3));
  // The statistics query must be the last SQL the form ran on the switch.
  EXPECT_EQ(Form1Probe::lastSql(f), sql::statisticsOfZone(3));
  // Numbers come newest first because the query orders by `Number` desc.
  EXPECT_EQ(column(f.Adodc1, "Number"), (std::vector<std::string>{"3", "2", "1"}));
  // 4 rows are one header row plus zone 3's three readings.
  EXPECT_EQ(f.MSHFlexGrid301[2].Rows(), 4);
  EXPECT_EQ(f.MSHFlexGrid301[2].TextMatrix(1, 6), "133");
  EXPECT_EQ(f.fname2.Text(), "Cy");
  EXPECT_EQ(f.lname2.Text(), "Ng");
  // The hourglass must not outlive the switch.
  EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);

  // Switching back must requery: zone 1 has only readings 2 and 1.
  f.main3.setTab(0);
  EXPECT_EQ(f.Label23.Caption(), "zone1");
  EXPECT_EQ(f.Index, 0);
  EXPECT_EQ(column(f.Adodc1, "Number"), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(f.fname2.Text(), "Ann");
}

TEST_F(ZonesTest, TwoZoneLayoutQueriesItsZones) {
  // settings(2) selects the two-zone layout, so main2 is the tab control on show.
  db().settings(2).patient(1, "Ann", "Lee").patient(2, "Bo", "Ma");
  readings(1, 2);
  readings(2, 3);
  Form1& f = start();
  ASSERT_TRUE(f.main2.Visible());
  f.main2.setTab(1);
  EXPECT_EQ(f.Adodc1.RecordSource, sql::readingsWithHeaders(2));
  EXPECT_EQ(column(f.Adodc1, "Number"), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(f.Index, 1);
  EXPECT_EQ(f.fname2.Text(), "Bo");
  f.main2.setTab(0);
  // Zone 1 in this layout uses the builder's true variant.
  EXPECT_EQ(f.Adodc1.RecordSource, sql::readingsWithHeaders(1, true));
  EXPECT_EQ(headers(f.DataGrid201[0]),
            (std::vector<std::string>{"Number", "Date", "Time", "Systolic", "Diastolic", "Pulse"}));
  EXPECT_EQ(f.Label23.Caption(), "zone1");
  EXPECT_EQ(f.lname2.Text(), "Lee");
  EXPECT_EQ(boxes.count(), 0u);
}

// The panels of tab 1 are set away from their defaults, then the tab is left and re-entered to
// trigger the reset.
TEST_F(ZonesTest, ATabSwitchResetsThePanelsOfTheNewTab) {
  Form1& f = start();
  f.main3.setTab(1);
  const com::DateValue old = com::makeDate(2001, 2, 3, 4, 5, 6);
  f.Option301[1].setValue(true);
  f.Option303[1].setValue(true);
  f.Option306[1].setValue(false);
  f.DTPicker303[1].setValue(old);
  // Text113 belongs to the one-zone layout; it must survive a switch in main3.
  f.Text113.setText("keep");  // another layout's panel
  for (forms::TextBox* box : {&f.Text313[1], &f.Text325[1], &f.Text337[1]}) box->setText("150");
  f.main3.setTab(0);
  f.main3.setTab(1);
  for (auto* byDate : {&f.Option301[1], &f.Option303[1], &f.Option305[1]}) EXPECT_FALSE(byDate->Value());
  for (auto* allData : {&f.Option302[1], &f.Option304[1], &f.Option306[1]}) EXPECT_TRUE(allData->Value());
  for (auto* picker : {&f.DTPicker301[1], &f.DTPicker303[1], &f.DTPicker306[1]}) {
    // Picker serials count days, so 2.0 / 86400 allows two seconds of drift from Now.
    EXPECT_NEAR(picker->Value().serial, forms::Now().serial, 2.0 / 86400);
  }
  for (auto* box : {&f.Text313[1], &f.Text325[1], &f.Text337[1]}) EXPECT_EQ(box->Text(), "");
  EXPECT_EQ(f.Text113.Text(), "keep");
}

TEST_F(ZonesTest, ZoneNamesComeFromTheRowOfTheZone) {
  // No row for zone 2; zone 3's row is not the last one.
  db().patient(1, "Ann", "Lee").patient(3, "Cy", "Ng").patient(5, "Eve", "Oh");
  Form1& f = start();
  // Zone 2 has no patient row, so both name boxes end up empty rather than keeping another zone's
  // names.
  f.main3.setTab(1);
  EXPECT_EQ(f.fname2.Text(), "");
  EXPECT_EQ(f.lname2.Text(), "");
  // Zone 3 must match PatientID 3 even though the row for 5 follows it.
  f.main3.setTab(2);
  EXPECT_EQ(f.fname2.Text(), "Cy");
  EXPECT_EQ(f.lname2.Text(), "Ng");
  EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(ZonesTest, ChineseColumnHeadersFromTheStringTable) {
  struct Case {
    const char* lang;
    std::vector<std::string> headers;
  };
  for (const Case& c : std::vector<Case>{
           {"zh_TW.UTF-8", {"序號", "日期", "時間", "收縮壓", "舒張壓", "心跳"}},
           {"zh_CN.UTF-8", {"编号", "日期", "时间", "收缩压", "舒张压", "脉搏"}},
       }) {
    SCOPED_TRACE(c.lang);
    // Each language starts a fresh process with its own data folder, so one case's strings do not
    // reach the next.
    freshProcess();
    support::TempDataFolder own;
    own.writeLanguageMode("1");
    support::SystemLanguage language(c.lang);
    support::FixtureDb fixture(own.database());
    Reading r;
    r.zone = 2;
    // A single default reading in zone 2, which the grid shows as number 1.
    fixture.reading(r);
    Form1& f = start();
    f.main3.setTab(1);
    // On failure, the unexpected message box's prompt is printed.
    ASSERT_EQ(boxes.count(), 0u) << boxes.last().prompt;
    EXPECT_EQ(headers(f.DataGrid301[1]), c.headers);
    EXPECT_EQ(firstColumn(f.DataGrid301[1]), std::vector<std::string>{"1"});
  }
}

TEST_F(ZonesTest, ReloadTabNamesTheTabsAndLeavesTheZoneOnShow) {
  db().patient(1, "Ann", "Lee").patient(2, "Bo", "Ma").patient(3, "Cy", "Ng");
  Form1& f = start();
  f.main3.setTab(1);
  // The names are changed behind the form's back, so only reloadTab can bring them in.
  db().exec("UPDATE Pateintdata SET FirstName = 'Cyd' WHERE PatientID = 3");
  db().exec("UPDATE Pateintdata SET FirstName = '', LastName = '' WHERE PatientID = 1");
  f.reloadTab();
  EXPECT_EQ(f.main3.TabCaption(2), "Cyd");
  EXPECT_EQ(f.main3.TabCaption(0), "Ann") << "a user without names keeps the caption";
  // reloadTab renames the tabs but keeps tab 1 selected and zone 2 with its names.
  EXPECT_EQ(f.main3.Tab(), 1);
  EXPECT_TRUE(com::looseEquals(f.zone, 2));
  EXPECT_EQ(f.fname.toString(), "Bo");
  EXPECT_EQ(f.lname.toString(), "Ma");
  // reloadTab leaves Adodc2 on the whole patient table, ordered by PatientID.
  EXPECT_EQ(f.Adodc2.RecordSource, "SELECT * FROM Pateintdata ORDER BY `PatientID` ");
}

TEST_F(ZonesTest, OneZoneTabShowsTheNamesWithoutWritingThem) {
  db().settings(1).patient(1, "Ann", "Lee");
  Form1& f = start();
  ASSERT_TRUE(f.main1.Visible());
  f.main1.setCaption("Zone1");
  // With the caption "Zone1" the click shows that caption as the first name and an empty last
  // name. After the caption becomes "Typed", the names are loaded from the zone's row.
  f.main1_Click(0);
  EXPECT_EQ(f.fname2.Text(), "Zone1");
  EXPECT_EQ(f.lname2.Text(), "");
  f.main1.setCaption("Typed");
  f.main1_Click(0);
  EXPECT_EQ(f.fname2.Text(), "Ann");
  EXPECT_EQ(f.lname2.Text(), "Lee");
  EXPECT_EQ(f.Label23.Caption(), "zone1");
  f.main3.setTab(1);  // a later move of the zone-user control writes nothing either
  // None of these clicks or moves may write the shown names back to Pateintdata.
  EXPECT_EQ(db().column("SELECT FirstName FROM Pateintdata WHERE PatientID = 1"), std::vector<std::string>{"Ann"});
}

TEST_F(ZonesTest, AMouseClickOnTheOnlyTabOfTheOneZoneLayoutRunsItsHandler) {
  db().settings(1).patient(1, "Ann", "Lee");
  Form1& f = start();
  ASSERT_TRUE(f.main1.Visible());
  f.main1.setCaption("Typed");
  // Emptying fname2 first shows that the real click, and not leftover text, filled it.
  f.fname2.setText("");
  QTabBar* bar = qobject_cast<QTabWidget*>(f.main1.widget())->tabBar();
  // A real mouse click on the tab's centre, since clicking the only, already-current tab changes
  // no index.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  EXPECT_EQ(f.fname2.Text(), "Ann");
  EXPECT_EQ(f.lname2.Text(), "Lee");
  EXPECT_EQ(f.main1.Tab(), 0);
  EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(ZonesTest, APickerClickSelectsItsGroupsByDateOption) {
  Form1& f = start();
  struct Case {
    forms::DTPicker* picker;
    forms::OptionButton* byDate;
    forms::OptionButton* allData;
  };
  // The cases cover the one-zone pickers and an indexed picker from each of the two- and
  // three-zone groups.
  for (const Case& c : std::vector<Case>{{&f.DTPicker106, &f.Option105, &f.Option106},
                                         {&f.DTPicker101, &f.Option101, &f.Option102},
                                         {&f.DTPicker204[1], &f.Option203[1], &f.Option204[1]},
                                         {&f.DTPicker304[2], &f.Option303[2], &f.Option304[2]},
                                         {&f.DTPicker305[0], &f.Option305[0], &f.Option306[0]}}) {
    SCOPED_TRACE(c.picker->Name() + "(" + std::to_string(c.picker->Index()) + ")");
    // Every group starts on its all-data option.
    ASSERT_TRUE(c.allData->Value());
    c.picker->click();
    EXPECT_TRUE(c.byDate->Value());
    EXPECT_FALSE(c.allData->Value());
  }
  // Clicking pickers 2 and 0 of Option303/304 must leave group 1 as it was.
  EXPECT_TRUE(f.Option303[1].Value() == false && f.Option304[1].Value()) << "other tabs are untouched";
}

TEST_F(ZonesTest, AFailingSwitchIsReportedAndTheWindowStaysUsable) {
  Form1& f = start();
  // Renaming the readings table makes the zone query fail.
  db().exec("ALTER TABLE bloodpresure RENAME TO gone");
  forms::Screen.setMousePointer(forms::vbDefault);
  f.main3.setTab(2);
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().title, "Message!!!");
  // rfind with position 0 tests that the prompt starts with "Run-time error".
  EXPECT_EQ(boxes.last().prompt.rfind("Run-time error", 0), 0u);
  EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);
  // With the table restored, the next switch must work with no box.
  db().exec("ALTER TABLE gone RENAME TO bloodpresure");
  boxes.clear();
  f.main3.setTab(0);
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_EQ(f.Label23.Caption(), "zone1");
}

}  // namespace
