#include "views/Form9.h"

#include <cmath>

#include "i18n/WModule.h"
#include "shell/Form1.h"
#include "shell/GuardedWrite.h"
#include "strings/TextIds.h"
#include "texts/Message.h"
#include "texts/SqlTexts.h"
#include "views/GuardedLoad.h"
#include "views/Positions.h"

using com::Variant;
using WModule::LoadWResString;

namespace {

constexpr const strings::MessageIds& messages = strings::textIds.message;

std::function<void(const char*)>& stepHook() {
  static std::function<void(const char*)> hook;
  return hook;
}

void step(const char* name) {
  if (stepHook()) stepHook()(name);
}

// Binds a control to one of the dialog's own queries of its zone, the
// zone the query's one value, and runs it.
void queryZone(ado::Adodc& control, const std::string& connectionText, const char* sqlText, const std::string& zone) {
  control.ConnectionString = connectionText;
  control.CommandType = ado::adCmdText;
  control.RecordSource = sqlText;
  control.Parameters = {Variant(zone)};
  control.Refresh();
}

std::optional<std::int64_t> wholeNumber(const Variant& v) {
  if (const auto* i = v.integerIf()) return *i;
  if (const auto* d = v.doubleIf(); d && std::floor(*d) == *d && std::fabs(*d) < 9e15)
    return static_cast<std::int64_t>(*d);
  return std::nullopt;
}

}  // namespace

namespace views::testing {
void setDeletionStepHook(std::function<void(const char*)> hook) { stepHook() = std::move(hook); }
}  // namespace views::testing

// ---- The launcher ---------------------------------------------------------------

void Form1::del1_Click() {
  openGuarded<Form9>(
      [this](Form9& dialog) {
        dialog.fname6 = fname2.Text();
        dialog.lname6 = lname2.Text();
      },
      [this](Form9& dialog) {
        dialog.fname5.setText(fname2.Text());
        dialog.lname5.setText(lname2.Text());
      });
}

// ---- The dialog ---------------------------------------------------------------------

Form9::Form9() : Form(":/ui/Form9.ui") {
  del.onClick([this] { del_Click(); });
  Combo1.onClick([this] { Combo1_Click(); });
  Combo2.onClick([this] { Combo2_Click(); });
  Combo3.onClick([this] { Combo3_Click(); });
  Combo1.onKeyDown([this](int k, int s) { Combo1_KeyDown(k, s); });
  Combo2.onKeyDown([this](int k, int s) { Combo2_KeyDown(k, s); });
  Combo3.onKeyDown([this](int k, int s) { Combo3_KeyDown(k, s); });
  Combo1.onKeyUp([this](int k, int s) { Combo1_KeyUp(k, s); });
  Combo2.onKeyUp([this](int k, int s) { Combo2_KeyUp(k, s); });
  Combo3.onKeyUp([this](int k, int s) { Combo3_KeyUp(k, s); });
}

void Form9::message(int id) { lastMessageResult = texts::showMessage(id); }

void Form9::resetText() {
  const strings::DeleteDialogIds& ids = strings::textIds.deleteDialog;
  del.setCaption(LoadWResString(ids.deleteButton));
  Option1.setCaption(LoadWResString(ids.onePosition));
  Option2.setCaption(LoadWResString(ids.rangeOfPositions));
  Label5.setCaption(LoadWResString(ids.to));
  Label2.setCaption(LoadWResString(ids.firstName));
  Label3.setCaption(LoadWResString(ids.lastName));
}

void Form9::Form_Load() {
  views::loadUnderGuard(*this, [this] { loadDialog(); });
}

void Form9::loadDialog() {
  resetText();
  deleteZone = Form1::instance().zone;
  databasePath = sql::databasePath();
  connectionText = sql::connectionText(databasePath);

  Adodc1.ConnectionString = connectionText;
  Adodc1.CommandType = ado::adCmdText;
  Adodc1.RecordSource = sql::deleteDialogReadings(deleteZone.toString());
  Adodc1.Refresh();
  MSHFlexGrid1.bind(Adodc1);

  Combo1.Clear();
  Combo2.Clear();
  Combo3.Clear();
  readingCount = Adodc1.Recordset().RecordCount();
  // Combo1 lists 1 to n, Combo2 and Combo3 n down to 1. The boxes make each
  // number when they show it, so a large zone opens as fast as a small one
  // and the lists take no memory of their own.
  const std::int64_t n = readingCount;
  Combo1.setItems(static_cast<long>(n), [](long i) { return std::to_string(i + 1); });
  Combo2.setItems(static_cast<long>(n), [n](long i) { return std::to_string(n - i); });
  Combo3.setItems(static_cast<long>(n), [n](long i) { return std::to_string(n - i); });
  if (readingCount == 1) {
    // The range option stays selected, though it cannot be used.
    Combo1.setEnabled(false);
    Combo2.setEnabled(false);
    Option2.setEnabled(false);
    Combo3.setText("1");
  } else {
    Option2.setEnabled(true);
    Combo1.setEnabled(true);
    Combo2.setEnabled(true);
  }
}

void Form9::Form_QueryUnload(int& Cancel, int UnloadMode) { Form1::instance().guardedButtons(true); }

// ---- Choosing the option ----------------------------------------------------------

void Form9::selectRange() {
  Option2.setValue(true);
  Combo3.setText("");
}

void Form9::selectSingle() {
  Option1.setValue(true);
  Combo1.setText("");
  Combo2.setText("");
}

void Form9::Combo1_Click() { selectRange(); }
void Form9::Combo2_Click() { selectRange(); }
void Form9::Combo3_Click() { selectSingle(); }
void Form9::Combo1_KeyDown(int KeyCode, int Shift) { selectRange(); }
void Form9::Combo2_KeyDown(int KeyCode, int Shift) { selectRange(); }
void Form9::Combo3_KeyDown(int KeyCode, int Shift) { selectSingle(); }
void Form9::Combo1_KeyUp(int KeyCode, int Shift) { ValidateCountEntry(Combo1); }
void Form9::Combo2_KeyUp(int KeyCode, int Shift) { ValidateCountEntry(Combo2); }
void Form9::Combo3_KeyUp(int KeyCode, int Shift) { ValidateCountEntry(Combo3); }

void Form9::ValidateCountEntry(forms::ComboBox& box) {
  const long count = MSHFlexGrid1.Rows() - 1;
  const views::CountEntryCheck check = views::checkCountEntry(box.Text(), count);
  if (check.message) {
    message(check.message);
    box.setText("");
    box.SetFocus();
  }
  if (check.showCount) box.setText(std::to_string(count));
}

// ---- Deleting ------------------------------------------------------------------------

void Form9::del_Click() {
  if (Option1.Value() && !Option2.Value())
    DeleteOneReading();
  else if (Option2.Value() && !Option1.Value())
    DeleteReadingRange();
}

std::vector<std::optional<std::int64_t>> Form9::listNumbers() {
  ado::Recordset& rs = Adodc1.Recordset();
  const int column = rs.FieldIndex("Number");
  const long count = rs.RecordCount();
  std::vector<std::optional<std::int64_t>> numbers;
  numbers.reserve(static_cast<size_t>(count));
  for (long row = 0; row < count; ++row) numbers.push_back(wholeNumber(rs.cell(row, column)));
  return numbers;
}

void Form9::DeleteOneReading() {
  const long count = Adodc1.Recordset().RecordCount();
  const std::optional<double> k = views::numberValue(Combo3.Text());
  if (!k) {
    message(messages.notANumber);
    Combo3.setText("");
    return;
  }
  if (*k > count || *k < 1) {
    message(messages.outOfRange);
    Combo3.setText("");
    return;
  }
  const std::int64_t p = views::roundPosition(*k);
  deletePositions(p, p, true);
}

void Form9::DeleteReadingRange() {
  const long count = Adodc1.Recordset().RecordCount();
  const std::optional<double> a = views::numberValue(Combo1.Text());
  const std::optional<double> b = views::numberValue(Combo2.Text());
  if (!a || !b) {
    message(messages.notANumber);
    Combo1.setText("");
    Combo2.setText("");
    forms::Screen.setMousePointer(forms::vbDefault);
    return;
  }
  if (*a > count || *a < 1 || *b > count || *b < 1) {
    message(messages.outOfRange);
    Combo1.setText("");
    Combo2.setText("");
    return;
  }
  const std::int64_t first = views::roundPosition(*a);
  const std::int64_t last = views::roundPosition(*b);
  if (first > last) {
    message(messages.reversedRange);
    return;
  }
  forms::Screen.setMousePointer(forms::vbHourglass);
  deletePositions(first, last, false);
}

bool Form9::zoneNumberedInOrder() {
  ado::Adodc zone;
  queryZone(zone, connectionText, sql::ZoneNumbering, deleteZone.toString());
  const Variant numbered = zone.Recordset().Fields("Numbered").Value();
  return !numbered.isNull() && numbered.toInteger() == 1;
}

void Form9::deletePositions(std::int64_t first, std::int64_t last, bool single) {
  // The deletion and the renumbering happen together or not at all: a zone
  // never keeps a gap or two readings with one Number. Positions name the
  // readings of the list as loaded, so the deletion runs only while the
  // database holds what the list showed; whatever another program wrote
  // since, the whole deletion fails.
  ado::Recordset& readings = Adodc1.Recordset();
  try {
    const long listed = readings.RecordCount();
    // Read now, and worth trusting only while nothing changed since the
    // list was read, which the write below makes sure of.
    const bool numbered = zoneNumberedInOrder();
    views::DeletionPlan plan;
    if (numbered) {
      // Position p is the reading numbered p: two statements do it all, the
      // way the engine is fastest, and the list's rows are not needed.
      readings.Close();
    } else {
      plan = single ? views::planSingleDeletion(listNumbers(), first) : views::planRangeDeletion(listNumbers(), first, last);
    }
    shell::guardedWrite(Adodc1, {&readings}, [&] {
      if (numbered) {
        const std::string zone = deleteZone.toString();
        const long deleted = static_cast<long>(last - first + 1);
        Adodc1.ExecuteExpecting(deleted, sql::DeleteNumbered,
                                {Variant(zone), Variant(static_cast<long long>(first)), Variant(static_cast<long long>(last))});
        step("deleted");
        if (last < listed)
          Adodc1.ExecuteExpecting(listed - static_cast<long>(last), sql::NumberDownAfter,
                                  {Variant(static_cast<long long>(deleted)), Variant(zone), Variant(static_cast<long long>(last))});
        step("renumbered");
      } else {
        // Gaps or repeats that the zone brought along: every reading is
        // written by its row, as the list loaded it.
        readings.DeleteRows(static_cast<long>(plan.first), static_cast<long>(plan.last));
        step("deleted");
        if (!plan.numbers.empty()) {
          std::vector<Variant> numbers;
          numbers.reserve(plan.numbers.size());
          for (std::int64_t n : plan.numbers) numbers.emplace_back(static_cast<long long>(n));
          readings.UpdateRows("Number", static_cast<long>(plan.renumberFrom), numbers);
        }
        step("renumbered");
      }
    });
    step("committed");
  } catch (const forms::ProgramEnd&) {
    throw;
  } catch (...) {
    // Positions name the readings the list shows again, and the dialog
    // stays open for another try; the handler's guard shows the failure.
    forms::resumeNext([&] { Adodc1.Refresh(); });
    forms::resumeNext([] { forms::Screen.setMousePointer(forms::vbDefault); });
    throw;
  }
  finish();
}

void Form9::finish() {
  Form1& main = Form1::instance();
  try {
    // Each list twice, as the dialog was designed; on an unchanged file the
    // second keeps the rows the first read (see ado::Recordset).
    Adodc1.Refresh();
    Adodc1.Refresh();
    fname6 = fname5.Text();
    lname6 = lname5.Text();
    databasePath = sql::databasePath();
    connectionText = sql::connectionText(databasePath);
    // The zone the main window shows now, which the user may have switched
    // to while the dialog was open: its list, tab, names and statistics
    // then all show one zone.
    main.Adodc1.ConnectionString = connectionText;
    main.Adodc1.CommandType = ado::adCmdText;
    main.Adodc1.RecordSource = sql::readingsAfterDelete(main.zone.toString());
    // Twice each too, as designed.
    main.Adodc1.Refresh();
    main.Adodc1.Refresh();
    main.Adodc3.Refresh();
    main.Adodc3.Refresh();
  } catch (...) {
    // The deletion is stored: the dialog has done its work and closes.
    main.guardedButtons(true);
    forms::Screen.setMousePointer(forms::vbDefault);
    Unload();
    throw;
  }
  main.guardedButtons(true);
  forms::Screen.setMousePointer(forms::vbDefault);
  Unload();
}
