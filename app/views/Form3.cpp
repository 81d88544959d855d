#include "views/Form3.h"

#include <cstdlib>

#include "i18n/WModule.h"
#include "shell/Form1.h"
#include "strings/TextIds.h"
#include "texts/Message.h"
#include "texts/SqlTexts.h"
#include "shell/GuardedWrite.h"
#include "views/GuardedLoad.h"

using com::Variant;
using WModule::LoadWResString;

namespace {

constexpr const strings::MessageIds& messages = strings::textIds.message;

// The leading whole number of a text, 0 when there is none.
long numericValue(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

}  // namespace

Form3::Form3() : Form(":/ui/Form3.ui") {
  save2.onClick([this] { save2_Click(); });
  save1.onClick([this] { save1_Click(); });
  Cancel1.onClick([this] { Cancel1_Click(); });
}

void Form3::message(std::int32_t id) { lastMessageResult = texts::showMessage(id); }

void Form3::resetText() {
  const strings::ZoneNameEditorIds& ids = strings::textIds.zoneNameEditor;
  save1.setCaption(LoadWResString(ids.saveNew));
  Cancel1.setCaption(LoadWResString(ids.cancel));
  save2.setCaption(LoadWResString(ids.saveRename));
  lname.setCaption(LoadWResString(ids.lastName));
  fname.setCaption(LoadWResString(ids.firstName));
  Zoneno.setCaption(LoadWResString(ids.zoneNumber));
  zoneno2.setCaption(LoadWResString(ids.zonePlaceholder));
}

void Form3::Form_Load() {
  views::loadUnderGuard(*this, [this] { loadEditor(); });
}

void Form3::loadEditor() {
  Form1& main = Form1::instance();
  editorDatabasePath = sql::databasePath();
  sql::bind(Adodc2, sql::connectionText(editorDatabasePath), sql::EditorZoneUsers);
  fname2.bind(Adodc2, "FirstName");
  lname2.bind(Adodc2, "LastName");

  resetText();
  Person1.setText(main.person.toString());
  zoneno1.setText(main.zone.toString());
  editZone = main.zone;
  zoneno2.setCaption(zoneno1.Text());
  oldFirstName = main.fname2.Text();
  oldLastName = main.lname2.Text();

  // The zone's row is the one whose PatientID is the zone, wherever it
  // stands in the table.
  zoneRowFound = moveToZoneRow();

  save1.setVisible(false);
  save2.setVisible(true);
  Cancel1.setVisible(true);
  bool namesRead = false;
  if (zoneRowFound) {
    ado::Recordset& users = Adodc2.Recordset();
    const Variant first = users.Fields("FirstName").Value();
    if (!first.isNull()) {
      fname1.setText(first.toString());
      const Variant last = users.Fields("LastName").Value();
      if (!last.isNull()) {
        lname1.setText(last.toString());
        namesRead = true;
      }
    }
  }
  if (!namesRead) {
    save1.setVisible(true);
    save2.setVisible(false);
    Cancel1.setVisible(true);
    fname1.setText("");
    lname1.setText("");
  }

  // The readings to rename; a failure here leaves the editor open, and the
  // save then says that it cannot go on.
  readingsBound = false;
  forms::resumeNext([&] {
    sql::bind(Adodc3, sql::connectionText(editorDatabasePath), sql::editorReadings(editZone.toString()));
    readingsBound = true;
  });
  fname1.SetFocus();
}

bool Form3::moveToZoneRow() { return shell::moveToZoneUser(Adodc2.Recordset(), editZone); }

void Form3::takeStoredNamesAsOld() {
  if (!moveToZoneRow()) return;
  ado::Recordset& users = Adodc2.Recordset();
  const Variant first = users.Fields("FirstName").Value();
  const Variant last = users.Fields("LastName").Value();
  if (first.isNull() || last.isNull()) return;
  oldFirstName = first.toString();
  oldLastName = last.toString();
}

void Form3::Form_QueryUnload(int& Cancel, int UnloadMode) { Form1::instance().guardedButtons(true); }

void Form3::Cancel1_Click() {
  Form1& main = Form1::instance();
  main.guardedButtons(true);
  main.Show();
  Unload();
}

void Form3::save2_Click() { save(true); }
void Form3::save1_Click() { save(false); }

bool Form3::namesAreValid(bool restoreStoredNames) {
  if (fname1.Text().empty()) {
    message(messages.firstNameMissing);
    fname1.SetFocus();
    return false;
  }
  if (com::characterCount(fname1.Text()) > views::MaxNameLength) {
    message(messages.textTooLong);
    fname1.setText(restoreStoredNames ? fname2.Text() : "");
    fname1.SetFocus();
    return false;
  }
  if (com::characterCount(lname1.Text()) > views::MaxNameLength) {
    message(messages.textTooLong);
    lname1.setText(restoreStoredNames ? lname2.Text() : "");
    lname1.SetFocus();
    return false;
  }
  return true;
}

void Form3::renameZoneReadings(const std::string& first, const std::string& last, bool zoneHasReadings) {
  if (!zoneHasReadings) return;
  if (first == oldFirstName && last == oldLastName) return;
  // The zone's readings that carry the old names exactly (letter case
  // included; a name without a value matches none) take the new ones, in
  // one statement: a zone of years of readings renames at once.
  Adodc3.Execute(
      sql::RenameZoneReadings,
      {Variant(first), Variant(last), Variant(editZone.toString()), Variant(oldFirstName), Variant(oldLastName)});
  Adodc3.Refresh();
}

void Form3::writeZoneRow(const std::string& first, const std::string& last) {
  // Only ever the zone's own row: its PatientID stays as it is.
  if (!moveToZoneRow()) com::raise(com::err::NoCurrentRecord, "The zone's user row is gone.");
  ado::Recordset& users = Adodc2.Recordset();
  users.Fields("FirstName") = first;
  users.Fields("LastName") = last;
  users.Update();
  Adodc2.Refresh();
}

void Form3::save(bool storedNamesFirst) {
  if (!namesAreValid(storedNamesFirst)) return;
  if (!zoneRowFound || !readingsBound) {
    message(messages.zoneUnreadable);
    return;
  }
  const std::string first = fname1.Text();
  const std::string last = lname1.Text();

  // The editor's readings are queried again below whatever happens;
  // closing them first spares the transaction reading them to the end.
  Form1& main = Form1::instance();
  const bool zoneHasReadings = !(Adodc3.Recordset().BOF() && Adodc3.Recordset().EOF());
  Adodc3.Recordset().Close();

  // The readings and the zone's row change together or not at all, and
  // only while they are as the editor read them: the old names it renames
  // from are the names it read.
  try {
    shell::guardedWrite(Adodc2, {&Adodc2.Recordset(), &Adodc3.Recordset()}, [&] {
      if (storedNamesFirst) {
        renameZoneReadings(first, last, zoneHasReadings);
        writeZoneRow(first, last);
      } else {
        writeZoneRow(first, last);
        renameZoneReadings(first, last, zoneHasReadings);
      }
    });
  } catch (const forms::ProgramEnd&) {
    throw;
  } catch (...) {
    forms::resumeNext([&] { Adodc3.Refresh(); });
    forms::resumeNext([&] {
      Adodc2.Refresh();
      moveToZoneRow();
    });
    if (shell::changedByAnotherProgram(std::current_exception())) {
      // Another program wrote since the editor read the zone: the names the
      // readings carry now are the zone's stored ones. The handler's guard
      // says what happened; the editor stays open for another try.
      takeStoredNamesAsOld();
      throw;
    }
    message(messages.namesNotSaved);
    return;
  }

  oldFirstName = first;
  oldLastName = last;

  const long zoneNumber = numericValue(zoneno1.Text());
  switch (numericValue(Person1.Text())) {
    case 1:
      main.main1.setCaption(first);
      break;
    case 2:
      main.main2.setTab(zoneNumber == 1 ? 0 : 1);
      main.main2.setCaption(first);
      break;
    case 3:
      main.main3.setTab(zoneNumber == 1 ? 0 : zoneNumber == 2 ? 1 : 2);
      main.main3.setCaption(first);
      break;
    default:
      break;
  }
  main.fname2.setText(first);
  main.lname2.setText(last);
  for (ado::Adodc* control : {&main.Adodc1, &main.Adodc2, &main.Adodc3, &main.Adodc4}) {
    // Twice, as the window was designed; on an unchanged file the second
    // keeps the rows the first read (see ado::Recordset), so it costs nothing.
    control->Refresh();
    control->Refresh();
  }
  main.guardedButtons(true);
  main.reloadTab();
  Unload();
}
