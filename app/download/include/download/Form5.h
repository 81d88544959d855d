#pragma once
// The save window ("PC-Link"): the readings the download staged in
// savedata beside the zone's stored ones, the zone user's names, and Save
// and Cancel. It opens after a successful download and gives the main
// window its buttons back on every way it ends.

#include <cstdint>
#include <string>
#include <vector>

#include "ado/Adodc.h"
#include "download_core/NewReadings.h"
#include "forms/Forms.h"

namespace sql {
struct ReadingFields;
}

class Form5 : public forms::Form {
 public:
  Form5();

  // Data controls first: the grids bound to them must not outlive them.
  ado::Adodc Adodc1;  // savedata, newest first
  ado::Adodc Adodc2;  // the zone's rows of bloodpresure1 (inserts go here)
  ado::Adodc Adodc3;  // savedata, oldest first
  ado::Adodc Adodc4;  // the zone's rows of bloodpresure, oldest first

  forms::TextBox Text1;  // first name of the zone user
  forms::TextBox Text2;  // last name
  forms::TextBox Text3;  // number of zones of the meter
  forms::TextBox Text4;  // zone of the download
  forms::Label Label1;
  forms::Label Label2;
  forms::CommandButton Command1;  // Save
  forms::CommandButton Cancel1;
  forms::DataGrid DataGrid1;
  forms::DataGrid DataGrid2;
  forms::MSHFlexGrid MSHFlexGrid1;
  forms::MSHFlexGrid MSHFlexGrid2;

  void Cancel1_Click();
  void Command1_Click();
  void resetText();

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;

 private:
  void bindDataControls();
  void NewReadingsCheck();
  void nothingNew();
  void DiscardNewReadings();
  // Empties savedata through one of the window's controls and refreshes it.
  void emptySavedata(ado::Adodc& through);
  // Puts the main window on the zone's tab (and its Index).
  void selectZoneTab();
  // Gives the main window's readings list and statistics grid the zone.
  void requeryMainWindow();
  // The main window's readings list and statistics grid at the end: queried
  // again for the zone (after a save or a discard), or refreshed as they
  // are (when nothing was new).
  enum class MainLists { Requery, Refresh };
  // The ending of every way the window closes once it has shown the
  // download: the main window on the zone's tab, its lists as told, its
  // staging list refreshed, the pointer and the buttons back, and the
  // window unloaded.
  void returnToMainWindow(MainLists lists);
  void enableMainButtons();
  void failedToOpen();

  // Date, Time, Systolic and Diastolic of grid rows first to last (1-based,
  // inclusive), found where fields puts them; pulses, when given, gets the
  // rows' Pulse.
  static std::vector<download::ReadingCells> gridCells(const forms::MSHFlexGrid& grid, const sql::ReadingFields& fields,
                                                       long first, long last, std::vector<std::string>* pulses = nullptr);

  std::string firstNameText;
  std::string lastNameText;
  std::int16_t zoneCapacity = 0;  // kept from the load; the program itself does not read it
  std::string personText;         // kept from the load; the tab choice reads personNumber
  std::string zoneText;
  // The zone and the meter's number of zones as the window took them at
  // load; Save and the tab choice use these, never the boxes' texts.
  int zoneNumber = 1;
  int personNumber = 0;
  std::string databasePath;
  std::string connectionText;
  std::string lastSql;
  std::string storedViewSql;
  std::string storedTableSql;
  // What the check found while the window loaded; Save starts from it.
  download::NewReadingsResult check_;
  // The check's figures as the window's own members; the program itself
  // reads check_ instead.
  int stagedRowCount = 0;
  int storedRowCount = 0;
  int matchedCount = 0;
  int lastStoredMatch = 1;
  int lastStagedMatch = 1;
  bool bound_ = false;
};
