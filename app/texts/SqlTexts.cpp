/*
 * Holds the program's SQL texts and the helper that points an ADO data control at one. Fixed texts
 * are constants; a zone's texts are built by concatenation, the zone quoted after "Remark =" or
 * bare after "Remark like". bind sets a control's connection, command type and text and then
 * refreshes it, so its rows are current as soon as it returns. The statistics texts order by
 * `Date1`desc, `Time`desc, newest date first, which the statistics scans of the grid rely on.
 */
#include "texts/SqlTexts.h"

#include "ado/Adodc.h"
#include "i18n/WModule.h"
#include "strings/TextIds.h"

using WModule::LoadWResString;

namespace sql {

// The database file sits in the directory WModule::getPath returns.
std::string databasePath() { return WModule::getPath() + "/blood.mdb"; }

// The path is inserted as is, without quotes.
std::string connectionText(const std::string& databasePath) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + databasePath + ";Persist Security Info=False";
}

void bind(ado::Adodc& control, const std::string& connectionText, const std::string& sqlText) {
  control.ConnectionString = connectionText;
  control.CommandType = ado::adCmdText;
  control.RecordSource = sqlText;
  // Parameters are emptied before Refresh so none left from an earlier parameterized command go
  // with this text.
  control.Parameters.clear();
  control.Refresh();
}

const char* const Staged = "SELECT * FROM savedata";
const char* const StagedNewestFirst =
    "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse from savedata ORDER BY `Number`desc, `Date`desc, "
    "`Time`desc ";
const char* const StagedOldestFirst = "SELECT * from savedata ORDER BY `Number`, `Date`, `Time` ";
// Removes every staged row of savedata at once.
const char* const EmptyStaged = "DELETE FROM savedata";

const char* const MeterSettings = "SELECT * FROM usernumber";
const char* const ZoneUsers = "SELECT * FROM Pateintdata ORDER BY `PatientID` ";
const char* const EditorZoneUsers = "SELECT * FROM pateintdata ORDER BY PatientID";

const char* const StartReadings =
    "SELECT `Number`, `Date`, `Time`,Systolic,Diastolic,Pulse From bloodpresure Where Remark like 1 "
    "ORDER BY `Number`desc, `Date`desc, `Time`desc ";

// Each column is aliased with its header text from the string table in the language in force, and
// the zone goes in as a bare number after "like".
std::string readingsWithHeaders(int zone, bool bareTimeAlias) {
  const strings::MainWindowIds& headers = strings::textIds.mainWindow;
  std::string text = "SELECT `Number` as `" + LoadWResString(headers.numberColumn);
  text += "` , `Date` as `" + LoadWResString(headers.dateColumn);
  // bareTimeAlias leaves the Time header without backticks; the Systolic, Diastolic and Pulse
  // headers are unquoted in both forms.
  text += bareTimeAlias ? "`, `Time` as " : "`, `Time` as `";
  text += LoadWResString(headers.timeColumn);
  text += bareTimeAlias ? ",`Systolic` as " : "`,`Systolic` as ";
  text += LoadWResString(headers.systolicColumn);
  text += ",`Diastolic` as " + LoadWResString(headers.diastolicColumn);
  text += ",`Pulse`  as " + LoadWResString(headers.pulseColumn);
  text += " From bloodpresure Where Remark like " + std::to_string(zone) +
          " ORDER BY `Number`desc, `Date`desc, `Time`desc ";
  return text;
}

// The zone text is placed between quotes as given.
std::string readingsOfZone(const std::string& zone) {
  return "SELECT `Number`, `Date`, `Time`,Systolic,Diastolic,Pulse From bloodpresure WHERE ( Remark = '" + zone +
         "' ) ORDER BY `Number`desc, `Date`desc, `Time`desc ";
}

const char* const AllStatistics =
    "SELECT `Number`,`FirstName`,`LastName`, `Date1`, `Time`,Systolic,Diastolic,Pulse From bloodpresure1 "
    "ORDER BY `Date1`desc, `Time`desc ";

// Reads bloodpresure1 rather than bloodpresure, ordered by Date1 instead of Number.
std::string statisticsOfZone(int zone) {
  return "SELECT `Number`,`FirstName`,`LastName`, `Date1`, `Time`,Systolic,Diastolic,Pulse From bloodpresure1 "
         "Where Remark like " +
         std::to_string(zone) + " ORDER BY `Date1`desc, `Time`desc ";
}

std::string statisticsAfterSave(const std::string& zone) {
  return "SELECT `Number`, `FirstName`, `LastName`, `Date1`, `Time`,Systolic,Diastolic,Pulse From bloodpresure1 "
         "WHERE ( Remark = '" +
         zone + "' ) ORDER BY `Date1`desc, `Time`desc ";
}

// Reads Bloodpresure1; storedInTable below reads Bloodpresure with the same columns, both with the
// lowest Number first.
std::string storedThroughView(const std::string& zone) {
  return "SELECT `Number`, `FirstName`, `LastName`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark FROM "
         "Bloodpresure1 WHERE Remark = '" +
         zone + "' ORDER BY `Number`, `Date`, `Time` ";
}

std::string storedInTable(const std::string& zone) {
  return "SELECT `Number`, `FirstName`, `LastName`, `Date`, `Time`, Systolic, Diastolic, Pulse,Remark FROM "
         "Bloodpresure WHERE Remark = '" +
         zone + "' ORDER BY `Number`, `Date`, `Time` ";
}

// Number runs downward but Date and Time upward within one Number.
std::string storedNewestNumberFirst(const std::string& zone) {
  return "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure WHERE ( Remark = '" + zone +
         "' ) ORDER BY `Number`desc, `Date`, `Time` ";
}

std::string chartReadings(const std::string& zone) {
  return "SELECT `Number`, FirstName, LastName, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark FROM "
         "Bloodpresure1  WHERE ( Remark = '" +
         zone + "' )  ORDER BY `Number`, `Date`, `Time` ";
}

std::string chartAllReadings(const std::string& zone) {
  return "SELECT `Number`, FirstName, LastName, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark FROM "
         "Bloodpresure1 WHERE ( Remark = '" +
         zone + "' ) ORDER BY `Number`,`Date`, `Time` ";
}

// start and end go in as quoted decimal texts turned to integers by Cint, and between includes
// both ends: start 8, end 12 keep Time1 from 8 to 12.
std::string chartTimePeriod(const std::string& zone, int start, int end) {
  return "SELECT `Number`, `FirstName`, `LastName`, `Date`, `Time`, Systolic, Diastolic, Pulse,Remark FROM "
         "Bloodpresure1 WHERE ( Remark = '" +
         zone + "')" + " AND ( Time1 between Cint('" + std::to_string(start) + "') AND Cint('" +
         std::to_string(end) + "') ) ORDER BY `Number`,`Date`, `Time` ";
}

// A fixed zone text of '0' instead of a caller's zone.
const char* const ChartEmptyView =
    "SELECT `Number`, `FirstName`, `LastName`, `Date`, `Time`, Systolic, Diastolic, Pulse,Remark FROM "
    "Bloodpresure1 WHERE ( Remark = '0') ORDER BY `Number`,`Date`, `Time` ";

std::string editorReadings(const std::string& zone) {
  return "SELECT `Number`,`FirstName`,`LastName`, `Date`, `Time`,`Systolic`,`Diastolic`,`Pulse`,Remark From "
         "bloodpresure Where (Remark = '" +
         zone + "' ) ORDER BY `Number` , `Date`, `Time`  ";
}

std::string deleteDialogReadings(const std::string& zone) {
  return "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark FROM Bloodpresure  WHERE ( Remark = '" +
         zone + "' )  ORDER BY `Number` , `Date`, `Time`";
}

std::string readingsAfterDelete(const std::string& zone) {
  return "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure WHERE ( Remark = '" + zone +
         "' )  ORDER BY `Number`desc, `Date`desc, `Time`desc ";
}

// One pass over the zone's index in Number order: no Number repeats (as
// many groups as readings), the smallest is 1, the largest the count, and
// every one is a whole number.
const char* const ZoneNumbering =
    "SELECT COALESCE(sum(n), 0) AS Readings, "
    "count(*) = COALESCE(sum(n), 0) AND min(`Number`) = 1 AND max(`Number`) = count(*) AND sum(whole) = count(*) "
    "AS Numbered FROM (SELECT `Number`, count(*) AS n, typeof(`Number`) = 'integer' AS whole FROM bloodpresure "
    "WHERE Remark = ? GROUP BY `Number`)";
// Parameters in order: zone, lowest Number, highest Number, both ends included.
const char* const DeleteNumbered = "DELETE FROM bloodpresure WHERE Remark = ? AND `Number` BETWEEN ? AND ?";
// Lowers by the first parameter every Number above the third in the zone given by the second, so
// it can close the gap a deletion leaves.
const char* const NumberDownAfter = "UPDATE bloodpresure SET `Number` = `Number` - ? WHERE Remark = ? AND `Number` > ?";

// No Remark test, so it covers every zone.
const char* const ReportCommand =
    "SELECT FirstName, LastName, `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark FROM "
    "Bloodpresure ORDER BY `Number`, `Date`, `Time`";

std::string reportReadings(const std::string& zone) {
  return "SELECT FirstName, LastName, `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure WHERE ( "
         "Remark = '" +
         zone + "' ) ORDER BY `Number`desc, `Date`desc, `Time`desc ";
}

// Nine placeholders, bound in the order of the listed columns.
const char* const InsertReading =
    "INSERT INTO bloodpresure1 (`Number`, `FirstName`, `LastName`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The first two parameters are the new names; only rows whose zone and current names match the
// last three are changed.
const char* const RenameZoneReadings =
    "UPDATE bloodpresure SET FirstName = ?, LastName = ? WHERE Remark = ? AND FirstName = ? AND LastName = ?";

}  // namespace sql
