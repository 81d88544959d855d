/*
 * Implements the chart window and its launcher on the main window. The launcher hands over the
 * zone user's names, and the load takes the zone from the main window. `query()` rebinds `Adodc1`
 * to a SQL text; the hidden grid and the record boxes follow its rows. `PlotZoneReadings()` reads
 * the grid's cells through `cellValue()` into three `Strip1` traces. Navigation buttons move the
 * record set and put the cursor on its bookmark, and dragging the cursor sets the bookmark back.
 * Leaving the window by Return or by any unload gives the main window its guarded buttons back.
 */
#include "views/Form2.h"

#include "i18n/WModule.h"
#include "shell/Form1.h"
#include "strings/TextIds.h"
#include "texts/Message.h"
#include "texts/SqlTexts.h"
#include "views/Chart.h"
#include "views/GuardedLoad.h"
#include "views/WindowPicture.h"

using com::Variant;
using WModule::LoadWResString;

namespace chart = views::chart;

namespace {

constexpr const strings::MessageIds& messages = strings::textIds.message;

// Grid columns of the three traces: systolic, diastolic, pulse.
constexpr int TraceColumns[] = {sql::gridColumn(sql::ChartFields.systolic), sql::gridColumn(sql::ChartFields.diastolic),
                                sql::gridColumn(sql::ChartFields.pulse)};

}  // namespace

// ---- The launcher on the main window ----------------------------------------------

void Form1::view1_Click() {
  // `loadChart` copies `fname66` and `lname66` into `Text2` and `Text3`, so the names must already
  // hold the main window's boxes when the window loads.
  openGuarded<Form2>([this](Form2& chart) {
    chart.fname66 = fname2.Text();
    chart.lname66 = lname2.Text();
  });
}

// ---- The window ---------------------------------------------------------------------

Form2::Form2() : Form(":/ui/Form2.ui") {
  // Each control event is wired once, here, to the method of the same name.
  Option3.onClick([this] { Option3_Click(); });
  Command4.onClick([this] { Command4_Click(); });
  Combo3.onClick([this] { Combo3_Click(); });
  Combo4.onClick([this] { Combo4_Click(); });
  first1.onClick([this] { first1_Click(); });
  Command2.onClick([this] { Command2_Click(); });
  Command3.onClick([this] { Command3_Click(); });
  last1.onClick([this] { last1_Click(); });
  FlatScrollBar1.onChange([this] { FlatScrollBar1_Change(); });
  Strip1.onCursorMoved([this] { Strip1_CursorMoved(); });
  Command1.onClick([this] { Command1_Click(); });
  print1.onClick([this] { print1_Click(); });
}

// The result is kept for `print1_Click`, which hands it to `PrintWindowPicture`.
void Form2::message(std::int32_t id) { lastMessageResult = texts::showMessage(id); }

void Form2::resetText() {
  const strings::ChartWindowIds& ids = strings::textIds.chartWindow;
  Command4.setCaption(LoadWResString(ids.showData));
  Option3.setCaption(LoadWResString(ids.allReadings));
  Option4.setCaption(LoadWResString(ids.timePeriod));
  Label11.setCaption(LoadWResString(ids.to));
  Label2.setCaption(LoadWResString(ids.previous));
  Label1.setCaption(LoadWResString(ids.next));
  Label3.setCaption(LoadWResString(ids.readingNumber));
  Label6.setCaption(LoadWResString(ids.date));
  Label7.setCaption(LoadWResString(ids.time));
  Label8.setCaption(LoadWResString(ids.systolic));
  Label9.setCaption(LoadWResString(ids.diastolic));
  Label10.setCaption(LoadWResString(ids.pulse));
  print1.setCaption(LoadWResString(ids.print));
  Command1.setCaption(LoadWResString(ids.returnButton));
  Label5.setCaption(LoadWResString(ids.userName));
}

void Form2::Form_Load() {
  views::loadUnderGuard(*this, [this] { loadChart(); });
}

void Form2::loadChart() {
  // `viewZone` keeps the zone as `Text1` shows it: `Command4` queries with `viewZone`, and
  // `Option3` queries with `Text1`'s text.
  Text1.setText(Form1::instance().zone.toString());
  Text2.setText(fname66.toString());
  Text3.setText(lname66.toString());
  viewZone = Text1.Text();

  // The grid and the record boxes are bound to `Adodc1` before the first query, so they show its
  // rows once it refreshes.
  MSHFlexGrid1.bind(Adodc1);
  Text4.bind(Adodc1, "Number");
  Text5.bind(Adodc1, "Date");
  Text6.bind(Adodc1, "Time");
  Text7.bind(Adodc1, "Systolic");
  Text8.bind(Adodc1, "Diastolic");
  Text9.bind(Adodc1, "Pulse");
  query(sql::chartReadings(viewZone.toString()));
  // The launcher saw readings, but the zone may have lost them since.
  if (viewIsEmpty()) {
    // The window unloads without drawing anything, and the rest of the load is skipped.
    message(messages.noData);
    Unload();
    return;
  }

  resetText();
  // There are three traces, one per entry of `TraceColumns`, matching the trace indices 0 to 2
  // used throughout.
  Strip1.setTraceCount(3);
  Strip1.setCursorPosition(currentPosition());
  Label3.setVisible(true);
  Text4.setVisible(true);
  PlotZoneReadings(false, true);

  Combo3.Clear();
  Combo4.Clear();
  for (const std::string& item : chart::fromHourItems()) Combo3.AddItem(item);
  for (const std::string& item : chart::toHourItems()) Combo4.AddItem(item);
  // The load starts with "Show All Readings" selected and only that option, so `moveRecord` steps.
  Combo3.setText(chart::FromHourShown);
  Combo4.setText(chart::ToHourShown);
  Option3.setValue(true);
  Option4.setValue(false);
}

void Form2::query(const std::string& sqlText) {
  // Each query recomputes the path and connection text and keeps them with the SQL text.
  chartDatabasePath = sql::databasePath();
  chartConnectionText = sql::connectionText(chartDatabasePath);
  chartSql = sqlText;
  sql::bind(Adodc1, chartConnectionText, chartSql);
}

// A record set with both `BOF` and `EOF` true has no rows.
bool Form2::viewIsEmpty() { return Adodc1.Recordset().BOF() && Adodc1.Recordset().EOF(); }

// The bookmark is used as the reading's x position on the chart; `Strip1_CursorMoved` sets it back
// from the cursor position.
std::int32_t Form2::currentPosition() { return static_cast<std::int32_t>(Adodc1.Recordset().Bookmark().toInteger()); }

std::optional<double> Form2::cellValue(long row, int column) {
  // The value of the cell's text, read without building the text where the
  // stored cell gives it as directly: an integer, a text, or nothing.
  const ado::StoredCell cell = MSHFlexGrid1.StoredMatrix(row, column);
  // An integer cell is converted directly, and a text cell goes through `chartValue`. A real or a
  // date goes through its shown text.
  switch (cell.type) {
    case Variant::Type::Null:
      return std::nullopt;
    case Variant::Type::Integer:
      return static_cast<double>(cell.integer);
    case Variant::Type::String:
      return chart::chartValue(cell.text);
    default:  // a real or a date: as its text shows it
      return chart::chartValue(MSHFlexGrid1.TextMatrix(row, column));
  }
}

void Form2::PlotZoneReadings(bool setsSeriesMode, bool fullForm) {
  Strip1.ClearTraces();
  Strip1.setCursorPosition(currentPosition());
  // Row 0 of the grid is its fixed row, so `rows` is the reading count plus one. Example: 5
  // readings give 6 rows, 5 points reserved per trace, x from 1 to 5, and n = 6. Every caller
  // plots only once `viewIsEmpty` is false.
  const auto rows = static_cast<std::int32_t>(MSHFlexGrid1.Rows());
  std::int32_t n = 2;
  if (rows != 2) {
    if (setsSeriesMode) Strip1.setSeriesMode(2);
    for (int trace = 0; trace < 3; ++trace) Strip1.ReservePoints(trace, rows - 1);
    for (std::int32_t i = 1; i < rows; ++i)
      for (int trace = 0; trace < 3; ++trace)
        // A cell that holds no number leaves a gap in its trace only.
        if (const auto value = cellValue(i, TraceColumns[trace])) Strip1.AddTracePoint(trace, i, *value);
    n = rows;
  } else {
    // Exactly one reading (rows == 2) is drawn as a box in series mode 0, and n stays 2.
    Strip1.setSeriesMode(0);
    SingleReadingBox();
  }
  ChartXRange(n, fullForm);
}

void Form2::SingleReadingBox() {
  for (int trace = 0; trace < 3; ++trace)
    if (const auto value = cellValue(1, TraceColumns[trace]))
      for (const chart::BoxPoint& p : chart::singleReadingBox(*value)) Strip1.AddTracePoint(trace, p.x, p.y);
}

void Form2::ChartXRange(std::int32_t n, bool fullForm) {
  const chart::XRange range = chart::xRange(n, fullForm);
  // With `setsLimits`, the X limits of all three traces and the scroll bar's maximum are set.
  if (range.setsLimits)
    for (int i = 0; i < 3; ++i) Strip1.setXLimits(i, range.limits);
  Strip1.setXExtent(range.extent);
  // The visible range starts at x = 0, at the first reading.
  Strip1.setXStart(0);
  if (range.setsLimits) FlatScrollBar1.setMax(range.scrollValue);
  if (range.setsScroll) {
    // The bar holds the value that gives this extent, never a clamped one.
    if (FlatScrollBar1.Max() < range.scrollValue) FlatScrollBar1.setMax(range.scrollValue);
    FlatScrollBar1.setValue(range.scrollValue);
  }
}

void Form2::setNavigation(bool enabled) {
  Command2.setEnabled(enabled);
  Command3.setEnabled(enabled);
  first1.setEnabled(enabled);
  last1.setEnabled(enabled);
}

void Form2::showNames() {
  Text2.setText(fname66.toString());
  Text3.setText(lname66.toString());
}

void Form2::showEmptyView() {
  setNavigation(false);
  // The record boxes are blanked by hand, since no record remains for them to show.
  for (forms::TextBox* box : {&Text4, &Text5, &Text6, &Text7, &Text8, &Text9}) box->setText("");
  Strip1.ClearTraces();
  Strip1.setSeriesMode(0);
}

// ---- The view options ---------------------------------------------------------------

void Form2::Option3_Click() {
  showNames();
  Label3.setVisible(true);
  Text4.setVisible(true);
  setNavigation(true);
  query(sql::chartAllReadings(Text1.Text()));
  if (viewIsEmpty()) {  // the zone lost its readings since the load
    message(messages.noData);
    showEmptyView();
    return;
  }
  PlotZoneReadings(true, true);
}

// Picking an hour selects the time-period option, so "Show data" then acts on it.
void Form2::Combo3_Click() { Option4.setValue(true); }
void Form2::Combo4_Click() { Option4.setValue(true); }

void Form2::Command4_Click() {
  if (!Option4.Value()) return;
  showNames();
  setNavigation(true);
  const auto period = chart::period(Combo3.Text(), Combo4.Text());
  if (!period) {
    message(messages.reversedRange);
    // The empty view leaves the grid and `Adodc1` without rows, so a later cursor drag only shows
    // the no-data message.
    query(sql::ChartEmptyView);
    showEmptyView();
    return;
  }
  // The hours chosen in the combo boxes become the period's start and end minutes, both included.
  query(sql::chartTimePeriod(viewZone.toString(), period->start, period->end));
  if (viewIsEmpty()) {
    message(messages.noData);
    showEmptyView();
    return;
  }
  PlotZoneReadings(true, false);
}

// ---- Navigation, scrolling and the cursor ---------------------------------------------

void Form2::moveRecord(void (*move)(ado::Recordset&)) {
  auto step = [&] {
    move(Adodc1.Recordset());
    Strip1.setCursorPosition(currentPosition());
  };
  // At most one of these steps runs: the step happens only when exactly one option is selected.
  if (Option3.Value() && !Option4.Value()) step();
  if (Option4.Value() && !Option3.Value()) step();
}

void Form2::first1_Click() {
  // Going to the first reading scrolls the chart back to x = 0.
  Strip1.setXStart(0);
  moveRecord([](ado::Recordset& rs) { rs.MoveFirst(); });
}

void Form2::Command2_Click() {
  moveRecord([](ado::Recordset& rs) {
    // Moving before the first record leaves the set at `BOF`; `MoveFirst` puts it back on a
    // reading. Moving past the last is handled the same way below.
    rs.MovePrevious();
    if (rs.BOF()) rs.MoveFirst();
  });
}

void Form2::Command3_Click() {
  moveRecord([](ado::Recordset& rs) {
    rs.MoveNext();
    if (rs.EOF()) rs.MoveLast();
  });
}

void Form2::last1_Click() {
  // The visible range is redrawn for the reading count (rows − 1) with `fullForm` false before
  // moving to the last record.
  ChartXRange(static_cast<std::int32_t>(MSHFlexGrid1.Rows() - 1), false);
  moveRecord([](ado::Recordset& rs) { rs.MoveLast(); });
}

// Example: a bar value of 40 gives an extent of 50.
void Form2::FlatScrollBar1_Change() { Strip1.setXExtent(FlatScrollBar1.Value() + 10); }

void Form2::Strip1_CursorMoved() {
  if (viewIsEmpty()) {
    message(messages.noData);
    return;
  }
  // The reading under the cursor becomes current, and the cursor stands on
  // it: a drop beside the readings takes the nearest one.
  const std::int32_t position =
      chart::cursorRecord(Strip1.CursorPosition(), static_cast<std::int32_t>(MSHFlexGrid1.Rows() - 1));
  Adodc1.Recordset().setBookmark(Variant(position));
  Strip1.setCursorPosition(position);
}

// ---- Closing --------------------------------------------------------------------------

void Form2::Command1_Click() {
  Form1& main = Form1::instance();
  // Return restores the main window's guarded buttons and shows it before this window unloads.
  main.guardedButtons(true);
  main.Show();
  Unload();
}

// The chart window prints its picture at once, without a question.
void Form2::print1_Click() { views::PrintWindowPicture(*this, picPrint, false, lastMessageResult); }

// Closing by any other way also gives the main window its guarded buttons back.
void Form2::Form_QueryUnload(int& Cancel, int UnloadMode) { Form1::instance().guardedButtons(true); }
