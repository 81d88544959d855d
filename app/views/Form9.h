#pragma once
// The delete dialog: deletes one reading of the zone on show by its
// position, or a range of positions, and numbers the zone's remaining
// readings 1, 2, 3, ... again, all in one transaction.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ado/Adodc.h"
#include "com/Variant.h"
#include "forms/Forms.h"
#include "views/Renumbering.h"

class Form9 : public forms::Form {
 public:
  Form9();
  static Form9& instance() { return forms::instance<Form9>(); }

  ado::Adodc Adodc1;  // the zone's readings by Number: the positions

  forms::Label Label2{this, "Label2"}, Label3{this, "Label3"}, Label5{this, "Label5"};
  forms::TextBox fname5{this, "fname5"}, lname5{this, "lname5"};  // read-only
  forms::Frame Frame2{this, "Frame2"};
  forms::OptionButton Option2{this, "Option2"};  // a range of positions
  forms::OptionButton Option1{this, "Option1"};  // one position
  forms::ComboBox Combo1{this, "Combo1"}, Combo2{this, "Combo2"};  // the range, from and to
  forms::ComboBox Combo3{this, "Combo3"};                          // the one position
  forms::CommandButton del{this, "del"};
  forms::MSHFlexGrid MSHFlexGrid1{this, "MSHFlexGrid1"};  // hidden, bound to Adodc1

  // The zone user's names as the main window handed them over.
  com::Variant fname6, lname6;

  void del_Click();
  void Combo1_Click();
  void Combo2_Click();
  void Combo3_Click();
  void Combo1_KeyDown(int KeyCode, int Shift);
  void Combo2_KeyDown(int KeyCode, int Shift);
  void Combo3_KeyDown(int KeyCode, int Shift);
  void Combo1_KeyUp(int KeyCode, int Shift);
  void Combo2_KeyUp(int KeyCode, int Shift);
  void Combo3_KeyUp(int KeyCode, int Shift);
  void resetText();

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;

 private:
  void loadDialog();
  void selectRange();
  void selectSingle();
  void ValidateCountEntry(forms::ComboBox& box);
  void DeleteOneReading();
  void DeleteReadingRange();
  // Deletes the readings at positions first..last of the list and numbers
  // the zone's readings 1, 2, 3, ... again, in one transaction, then
  // finishes. single: the single option, which renumbers only from the
  // reading before the deleted one on.
  void deletePositions(std::int64_t first, std::int64_t last, bool single);
  // Whether the zone, as the database holds it now, is numbered 1 to n in
  // list order.
  bool zoneNumberedInOrder();
  void finish();
  // The Number of each position of the dialog's list.
  std::vector<std::optional<std::int64_t>> listNumbers();
  void message(int id);

  com::Variant deleteZone;
  std::string databasePath;
  std::string connectionText;
  std::int64_t readingCount = 0;  // n: the zone's readings at load
  std::string lastMessageResult;
};

namespace views::testing {
// Runs at each step of a deletion's transaction ("deleted", "renumbered",
// "committed"); tests stop the program there.
void setDeletionStepHook(std::function<void(const char* step)> hook);
}  // namespace views::testing
