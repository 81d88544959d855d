#pragma once
// The zone-name editor: renames the user of the zone that the main window
// shows, together with the zone's readings that carry the old names.

#include <cstdint>
#include <string>

#include "ado/Adodc.h"
#include "com/Variant.h"
#include "forms/Forms.h"

class Form3 : public forms::Form {
 public:
  Form3();
  static Form3& instance() { return forms::instance<Form3>(); }

  ado::Adodc Adodc2;  // Pateintdata, standing on the zone's row
  ado::Adodc Adodc3;  // the zone's readings

  forms::Frame Frame1{this, "Frame1"};
  forms::Label Zoneno{this, "Zoneno"}, zoneno2{this, "zoneno2"};
  forms::Label fname{this, "fname"}, lname{this, "lname"};
  forms::TextBox fname1{this, "fname1"}, lname1{this, "lname1"};  // the new names
  forms::CommandButton save2{this, "save2"}, save1{this, "save1"}, Cancel1{this, "Cancel1"};
  forms::TextBox zoneno1{this, "zoneno1"}, Person1{this, "Person1"};  // hidden
  forms::TextBox fname2{this, "fname2"}, lname2{this, "lname2"};      // hidden, bound to Adodc2

  void save2_Click();
  void save1_Click();
  void Cancel1_Click();
  void resetText();

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;

 private:
  friend struct Form3Probe;  // tests

  void loadEditor();
  // Moves Adodc2 to the zone's row (its PatientID is the zone).
  bool moveToZoneRow();
  // The zone row's stored names become the names the readings are renamed
  // from (after another program changed the zone under the editor).
  void takeStoredNamesAsOld();
  // The save of either button; storedNamesFirst: the row's names were read
  // at load (save2), so the readings are renamed before the row is written.
  void save(bool storedNamesFirst);
  bool namesAreValid(bool restoreStoredNames);
  void renameZoneReadings(const std::string& first, const std::string& last, bool zoneHasReadings);
  void writeZoneRow(const std::string& first, const std::string& last);
  void message(std::int32_t id);

  std::string editorDatabasePath;
  com::Variant editZone;
  std::string oldFirstName, oldLastName;
  bool zoneRowFound = false;
  bool readingsBound = false;
  std::string lastMessageResult;
};

namespace views {
// The longest name the editor stores, in characters.
constexpr size_t MaxNameLength = 12;
}  // namespace views
