// Bound controls: the data grid, the flex grid and bound text boxes over a
// real database file.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QTableView>

#include "TestWindow.h"
#include "ado/Adodc.h"
#include "forms/Runtime.h"
#include "support/FixtureDb.h"
#include "support/MsgBoxRecorder.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"

namespace {

// Each test starts from a reset program state, a temporary database holding three patients and
// three readings, and the shown TestWindow, whose controls the tests bind to source.
class GridsTest : public testing::Test {
 protected:
  void SetUp() override {
    support::resetProgramState();
    // Patient 2 has a Null last name and patient 3 an empty one, so the bound text box test reads
    // Lee, then an empty text for Null.
    db.patient(1, "Ann", "Lee").patient(2, "Bo", com::Variant::null()).patient(3, "Cy", "");
    // Readings 1 to 3 get systolic values 110 + n, that is 111, 112 and 113, which the grid tests
    // read back.
    for (int n = 1; n <= 3; ++n) {
      support::Reading r;
      r.number = n;
      r.systolic = std::to_string(110 + n);
      db.reading(r);
    }
    // The source must point at the fixture database before any query, because query only swaps the
    // record source and refreshes.
    source.ConnectionString = db.connectionText();
    w = &forms::instance<TestWindow>();
    w->Show();
  }
  void TearDown() override { support::resetProgramState(); }
  // Each call replaces the record source and refreshes it, so controls already bound to source
  // show the new result without being bound again.
  void query(const std::string& sql) {
    source.RecordSource = sql;
    source.Refresh();
  }
  QTableView* view(forms::Control& c) { return qobject_cast<QTableView*>(c.widget()); }

  support::TempDataFolder folder;
  // db is built from folder.database(), so folder must stay declared above db for C++ to construct
  // it first.
  support::FixtureDb db{folder.database()};
  support::MsgBoxRecorder boxes;
  ado::Adodc source;  // outlives the window's bound controls: reset in TearDown first
  TestWindow* w = nullptr;
};

TEST_F(GridsTest, DataGridShowsTheRecordSetWithItsNamesAsHeaders) {
  // The alias `No.` becomes the first column header.
  query("SELECT `Number` as `No.`, `Date`, Systolic FROM bloodpresure ORDER BY `Number` desc");
  w->DataGrid1.bind(source);
  QAbstractItemModel* model = view(w->DataGrid1)->model();
  ASSERT_EQ(model->rowCount(), 3);
  ASSERT_EQ(model->columnCount(), 3);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "No.");
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Systolic");
  // In descending order row 0 holds Number 3, and row 2, column 2 holds reading 1's systolic
  // value, 110 + 1 = 111.
  EXPECT_EQ(model->index(0, 0).data().toString(), "3");
  EXPECT_EQ(model->index(2, 2).data().toString(), "111");

  // The same model pointer is read after the new query, so the grid keeps its model and reshapes
  // it to one row and one column.
  query("SELECT `Number` FROM bloodpresure WHERE `Number` = 2");
  EXPECT_EQ(model->rowCount(), 1);
  EXPECT_EQ(model->columnCount(), 1);
}

// Each column is as wide as its header and first rows need and the columns
// fill the view; new rows are measured again, a new size only spreads the
// space again.
TEST_F(GridsTest, ColumnsFitTheirTextsAndFillTheView) {
  w->DataGrid1.bind(source);
  QTableView* grid = view(w->DataGrid1);
  const auto widths = [&] {
    std::vector<int> out;
    for (int c = 0; c < grid->model()->columnCount(); ++c) out.push_back(grid->columnWidth(c));
    return out;
  };
  const auto check = [&](const std::string& widest) {
    const std::vector<int> w = widths();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_GE(w[1], grid->fontMetrics().horizontalAdvance(QString::fromStdString(widest))) << widest;
    EXPECT_GE(w[0] + w[1], grid->viewport()->width());
  };
  db.exec("UPDATE bloodpresure SET FirstName = 'Al' WHERE `Number` = 1");
  query("SELECT `Number`, FirstName FROM bloodpresure ORDER BY `Number`");
  check("FirstName");
  // Row 2's long name must widen column 1 once the query is run again.
  db.exec("UPDATE bloodpresure SET FirstName = 'Maximiliana Wolkenstein-Trostburg' WHERE `Number` = 2");
  query("SELECT `Number`, FirstName FROM bloodpresure ORDER BY `Number`");
  check("Maximiliana Wolkenstein-Trostburg");
  grid->resize(grid->width() + 150, grid->height());
  check("Maximiliana Wolkenstein-Trostburg");
  const std::vector<int> wide = widths();
  // The view ends 150 pixels narrower than it was before the first resize.
  grid->resize(grid->width() - 300, grid->height());
  check("Maximiliana Wolkenstein-Trostburg");
  EXPECT_LT(widths()[0], wide[0]) << "a narrower view gives each column less of the space left";
}

TEST_F(GridsTest, DataGridFollowsTheRecordSetAndTheUserMovesIt) {
  query("SELECT `Number` FROM bloodpresure ORDER BY `Number`");
  w->DataGrid1.bind(source);
  QTableView* grid = view(w->DataGrid1);
  EXPECT_EQ(grid->currentIndex().row(), 0);
  // Grid rows count from 0 and AbsolutePosition counts from 1, so row 0 matches position 1.
  source.Recordset().MoveLast();
  EXPECT_EQ(grid->currentIndex().row(), 2);
  source.Recordset().MovePrevious();
  EXPECT_EQ(grid->currentIndex().row(), 1);
  // The user picks the first row.
  grid->selectionModel()->setCurrentIndex(grid->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(source.Recordset().AbsolutePosition(), 1);
  EXPECT_EQ(source.Recordset().Fields("Number").Value().toInteger(), 1);
}

// A result larger than one fetch shows the rows read at once, and counts
// the rest once it has painted them; a key on the grid before the count,
// or the record set moving past the rows shown, counts them first.
TEST_F(GridsTest, LargeResultsShowTheirFirstRowsThenAllOfThem) {
  // The query below keeps the rows whose Remark is '2' and expects 1000 of them, the last numbered
  // 1000.
  db.readings(2, 1000);
  w->DataGrid1.bind(source);
  QTableView* grid = view(w->DataGrid1);
  QAbstractItemModel* model = grid->model();
  // Runs the event loop up to ten times and stops once all 1000 rows are counted.
  const auto painted = [&] {
    for (int round = 0; round < 10 && model->rowCount() < 1000; ++round) forms::processEvents();
  };
  const std::string numbers = "SELECT `Number` FROM bloodpresure WHERE Remark = '2' ORDER BY `Number`";
  query(numbers);
  EXPECT_GT(model->rowCount(), 0);
  EXPECT_LT(model->rowCount(), 1000);
  painted();
  EXPECT_EQ(model->rowCount(), 1000);
  EXPECT_EQ(model->index(999, 0).data().toString(), "1000");

  // A query text that differs only by trailing spaces still runs again, so the model restarts from
  // the first fetch, as the assertion below checks.
  query(numbers + " ");
  ASSERT_LT(model->rowCount(), 1000);
  grid->setFocus();
  // Ctrl+End must count every row before it can reach row 999, which is record position 1000.
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
  QApplication::sendEvent(grid, &end);
  EXPECT_EQ(model->rowCount(), 1000);
  EXPECT_EQ(grid->currentIndex().row(), 999);
  EXPECT_EQ(source.Recordset().AbsolutePosition(), 1000);

  query(numbers + "  ");
  ASSERT_LT(model->rowCount(), 1000);
  // Position 600 counts from 1, so the grid's current row becomes 599.
  source.Recordset().setAbsolutePosition(600);
  EXPECT_EQ(model->rowCount(), 1000);
  EXPECT_EQ(grid->currentIndex().row(), 599);
}

TEST_F(GridsTest, FlexGridCellsCountTheFixedRowAndColumn) {
  query("SELECT `Number`, `Date`, Systolic FROM bloodpresure ORDER BY `Number` desc");
  w->MSHFlexGrid1.bind(source);
  // Rows and Cols include the fixed row and the fixed column: 3 records + 1 = 4 rows, and 3 fields
  // + 1 = 4 columns.
  EXPECT_EQ(w->MSHFlexGrid1.Rows(), 4);
  EXPECT_EQ(w->MSHFlexGrid1.Cols(), 4);
  struct Cell {
    long row;
    int col;
    std::string text;
  };
  // Column 0 is the empty fixed column, row 0 holds the field names, and row 1 is the first record
  // in descending order, Number 3.
  for (const Cell& c : std::vector<Cell>{{0, 0, ""}, {0, 1, "Number"}, {0, 3, "Systolic"}, {1, 0, ""},
                                         {1, 1, "3"}, {1, 2, "01/02/2024"}, {3, 3, "111"}}) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    EXPECT_EQ(w->MSHFlexGrid1.TextMatrix(c.row, c.col), c.text);
  }
  // Row 4 and column 4 lie one past the last cell and row -1 lies before the first; each must
  // raise error 381.
  for (auto [row, col] : std::vector<std::pair<long, int>>{{4, 1}, {1, 4}, {-1, 0}}) {
    try {
      w->MSHFlexGrid1.TextMatrix(row, col);
      ADD_FAILURE() << row << "," << col;
    } catch (const com::RuntimeError& e) {
      EXPECT_EQ(e.number(), 381);
    }
  }
  query("SELECT `Number` FROM bloodpresure WHERE `Number` > 5");
  // An empty result leaves only the fixed row, which still names the field.
  EXPECT_EQ(w->MSHFlexGrid1.Rows(), 1);
  EXPECT_EQ(w->MSHFlexGrid1.TextMatrix(0, 1), "Number");
}

TEST_F(GridsTest, BoundTextBoxFollowsTheCurrentRow) {
  query("SELECT * FROM Pateintdata ORDER BY PatientID");
  w->Text1.bind(source, "LastName");
  EXPECT_EQ(w->Text1.Text(), "Lee");
  source.Recordset().MoveNext();
  // Patient 2's LastName is Null.
  EXPECT_EQ(w->Text1.Text(), "") << "Null shows as empty";
  source.Recordset().MoveNext();
  // The third move passes the last record, so the record set is at EOF and the box shows nothing.
  source.Recordset().MoveNext();
  EXPECT_TRUE(source.Recordset().EOF());
  EXPECT_EQ(w->Text1.Text(), "");
  // Refresh reopens the result at its first record.
  source.Refresh();
  EXPECT_EQ(w->Text1.Text(), "Lee");
}

TEST_F(GridsTest, OnlyAnEditBindingWritesItsTextIntoTheField) {
  query("SELECT * FROM Pateintdata ORDER BY PatientID");
  w->Text1.bind(source, "FirstName");
  // Under the default binding the text is not written to the field, even when the record set moves
  // away.
  w->Text1.setText("Shown only");
  source.Recordset().MoveNext();
  EXPECT_EQ(db.column("SELECT FirstName FROM Pateintdata WHERE PatientID = 1").front(), "Ann");

  // Binding again with Edit replaces the earlier binding; the record set is now on patient 2 after
  // the MoveNext above.
  w->Text1.bind(source, "FirstName", forms::Binding::Edit);
  w->Text1.setText("Bob");
  // Update writes the box's text into the current row, PatientID 2.
  source.Recordset().Update();
  EXPECT_EQ(db.column("SELECT FirstName FROM Pateintdata WHERE PatientID = 2").front(), "Bob");
}

}  // namespace
