#include "views/DataReport1.h"

#include <algorithm>

#include "forms/Runtime.h"
#include "i18n/WModule.h"
#include "shell/Form1.h"
#include "strings/TextIds.h"
#include "texts/SqlTexts.h"
#include "views/DataEnvironment1.h"
#include "views/GuardedLoad.h"

using WModule::LoadWResString;

namespace {

using print::ReportControl;
using print::ReportSection;

ReportControl label(std::string name, long left, long top, long width, long height, std::string caption) {
  return {ReportControl::Kind::Label, std::move(name), left, top, width, height, std::move(caption)};
}

ReportControl field(std::string name, long left, long top, long width, long height, std::string dataField) {
  return {ReportControl::Kind::TextBox, std::move(name), left, top, width, height, std::move(dataField)};
}

// The reading number's column as designed: five digits.
constexpr long NumberWidth = 480;

// The report's sections and controls, in twips within their section.
std::vector<ReportSection> definition() {
  return {
      {"Section2",
       ReportSection::Kind::PageHeader,
       960,
       {label("Label5", 144, 144, 1005, 285, "Total pages"), label("Label4", 1296, 144, 570, 240, "%P"),
        label("Label1", 140, 567, 855, 240, "FirstName"), label("Label2", 1300, 576, 870, 240, "LastName"),
        label("Label10", 2400, 576, 300, 240, "No."), label("Label11", 3000, 576, 900, 240, "Date"),
        label("Label12", 4150, 567, 750, 240, "Time"), label("Label13", 5150, 576, 720, 240, "Systolic"),
        label("Label14", 6150, 576, 720, 240, "Diastolic"), label("Label15", 7150, 576, 432, 240, "Pulse")}},
      {"Section1",
       ReportSection::Kind::Detail,
       447,
       {field("txtFirstName", 120, 144, 864, 240, "FirstName"), field("txtLastName", 1300, 144, 870, 240, "LastName"),
        field("Text1", 2304, 144, NumberWidth, 240, "Number"), field("Text2", 3000, 144, 864, 240, "Date"),
        field("Text3", 4150, 144, 750, 240, "Time"), field("Text4", 5170, 144, 720, 240, "Systolic"),
        field("Text5", 6150, 144, 720, 240, "Diastolic"), field("Text6", 7150, 144, 432, 240, "Pulse")}},
      {"Section3",
       ReportSection::Kind::PageFooter,
       480,
       {label("Label3", 144, 144, 585, 240, "%p"), label("Label6", 864, 144, 576, 288, "page")}},
  };
}

// The captions set before every report, in this order.
struct ReportCaption {
  const char* section;
  const char* control;
  std::int32_t id;
};
constexpr const strings::ReadingsReportIds& ids = strings::textIds.readingsReport;
constexpr ReportCaption ReportCaptions[] = {
    {"Section2", "Label4", ids.totalPagesField}, {"Section2", "Label5", ids.totalPages},
    {"Section2", "Label10", ids.number},         {"Section2", "Label11", ids.date},
    {"Section2", "Label13", ids.systolic},       {"Section2", "Label12", ids.time},
    {"Section2", "Label14", ids.diastolic},      {"Section2", "Label15", ids.pulse},
    {"Section2", "Label1", ids.firstName},       {"Section2", "Label2", ids.lastName},
    {"Section3", "Label3", ids.pageField},       {"Section3", "Label6", ids.page},
};

// A zone past 99,999 readings has numbers of six digits and more: the number
// column takes the width of the zone's largest number, never less than
// designed. The rows run from the highest number down, so the first row
// holds it, and no other row is read for it.
void fitNumberColumn(print::DataReport& report, ado::Recordset& rows) {
  long width = NumberWidth;
  const int number = rows.FieldIndex("Number");
  if (number >= 0 && rows.RecordCount() > 0) width = std::max(width, report.TextWidth(rows.cellText(0, number)));
  report.Sections("Section1").Controls("Text1").setWidth(width);
}

}  // namespace

DataReport1::DataReport1() : DataReport(":/ui/DataReport1.ui", definition()) {
  setFont("Arial", 8.25);
  setDataSource(DataEnvironment1::instance().rsCommand1.Rows());
}

void DataReport1::DataReport_QueryClose(std::int16_t& Cancel, std::int16_t CloseMode) {
  Form1::instance().guardedButtons(true);
}

bool setReportLableValue(print::DataReport& report, const std::string& section, const std::string& control,
                         const std::string& caption) {
  report.Sections(section).Controls(control).setCaption(caption);
  return true;
}

void Form1::print2_Click() {
  // The hourglass shows from the report's preparation until the report
  // shows or the preparation fails.
  struct Hourglass {
    bool on = false;
    ~Hourglass() {
      if (on) forms::Screen.setMousePointer(forms::vbDefault);
    }
  } hourglass;
  // A report that cannot be prepared opens no window: the guard shows why.
  openGuarded<DataReport1>([&](DataReport1& report) {
    forms::Screen.setMousePointer(forms::vbHourglass);
    hourglass.on = true;
    DataEnvironment1& environment = DataEnvironment1::instance();
    environment.Connection1.setProperty("Data Source", sql::databasePath());
    environment.rsCommand1.Close();
    environment.rsCommand1.Open(sql::reportReadings(zone.toString()));
    environment.rsCommand1.Requery();
    // A caption that cannot be set keeps the text it has.
    for (const ReportCaption& c : ReportCaptions)
      forms::resumeNext([&] { setReportLableValue(report, c.section, c.control, LoadWResString(c.id)); });
    fitNumberColumn(report, environment.rsCommand1.Rows());
    report.Refresh();
  });
}
