// Record-set cursor, reading and writing, as the windows use them.

#include <sqlite3.h>

#include <functional>

#include "AdoFixture.h"

namespace adotest {
namespace {

using com::Variant;

// Fixture for every test here: the base setup runs first and seed() follows, so each test starts
// from the same seeded rows. For example, zone '1' of bloodpresure holds Numbers 1 to 5 and zone
// '2' holds Numbers 1 and 2.
class RecordsetTest : public AdoTest {
 protected:
  void SetUp() override {
    AdoTest::SetUp();
    seed();
  }
};

// A filter that matches nothing still reports the 13 columns of SELECT *, but the cursor sits at
// BOF and EOF at once with a count of zero. Every move, a field read and Delete then raise
// NoCurrentRecord instead of returning.
TEST_F(RecordsetTest, EmptyResultIsBofAndEof) {
  ado::Adodc a;
  bind(a, "SELECT * FROM bloodpresure WHERE Remark = '9'");
  auto& rs = a.Recordset();
  EXPECT_TRUE(rs.BOF());
  EXPECT_TRUE(rs.EOF());
  EXPECT_EQ(rs.RecordCount(), 0);
  EXPECT_EQ(rs.FieldCount(), 13);
  // errorOf runs the lambda and returns the error number it raised, or 0 when it ran through, as
  // the later comparisons with 0 show.
  EXPECT_EQ(errorOf([&] { rs.MoveFirst(); }), com::err::NoCurrentRecord);
  EXPECT_EQ(errorOf([&] { rs.MoveLast(); }), com::err::NoCurrentRecord);
  EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), com::err::NoCurrentRecord);
  EXPECT_EQ(errorOf([&] { rs.MovePrevious(); }), com::err::NoCurrentRecord);
  EXPECT_EQ(errorOf([&] { rs.Fields("Number").Value(); }), com::err::NoCurrentRecord);
  EXPECT_EQ(errorOf([&] { rs.Delete(); }), com::err::NoCurrentRecord);
}

// With a single row, MoveNext from it lands on EOF and MovePrevious lands on BOF without raising.
// MoveFirst and MoveLast recover from either end because the set is not empty.
TEST_F(RecordsetTest, OneRowMoves) {
  ado::Adodc a;
  bind(a, "SELECT `Number` FROM bloodpresure WHERE Remark = '2' AND `Number` = 2");
  auto& rs = a.Recordset();
  ASSERT_EQ(rs.RecordCount(), 1);
  EXPECT_FALSE(rs.BOF());
  EXPECT_FALSE(rs.EOF());
  // The navigation buttons' moves: first, next, first; last, previous, last.
  rs.MoveFirst();
  rs.MoveNext();
  EXPECT_TRUE(rs.EOF());
  rs.MoveFirst();
  // The lower-case "number" still finds the `Number` column.
  EXPECT_EQ(rs.Fields("number").Value(), Variant(2));
  rs.MoveLast();
  rs.MovePrevious();
  EXPECT_TRUE(rs.BOF());
  EXPECT_FALSE(rs.EOF());
  rs.MoveLast();
  // Positions count from 1, so the only row is position 1.
  EXPECT_EQ(rs.AbsolutePosition(), 1);
}

TEST_F(RecordsetTest, MovesPastTheEndsRaise3021) {
  ado::Adodc a;
  bind(a, "SELECT `Number` FROM bloodpresure WHERE Remark = '1' ORDER BY `Number`");
  auto& rs = a.Recordset();
  EXPECT_EQ(rs.Fields("Number").Value(), Variant(1));
  // One step before the first row is allowed and gives BOF at position 0. A second step raises,
  // and so does asking for a bookmark with no current row.
  rs.MovePrevious();
  EXPECT_TRUE(rs.BOF());
  EXPECT_EQ(rs.AbsolutePosition(), 0);
  EXPECT_EQ(errorOf([&] { rs.MovePrevious(); }), com::err::NoCurrentRecord);
  EXPECT_EQ(errorOf([&] { rs.Bookmark(); }), com::err::NoCurrentRecord);
  rs.MoveLast();
  EXPECT_EQ(rs.Fields("Number").Value(), Variant(5));
  rs.MoveNext();
  EXPECT_TRUE(rs.EOF());
  // EOF reports position RecordCount() + 1: with 5 rows that is 6, and a further MoveNext raises.
  EXPECT_EQ(rs.AbsolutePosition(), 6);
  EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), com::err::NoCurrentRecord);
  EXPECT_EQ(errorOf([&] { rs.Fields("Number").Value(); }), com::err::NoCurrentRecord);
  // With the rows ordered 1 to 5, position 3 holds Number 3. Its bookmark brings the cursor back
  // to that row after MoveFirst.
  rs.setAbsolutePosition(3);
  EXPECT_EQ(rs.Fields("Number").Value(), Variant(3));
  const Variant mark = rs.Bookmark();
  rs.MoveFirst();
  rs.setBookmark(mark);
  EXPECT_EQ(rs.Fields("Number").Value(), Variant(3));
}

// Name lookup ignores case, but Name() returns the spelling from the select list. FieldIndex
// answers -1 for an unknown name, whereas Fields raises adErrItemNotFound, both for a name and for
// an index past the two columns.
TEST_F(RecordsetTest, FieldNamesAreCaseInsensitiveAndUnknownOnesRaise) {
  ado::Adodc a;
  bind(a, "SELECT `Number`, FirstName FROM bloodpresure WHERE Remark = '1' ORDER BY `Number`");
  auto& rs = a.Recordset();
  EXPECT_EQ(rs.Fields("NUMBER").Value(), Variant(1));
  EXPECT_EQ(rs.Fields("firstname").Name(), "FirstName");
  EXPECT_EQ(rs.FieldIndex("nope"), -1);
  EXPECT_EQ(errorOf([&] { rs.Fields("nope"); }), ado::adErrItemNotFound);
  EXPECT_EQ(errorOf([&] { rs.Fields(7); }), ado::adErrItemNotFound);
}

TEST_F(RecordsetTest, ValuesAndDisplayTexts) {
  // The row is inserted into the table and read back through bloodpresure1, which adds Date1 and
  // Time beside the stored columns. With Date NULL, Date1 reads NULL too.
  engine().execute("INSERT INTO bloodpresure (Number, Date, Systolic, Pulse, Remark) VALUES (9, NULL, '100', 70.5, '4')");
  ado::Adodc a;
  bind(a, "SELECT `Number`, `Date`, Date1, Time, Pulse FROM bloodpresure1 WHERE Remark = '4'");
  auto& rs = a.Recordset();
  // cell, cellText and cellType read by row and column index and do not move the cursor.
  EXPECT_EQ(rs.cell(0, 0), Variant(9));
  EXPECT_TRUE(rs.cell(0, 1).isNull());
  EXPECT_TRUE(rs.cell(0, 2).isNull());
  // A NULL cell displays as an empty text.
  EXPECT_EQ(rs.cellText(0, 1), "");
  EXPECT_EQ(rs.cellText(0, 2), "");
  // Pulse keeps the real 70.5, and its display text is "70.5".
  EXPECT_EQ(rs.cell(0, 4), Variant(70.5));
  EXPECT_EQ(rs.cellText(0, 4), "70.5");
  EXPECT_EQ(rs.cellType(0, 0), Variant::Type::Integer);
  // No Time was inserted, so column 3 has type Null.
  EXPECT_EQ(rs.cellType(0, 3), Variant::Type::Null);
  // Only row 0 matches, so row index 1 raises SubscriptOutOfRange rather than NoCurrentRecord.
  EXPECT_EQ(errorOf([&] { rs.cell(1, 0); }), com::err::SubscriptOutOfRange);
}

// The display text read without a copy is the display text, for every
// kind of cell; a view of a stored text outlives the next use of scratch.
TEST_F(RecordsetTest, DisplayTextsReadInPlaceAreTheDisplayTexts) {
  // Column v has no declared type, so it holds integers, reals, texts, an empty text, NULL and a
  // blob. Column d is DATE and holds valid and invalid date texts. Together they cover each
  // display path.
  engine().execute(
      "CREATE TABLE kinds (k TEXT, v, d DATE);"
      "INSERT INTO kinds VALUES"
      " ('integer', 120, '2024-01-05'), ('negative', -9223372036854775807, '2024-02-29 07:30'),"
      " ('real', 70.5, '2024-01-05 07:30:15'), ('large real', 1e300, '2023-02-29'), ('text', ' 098 ', '01/05/2024'),"
      " ('empty', '', ''), ('null', NULL, NULL), ('blob', X'313335', 'yesterday'), ('date-like', '2024-01-05', '2024-13-45')");
  ado::Adodc a;
  bind(a, "SELECT k, v, d FROM kinds");
  const ado::Recordset& rs = a.Recordset();
  ASSERT_EQ(rs.RecordCount(), 9);
  std::string scratch;
  for (long row = 0; row < rs.RecordCount(); ++row) {
    for (int column = 0; column < rs.FieldCount(); ++column) {
      // The trace names the row by its kind in column 0, so a failure points to the cell.
      SCOPED_TRACE(rs.cellText(row, 0) + " column " + std::to_string(column));
      // The three-argument cellText returns a view that points either into scratch or into the
      // record set's own stored text.
      const std::string_view inPlace = rs.cellText(row, column, scratch);
      EXPECT_EQ(inPlace, rs.cellText(row, column));
      // When the view does not point into scratch, the test overwrites scratch with another cell.
      // The view must be unchanged, which shows it does not share scratch's memory.
      if (inPlace.data() != scratch.data()) {
        const std::string before(inPlace);
        rs.cellText(0, 1, scratch);
        EXPECT_EQ(inPlace, before);
      }
    }
  }
  // Row 0 stored '2024-01-05' in the DATE column, and its display text is month/day/year.
  EXPECT_EQ(rs.cellText(0, 2, scratch), "01/05/2024");
  // Row 6 is the 'null' row, and its v column displays as an empty text.
  EXPECT_EQ(rs.cellText(6, 1, scratch), "");
  // Nine rows have indexes 0 to 8, so row 9 raises.
  EXPECT_EQ(errorOf([&] { rs.cellText(9, 0, scratch); }), com::err::SubscriptOutOfRange);
}

// savedata starts with three rows. Each AddNew…Update pair appends one, so the count becomes 5.
TEST_F(RecordsetTest, StagingThroughTheStagingControl) {
  ado::Adodc staging;
  bind(staging, "SELECT * FROM savedata");
  auto& rs = staging.Recordset();
  // The loop counts down, so the row added last is Number 4, and the cursor stays on it after
  // Update.
  for (int n = 5; n >= 4; --n) {
    rs.AddNew();
    rs.Fields("number") = Variant(n);
    rs.Fields("Date") = Variant("03/2" + std::to_string(n) + "/2004");
    rs.Fields("Time") = Variant("8:0" + std::to_string(n) + " AM");
    rs.Fields("Systolic") = Variant("099");
    rs.Fields("Diastolic") = Variant("070");
    rs.Fields("Pulse") = Variant(60 + n);
    rs.Fields("Remark") = Variant("01");
    rs.Update();
  }
  EXPECT_EQ(rs.RecordCount(), 5);
  EXPECT_EQ(rs.Fields("Number").Value(), Variant(4));
  // Two Refresh calls in a row reload without raising.
  staging.Refresh();
  staging.Refresh();
  ado::Adodc check;
  // `Number`desc with no space still parses. column() collects a column's display texts in row
  // order.
  bind(check, "SELECT * from savedata ORDER BY `Number`desc");
  EXPECT_EQ(column(check.Recordset(), 0), (Strings{"5", "4", "3", "2", "1"}));
  EXPECT_EQ(column(check.Recordset(), 6), (Strings{"01", "01", "01", "01", "01"}));
  // The text "099" keeps its leading zero in savedata.
  EXPECT_EQ(check.Recordset().cellText(0, 3), "099");
}

TEST_F(RecordsetTest, AddNewThroughTheStoredQuery) {
  ado::Adodc stored;
  bind(stored, "SELECT `Number`, `FirstName`, `LastName`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark FROM Bloodpresure1 WHERE Remark = '1' ORDER BY `Number`, `Date`, `Time` ");
  auto& rs = stored.Recordset();
  int resets = 0, moves = 0;
  // onReset listeners run when the set is reloaded, and onMove listeners run when the cursor
  // moves.
  rs.onReset([&] { ++resets; });
  rs.onMove([&] { ++moves; });
  rs.AddNew();
  // AddNew enters edit mode with every field NULL until it is assigned.
  EXPECT_TRUE(rs.EditMode());
  EXPECT_TRUE(rs.Fields("Number").Value().isNull());
  rs.Fields("number") = Variant("6");  // texts, as the save window copies them from a grid
  rs.Fields("FirstName") = Variant("Ann");
  // The apostrophe must reach the table unchanged.
  rs.Fields("LastName") = Variant("D'Arcy");
  rs.Fields("Date") = Variant("03/11/2004");
  rs.Fields("Time") = Variant("6:45 PM");
  rs.Fields("Systolic") = Variant("125");
  rs.Fields("Diastolic") = Variant("081");
  rs.Fields("Pulse") = Variant("69");
  rs.Fields("Remark") = Variant("1");
  // A pending assignment reads back before Update writes it.
  EXPECT_EQ(rs.Fields("LastName").Value(), Variant("D'Arcy"));
  rs.Update();
  EXPECT_FALSE(rs.EditMode());
  // Updating a new row reloads the set once and moves the cursor at least twice. The cursor ends
  // on the new row at position 6, after the five seeded rows.
  EXPECT_EQ(resets, 1);
  EXPECT_GE(moves, 2);
  EXPECT_EQ(rs.RecordCount(), 6);
  EXPECT_EQ(rs.AbsolutePosition(), 6);
  EXPECT_EQ(rs.Fields("Number").Value(), Variant(6));  // stored as a number
  EXPECT_EQ(rs.Fields("Pulse").Value(), Variant(69));
  // Diastolic keeps the text "081", leading zero included.
  EXPECT_EQ(rs.Fields("Diastolic").Value(), Variant("081"));

  ado::Adodc check;
  // The view derives its columns from what was written. Date1 becomes the date of "03/11/2004".
  // Time1 counts minutes since midnight, so 6:45 PM is 18*60+45 = 1125. Diastolic1 drops the
  // leading zero.
  bind(check, "SELECT `Number`, LastName, Date1, Time1, Diastolic1 FROM bloodpresure1 WHERE Remark = '1' AND `Number` = 6");
  auto& c = check.Recordset();
  ASSERT_EQ(c.RecordCount(), 1);
  EXPECT_EQ(c.Fields("LastName").Value(), Variant("D'Arcy"));
  EXPECT_EQ(c.Fields("Date1").Value(), Variant(com::makeDate(2004, 3, 11)));
  EXPECT_EQ(c.Fields("Time1").Value(), Variant(18 * 60 + 45));
  EXPECT_EQ(c.Fields("Diastolic1").Value(), Variant("81"));
}

TEST_F(RecordsetTest, AddNewThroughTheViewShowsComputedColumns) {
  ado::Adodc stats;
  // Zone '3' has no rows, so the set opens at BOF.
  bind(stats, "SELECT `Number`, Date1, Systolic1 FROM bloodpresure1 WHERE Remark = '3'");
  auto& rs = stats.Recordset();
  EXPECT_TRUE(rs.BOF());
  // A record set that was never opened reports that it cannot be written.
  EXPECT_EQ(ado::Recordset().Updatable(), false);
  rs.AddNew();
  rs.Fields("Number") = Variant(1);
  rs.Update();
  EXPECT_EQ(rs.RecordCount(), 1);
  // Only Number was written, so the derived Date1 is NULL and cannot be assigned
  // (adErrNotUpdatable).
  EXPECT_TRUE(rs.Fields("Date1").Value().isNull());
  EXPECT_EQ(errorOf([&] { rs.Fields("Date1") = Variant("x"); }), ado::adErrNotUpdatable);
}

TEST_F(RecordsetTest, UpdateOfAnExistingRow) {
  ado::Adodc a;
  bind(a, "SELECT `Number`, `Date`, Date1, Systolic FROM bloodpresure1 WHERE Remark = '2' ORDER BY `Number`");
  auto& rs = a.Recordset();
  // Assigning to the current row without AddNew edits that row in place, and the pending value
  // reads back before Update.
  rs.MoveLast();
  rs.Fields("Date") = Variant("12/31/2003");
  rs.Fields("Systolic") = Variant("141");
  EXPECT_EQ(rs.Fields("Systolic").Value(), Variant("141"));
  rs.Update();
  // After Update the view's Date1 follows the new Date, and the cursor stays at position 2 of 2.
  EXPECT_EQ(rs.Fields("Date1").Value(), Variant(com::makeDate(2003, 12, 31)));
  EXPECT_EQ(rs.RecordCount(), 2);
  EXPECT_EQ(rs.AbsolutePosition(), 2);

  // A table's field behind an alias writes its own column.
  ado::Adodc t;
  // The cursor opens on the first row, so the assignment through the alias writes Systolic of zone
  // '2''s Number 1.
  bind(t, "SELECT `Number` as `序號`, Systolic as 收縮壓 FROM bloodpresure WHERE Remark = '2' ORDER BY `Number`");
  t.Recordset().Fields("收縮壓") = Variant("150");
  t.Recordset().Update();
  ado::Adodc check;
  bind(check, "SELECT Systolic, `Date` FROM bloodpresure WHERE Remark = '2' ORDER BY `Number`");
  // The first row carries the write through the alias, and the second row carries the earlier
  // write through the view.
  EXPECT_EQ(column(check.Recordset(), 0), (Strings{"150", "141"}));
  EXPECT_EQ(column(check.Recordset(), 1), (Strings{"03/03/2004", "12/31/2003"}));

  // CancelUpdate drops pending assignments.
  auto& c = check.Recordset();
  c.Fields("Systolic") = Variant("1");
  // CancelUpdate drops the pending "1", so the stored "150" reads back.
  c.CancelUpdate();
  EXPECT_EQ(c.Fields("Systolic").Value(), Variant("150"));
}

TEST_F(RecordsetTest, DateValuesAreStoredAsDateText) {
  ado::Adodc a;
  bind(a, "SELECT * FROM savedata ORDER BY `Number`");
  // A date value assigned to a text date column is stored as year-month-day text. savedata then
  // displays that stored text unchanged.
  a.Recordset().Fields("Date") = Variant(com::makeDate(2004, 7, 9));
  a.Recordset().Update();
  EXPECT_EQ(a.Recordset().cellText(0, 1), "2004-07-09");
}

TEST_F(RecordsetTest, DeleteLoopsEmptyTheTable) {
  ado::Adodc a;
  // Shutdown: first row; while not past the last: delete, next.
  bind(a, "SELECT * FROM savedata");
  auto& rs = a.Recordset();
  rs.MoveFirst();
  // Each Delete leaves the cursor on the removed row's place, and MoveNext steps to the next
  // survivor until EOF.
  while (!rs.EOF()) {
    rs.Delete(ado::adAffectCurrent);
    rs.MoveNext();
  }
  // Refresh re-reads the now empty table, giving BOF and EOF together.
  a.Refresh();
  EXPECT_TRUE(rs.BOF() && rs.EOF());

  // Save's emptying: while neither at the start nor at the end.
  bind(a, "SELECT * FROM bloodpresure WHERE Remark = '1'");
  rs.MoveFirst();
  while (!rs.BOF() && !rs.EOF()) {
    rs.Delete(ado::adAffectCurrent);
    rs.MoveNext();
  }
  // The count drops with each Delete, before any Refresh.
  EXPECT_EQ(rs.RecordCount(), 0);
  a.Refresh();
  EXPECT_TRUE(rs.BOF() && rs.EOF());

  // Removing from the end through the view: last row; delete, previous.
  bind(a, "SELECT `Number` FROM Bloodpresure1 WHERE Remark = '2' ORDER BY `Number`");
  // Zone '2' has two rows. Deleting the last one and stepping back, twice, ends before the first
  // row.
  rs.MoveLast();
  for (int k = 0; k < 2; ++k) {
    rs.Delete(ado::adAffectCurrent);
    rs.MovePrevious();
  }
  EXPECT_TRUE(rs.BOF());
  a.Refresh();
  EXPECT_TRUE(rs.BOF() && rs.EOF());
  ado::Adodc all;
  bind(all, "SELECT count(*) FROM bloodpresure");
  // Zones '1' and '2' were all of bloodpresure, so its count is now 0. A count(*) select cannot be
  // written.
  EXPECT_EQ(all.Recordset().cell(0, 0), Variant(0));
  EXPECT_FALSE(all.Recordset().Updatable());
}

TEST_F(RecordsetTest, DeleteKeepsTheNeighbours) {
  ado::Adodc a;
  bind(a, "SELECT `Number` FROM bloodpresure WHERE Remark = '1' ORDER BY `Number`");
  auto& rs = a.Recordset();
  // Rows are ordered 1 to 5, so position 3 is Number 3.
  rs.setAbsolutePosition(3);
  rs.Delete();
  EXPECT_EQ(rs.RecordCount(), 4);
  // After Delete the cursor stays on the removed row: fields read NULL, while Bookmark and
  // assignment raise NoCurrentRecord.
  EXPECT_TRUE(rs.Fields("Number").Value().isNull());
  EXPECT_EQ(errorOf([&] { rs.Bookmark(); }), com::err::NoCurrentRecord);
  EXPECT_EQ(errorOf([&] { rs.Fields("Number") = Variant(1); }), com::err::NoCurrentRecord);
  // From the gap, MoveNext reaches Number 4. Deleting it and stepping back reaches Number 2, which
  // leaves 1, 2 and 5.
  rs.MoveNext();
  EXPECT_EQ(rs.Fields("Number").Value(), Variant(4));
  rs.Delete();
  rs.MovePrevious();
  EXPECT_EQ(rs.Fields("Number").Value(), Variant(2));
  EXPECT_EQ(column(rs, 0), (Strings{"1", "2", "5"}));
}

TEST_F(RecordsetTest, ApostrophesThroughParametersAndAddNew) {
  ado::Adodc a;
  a.ConnectionString = connectionText;
  // Values passed for ? placeholders keep their apostrophes without any quoting.
  a.Execute("UPDATE Pateintdata SET LastName = ? WHERE PatientID = ?", {Variant("O'Brien"), Variant(1)});
  a.RecordSource = "SELECT * FROM Pateintdata WHERE LastName = ?";
  // Parameters fill the ? of RecordSource when Refresh runs the query.
  a.Parameters = {Variant("O'Brien")};
  a.Refresh();
  ASSERT_EQ(a.Recordset().RecordCount(), 1);
  EXPECT_EQ(a.Recordset().Fields("PatientID").Value(), Variant(1));

  a.Recordset().AddNew();
  a.Recordset().Fields("PatientID") = Variant(4);
  a.Recordset().Fields("FirstName") = Variant("Ma'ry");
  a.Recordset().Fields("LastName") = Variant("O'Brien");
  a.Recordset().Update();
  a.Refresh();
  // Column 1 is FirstName. Both patients now have the LastName O'Brien.
  EXPECT_EQ(column(a.Recordset(), 1), (Strings{"Ann", "Ma'ry"}));
}

TEST_F(RecordsetTest, MissingTableRaisesAndLeavesAnEmptySet) {
  ado::Adodc a;
  bind(a, "SELECT * FROM savedata");
  a.RecordSource = "SELECT * FROM nosuchtable";
  try {
    // The failing query must raise, so reaching FAIL means nothing was raised.
    a.Refresh();
    FAIL() << "no error";
  } catch (const com::RuntimeError& e) {
    EXPECT_EQ(e.number(), com::err::DatabaseError);
    // The message carries SQLite's own text.
    EXPECT_NE(std::string(e.what()).find("no such table"), std::string::npos);
  }
  auto& rs = a.Recordset();
  EXPECT_TRUE(rs.BOF() && rs.EOF());
  // The failed Refresh replaced the earlier set with one that has no rows and no fields.
  EXPECT_EQ(rs.FieldCount(), 0);
  EXPECT_EQ(errorOf([&] { rs.MoveFirst(); }), com::err::NoCurrentRecord);
  EXPECT_EQ(errorOf([&] { rs.cellText(0, 0); }), com::err::SubscriptOutOfRange);
  EXPECT_EQ(errorOf([&] { a.Execute("INSERT INTO nosuchtable VALUES (1)"); }), com::err::DatabaseError);
  EXPECT_EQ(errorOf([&] { bind(a, "SELEC oops"); }), com::err::DatabaseError);
  // The empty set left by the failure cannot take new rows.
  EXPECT_EQ(errorOf([&] { rs.AddNew(); }), ado::adErrNotUpdatable);

  ado::Adodc missing;
  // Opening a missing file raises DatabaseError and does not create the file.
  missing.ConnectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir + "/none.mdb;Persist Security Info=False";
  missing.RecordSource = "SELECT * FROM savedata";
  EXPECT_EQ(errorOf([&] { missing.Refresh(); }), com::err::DatabaseError);
  EXPECT_FALSE(fs::exists(dir + "/none.mdb"));
}

TEST_F(RecordsetTest, FailedInsertIsNotLeftPending) {
  engine().execute("CREATE TABLE strict_t (a INTEGER NOT NULL)");
  ado::Adodc a;
  bind(a, "SELECT * FROM strict_t");
  auto& rs = a.Recordset();
  rs.AddNew();
  // NOT NULL rejects the NULL when Update writes the row.
  rs.Fields("a") = Variant::null();
  EXPECT_EQ(errorOf([&] { rs.Update(); }), com::err::DatabaseError);
  // The rejected row leaves edit mode and adds nothing, so the next AddNew starts afresh and
  // succeeds.
  EXPECT_FALSE(rs.EditMode());
  EXPECT_EQ(rs.RecordCount(), 0);
  rs.AddNew();
  rs.Fields("a") = Variant(1);
  rs.Update();
  EXPECT_EQ(rs.RecordCount(), 1);
}

TEST_F(RecordsetTest, ListenersFollowRefreshAndMoves) {
  ado::Adodc a;
  auto& rs = a.Recordset();
  int resets = 0, moves = 0;
  // Listeners are registered before bind, and onReset returns an id for removeListener.
  const int r = rs.onReset([&] { ++resets; });
  rs.onMove([&] { ++moves; });
  bind(a, "SELECT * FROM savedata");
  // bind's load fires one reset and one move. MoveNext and MoveLast add one move each, making 3.
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(moves, 1);
  rs.MoveNext();
  rs.MoveLast();
  EXPECT_EQ(moves, 3);
  rs.removeListener(r);
  a.Refresh();
  // With its listener removed, the reset count stays at 1 after Refresh.
  EXPECT_EQ(resets, 1);
}

TEST_F(RecordsetTest, TableCommandType) {
  ado::Adodc a;
  a.ConnectionString = connectionText;
  // With adCmdTable, RecordSource names a table instead of a query.
  a.CommandType = ado::adCmdTable;
  a.RecordSource = "Pateintdata";
  a.Refresh();
  EXPECT_EQ(a.Recordset().RecordCount(), 3);
}

}  // namespace
}  // namespace adotest

namespace adotest {
namespace {

TEST_F(RecordsetTest, StarOfTheViewHidesItsRowIdentity) {
  ado::Adodc a;
  bind(a, "SELECT * FROM bloodpresure1 WHERE Remark = '2' ORDER BY `Number`");
  auto& rs = a.Recordset();
  // SELECT * of the view leaves out _rowid, so 13 columns remain and FieldIndex cannot find it.
  EXPECT_EQ(rs.FieldCount(), 13);
  EXPECT_EQ(rs.FieldName(0), "Number");
  EXPECT_EQ(rs.FieldIndex("_rowid"), -1);
  // Date1 of the view reads as a Date value.
  EXPECT_EQ(rs.cellType(0, rs.FieldIndex("Date1")), com::Variant::Type::Date);
  rs.Fields("Pulse") = com::Variant(99);
  rs.MoveNext();  // writes the row it leaves
  a.Refresh();
  EXPECT_EQ(rs.Fields("Pulse").Value(), com::Variant(99));
}

}  // namespace
}  // namespace adotest

namespace adotest {
namespace {

TEST_F(RecordsetTest, BoundReaderFollowsADeleteLoop) {
  ado::Adodc a;
  bind(a, "SELECT * FROM savedata ORDER BY `Number`");
  auto& rs = a.Recordset();
  std::vector<std::string> shown;
  // The listener records the current row's Date, or "-" when the cursor is at an end.
  auto show = [&] {
    shown.push_back(!rs.BOF() && !rs.EOF() ? rs.Fields("Date").Value().toString() : "-");
  };
  rs.onReset(show);
  rs.onMove(show);
  rs.MoveFirst();
  while (!rs.EOF()) {
    rs.Delete();
    rs.MoveNext();
  }
  EXPECT_EQ(rs.RecordCount(), 0);
  // The loop ends at EOF with no rows, so the last thing shown is "-". Along the way the listener
  // saw the seeded row dated 03/10/2004.
  EXPECT_EQ(shown.back(), "-");
  EXPECT_NE(std::find(shown.begin(), shown.end(), "03/10/2004"), shown.end());
}

}  // namespace
}  // namespace adotest

namespace adotest {
namespace {

// Adds helpers for writes by row runs. They include a write from a second connection, a reader of
// a zone's stored numbers, and a fresh start per loop pass.
class BatchWriteTest : public RecordsetTest {
 protected:
  // A write by another program: a connection of its own to the file.
  void elsewhere(const std::string& sql) {
    sqlite3* db = nullptr;
    // READWRITE without CREATE, so the helper only opens the fixture's existing file.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // Reads in rowid order, which is insertion order, so UpdateRows' changes show in the places of
  // the rows they changed.
  Strings stored(const std::string& zone) {
    ado::Adodc check;
    bind(check, "SELECT `Number` FROM bloodpresure WHERE Remark = '" + zone + "' ORDER BY rowid");
    return column(check.Recordset(), 0);
  }

  // a's rows checked as a write checks them: inside a transaction of its
  // own, rolled back when the check raises.
  static void checkUnchangedInATransaction(ado::Adodc& a) {
    // CheckUnchanged raises adErrNoTransaction outside a transaction, so it is wrapped in one. On
    // a raise the transaction is rolled back before rethrowing, so none stays open and errorOf
    // still sees the error number.
    a.BeginTrans();
    try {
      a.Recordset().CheckUnchanged();
    } catch (...) {
      a.RollbackTrans();
      throw;
    }
    a.CommitTrans();
  }

  // A fresh file, and a binds to zone 1 read from source.
  void startOver(ado::Adodc& a, const char* source) {
    // The fixture's connection is dropped before TearDown, then SetUp seeds the file again, so
    // each source starts from the same rows.
    conn.reset();
    TearDown();
    SetUp();
    bind(a, std::string("SELECT `Number`, `Date` FROM ") + source + " WHERE Remark = '1' ORDER BY `Number`");
  }
};

TEST_F(BatchWriteTest, DeleteRowsAndUpdateRowsWriteARunOfRows) {
  // Through the table and through the updatable view alike.
  for (const char* source : {"bloodpresure", "bloodpresure1"}) {
    SCOPED_TRACE(source);
    ado::Adodc a;
    startOver(a, source);
    auto& rs = a.Recordset();
    // Positions run from 1 and both ends are included, so 2..3 removes Numbers 2 and 3. The cursor
    // lands on position 2, which now holds Number 4.
    rs.DeleteRows(2, 3);
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.AbsolutePosition(), 2);
    EXPECT_EQ(rs.Fields("Number").Value(), Variant(4));
    EXPECT_EQ(rs.Bookmark(), Variant(4)) << "bookmarks name the rows as loaded";
    EXPECT_EQ(stored("1"), (Strings{"1", "4", "5"}));

    // Writes Number at positions 2 and 3 (Numbers 4 and 5) as 2 and 3. Dates and zone '2' stay
    // untouched.
    rs.UpdateRows("Number", 2, {Variant(2), Variant(3)});
    EXPECT_EQ(column(rs, 0), (Strings{"1", "2", "3"}));
    EXPECT_EQ(column(rs, 1), (Strings{"03/01/2004", "03/05/2004", "03/10/2004"}));
    EXPECT_EQ(stored("1"), (Strings{"1", "2", "3"}));
    EXPECT_EQ(stored("2"), (Strings{"1", "2"}));

    // Removing the last row leaves the cursor at EOF.
    rs.DeleteRows(3, 3);
    EXPECT_TRUE(rs.EOF()) << "nothing after the last row";
  }
}

TEST_F(BatchWriteTest, ARefusedRowLeavesTheWholeRunUnwritten) {
  // The triggers refuse deleting Number 4 and updating a Number to 9. DeleteRows 2..5 reaches
  // Number 4, and UpdateRows reaches 9 on its third row, so each run fails as a whole.
  engine().execute(
      "CREATE TRIGGER refuse_delete BEFORE DELETE ON bloodpresure WHEN OLD.`Number` = 4 "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
      "CREATE TRIGGER refuse_update BEFORE UPDATE ON bloodpresure WHEN NEW.`Number` = 9 "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  ado::Adodc a;
  bind(a, "SELECT `Number` FROM bloodpresure WHERE Remark = '1' ORDER BY `Number`");
  auto& rs = a.Recordset();
  // Inside the caller's transaction, whose earlier writes stay its own.
  a.BeginTrans();
  // The caller's own write comes before the failing runs and survives the commit, as zone '2'
  // showing 20 proves.
  a.Execute("UPDATE bloodpresure SET `Number` = 20 WHERE Remark = '2' AND `Number` = 2");
  EXPECT_EQ(errorOf([&] { rs.DeleteRows(2, 5); }), com::err::DatabaseError);
  EXPECT_EQ(errorOf([&] { rs.UpdateRows("Number", 1, {Variant(7), Variant(8), Variant(9)}); }),
            com::err::DatabaseError);
  a.CommitTrans();
  EXPECT_EQ(stored("1"), (Strings{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(column(rs, 0), (Strings{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(stored("2"), (Strings{"1", "20"}));
}

// Another program deletes a row after the record set read it. A write by
// row that no longer finds one of its rows raises and writes nothing of
// itself; the count of the command's rows tells of it before any write.
TEST_F(BatchWriteTest, AWriteThatNoLongerFindsItsRowsRaisesAndWritesNothing) {
  for (const char* source : {"bloodpresure", "bloodpresure1"}) {
    SCOPED_TRACE(source);
    ado::Adodc a;
    startOver(a, source);
    auto& rs = a.Recordset();
    ASSERT_EQ(rs.RecordCount(), 5);
    // Another connection removes zone '1''s Number 4 after the set read it. Each write below
    // touches position 4 or checks the read.
    elsewhere("DELETE FROM bloodpresure WHERE Remark = '1' AND `Number` = 4");
    const Strings kept = stored("1");
    struct Write {
      const char* name;
      std::function<void()> run;
    };
    for (const Write& w : std::vector<Write>{
             {"DeleteRows", [&] { rs.DeleteRows(3, 5); }},
             {"UpdateRows", [&] { rs.UpdateRows("Number", 2, {Variant(12), Variant(13), Variant(14)}); }},
             {"Delete", [&] { rs.setAbsolutePosition(4), rs.Delete(); }},
             {"Update", [&] { rs.setAbsolutePosition(4), rs.Fields("Number") = Variant(40), rs.Update(); }},
             {"CheckUnchanged", [&] { checkUnchangedInATransaction(a); }},
         }) {
      SCOPED_TRACE(w.name);
      EXPECT_EQ(errorOf(w.run), ado::adErrRowsChanged);
      EXPECT_EQ(stored("1"), kept);
      // The record set keeps all five rows it read; the deleted row is not dropped from it.
      EXPECT_EQ(column(rs, 0), (Strings{"1", "2", "3", "4", "5"})) << "the record set keeps the rows it read";
    }
  }
}

// Any commit of another program since the rows were read counts, whatever
// it changed (a swap of two numbers keeps every count); the program's own
// writes do not. Closing the rows keeps the moment they were read.
TEST_F(BatchWriteTest, CheckUnchangedSeesEveryCommitOfAnotherProgramSinceTheRead) {
  ado::Adodc a;
  bind(a, "SELECT `Number` FROM bloodpresure WHERE Remark = '1' ORDER BY `Number`");
  auto& rs = a.Recordset();
  // Runs the check inside its own transaction and returns its error number, or 0.
  const auto check = [&] { return errorOf([&] { checkUnchangedInATransaction(a); }); };
  EXPECT_EQ(errorOf([&] { rs.CheckUnchanged(); }), ado::adErrNoTransaction) << "only inside a transaction";
  EXPECT_EQ(check(), 0);
  // A change by this program, even one that changes nothing, does not count.
  a.Execute("UPDATE bloodpresure SET `Number` = `Number` WHERE Remark = '1'");
  EXPECT_EQ(check(), 0) << "the program's own write";

  // Numbers 2 and 4 swap, so every count stays the same, yet the commit is still noticed.
  elsewhere("UPDATE bloodpresure SET `Number` = CASE `Number` WHEN 2 THEN 4 ELSE 2 END "
            "WHERE Remark = '1' AND `Number` IN (2, 4)");
  EXPECT_EQ(check(), ado::adErrRowsChanged) << "two numbers swapped, every count the same";
  // Close keeps the moment of the read, so the check still fails. Only the Refresh below reads
  // again.
  rs.Close();
  EXPECT_EQ(check(), ado::adErrRowsChanged) << "closed rows were still read before the change";
  a.Refresh();
  EXPECT_EQ(check(), 0) << "read again";

  elsewhere("INSERT INTO Pateintdata (PatientID, FirstName, LastName) VALUES (9, 'Other', '')");
  EXPECT_EQ(check(), ado::adErrRowsChanged) << "any commit, even of another table";

  // A failed Refresh leaves rows that were never read, and these count as changed.
  a.RecordSource = "SELECT nothing FROM nowhere";
  EXPECT_NE(errorOf([&] { a.Refresh(); }), 0);
  EXPECT_EQ(check(), ado::adErrRowsChanged) << "rows that could not be read";
}

TEST_F(BatchWriteTest, ExecuteExpectingKeepsAWriteOnlyWhenItChangesTheRowsMeant) {
  ado::Adodc a;
  a.ConnectionString = connectionText;
  const std::string shift = "UPDATE bloodpresure SET `Number` = `Number` + 10 WHERE Remark = ?";
  a.BeginTrans();
  // ExecuteExpecting raises adErrRowsChanged unless the statement changes exactly the given number
  // of rows. Zone '1' has 5 rows, so 4 and 6 fail, nothing of them stays inside the transaction,
  // and 5 succeeds.
  EXPECT_EQ(errorOf([&] { a.ExecuteExpecting(4, shift, {Variant("1")}); }), ado::adErrRowsChanged);
  EXPECT_EQ(errorOf([&] { a.ExecuteExpecting(6, shift, {Variant("1")}); }), ado::adErrRowsChanged);
  EXPECT_EQ(stored("1"), (Strings{"1", "2", "3", "4", "5"})) << "inside the caller's transaction, nothing stays";
  a.ExecuteExpecting(5, shift, {Variant("1")});
  a.CommitTrans();
  EXPECT_EQ(stored("1"), (Strings{"11", "12", "13", "14", "15"}));
}

TEST_F(BatchWriteTest, RowsOutsideTheSetOrASetThatCannotWriteRaise) {
  ado::Adodc a;
  bind(a, "SELECT `Number` FROM bloodpresure WHERE Remark = '1' ORDER BY `Number`");
  auto& rs = a.Recordset();
  // Positions must lie within 1..5 with the first not after the last, so 0..1, 4..6 and 3..2 are
  // refused.
  EXPECT_EQ(errorOf([&] { rs.DeleteRows(0, 1); }), ado::adErrInvalidArgument);
  EXPECT_EQ(errorOf([&] { rs.DeleteRows(4, 6); }), ado::adErrInvalidArgument);
  EXPECT_EQ(errorOf([&] { rs.DeleteRows(3, 2); }), ado::adErrInvalidArgument);
  // Two values from position 5 would reach position 6, past the last row.
  EXPECT_EQ(errorOf([&] { rs.UpdateRows("Number", 5, {Variant(1), Variant(2)}); }), ado::adErrInvalidArgument);
  EXPECT_EQ(errorOf([&] { rs.UpdateRows("Nothing", 1, {Variant(1)}); }), ado::adErrItemNotFound);
  ado::Adodc counted;
  bind(counted, "SELECT Remark, count(*) FROM bloodpresure GROUP BY Remark");
  // A grouped select cannot be written. None of these refusals wrote anything.
  EXPECT_EQ(errorOf([&] { counted.Recordset().DeleteRows(1, 1); }), ado::adErrNotUpdatable);
  EXPECT_EQ(stored("1"), (Strings{"1", "2", "3", "4", "5"}));
}

}  // namespace
}  // namespace adotest
