// The SQL texts the windows send, word for word, against a small database.

#include "AdoFixture.h"

namespace adotest {
namespace {

// Each test starts from the same seeded database.
class WindowTexts : public AdoTest {
 protected:
  void SetUp() override {
    AdoTest::SetUp();
    seed();
  }

  // The readings list text of the main window for zone 1, with the column
  // headers of one language; the two-zone layout writes the time alias bare.
  static std::string readingsText(const Strings& h, bool bareTimeAlias = false) {
    // Every alias follows its original column name; only Number, Date and (unless bareTimeAlias)
    // Time get backtick-quoted aliases, while Systolic, Diastolic and Pulse always take bare ones.
    std::string s = "SELECT `Number` as `" + h[0] + "` , `Date` as `" + h[1];
    s += bareTimeAlias ? "`, `Time` as " + h[2] + ",`Systolic` as " : "`, `Time` as `" + h[2] + "`,`Systolic` as ";
    s += h[3] + ",`Diastolic` as " + h[4] + ",`Pulse`  as " + h[5];
    s += " From bloodpresure Where Remark like 1 ORDER BY `Number`desc, `Date`desc, `Time`desc ";
    return s;
  }
};

// Opens the controls the main window binds at startup and checks the field names, counts and
// values each of them returns.
TEST_F(WindowTexts, StartupControls) {
  ado::Adodc staging, settings, stats, users, readings;
  bind(staging, "SELECT * FROM savedata");
  EXPECT_EQ(fieldNames(staging.Recordset()), (Strings{"Number", "Date", "Time", "Systolic", "Diastolic", "Pulse", "Remark"}));
  // The staging table holds three seeded rows.
  EXPECT_EQ(staging.Recordset().RecordCount(), 3);

  bind(settings, "SELECT * FROM usernumber");
  auto& s = settings.Recordset();
  ASSERT_FALSE(s.BOF());
  EXPECT_EQ(s.Fields("UserNumber").Value(), com::Variant(3));
  EXPECT_EQ(s.Fields("MemType").Value(), com::Variant(7));
  EXPECT_EQ(s.Fields("total").Value(), com::Variant(80));
  EXPECT_EQ(s.Fields("full").Value(), com::Variant(0));

  // Seven rows across all zones; the next text narrows them to the five of zone 1.
  bind(stats, "SELECT `Number`,`FirstName`,`LastName`, `Date1`, `Time`,Systolic,Diastolic,Pulse From bloodpresure1 ORDER BY `Date1`desc, `Time`desc ");
  EXPECT_EQ(stats.Recordset().RecordCount(), 7);
  bind(stats, "SELECT `Number`,`FirstName`,`LastName`, `Date1`, `Time`,Systolic,Diastolic,Pulse From bloodpresure1 Where Remark like 1 ORDER BY `Date1`desc, `Time`desc ");
  stats.Refresh();
  auto& st = stats.Recordset();
  EXPECT_EQ(fieldNames(st), (Strings{"Number", "FirstName", "LastName", "Date1", "Time", "Systolic", "Diastolic", "Pulse"}));
  EXPECT_EQ(column(st, 0), (Strings{"5", "3", "4", "2", "1"}));
  // Date1 reads as text in the form mm/dd/yyyy while its Value is a Date, as the following checks
  // show.
  EXPECT_EQ(column(st, 3), (Strings{"03/10/2004", "03/05/2004", "03/05/2004", "03/02/2004", "03/01/2004"}));
  const com::Variant date1 = st.Fields("Date1").Value();
  ASSERT_EQ(date1.type(), com::Variant::Type::Date);
  EXPECT_EQ(*date1.dateIf(), com::makeDate(2004, 3, 10));
  // Systolic keeps its leading zeros as text, e.g. "098" in the readings below, so 131 comes back
  // as the string "131".
  EXPECT_EQ(st.cell(0, 5), com::Variant("131"));

  bind(users, "SELECT * FROM Pateintdata ORDER BY `PatientID` ");
  // Rows come back ordered by PatientID; column 1 is FirstName.
  EXPECT_EQ(column(users.Recordset(), 1), (Strings{"Ann", "Bob", "Zone3"}));
  EXPECT_EQ(users.Recordset().Fields("LastName").Value(), com::Variant("Lee"));

  bind(readings, "SELECT `Number`, `Date`, `Time`,Systolic,Diastolic,Pulse From bloodpresure Where Remark like 1 ORDER BY `Number`desc, `Date`desc, `Time`desc ");
  auto& r = readings.Recordset();
  EXPECT_EQ(column(r, 0), (Strings{"5", "4", "3", "2", "1"}));
  EXPECT_EQ(column(r, 3), (Strings{"131", "152", "152", "098", "120"}));
  // The column helper gives texts, but the field's Value is the integer 5.
  EXPECT_EQ(r.Fields("Number").Value(), com::Variant(5));
}

TEST_F(WindowTexts, LocalisedReadingsHeaders) {
  const Strings english{"Number", "Date", "Time", "Systolic", "Diastolic", "Pulse"};
  const Strings traditional{"序號", "日期", "時間", "收縮壓", "舒張壓", "心跳"};
  const Strings simplified{"编号", "日期", "时间", "收缩压", "舒张压", "脉搏"};
  // Six runs: three languages times both alias styles; the field names must match the headers
  // exactly, non-ASCII ones included, and a field can be looked up by its localised name.
  for (const Strings* h : {&english, &traditional, &simplified}) {
    for (bool bare : {false, true}) {
      ado::Adodc readings;
      bind(readings, readingsText(*h, bare));
      auto& r = readings.Recordset();
      EXPECT_EQ(fieldNames(r), *h);
      EXPECT_EQ(column(r, 0), (Strings{"5", "4", "3", "2", "1"}));
      EXPECT_EQ(column(r, 2), (Strings{"12:05 AM", "7:15 AM", "9:00 PM", "12:30 PM", "8:05 AM"}));
      EXPECT_EQ(r.Fields((*h)[3]).Value(), com::Variant("131"));
    }
  }
}

// The texts the save window binds: staged rows newest first, stored rows of zone 1 oldest first,
// through the view and the table.
TEST_F(WindowTexts, SaveWindowControls) {
  const std::string z = "1";
  ado::Adodc staged, storedView, stagedAll, storedTable;
  bind(staged, "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse from savedata ORDER BY `Number`desc, `Date`desc, `Time`desc ");
  EXPECT_EQ(column(staged.Recordset(), 0), (Strings{"3", "2", "1"}));
  bind(storedView, "SELECT `Number`, `FirstName`, `LastName`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark FROM Bloodpresure1 WHERE Remark = '" + z + "' ORDER BY `Number`, `Date`, `Time` ");
  EXPECT_EQ(column(storedView.Recordset(), 0), (Strings{"1", "2", "3", "4", "5"}));
  // A set read from the bloodpresure1 view must still accept writes.
  EXPECT_TRUE(storedView.Recordset().Updatable());
  bind(stagedAll, "SELECT * from savedata ORDER BY `Number`, `Date`, `Time` ");
  // A grid reads these columns by position: Date, Time, Systolic, Diastolic.
  EXPECT_EQ(stagedAll.Recordset().cellText(0, 1), "03/09/2004");
  EXPECT_EQ(stagedAll.Recordset().cellText(0, 2), "8:00 AM");
  // Column 4 is Diastolic, whose text keeps its leading zero.
  EXPECT_EQ(stagedAll.Recordset().cellText(0, 4), "079");
  bind(storedTable, "SELECT `Number`, `FirstName`, `LastName`, `Date`, `Time`, Systolic, Diastolic, Pulse,Remark FROM Bloodpresure WHERE Remark = '" + z + "' ORDER BY `Number`, `Date`, `Time` ");
  // Row 4 is the last of the five rows of zone 1 in ascending order, the 03/10/2004 reading.
  EXPECT_EQ(storedTable.Recordset().cellText(4, 3), "03/10/2004");
  EXPECT_EQ(storedTable.Recordset().RecordCount(), 5);

  // Nothing new: empty the staging table through the ascending control.
  auto& rs = stagedAll.Recordset();
  rs.MoveFirst();
  // Each pass deletes the current row and moves on; unless that move hit an end, it returns to the
  // first row, so the loop ends only when a move from the last remaining row reaches EOF.
  while (!rs.EOF()) {
    rs.Delete(ado::adAffectCurrent);
    rs.MoveNext();
    if (!rs.BOF() && !rs.EOF()) rs.MoveFirst();
  }
  stagedAll.Refresh();
  // A second refresh of an already emptied, unchanged set must still leave it both at BOF and at
  // EOF.
  stagedAll.Refresh();
  EXPECT_TRUE(rs.BOF());
  EXPECT_TRUE(rs.EOF());
  // The descending control on the same table is empty too, so the deletes reached the table.
  staged.Refresh();
  EXPECT_TRUE(staged.Recordset().BOF());
}

// The controls the save window refreshes when it closes, for zone 1.
TEST_F(WindowTexts, SaveEndingControls) {
  const std::string zoneText = "1";
  ado::Adodc spare, readings, stats;
  // Number descending but Date and Time ascending; with distinct Numbers the order is still 5 down
  // to 1.
  bind(spare, "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure WHERE ( Remark = '" + zoneText + "' ) ORDER BY `Number`desc, `Date`, `Time` ");
  EXPECT_EQ(column(spare.Recordset(), 0), (Strings{"5", "4", "3", "2", "1"}));
  bind(readings, "SELECT `Number`, `Date`, `Time`,Systolic,Diastolic,Pulse From bloodpresure WHERE ( Remark = '" + zoneText + "' ) ORDER BY `Number`desc, `Date`desc, `Time`desc ");
  readings.Refresh();
  EXPECT_EQ(fieldNames(readings.Recordset()), (Strings{"Number", "Date", "Time", "Systolic", "Diastolic", "Pulse"}));
  EXPECT_EQ(column(readings.Recordset(), 0), (Strings{"5", "4", "3", "2", "1"}));
  bind(stats, "SELECT `Number`, `FirstName`, `LastName`, `Date1`, `Time`,Systolic,Diastolic,Pulse From bloodpresure1 WHERE ( Remark = '" + zoneText + "' ) ORDER BY `Date1`desc, `Time`desc ");
  // Ordered by Date1 then Time: Number 3 and Number 4 share 03/05/2004, and 3 comes first.
  EXPECT_EQ(column(stats.Recordset(), 0), (Strings{"5", "3", "4", "2", "1"}));
}

TEST_F(WindowTexts, MaximumLists) {
  const std::string zone = "1";
  const std::string systolicA = "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure1 WHERE ( Remark = '";
  // Differs from systolicA only by a second space before WHERE.
  const std::string diastolicAllA = "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure1  WHERE ( Remark = '";
  ado::Adodc list;

  bind(list, systolicA + zone + "' ) AND ( Systolic1 = '" + "152" + "' ) ORDER BY `Number`desc, `Date`desc , `Time`desc ");
  list.Refresh();
  // Systolic1 compares the number without leading zeros as text.
  EXPECT_EQ(column(list.Recordset(), 0), (Strings{"4", "3"}));  // zone 2's 152 is not listed
  EXPECT_EQ(fieldNames(list.Recordset()), (Strings{"Number", "Date", "Time", "Systolic", "Diastolic", "Pulse"}));

  // The value goes in without leading zeros: "098" is listed as 98.
  bind(list, systolicA + zone + "' ) AND ( Systolic1 = '" + "98" + "' ) ORDER BY `Number`desc, `Date`desc , `Time`desc ");
  EXPECT_EQ(column(list.Recordset(), 0), (Strings{"2"}));

  // By date: both days of the span are included.
  bind(list, systolicA + zone + "' ) AND ( Systolic1 = '152' ) AND ( Date1 Between #" + "03/05/2004" + "# AND #" +
                 "03/05/2004" + "#) ORDER BY `Number`desc, `Date`desc, `Time`desc ");
  EXPECT_EQ(column(list.Recordset(), 0), (Strings{"4", "3"}));
  bind(list, systolicA + zone + "' ) AND ( Systolic1 = '120' ) AND ( Date1 Between #03/01/2004# AND #03/02/2004#) ORDER BY `Number`desc, `Date`desc, `Time`desc ");
  EXPECT_EQ(column(list.Recordset(), 0), (Strings{"1"}));
  bind(list, systolicA + zone + "' ) AND ( Systolic1 = '152' ) AND ( Date1 Between #03/06/2004# AND #03/10/2004#) ORDER BY `Number`desc, `Date`desc, `Time`desc ");
  // No 152 reading of zone 1 falls between 03/06 and 03/10, so the set is empty, at BOF and EOF at
  // once.
  EXPECT_TRUE(list.Recordset().BOF() && list.Recordset().EOF());

  bind(list, diastolicAllA + zone + "' ) AND ( Diastolic1 = '90' ) ORDER BY `Number`desc, `Date`desc, `Time`desc ");
  EXPECT_EQ(column(list.Recordset(), 0), (Strings{"3"}));
  bind(list, systolicA + zone + "' ) AND ( Diastolic1 = '88' ) AND ( Date1 Between #03/01/2004# AND #03/10/2004# ) ORDER BY `Number`desc, `Date`desc, `Time`desc ");
  // The systolicA text with a Diastolic1 condition: only Number 4 matches 88 in the range.
  EXPECT_EQ(column(list.Recordset(), 0), (Strings{"4"}));
}

// Deletes Number 3 of zone 1 and renumbers the rows after it, the way the delete dialog does.
TEST_F(WindowTexts, DeleteDialogOneReading) {
  ado::Adodc dialog;
  const std::string sql = "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark FROM Bloodpresure  WHERE ( Remark = '1' )  ORDER BY `Number` , `Date`, `Time`";
  bind(dialog, sql);
  auto& rs = dialog.Recordset();
  const long p = 3;
  long c = rs.RecordCount();
  rs.MoveFirst();
  while (rs.Bookmark().toInteger() != p) rs.MoveNext();
  rs.Delete(ado::adAffectCurrent);
  c = rs.RecordCount();
  ASSERT_EQ(c, 4);
  // Back to the row before the deleted one, Number 2.
  rs.MovePrevious();
  ASSERT_FALSE(rs.BOF());
  // Renumber the row before the deleted one and all after it; each move
  // writes the row it leaves.
  for (long i = p - 1; i <= c; ++i) {
    rs.Fields("Number") = com::Variant(i);
    rs.MoveNext();
  }
  EXPECT_TRUE(rs.EOF());
  dialog.Refresh();
  dialog.Refresh();
  EXPECT_EQ(column(rs, 0), (Strings{"1", "2", "3", "4"}));
  EXPECT_EQ(column(rs, 1), (Strings{"03/01/2004", "03/02/2004", "03/05/2004", "03/10/2004"}));
  // Number 3 at 9:00 PM is gone; the 7:15 AM reading of 03/05 is now Number 3.
  EXPECT_EQ(column(rs, 2), (Strings{"8:05 AM", "12:30 PM", "7:15 AM", "12:05 AM"}));

  // Zone 2 keeps its numbers.
  ado::Adodc other;
  // Renumbering touched only zone 1's rows.
  bind(other, "SELECT `Number` FROM Bloodpresure WHERE ( Remark = '2' ) ORDER BY `Number`");
  EXPECT_EQ(column(other.Recordset(), 0), (Strings{"1", "2"}));
}

// Deletes bookmarks 2 to 4 one by one, then numbers the two remaining rows (old 1 and 5) as 1 and
// 2.
TEST_F(WindowTexts, DeleteDialogRangeAndRenumber) {
  ado::Adodc dialog;
  bind(dialog, "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark FROM Bloodpresure  WHERE ( Remark = '1' )  ORDER BY `Number` , `Date`, `Time`");
  auto& rs = dialog.Recordset();
  const long a = 2, b = 4;
  rs.MoveFirst();
  while (rs.Bookmark().toInteger() != a) rs.MoveNext();
  // Bookmarks keep naming the rows as loaded, however many were deleted.
  while (rs.Bookmark().toInteger() != b) {
    rs.Delete(ado::adAffectCurrent);
    rs.MoveNext();
  }
  // The loop stops on bookmark 4 before deleting it, so the end of the range is deleted here.
  rs.Delete(ado::adAffectCurrent);
  dialog.Refresh();
  dialog.Refresh();
  ASSERT_EQ(rs.RecordCount(), 2);
  rs.MoveFirst();
  for (long i = 1; !rs.EOF(); ++i) {
    // Unlike the assignment in the test above, setValue is followed by an explicit Update for each
    // row.
    rs.Fields("Number").setValue(com::Variant(i));
    rs.Update();
    rs.MoveNext();
  }
  dialog.Refresh();
  EXPECT_EQ(column(rs, 0), (Strings{"1", "2"}));
  EXPECT_EQ(column(rs, 1), (Strings{"03/01/2004", "03/10/2004"}));
}

// Renames a zone's person in every reading of that zone and in the users table; the new last name
// holds an apostrophe, which must be stored as it is.
TEST_F(WindowTexts, ZoneEditorRename) {
  ado::Adodc users, zoneReadings;
  bind(users, "SELECT * FROM pateintdata ORDER BY PatientID");
  bind(zoneReadings, "SELECT `Number`,`FirstName`,`LastName`, `Date`, `Time`,`Systolic`,`Diastolic`,`Pulse`,Remark From bloodpresure Where (Remark = '" + std::string("1") + "' ) ORDER BY `Number` , `Date`, `Time`  ");
  auto& r = zoneReadings.Recordset();
  const std::string oldFirst = "Ann", oldLast = "Lee", newFirst = "Annie", newLast = "O'Neil";
  r.MoveFirst();
  while (!r.EOF()) {
    // Only rows whose first and last names both match are changed, and each one is written with
    // Update before moving on.
    if (r.Fields("FirstName").Value().toString() == oldFirst && r.Fields("LastName").Value().toString() == oldLast) {
      r.Fields("FirstName") = com::Variant(newFirst);
      r.Fields("LastName") = com::Variant(newLast);
      r.Update();
    }
    r.MoveNext();
  }
  auto& u = users.Recordset();
  u.MoveFirst();
  // The PatientID is written as text and reads back after the refresh as the integer 1.
  u.Fields("PatientID") = com::Variant("1");  // the zone box's text
  u.Fields("FirstName") = com::Variant(newFirst);
  u.Fields("LastName") = com::Variant(newLast);
  u.Update();
  users.Refresh();
  EXPECT_EQ(u.Fields("PatientID").Value(), com::Variant(1));
  EXPECT_EQ(u.Fields("LastName").Value(), com::Variant("O'Neil"));
  zoneReadings.Refresh();
  EXPECT_EQ(column(r, 1), (Strings(5, "Annie")));
  EXPECT_EQ(column(r, 2), (Strings(5, "O'Neil")));
  ado::Adodc other;
  // Zone 2's readings keep their old name.
  bind(other, "SELECT FirstName FROM bloodpresure WHERE Remark = '2'");
  EXPECT_EQ(column(other.Recordset(), 0), (Strings{"Bob", "Bob"}));
}

TEST_F(WindowTexts, ChartHourFilterAndReport) {
  ado::Adodc chart;
  // Time1 is minutes after midnight (12:05 PM gives 725 below), so 480 to 1020 spans 8:00 AM to
  // 5:00 PM: 8:05 AM (485) and 12:30 PM (750) are kept, while 7:15 AM (435), 9:00 PM (1260) and
  // 12:05 AM (5) fall outside.
  bind(chart, "SELECT `Number`, `FirstName`, `LastName`, `Date`, `Time`, Systolic, Diastolic, Pulse,Remark FROM Bloodpresure1 WHERE ( Remark = '1') AND ( Time1 between Cint('" + std::string("480") + "') AND Cint('" + "1020" + "') ) ORDER BY `Number`,`Date`, `Time` ");
  EXPECT_EQ(column(chart.Recordset(), 0), (Strings{"1", "2"}));
  bind(chart, "SELECT `Number`, `FirstName`, `LastName`, `Date`, `Time`, Systolic, Diastolic, Pulse,Remark FROM Bloodpresure1 WHERE ( Remark = '0') ORDER BY `Number`,`Date`, `Time` ");
  // No reading has Remark '0', so the chart set is empty.
  EXPECT_TRUE(chart.Recordset().BOF() && chart.Recordset().EOF());

  ado::Adodc report;
  bind(report, "SELECT FirstName, LastName, `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure WHERE ( Remark = '" + std::string("2") + "' ) ORDER BY `Number`desc, `Date`desc, `Time`desc ");
  EXPECT_EQ(column(report.Recordset(), 2), (Strings{"2", "1"}));
  // FieldName follows the selected order, so FirstName is field 0 and Number is column 2.
  EXPECT_EQ(report.Recordset().FieldName(0), "FirstName");
}

// Four hand-made readings check how the view derives its columns from the text ones.
TEST_F(WindowTexts, ComputedColumnsOfTheView) {
  engine().execute("DELETE FROM bloodpresure");
  add({1, "01/02/2005", "12:05 AM", "098", "060", 60, "3", "", ""});
  add({2, "01/02/2005", "12:05 PM", "100", "061", 60, "3", "", ""});
  add({3, "01/02/2005", "0:05 AM", "099", "062", 60, "3", "", ""});
  add({4, "01/02/2005", "11:59 PM", "250", "100", 60, "3", "", ""});
  ado::Adodc v;
  bind(v, "SELECT Time1, Systolic1, Diastolic1, Date1 FROM bloodpresure1 ORDER BY `Number`");
  auto& rs = v.Recordset();
  // Minutes after midnight: 12:05 AM and 0:05 AM both give 5, 12:05 PM gives 12 * 60 + 5 = 725,
  // and 11:59 PM gives 23 * 60 + 59 = 1439.
  EXPECT_EQ(column(rs, 0), (Strings{"5", "725", "5", "1439"}));
  // Leading zeros are dropped: "098" becomes 98 and "060" becomes 60.
  EXPECT_EQ(column(rs, 1), (Strings{"98", "100", "99", "250"}));
  EXPECT_EQ(column(rs, 2), (Strings{"60", "61", "62", "100"}));
  EXPECT_EQ(rs.cell(0, 3), com::Variant(com::makeDate(2005, 1, 2)));
  // The text in column 0 is "5", but the cell is the integer 5.
  EXPECT_EQ(rs.cell(0, 0), com::Variant(5));
}

}  // namespace
}  // namespace adotest
