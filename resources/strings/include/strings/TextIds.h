#pragma once
// The names of the string-table ids the program loads: one name for each,
// grouped per window in the order of the table's blocks. The numbers are
// English-block ids; the Chinese texts stand at the same id + 1000 and
// + 2000. Read them through strings::textIds, e.g.
// LoadWResString(strings::textIds.message.noData).
//
// Every member is an int, so the whole of textIds can be read as one array
// of ids: the table's test checks each of them for a text in every language.

namespace strings {

// The average group of a zone panel.
struct AverageGroupIds {
  int button;     // "Average"
  int byDate;     // the option of a date span
  int allData;    // the option of all readings
  int to;         // between the two dates
  int systolic;   // the labels of the three results
  int diastolic;
  int pulse;
};

// A compare group of a zone panel (systolic or diastolic): the buttons of
// the extremes and the labels of the reading that holds one.
struct CompareGroupIds {
  int minimum;
  int maximum;
  int byDate;
  int allData;
  int to;
  int date;
  int time;
  int systolic;
  int diastolic;
  int pulse;
};

// The statistics panel of one tab.
struct ZonePanelIds {
  AverageGroupIds average;
  CompareGroupIds compareSystolic;
  CompareGroupIds compareDiastolic;
};

struct MainWindowIds {
  // Window buttons
  int print = 0;  // a picture of the window
  int pcLink = 5;
  int edit = 6;  // the zone-name editor
  int exit = 7;
  int deleteData = 8;
  int printData = 9;  // the readings report
  int viewChart = 10;

  // Statistics panels, per layout (1, 2 or 3 zones) and tab
  ZonePanelIds layout3Tab1{
      .average = {.button = 11, .byDate = 12, .allData = 13, .to = 17, .systolic = 16, .diastolic = 15, .pulse = 14},
      .compareSystolic = {.minimum = 18, .maximum = 19, .byDate = 20, .allData = 21, .to = 27,
                          .date = 26, .time = 25, .systolic = 24, .diastolic = 23, .pulse = 22},
      .compareDiastolic = {.minimum = 28, .maximum = 29, .byDate = 30, .allData = 31, .to = 37,
                           .date = 36, .time = 35, .systolic = 34, .diastolic = 33, .pulse = 32}};
  ZonePanelIds layout3Tab2{
      .average = {.button = 40, .byDate = 39, .allData = 38, .to = 41, .systolic = 42, .diastolic = 43, .pulse = 44},
      .compareSystolic = {.minimum = 48, .maximum = 47, .byDate = 46, .allData = 45, .to = 49,
                          .date = 50, .time = 51, .systolic = 52, .diastolic = 53, .pulse = 54},
      .compareDiastolic = {.minimum = 58, .maximum = 57, .byDate = 56, .allData = 55, .to = 59,
                           .date = 60, .time = 61, .systolic = 62, .diastolic = 63, .pulse = 64}};
  ZonePanelIds layout3Tab3{
      .average = {.button = 67, .byDate = 66, .allData = 65, .to = 68, .systolic = 69, .diastolic = 70, .pulse = 71},
      .compareSystolic = {.minimum = 75, .maximum = 74, .byDate = 73, .allData = 72, .to = 76,
                          .date = 77, .time = 78, .systolic = 79, .diastolic = 80, .pulse = 81},
      .compareDiastolic = {.minimum = 85, .maximum = 84, .byDate = 83, .allData = 82, .to = 86,
                           .date = 87, .time = 88, .systolic = 89, .diastolic = 90, .pulse = 91}};
  ZonePanelIds layout2Tab1{
      .average = {.button = 94, .byDate = 93, .allData = 92, .to = 95, .systolic = 96, .diastolic = 97, .pulse = 98},
      .compareSystolic = {.minimum = 102, .maximum = 101, .byDate = 100, .allData = 99, .to = 103,
                          .date = 104, .time = 105, .systolic = 106, .diastolic = 107, .pulse = 108},
      .compareDiastolic = {.minimum = 112, .maximum = 111, .byDate = 110, .allData = 109, .to = 113,
                           .date = 114, .time = 115, .systolic = 116, .diastolic = 117, .pulse = 118}};
  ZonePanelIds layout2Tab2{
      .average = {.button = 119, .byDate = 120, .allData = 121, .to = 122, .systolic = 125, .diastolic = 124,
                  .pulse = 123},
      .compareSystolic = {.minimum = 126, .maximum = 127, .byDate = 128, .allData = 129, .to = 130,
                          .date = 135, .time = 134, .systolic = 133, .diastolic = 132, .pulse = 131},
      .compareDiastolic = {.minimum = 136, .maximum = 137, .byDate = 138, .allData = 139, .to = 140,
                           .date = 145, .time = 144, .systolic = 143, .diastolic = 142, .pulse = 141}};
  ZonePanelIds layout1{
      .average = {.button = 168, .byDate = 167, .allData = 166, .to = 169, .systolic = 170, .diastolic = 171,
                  .pulse = 172},
      .compareSystolic = {.minimum = 159, .maximum = 158, .byDate = 157, .allData = 156, .to = 160,
                          .date = 161, .time = 162, .systolic = 163, .diastolic = 164, .pulse = 165},
      .compareDiastolic = {.minimum = 149, .maximum = 148, .byDate = 147, .allData = 146, .to = 150,
                           .date = 151, .time = 152, .systolic = 153, .diastolic = 154, .pulse = 155}};

  // Labels outside the panels
  int pleaseWait = 173;
  int complete = 174;
  int memoryType = 175;  // a placeholder: the memory type replaces it at start
  int lastName = 176;
  int firstName = 177;
  int zone = 178;  // a placeholder: the zone replaces it at start

  // The readings list's column headers, which its SQL text gives as aliases
  int numberColumn = 179;
  int dateColumn = 180;
  int timeColumn = 181;
  int systolicColumn = 182;
  int diastolicColumn = 183;
  int pulseColumn = 184;

  // Group frames of the first tab of layout 3 (its average frame takes the
  // average button's text)
  int compareSystolicFrame = 185;
  int compareDiastolicFrame = 186;
};

struct ChartWindowIds {
  int showData = 200;
  int allReadings = 201;
  int timePeriod = 202;
  int to = 252;  // between the two hour lists
  int previous = 257;
  int next = 258;
  int readingNumber = 259;
  int date = 260;
  int time = 261;
  int systolic = 262;
  int diastolic = 263;
  int pulse = 264;
  int print = 268;
  int returnButton = 269;  // back to the main window
  int userName = 270;
};

struct ZoneNameEditorIds {
  int saveNew = 300;  // the save of a zone whose names were not read
  int cancel = 301;
  int saveRename = 302;  // the save of a zone whose names were read
  int lastName = 303;
  int firstName = 304;
  int zoneNumber = 305;
  int zonePlaceholder = 306;  // the zone number replaces it
};

// Each result list of the statistics has an exit button of its own.
struct ResultListIds {
  int exit;
};

struct SaveWindowIds {
  int cancel = 320;
  int save = 321;
  int lastName = 322;
  int firstName = 323;
};

struct DeleteDialogIds {
  int deleteButton = 360;
  int onePosition = 361;
  int rangeOfPositions = 362;
  int to = 363;
  int firstName = 364;
  int lastName = 365;
};

// Message prompts, shown in message boxes by whichever window meets them.
struct MessageIds {
  int noData = 366;              // "No Data!!"
  int reversedRange = 367;       // "First Date must less than Second Date": dates, hours or positions
  int noDataInRange = 368;       // "No data between this range!!"
  int databaseUnusable = 369;    // the database file cannot be opened or created: the program stops
  int reconnectMeter = 370;      // "Please disconnect ... and connect it again!!": the meter's answer is unusable
  int noMeter = 371;             // "No Blood Pressure Meter!! Please plug in the USB port!!"
  int downloadFailed = 372;      // any other failure of the download or its staging
  int noPrinter = 373;           // "No Printer!!"
  int printPictureQuestion = 374;  // "Do you want to print this picture?"
  int namesNotSaved = 375;       // the editor's save was rolled back
  int zoneUnreadable = 376;      // the editor found no row or readings of the zone
  int firstNameMissing = 377;
  int textTooLong = 378;
  int noNewData = 379;           // "NO NEW DATA!!!"
  int notAboveZero = 380;        // a position of 0
  int notANumber = 381;          // a position that is no number
  int outOfRange = 382;          // a position beyond the zone's readings
};

struct ReadingsReportIds {
  int totalPagesField = 400;  // the report's field of the page count
  int totalPages = 401;
  int number = 402;
  int date = 403;
  int systolic = 404;
  int time = 405;
  int diastolic = 406;
  int pulse = 407;
  int firstName = 408;
  int lastName = 409;
  int pageField = 410;  // the report's field of the page number
  int page = 411;
};

struct TextIds {
  MainWindowIds mainWindow;
  ChartWindowIds chartWindow;
  ZoneNameEditorIds zoneNameEditor;
  ResultListIds maximumSystolicList{.exit = 310};
  SaveWindowIds saveWindow;
  ResultListIds minimumSystolicList{.exit = 330};
  ResultListIds maximumDiastolicList{.exit = 340};
  ResultListIds minimumDiastolicList{.exit = 350};
  DeleteDialogIds deleteDialog;
  MessageIds message;
  ReadingsReportIds readingsReport;
};

inline constexpr TextIds textIds{};

}  // namespace strings
