/*
 * Drives the main readings window. The constructor wires each button, tab set and picker to its
 * handler, and Form_Load runs the start in a fixed order under a guard that hands any failure to
 * shell::stopStartUp. The five data controls share one connection text: Adodc1 holds the readings,
 * Adodc2 the zone users, Adodc3 the statistics, Adodc4 the meter settings and Adodc5 the staging
 * table. Variant members such as zone, fname, lname and rowCounter carry state from one handler to
 * the next, and switching a zone re-points the readings and statistics queries at that zone.
 */
#include "shell/Form1.h"

#include "database/DataFolder.h"
#include "shell/DataFolder.h"
#include "i18n/WModule.h"
#include "texts/Message.h"
#include "texts/SqlTexts.h"
#include "views/Form3.h"

using com::Variant;

namespace shell {

// Walks users from the first row to the zone user whose PatientID loosely equals zone, and leaves
// the cursor on that row. An empty recordset gives false, and so does no match, with the cursor
// then at EOF.
bool moveToZoneUser(ado::Recordset& users, const Variant& zone) {
  if (users.BOF() && users.EOF()) return false;
  users.MoveFirst();
  while (!users.EOF()) {
    if (com::looseEquals(users.Fields("PatientID").Value(), zone)) return true;
    users.MoveNext();
  }
  return false;
}

}  // namespace shell

namespace {

bool isEmptyText(const Variant& v) { return v.toString().empty(); }

// PatientID values 1, 2 and 3 name the three zone tabs; a row with any other value names none.
bool isZoneNumber(const Variant& v) {
  return com::looseEquals(v, 1) || com::looseEquals(v, 2) || com::looseEquals(v, 3);
}

}  // namespace

// The tab sets pass the tab before the click, which their handlers ignore; the arrayed pickers and
// statistics buttons pass their index in the array.
Form1::Form1() : Form(":/ui/Form1.ui") {
  EXIT1.onClick([this] { EXIT1_Click(); });
  EDIT1.onClick([this] { EDIT1_Click(); });
  pc1.onClick([this] { pc1_Click(); });
  del1.onClick([this] { del1_Click(); });
  view1.onClick([this] { view1_Click(); });
  print1.onClick([this] { print1_Click(); });
  print2.onClick([this] { print2_Click(); });
  first1.onClick([this] { first1_Click(); });
  previous1.onClick([this] { previous1_Click(); });
  next1.onClick([this] { next1_Click(); });
  last1.onClick([this] { last1_Click(); });
  main1.onClick([this](int previous) { main1_Click(previous); });
  main2.onClick([this](int previous) { main2_Click(previous); });
  main3.onClick([this](int previous) { main3_Click(previous); });

  DTPicker101.onClick([this] { DTPicker101_Click(); });
  DTPicker102.onClick([this] { DTPicker102_Click(); });
  DTPicker103.onClick([this] { DTPicker103_Click(); });
  DTPicker104.onClick([this] { DTPicker104_Click(); });
  DTPicker105.onClick([this] { DTPicker105_Click(); });
  DTPicker106.onClick([this] { DTPicker106_Click(); });
  DTPicker201.onClick([this](std::int16_t i) { DTPicker201_Click(i); });
  DTPicker202.onClick([this](std::int16_t i) { DTPicker202_Click(i); });
  DTPicker203.onClick([this](std::int16_t i) { DTPicker203_Click(i); });
  DTPicker204.onClick([this](std::int16_t i) { DTPicker204_Click(i); });
  DTPicker205.onClick([this](std::int16_t i) { DTPicker205_Click(i); });
  DTPicker206.onClick([this](std::int16_t i) { DTPicker206_Click(i); });
  DTPicker301.onClick([this](std::int16_t i) { DTPicker301_Click(i); });
  DTPicker302.onClick([this](std::int16_t i) { DTPicker302_Click(i); });
  DTPicker303.onClick([this](std::int16_t i) { DTPicker303_Click(i); });
  DTPicker304.onClick([this](std::int16_t i) { DTPicker304_Click(i); });
  DTPicker305.onClick([this](std::int16_t i) { DTPicker305_Click(i); });
  DTPicker306.onClick([this](std::int16_t i) { DTPicker306_Click(i); });

  AVG101.onClick([this] { AVG101_Click(); });
  MAX101.onClick([this] { MAX101_Click(); });
  MIN101.onClick([this] { MIN101_Click(); });
  MAX102.onClick([this] { MAX102_Click(); });
  MIN102.onClick([this] { MIN102_Click(); });
  AVG201.onClick([this](std::int16_t i) { AVG201_Click(i); });
  MAX201.onClick([this](std::int16_t i) { MAX201_Click(i); });
  MIN201.onClick([this](std::int16_t i) { MIN201_Click(i); });
  MAX202.onClick([this](std::int16_t i) { MAX202_Click(i); });
  MIN202.onClick([this](std::int16_t i) { MIN202_Click(i); });
  AVG301.onClick([this](std::int16_t i) { AVG301_Click(i); });
  MAX301.onClick([this](std::int16_t i) { MAX301_Click(i); });
  MIN301.onClick([this](std::int16_t i) { MIN301_Click(i); });
  MAX302.onClick([this](std::int16_t i) { MAX302_Click(i); });
  MIN302.onClick([this](std::int16_t i) { MIN302_Click(i); });
}

std::string Form1::getPath() const { return WModule::getPath(); }

void Form1::showMessage(std::int32_t id) { lastMessageResult = texts::showMessage(id); }

void Form1::guardedButtons(bool enabled, bool withExit) {
  EDIT1.setEnabled(enabled);
  del1.setEnabled(enabled);
  view1.setEnabled(enabled);
  print2.setEnabled(enabled);
  pc1.setEnabled(enabled);
  // EXIT1 follows the other buttons only when withExit is set.
  if (withExit) EXIT1.setEnabled(enabled);
}

// ---- Start-up and shutdown -----------------------------------------------------

void Form1::Form_Load() {
  try {
    startUp();
  } catch (const std::exception& e) {
    // A standard exception from any step of the start ends the program here, since stopStartUp
    // never returns.
    shell::stopStartUp(e);
  }
}

void Form1::startUp() {
  // One program on a data folder, and on a database file, at a time: a
  // second one stops before it reads or writes any file there. Held once,
  // for the whole run.
  database::lockDataFolder(getPath());
  database::holdDatabase(sql::databasePath());
  // A start that stops (a database it cannot use) writes no settings file.
  WModule::holdSettingsWrites();
  // Qt's own texts (buttons of message boxes, dialogs, calendars) follow the
  // language of the string table's texts, from their first lookup on.
  WModule::setLanguageObserver(forms::setQtLanguage);
  resetText();  // first: the first text lookup reads the settings file
  // The database is checked, or created, before any data control binds to it; the backup it begins
  // runs on beside the later steps.
  checkDatabaseAndBeginBackup();
  bindDataControls();
  readMeterSettings();
  queryZoneOne();
  showZoneLayout();
  nameZoneTabs();
  addDefaultZoneUsers();
  showZoneOne();
  // Only a start that reaches this point writes the held language mode and offset to the settings
  // file.
  WModule::writeHeldSettings();
}

// Checks blood.mdb (creating a missing one) and begins its backup, which
// goes on beside the rest of the start.
void Form1::checkDatabaseAndBeginBackup() { shell::checkDatabaseAndBeginBackup(); }

// The five data controls on the database, the grids and boxes bound to
// them.
void Form1::bindDataControls() {
  // The connection text is built once here, and every later bind and rebind reuses it.
  databasePath = sql::databasePath();
  connectionText = sql::connectionText(databasePath.toString());

  tableSql = sql::Staged;
  sql::bind(Adodc5, connectionText.toString(), tableSql.toString());
  // The bind refreshes its control, as queryZoneOne notes, so Adodc4's row is ready for
  // readMeterSettings.
  tableSql = sql::MeterSettings;
  sql::bind(Adodc4, connectionText.toString(), tableSql.toString());
  lastSql = sql::AllStatistics;
  sql::bind(Adodc3, connectionText.toString(), lastSql.toString());
  lastSql = sql::ZoneUsers;
  sql::bind(Adodc2, connectionText.toString(), lastSql.toString());
  lastSql = sql::StartReadings;
  sql::bind(Adodc1, connectionText.toString(), lastSql.toString());
  fname1.bind(Adodc2, "FirstName");
  lname1.bind(Adodc2, "LastName");
  DataGrid101.bind(Adodc1);
  MSHFlexGrid101.bind(Adodc3);
  // Each zone of the two- and three-zone layouts has its own grid pair, but all of them share
  // Adodc1 and Adodc3, so every grid shows the zone that was chosen last.
  for (int i = 0; i < 2; ++i) {
    DataGrid201[i].bind(Adodc1);
    MSHFlexGrid201[i].bind(Adodc3);
  }
  for (int i = 0; i < 3; ++i) {
    DataGrid301[i].bind(Adodc1);
    MSHFlexGrid301[i].bind(Adodc3);
  }
}

// The meter settings row into the public members; it is never written back.
void Form1::readMeterSettings() {
  ado::Recordset& settings = Adodc4.Recordset();
  // person holds the meter's number of zones; showZoneLayout and showZoneOne choose the tab set by
  // it.
  person = settings.Fields("UserNumber").Value();
  mentype = settings.Fields("MemType").Value();
  Label1.setCaption(mentype.toString());
  pidx1 = settings.Fields("pidx1").Value();
  pidx2 = settings.Fields("pidx2").Value();
  pidx3 = settings.Fields("pidx3").Value();
  full = settings.Fields("full").Value();
  total = settings.Fields("total").Value();
}

// The statistics grid and the readings list on zone 1.
void Form1::queryZoneOne() {
  lastSql = sql::statisticsOfZone(1);
  sql::bind(Adodc3, connectionText.toString(), lastSql.toString());
  // The bind refreshed it already: twice, as the window was designed; the
  // second keeps the rows of the unchanged file (see ado::Recordset).
  Adodc3.Refresh();
  lastSql = sql::StartReadings;
  sql::bind(Adodc1, connectionText.toString(), lastSql.toString());
}

// The tab set of the meter's number of zones, its date pickers on now.
void Form1::showZoneLayout() {
  const com::DateValue now = forms::Now();
  // Any value other than 1 or 2, such as 0 or 3, shows the three-zone tabs.
  if (com::looseEquals(person, 1)) {
    main1.setVisible(true);
    main2.setVisible(false);
    main3.setVisible(false);
    for (forms::DTPicker* p : panel(1, 0).pickers) p->setValue(now);
  } else if (com::looseEquals(person, 2)) {
    main2.setVisible(true);
    main1.setVisible(false);
    main3.setVisible(false);
    // Zone panels are indexed from 0, so a count from 0 to 1 sets the pickers of both tabs.
    for (rowCounter = 0; rowCounter.toInteger() <= 1; rowCounter = rowCounter.toInteger() + 1)
      for (forms::DTPicker* p : panel(2, static_cast<int>(rowCounter.toInteger())).pickers) p->setValue(now);
  } else {
    main3.setVisible(true);
    main1.setVisible(false);
    main2.setVisible(false);
    for (rowCounter = 0; rowCounter.toInteger() <= 2; rowCounter = rowCounter.toInteger() + 1)
      for (forms::DTPicker* p : panel(3, static_cast<int>(rowCounter.toInteger())).pickers) p->setValue(now);
  }
}

// The three-zone tabs take the first names of the zone users.
void Form1::nameZoneTabs() {
  ado::Recordset& users = Adodc2.Recordset();
  // A user table without rows keeps the default captions; addDefaultZoneUsers fills it next.
  if (users.BOF()) return;
  users.MoveFirst();
  // At most the first three rows are read. For example, a row with PatientID 2 and FirstName
  // "Left" captions tab index 1 "Left"; a zone number outside 1 to 3, or a user with neither name,
  // leaves its tab alone.
  for (rowCounter = 0; rowCounter.toInteger() <= 2; rowCounter = rowCounter.toInteger() + 1) {
    if (users.EOF()) break;
    // zone, fname and lname keep the last row read, and showZoneOne tests those names.
    zone = users.Fields("PatientID").Value();
    fname = users.Fields("FirstName").Value();
    lname = users.Fields("LastName").Value();
    if (isZoneNumber(zone) && !(isEmptyText(fname) && isEmptyText(lname))) {
      // Each named user brings the first tab back on show.
      main3.setTab(0);
      main3.setTabCaption(static_cast<int>(zone.toInteger()) - 1, fname.toString());
    }
    users.MoveNext();
  }
}

// A new database gets its three zone users.
void Form1::addDefaultZoneUsers() {
  ado::Recordset& users = Adodc2.Recordset();
  // Only a user table with no rows at all is filled.
  if (!(users.BOF() && users.EOF())) return;
  for (rowCounter = 1; rowCounter.toInteger() <= 3; rowCounter = rowCounter.toInteger() + 1) {
    users.AddNew();
    // The rows get PatientID 1 to 3 and FirstName "Zone1" to "Zone3", with an empty LastName.
    users.Fields("PatientID") = rowCounter;
    users.Fields("FirstName") = "Zone" + rowCounter.toString();
    users.Fields("LastName") = "";
    users.Update();
    Adodc2.Refresh();
  }
}

// Zone 1 on show, with its names; a layout whose zone user has no names
// shows zone 1 as "Zone1".
void Form1::showZoneOne() {
  // fname and lname are still those of the last user row that nameZoneTabs read. When both are
  // empty, the first tab of the layout is selected and zone 1 is named "Zone1"; a person value
  // other than 0 to 3 selects no tab.
  if (isEmptyText(fname) && isEmptyText(lname)) {
    forms::SSTab* tabs = nullptr;
    if (com::looseEquals(person, 1))
      tabs = &main1;
    else if (com::looseEquals(person, 2))
      tabs = &main2;
    else if (com::looseEquals(person, 3) || com::looseEquals(person, 0))
      tabs = &main3;
    if (tabs) {
      zone = 1;
      fname = "Zone1";
      lname = "";
      tabs->setTab(0);
    }
  }

  // Zone 1 is shown whatever names were found; the three refreshes reload the readings, the users
  // and the statistics.
  zone = 1;
  Adodc1.Refresh();
  Adodc2.Refresh();
  Adodc3.Refresh();

  // Zone 1's names: those of the zone user whose PatientID is 1.
  if (!Adodc2.Recordset().BOF()) {
    // fname1 and lname1 are bound to Adodc2, so moving to PatientID 1 puts zone 1's names into
    // them. With no such user, both boxes are blanked.
    if (shell::moveToZoneUser(Adodc2.Recordset(), 1)) {
      fname2.setText(fname1.Text());
      lname2.setText(lname1.Text());
    } else {
      fname2.setText("");
      lname2.setText("");
    }
  } else {
    // A user table without rows names zone 1 "Zone1".
    fname = "Zone1";
    fname2.setText("Zone1");
  }

  // For example, zone 1 gives the caption "zone1".
  Label23.setCaption("zone" + zone.toString());
}

void Form1::Form_QueryUnload(int& Cancel, int UnloadMode) {
  // Empty the staging table; a failure stops the emptying, not the end.
  forms::resumeNext([&] {
    // The extra refresh runs only when the staging table had rows to delete.
    if (emptySavedata()) Adodc5.Refresh();
  });
  forms::End();
}

bool Form1::emptySavedata() {
  ado::Recordset& staged = Adodc5.Recordset();
  // An empty staging table gives false, with no refresh.
  if (staged.BOF()) return false;
  staged.MoveFirst();
  // Each Delete removes the current row and MoveNext steps past it, until the cursor leaves the
  // rows at either end.
  while (!staged.BOF() && !staged.EOF()) {
    staged.Delete(ado::adAffectCurrent);
    staged.MoveNext();
  }
  Adodc5.Refresh();
  return true;
}

void Form1::EXIT1_Click() {
  Unload();
  forms::End();
}

void Form1::EDIT1_Click() {
  // The buttons that act on the records stay off while Form3 is shown.
  guardedButtons(false);
  Form3::instance().Show();
}

// ---- Zones -------------------------------------------------------------------------



void Form1::showZoneNames(int zoneNumber) {
  // A zone without a user blanks both names rather than keeping those of the last zone.
  if (shell::moveToZoneUser(Adodc2.Recordset(), zoneNumber)) {
    ado::Recordset& users = Adodc2.Recordset();
    fname = users.Fields("FirstName").Value();
    lname = users.Fields("LastName").Value();
  } else {
    fname = "";
    lname = "";
  }
}

// Gathers one zone panel's controls: six options, six pickers and thirteen result boxes. Layout 1
// ignores i, and any layout other than 1 or 2 takes the three-zone arrays at i.
Form1::Panel Form1::panel(int layout, int i) {
  if (layout == 1)
    return {{&Option101, &Option102, &Option103, &Option104, &Option105, &Option106},
            {&DTPicker101, &DTPicker102, &DTPicker103, &DTPicker104, &DTPicker105, &DTPicker106},
            {&Text113, &Text114, &Text115, &Text123, &Text124, &Text125, &Text126, &Text127, &Text133, &Text134,
             &Text135, &Text136, &Text137}};
  if (layout == 2)
    return {{&Option201[i], &Option202[i], &Option203[i], &Option204[i], &Option205[i], &Option206[i]},
            {&DTPicker201[i], &DTPicker202[i], &DTPicker203[i], &DTPicker204[i], &DTPicker205[i], &DTPicker206[i]},
            {&Text213[i], &Text214[i], &Text215[i], &Text223[i], &Text224[i], &Text225[i], &Text226[i], &Text227[i],
             &Text233[i], &Text234[i], &Text235[i], &Text236[i], &Text237[i]}};
  return {{&Option301[i], &Option302[i], &Option303[i], &Option304[i], &Option305[i], &Option306[i]},
          {&DTPicker301[i], &DTPicker302[i], &DTPicker303[i], &DTPicker304[i], &DTPicker305[i], &DTPicker306[i]},
          {&Text313[i], &Text314[i], &Text315[i], &Text323[i], &Text324[i], &Text325[i], &Text326[i], &Text327[i],
           &Text333[i], &Text334[i], &Text335[i], &Text336[i], &Text337[i]}};
}

void Form1::resetPanel(int layout, int index) {
  Panel p = panel(layout, index);
  // Options at odd k (102, 104 and 106) go on and the others go off, so each pair has its all-data
  // choice selected.
  for (int k = 0; k < 6; ++k) p.options[k]->setValue(k % 2 == 1);  // by date off, all data on
  const com::DateValue now = forms::Now();
  for (forms::DTPicker* picker : p.pickers) picker->setValue(now);
  for (forms::TextBox* box : p.results) box->setText("");
}

void Form1::switchZone(int layout, int tab) {
  forms::Screen.setMousePointer(forms::vbHourglass);
  // Only the three-zone layout reloads the user rows before the names are read.
  if (layout == 3) Adodc2.Refresh();
  // tab counts from 0, so tab 2 shows zone 3 with Index 2.
  const int zoneNumber = tab + 1;
  zone = zoneNumber;
  Index = static_cast<std::int16_t>(zoneNumber - 1);
  showZoneNames(zoneNumber);
  // The flag is set only for zone 1 of the two-zone layout.
  lastSql = sql::readingsWithHeaders(zoneNumber, layout == 2 && zoneNumber == 1);
  Adodc1.RecordSource = lastSql.toString();
  Adodc1.Refresh();
  lastSql = sql::statisticsOfZone(zoneNumber);
  Adodc3.RecordSource = lastSql.toString();
  Adodc3.Refresh();
  // Index was set first, so this resets the panel of the tab now selected; the readings are
  // refreshed again after it.
  resetPanel(layout, Index);
  Adodc1.Refresh();
  fname2.setText(fname.toString());
  lname2.setText(lname.toString());
  Label23.setCaption("zone" + zone.toString());
  forms::Screen.setMousePointer(forms::vbDefault);
}

// The previous tab is ignored, and the tab now selected decides the zone.
void Form1::main2_Click(int) { switchZone(2, main2.Tab()); }
void Form1::main3_Click(int) { switchZone(3, main3.Tab()); }

void Form1::main1_Click(int) {
  // The one-zone tab set neither requeries nor resets a panel; the readings list stays as it was.
  zone = main1.Tab() + 1;
  // The tab caption is shown, never written into the stored name.
  fname = main1.Caption();
  // "Zone1" is the default name, so no stored names are looked up and the last name is cleared.
  if (fname.toString() == "Zone1") {
    lname = "";
  } else {
    showZoneNames(1);
  }
  fname2.setText(fname.toString());
  lname2.setText(lname.toString());
  Label23.setCaption("zone" + zone.toString());
}

void Form1::reloadTab() {
  lastSql = sql::ZoneUsers;
  sql::bind(Adodc2, connectionText.toString(), lastSql.toString());
  // The walk uses its own variables: the zone on show, its names and the
  // selected tab stay as they are.
  ado::Recordset& users = Adodc2.Recordset();
  // The walk reads at most three rows, as nameZoneTabs does, but it neither moves to the first row
  // nor brings the first tab back.
  for (rowCounter = 0; rowCounter.toInteger() <= 2; rowCounter = rowCounter.toInteger() + 1) {
    if (users.EOF()) break;
    const Variant userZone = users.Fields("PatientID").Value();
    const Variant first = users.Fields("FirstName").Value();
    const Variant last = users.Fields("LastName").Value();
    if (isZoneNumber(userZone) && !(isEmptyText(first) && isEmptyText(last)))
      main3.setTabCaption(static_cast<int>(userZone.toInteger()) - 1, first.toString());
    users.MoveNext();
  }
}

// ---- Date pickers: a click selects the picker's by-date option ------------------

void Form1::DTPicker101_Click() { Option101.setValue(true); }
// Pickers come in pairs on one option: 101 and 102 select Option101, 103 and 104 Option103, and
// 105 and 106 Option105. The arrayed pickers follow the same pattern at their index.
void Form1::DTPicker102_Click() { Option101.setValue(true); }
void Form1::DTPicker103_Click() { Option103.setValue(true); }
void Form1::DTPicker104_Click() { Option103.setValue(true); }
void Form1::DTPicker105_Click() { Option105.setValue(true); }
void Form1::DTPicker106_Click() { Option105.setValue(true); }
void Form1::DTPicker201_Click(std::int16_t i) { Option201[i].setValue(true); }
void Form1::DTPicker202_Click(std::int16_t i) { Option201[i].setValue(true); }
void Form1::DTPicker203_Click(std::int16_t i) { Option203[i].setValue(true); }
void Form1::DTPicker204_Click(std::int16_t i) { Option203[i].setValue(true); }
void Form1::DTPicker205_Click(std::int16_t i) { Option205[i].setValue(true); }
void Form1::DTPicker206_Click(std::int16_t i) { Option205[i].setValue(true); }
void Form1::DTPicker301_Click(std::int16_t i) { Option301[i].setValue(true); }
void Form1::DTPicker302_Click(std::int16_t i) { Option301[i].setValue(true); }
void Form1::DTPicker303_Click(std::int16_t i) { Option303[i].setValue(true); }
void Form1::DTPicker304_Click(std::int16_t i) { Option303[i].setValue(true); }
void Form1::DTPicker305_Click(std::int16_t i) { Option305[i].setValue(true); }
void Form1::DTPicker306_Click(std::int16_t i) { Option305[i].setValue(true); }

// ---- Readings list navigation ----------------------------------------------------------

void Form1::first1_Click() {
  ado::Recordset& rs = Adodc1.Recordset();
  // BOF means either no rows or a cursor before the first row; in both cases the list is not
  // moved.
  if (rs.BOF()) return;
  rs.MoveFirst();
  // The step forward and back still ends on the first row; on a one-row list, MoveNext reaches EOF
  // and MoveFirst returns.
  rs.MoveNext();
  rs.MoveFirst();
}

void Form1::last1_Click() {
  ado::Recordset& rs = Adodc1.Recordset();
  if (rs.BOF()) return;
  rs.MoveLast();
  // The step back and forward ends on the last row, mirroring first1_Click.
  rs.MovePrevious();
  rs.MoveLast();
}

void Form1::next1_Click() {
  ado::Recordset& rs = Adodc1.Recordset();
  if (rs.BOF()) return;
  rs.MoveNext();
  // A step past the last row stays on the last row.
  if (rs.EOF()) rs.MoveLast();
}

void Form1::previous1_Click() {
  ado::Recordset& rs = Adodc1.Recordset();
  if (rs.BOF()) return;
  rs.MovePrevious();
  // A step before the first row stays on the first row.
  if (rs.BOF()) rs.MoveFirst();
}
