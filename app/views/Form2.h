#pragma once
// The chart window: the systolic, diastolic and pulse values of the zone
// on show drawn over each reading's position in the view, the fields of
// the current reading beside the chart, the hour-of-day filter, record
// navigation, the scroll bar that moves the right end of the visible range
// and the chart cursor that the user drags onto a reading.

#include <cstdint>
#include <optional>
#include <string>

#include "ado/Adodc.h"
#include "com/Variant.h"
#include "forms/Forms.h"
#include "print/Printer.h"

class Form2 : public forms::Form {
 public:
  Form2();
  static Form2& instance() { return forms::instance<Form2>(); }

  ado::Adodc Adodc1;  // the view: the zone's readings, all or one period of the day

  forms::TextBox Text1{this, "Text1"};  // hidden: the zone of the view
  forms::TextBox Text2{this, "Text2"};  // first name
  forms::TextBox Text3{this, "Text3"};  // hidden: last name
  // The current reading: Number, Date, Time, Systolic, Diastolic, Pulse.
  forms::TextBox Text4{this, "Text4"}, Text5{this, "Text5"}, Text6{this, "Text6"};
  forms::TextBox Text7{this, "Text7"}, Text8{this, "Text8"}, Text9{this, "Text9"};
  forms::Label Label1{this, "Label1"}, Label2{this, "Label2"}, Label3{this, "Label3"}, Label5{this, "Label5"};
  forms::Label Label6{this, "Label6"}, Label7{this, "Label7"}, Label8{this, "Label8"}, Label9{this, "Label9"};
  forms::Label Label10{this, "Label10"}, Label11{this, "Label11"};
  forms::MSHFlexGrid MSHFlexGrid1{this, "MSHFlexGrid1"};  // hidden: the rows the chart plots
  forms::Strip Strip1{this, "Strip1"};
  forms::FlatScrollBar FlatScrollBar1{this, "FlatScrollBar1"};
  forms::Frame Frame1{this, "Frame1"}, Frame2{this, "Frame2"};
  forms::OptionButton Option3{this, "Option3"};  // "Show All Readings"
  forms::OptionButton Option4{this, "Option4"};  // "Reading Data by Time Period"
  forms::ComboBox Combo3{this, "Combo3"}, Combo4{this, "Combo4"};  // from hour, to hour
  forms::CommandButton Command4{this, "Command4"};  // "Show data"
  forms::CommandButton first1{this, "first1"}, Command2{this, "Command2"};
  forms::CommandButton Command3{this, "Command3"}, last1{this, "last1"};
  forms::CommandButton print1{this, "print1"};
  print::PictureBox picPrint{this, "picPrint"};  // hidden: the canvas of the window-picture print
  forms::CommandButton Command1{this, "Command1"};  // "Return"

  // The zone user's names, handed over by the launcher.
  com::Variant fname66, lname66;

  void Option3_Click();
  void Command4_Click();
  void Combo3_Click();
  void Combo4_Click();
  void first1_Click();
  void Command2_Click();
  void Command3_Click();
  void last1_Click();
  void FlatScrollBar1_Change();
  void Strip1_CursorMoved();
  void Command1_Click();
  void print1_Click();
  void resetText();

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;

 private:
  void loadChart();
  // Draws the view: its three traces (a lone reading as its box), the
  // cursor on the current record and the visible range for the count.
  // setsSeriesMode: SeriesMode 2 before a series (the load leaves the
  // design's mode); fullForm: ChartXRange with its third branch.
  void PlotZoneReadings(bool setsSeriesMode, bool fullForm);
  void SingleReadingBox();
  // The value the chart plots for a cell of the grid: its text as a number,
  // nothing for a text that is none (Null included).
  std::optional<double> cellValue(long row, int column);
  void ChartXRange(std::int32_t n, bool fullForm);
  // Gives Adodc1 the connection text, a text command and the SQL text,
  // and refreshes it once.
  void query(const std::string& sqlText);
  bool viewIsEmpty();
  // No record to show: the navigation buttons off, blank record boxes and
  // a blank chart; the cursor and the visible range stay.
  void showEmptyView();
  void setNavigation(bool enabled);
  void showNames();
  // A navigation button's move of the record set, when one view option
  // is selected; the cursor then stands on the new current record.
  void moveRecord(void (*move)(ado::Recordset&));
  std::int32_t currentPosition();
  void message(std::int32_t id);

  com::Variant viewZone;
  std::string chartDatabasePath;
  std::string chartConnectionText;
  std::string chartSql;
  std::string lastMessageResult;
};
