#pragma once
// The main window: start-up and shutdown, the three zone layouts with their
// readings lists and statistics panels, zone switching, record navigation
// and the re-entry guard over the action buttons. It lives for the whole
// run; the other windows read and write its public members and controls.

#include <cstdint>
#include <functional>
#include <string>

#include "ado/Adodc.h"
#include "com/Variant.h"
#include "forms/Forms.h"
#include "print/Printer.h"

namespace download {
class MeterPort;
}

class Form1 : public forms::Form {
 public:
  Form1();
  static Form1& instance() { return forms::instance<Form1>(); }

  // ---- Data controls (declared before the controls bound to them) ----------
  ado::Adodc Adodc1;  // the zone's readings: the readings lists
  ado::Adodc Adodc2;  // Pateintdata: the zone users
  ado::Adodc Adodc3;  // the zone's readings of bloodpresure1: the statistics grids
  ado::Adodc Adodc4;  // usernumber: the meter settings
  ado::Adodc Adodc5;  // savedata: the staging table of a download

  // ---- Window controls ------------------------------------------------------
  forms::CommandButton print1{this, "print1"}, pc1{this, "pc1"}, EDIT1{this, "EDIT1"}, EXIT1{this, "EXIT1"};
  forms::CommandButton del1{this, "del1"}, print2{this, "print2"}, view1{this, "view1"};
  forms::CommandButton first1{this, "first1"}, previous1{this, "previous1"}, next1{this, "next1"}, last1{this, "last1"};
  forms::TextBox fname2{this, "fname2"}, lname2{this, "lname2"};
  forms::TextBox fname1{this, "fname1"}, lname1{this, "lname1"};  // hidden, bound to Adodc2
  forms::Label Label1{this, "Label1"}, Label2{this, "Label2"}, Label3{this, "Label3"};
  forms::Label Label4{this, "Label4"}, Label10{this, "Label10"}, Label23{this, "Label23"};
  forms::SSTab main1{this, "main1"}, main2{this, "main2"}, main3{this, "main3"};
  print::PictureBox picPrint{this, "picPrint"};  // hidden: the canvas of the window-picture print

  // ---- Zone panels, layout 1 (single controls) ------------------------------
  forms::CommandButton AVG101{this, "AVG101"}, MAX101{this, "MAX101"}, MIN101{this, "MIN101"};
  forms::CommandButton MAX102{this, "MAX102"}, MIN102{this, "MIN102"};
  forms::OptionButton Option101{this, "Option101"}, Option102{this, "Option102"}, Option103{this, "Option103"};
  forms::OptionButton Option104{this, "Option104"}, Option105{this, "Option105"}, Option106{this, "Option106"};
  forms::DTPicker DTPicker101{this, "DTPicker101"}, DTPicker102{this, "DTPicker102"}, DTPicker103{this, "DTPicker103"};
  forms::DTPicker DTPicker104{this, "DTPicker104"}, DTPicker105{this, "DTPicker105"}, DTPicker106{this, "DTPicker106"};
  forms::TextBox Text113{this, "Text113"}, Text114{this, "Text114"}, Text115{this, "Text115"};
  forms::TextBox Text123{this, "Text123"}, Text124{this, "Text124"}, Text125{this, "Text125"};
  forms::TextBox Text126{this, "Text126"}, Text127{this, "Text127"};
  forms::TextBox Text133{this, "Text133"}, Text134{this, "Text134"}, Text135{this, "Text135"};
  forms::TextBox Text136{this, "Text136"}, Text137{this, "Text137"};
  forms::DataGrid DataGrid101{this, "DataGrid101"};
  forms::MSHFlexGrid MSHFlexGrid101{this, "MSHFlexGrid101"};

  // ---- Zone panels, layout 2 (arrays indexed by tab, 0..1) ------------------
  template <class T>
  using Array = forms::ControlArray<T>;
  Array<forms::CommandButton> AVG201{this, "AVG201", 2}, MAX201{this, "MAX201", 2}, MIN201{this, "MIN201", 2};
  Array<forms::CommandButton> MAX202{this, "MAX202", 2}, MIN202{this, "MIN202", 2};
  Array<forms::OptionButton> Option201{this, "Option201", 2}, Option202{this, "Option202", 2};
  Array<forms::OptionButton> Option203{this, "Option203", 2}, Option204{this, "Option204", 2};
  Array<forms::OptionButton> Option205{this, "Option205", 2}, Option206{this, "Option206", 2};
  Array<forms::DTPicker> DTPicker201{this, "DTPicker201", 2}, DTPicker202{this, "DTPicker202", 2};
  Array<forms::DTPicker> DTPicker203{this, "DTPicker203", 2}, DTPicker204{this, "DTPicker204", 2};
  Array<forms::DTPicker> DTPicker205{this, "DTPicker205", 2}, DTPicker206{this, "DTPicker206", 2};
  Array<forms::TextBox> Text213{this, "Text213", 2}, Text214{this, "Text214", 2}, Text215{this, "Text215", 2};
  Array<forms::TextBox> Text223{this, "Text223", 2}, Text224{this, "Text224", 2}, Text225{this, "Text225", 2};
  Array<forms::TextBox> Text226{this, "Text226", 2}, Text227{this, "Text227", 2};
  Array<forms::TextBox> Text233{this, "Text233", 2}, Text234{this, "Text234", 2}, Text235{this, "Text235", 2};
  Array<forms::TextBox> Text236{this, "Text236", 2}, Text237{this, "Text237", 2};
  Array<forms::DataGrid> DataGrid201{this, "DataGrid201", 2};
  Array<forms::MSHFlexGrid> MSHFlexGrid201{this, "MSHFlexGrid201", 2};

  // ---- Zone panels, layout 3 (arrays indexed by tab, 0..2) ------------------
  Array<forms::CommandButton> AVG301{this, "AVG301", 3}, MAX301{this, "MAX301", 3}, MIN301{this, "MIN301", 3};
  Array<forms::CommandButton> MAX302{this, "MAX302", 3}, MIN302{this, "MIN302", 3};
  Array<forms::OptionButton> Option301{this, "Option301", 3}, Option302{this, "Option302", 3};
  Array<forms::OptionButton> Option303{this, "Option303", 3}, Option304{this, "Option304", 3};
  Array<forms::OptionButton> Option305{this, "Option305", 3}, Option306{this, "Option306", 3};
  Array<forms::DTPicker> DTPicker301{this, "DTPicker301", 3}, DTPicker302{this, "DTPicker302", 3};
  Array<forms::DTPicker> DTPicker303{this, "DTPicker303", 3}, DTPicker304{this, "DTPicker304", 3};
  Array<forms::DTPicker> DTPicker305{this, "DTPicker305", 3}, DTPicker306{this, "DTPicker306", 3};
  Array<forms::TextBox> Text313{this, "Text313", 3}, Text314{this, "Text314", 3}, Text315{this, "Text315", 3};
  Array<forms::TextBox> Text323{this, "Text323", 3}, Text324{this, "Text324", 3}, Text325{this, "Text325", 3};
  Array<forms::TextBox> Text326{this, "Text326", 3}, Text327{this, "Text327", 3};
  Array<forms::TextBox> Text333{this, "Text333", 3}, Text334{this, "Text334", 3}, Text335{this, "Text335", 3};
  Array<forms::TextBox> Text336{this, "Text336", 3}, Text337{this, "Text337", 3};
  Array<forms::DataGrid> DataGrid301{this, "DataGrid301", 3};
  Array<forms::MSHFlexGrid> MSHFlexGrid301{this, "MSHFlexGrid301", 3};

  // ---- Panel labels and frames of all six tab places ------------------------
  // Index 0-2: layout 3's tabs 0-2; 3-4: layout 2's tabs 0-1; 5: layout 1.
  Array<forms::Label> Label5{this, "Label5", 6}, Label6{this, "Label6", 6}, Label7{this, "Label7", 6};
  Array<forms::Label> Label8{this, "Label8", 6}, Label9{this, "Label9", 6};
  Array<forms::Label> Label11{this, "Label11", 6}, Label12{this, "Label12", 6}, Label13{this, "Label13", 6};
  Array<forms::Label> Label14{this, "Label14", 6}, Label15{this, "Label15", 6}, Label16{this, "Label16", 6};
  Array<forms::Label> Label18{this, "Label18", 6}, Label19{this, "Label19", 6}, Label20{this, "Label20", 6};
  Array<forms::Label> Label21{this, "Label21", 6}, Label22{this, "Label22", 6};
  Array<forms::Frame> Frame1{this, "Frame1", 6}, Frame2{this, "Frame2", 6}, Frame3{this, "Frame3", 6};

  // ---- Public members (read and written by the other windows) --------------
  com::Variant zone;     // the zone on show, 1 to 3
  com::Variant person;   // zones of the meter; selects the layout
  std::int16_t Index = 0;  // zone - 1: the tab and the control-array index
  com::Variant mentype;  // memory-type code
  com::Variant total;    // readings per zone of the memory type
  com::Variant pidx1, pidx2, pidx3;  // readings the meter holds per zone
  com::Variant full;     // bit mask of full zones
  com::Variant fname, lname;  // names of a zone user (working values)
  // "AM" or "PM" of the last record that named one; a record that names
  // neither takes it, also in the next download.
  com::Variant ampmText;
  // Left as the last download set them; the program itself reads none.
  com::Variant storedCount;  // readings decoded
  com::Variant parseCount;   // records to decode
  com::Variant lastYear;     // the year before today's
  com::Variant stageIndex;   // the last reading staged, counted from 0
  com::Variant digitIndex;   // never set: the hex-digit routines keep no count

  // ---- Routines other windows call ------------------------------------------
  // Names the three-zone tabs again from Pateintdata.
  void reloadTab();
  // EDIT1, del1, view1, print2, pc1 in this order; withExit also EXIT1 (the
  // download's guard).
  void guardedButtons(bool enabled, bool withExit = false);
  std::string getPath() const;
  // The download's hex-digit routines.
  com::Variant Dec(com::Variant& x);
  std::int16_t Dec1(com::Variant& x);
  com::Variant hr(com::Variant& x);

  // ---- Event handlers, grouped by the file that defines them ---------------
  // app/shell/Form1.cpp: Exit, Edit (the zone-name editor), record
  // navigation, the zone tabs, and the date pickers (a click selects the
  // picker's by-date option).
  void EXIT1_Click();
  void EDIT1_Click();
  void first1_Click();
  void previous1_Click();
  void next1_Click();
  void last1_Click();
  void main1_Click(int PreviousTab);
  void main2_Click(int PreviousTab);
  void main3_Click(int PreviousTab);
  void DTPicker101_Click();
  void DTPicker102_Click();
  void DTPicker103_Click();
  void DTPicker104_Click();
  void DTPicker105_Click();
  void DTPicker106_Click();
  void DTPicker201_Click(std::int16_t Index);
  void DTPicker202_Click(std::int16_t Index);
  void DTPicker203_Click(std::int16_t Index);
  void DTPicker204_Click(std::int16_t Index);
  void DTPicker205_Click(std::int16_t Index);
  void DTPicker206_Click(std::int16_t Index);
  void DTPicker301_Click(std::int16_t Index);
  void DTPicker302_Click(std::int16_t Index);
  void DTPicker303_Click(std::int16_t Index);
  void DTPicker304_Click(std::int16_t Index);
  void DTPicker305_Click(std::int16_t Index);
  void DTPicker306_Click(std::int16_t Index);

  // app/shell/Form1PcLink.cpp: "PC-Link", the download.
  void pc1_Click();

  // app/statistics/Form1Statistics.cpp: the statistics buttons (average,
  // maximum and minimum of systolic "01" and diastolic "02").
  void AVG101_Click();
  void MAX101_Click();
  void MIN101_Click();
  void MAX102_Click();
  void MIN102_Click();
  void AVG201_Click(std::int16_t Index);
  void MAX201_Click(std::int16_t Index);
  void MIN201_Click(std::int16_t Index);
  void MAX202_Click(std::int16_t Index);
  void MIN202_Click(std::int16_t Index);
  void AVG301_Click(std::int16_t Index);
  void MAX301_Click(std::int16_t Index);
  void MIN301_Click(std::int16_t Index);
  void MAX302_Click(std::int16_t Index);
  void MIN302_Click(std::int16_t Index);

  // app/views/Form2.cpp, with the chart window: "View Chart".
  void view1_Click();
  // app/views/Form9.cpp, with the delete dialog: "Delete Data".
  void del1_Click();
  // app/views/DataReport1.cpp, with the readings report: "Print Data".
  void print2_Click();
  // app/views/WindowPicture.cpp: "Print", the window-picture print.
  void print1_Click();

  // app/shell/Form1Captions.cpp: every caption from the string table.
  void resetText();

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;

 private:
  friend struct Form1Probe;  // tests

  // The controls of one tab's panels: layout 1, 2 or 3 and the tab index.
  struct Panel {
    forms::OptionButton* options[6];     // x01 .. x06
    forms::DTPicker* pickers[6];         // x01 .. x06
    forms::TextBox* results[13];         // x13-x15, x23-x27, x33-x37
  };
  Panel panel(int layout, int index);
  void resetPanel(int layout, int index);
  // fname and lname from the zone user's row of Adodc2 (its PatientID is
  // the zone); both empty when the zone has none.
  void showZoneNames(int zoneNumber);
  void switchZone(int layout, int tab);
  void showMessage(std::int32_t id);
  // The opening that "View Chart", "Delete Data" and "Print Data" share, in
  // app/views/GuardedLoad.h.
  template <class Window>
  void openGuarded(const std::function<void(Window&)>& handOver,
                   const std::function<void(Window&)>& loaded = nullptr);
  // The statistics buttons' computations (defined with the statistics);
  // a StatisticsButton tells one button from another.
  struct StatisticsButton;
  void showAverage(const StatisticsButton& button);
  void showExtreme(const StatisticsButton& button);
  // Deletes the rows of savedata one by one through Adodc5 and refreshes
  // it; false (and no refresh) when it was empty.
  bool emptySavedata();
  // The download's error ending (app/shell/Form1PcLink.cpp): the meter
  // closed, the message (none for 0), the labels hidden unless told
  // otherwise, the buttons back.
  void downloadFailed(download::MeterPort* meter, int message, bool hideLabels = true);
  // The start-up, in its steps.
  void startUp();
  void checkDatabaseAndBeginBackup();
  void bindDataControls();
  void readMeterSettings();
  void queryZoneOne();
  void showZoneLayout();
  void nameZoneTabs();
  void addDefaultZoneUsers();
  void showZoneOne();

  com::Variant databasePath;
  com::Variant connectionText;
  com::Variant tableSql;
  com::Variant lastSql;
  com::Variant rowCounter;
  std::string lastMessageResult;
};

namespace shell {
// Moves a record set over Pateintdata to the zone's row, found by its
// PatientID; false, with no row current, when the zone has none.
bool moveToZoneUser(ado::Recordset& users, const com::Variant& zone);
}  // namespace shell
