#pragma once
// The database file, the connection text and every SQL text the windows
// give their data controls or run, each in one place. The texts are in the
// Jet dialect the windows have always written, blanks included (the data
// layer translates what SQLite reads differently). A zone in a text is the
// zone as the window holds it, never anything a person typed: typed values
// travel as bound parameters ("?").

#include <string>

namespace ado {
class Adodc;
}

namespace sql {

// ---- The database and its connection ------------------------------------

// "blood.mdb" in the data folder.
std::string databasePath();
std::string connectionText(const std::string& databasePath);

// Gives a data control a connection, a text command and its SQL text (no
// parameters), and refreshes it once.
void bind(ado::Adodc& control, const std::string& connectionText, const std::string& sqlText);

// ---- Fields read by position ---------------------------------------------

// Where a SELECT puts the fields of a reading, counted from 0. The windows
// read some grids cell by cell; each SELECT they read so has its positions
// named beside it, and reordering its fields means changing them there.
struct ReadingFields {
  int date;
  int time;
  int systolic;
  int diastolic;
  int pulse;
};

// A flex grid shows field f of its SELECT in column f + 1: its column 0 is
// the fixed column.
constexpr int gridColumn(int field) { return field + 1; }

// ---- The staging table savedata ------------------------------------------

extern const char* const Staged;  // the main window's control over it
extern const char* const StagedNewestFirst;
extern const char* const StagedOldestFirst;
// StagedOldestFirst, in the table's own order: Number, Date, Time,
// Systolic, Diastolic, Pulse, Remark.
constexpr ReadingFields StagedFields{.date = 1, .time = 2, .systolic = 3, .diastolic = 4, .pulse = 5};
extern const char* const EmptyStaged;

// ---- Meter settings and zone users ---------------------------------------

extern const char* const MeterSettings;
extern const char* const ZoneUsers;
extern const char* const EditorZoneUsers;  // the zone-name editor's own text

// ---- A zone's readings ---------------------------------------------------

// The main window's readings list at start: zone 1.
extern const char* const StartReadings;
// The readings list of a zone tab, with the localised column headers as
// aliases; the two-zone layout gives zone 1's Time alias without backquotes.
std::string readingsWithHeaders(int zone, bool bareTimeAlias = false);
// The readings list as the save window leaves it, plain field names.
std::string readingsOfZone(const std::string& zone);

// The statistics grid: every zone's readings at start, then a zone's, and a
// zone's as the save window leaves it.
extern const char* const AllStatistics;
std::string statisticsOfZone(int zone);
std::string statisticsAfterSave(const std::string& zone);
// All three: Number, FirstName, LastName, Date1, Time, Systolic, Diastolic,
// Pulse.
constexpr ReadingFields StatisticsFields{.date = 3, .time = 4, .systolic = 5, .diastolic = 6, .pulse = 7};

// The save window's lists of the zone's stored readings, oldest first:
// through the view bloodpresure1 and from the table itself.
std::string storedThroughView(const std::string& zone);
std::string storedInTable(const std::string& zone);
// storedInTable: Number, FirstName, LastName, Date, Time, Systolic,
// Diastolic, Pulse, Remark.
constexpr ReadingFields StoredFields{.date = 3, .time = 4, .systolic = 5, .diastolic = 6, .pulse = 7};
// The main window's spare control after a Save; nothing shows it.
std::string storedNewestNumberFirst(const std::string& zone);

// The chart window's view: a zone's readings as the window loads them, as
// "Show All Readings" queries them again, those taken from minute start to
// minute end of the day (both included), and no reading at all.
std::string chartReadings(const std::string& zone);
std::string chartAllReadings(const std::string& zone);
std::string chartTimePeriod(const std::string& zone, int start, int end);
extern const char* const ChartEmptyView;
// All four: Number, FirstName, LastName, Date, Time, Systolic, Diastolic,
// Pulse, Remark.
constexpr ReadingFields ChartFields{.date = 3, .time = 4, .systolic = 5, .diastolic = 6, .pulse = 7};

// The zone-name editor's readings of its zone.
std::string editorReadings(const std::string& zone);

// The delete dialog's readings of its zone, oldest first, and the main
// window's readings list as the dialog leaves it.
std::string deleteDialogReadings(const std::string& zone);
std::string readingsAfterDelete(const std::string& zone);
// Whether a zone is numbered 1 to n in the dialog's order, n being its
// count: fields Readings (n) and Numbered (1 or 0). Value: the zone.
extern const char* const ZoneNumbering;
// In a zone numbered 1 to n a position is a Number: the readings numbered
// first to last go (values: the zone, first, last), and the readings
// numbered above last move down by the count that went (values: that
// count, the zone, last).
extern const char* const DeleteNumbered;
extern const char* const NumberDownAfter;

// The readings report: the data environment's stored command, and the
// zone's readings a report shows, newest first.
extern const char* const ReportCommand;
std::string reportReadings(const std::string& zone);

// ---- Writes --------------------------------------------------------------

// A new reading goes in through the view bloodpresure1: its INSTEAD OF
// INSERT trigger writes the row into bloodpresure. Values: Number,
// FirstName, LastName, Date, Time, Systolic, Diastolic, Pulse, Remark.
extern const char* const InsertReading;
// The zone's readings that carry the old names take the new ones. Values:
// new first and last name, the zone, old first and last name.
extern const char* const RenameZoneReadings;

}  // namespace sql
