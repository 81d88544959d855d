#include "download/Form5.h"

#include <algorithm>
#include <exception>
#include <functional>

#include "com/Err.h"
#include "download/Download.h"
#include "download_core/Zones.h"
#include "i18n/WModule.h"
#include "shell/Form1.h"
#include "shell/GuardedWrite.h"
#include "strings/TextIds.h"
#include "texts/Message.h"
#include "texts/SqlTexts.h"

namespace {

constexpr const char* kSaveErrorText = "Error1";
constexpr const char* kSaveErrorTitle = "Error Test";

// A number of zones or a zone as the main window holds it (a number, a
// numeric text or nothing); anything else reads as 0.
int wholeNumberOf(const com::Variant& value) {
  for (int candidate = 1; candidate <= 3; ++candidate)
    if (com::looseEquals(value, candidate)) return candidate;
  return 0;
}

}  // namespace

Form5::Form5()
    : forms::Form(":/ui/Form5.ui"),
      Text1(this, "Text1"),
      Text2(this, "Text2"),
      Text3(this, "Text3"),
      Text4(this, "Text4"),
      Label1(this, "Label1"),
      Label2(this, "Label2"),
      Command1(this, "Command1"),
      Cancel1(this, "Cancel1"),
      DataGrid1(this, "DataGrid1"),
      DataGrid2(this, "DataGrid2"),
      MSHFlexGrid1(this, "MSHFlexGrid1"),
      MSHFlexGrid2(this, "MSHFlexGrid2") {
  Command1.onClick([this] { Command1_Click(); });
  Cancel1.onClick([this] { Cancel1_Click(); });
}

void Form5::resetText() {
  const strings::SaveWindowIds& ids = strings::textIds.saveWindow;
  Cancel1.setCaption(WModule::LoadWResString(ids.cancel));
  Command1.setCaption(WModule::LoadWResString(ids.save));
  Label2.setCaption(WModule::LoadWResString(ids.lastName));
  Label1.setCaption(WModule::LoadWResString(ids.firstName));
}

// ---- Opening --------------------------------------------------------------

void Form5::Form_Load() {
  Form1& main = forms::instance<Form1>();
  try {
    firstNameText = main.fname2.Text();
    lastNameText = main.lname2.Text();
    Text1.setText(firstNameText);
    Text2.setText(lastNameText);

    // The download fetched zone 1 for any zone value outside 1 to 3, so
    // its readings belong to zone 1.
    zoneNumber = download::zoneOf(main.zone);
    personNumber = wholeNumberOf(main.person);
    Text3.setText(main.person.toString());
    Text4.setText(std::to_string(zoneNumber));
    zoneCapacity = static_cast<std::int16_t>(std::clamp<std::int64_t>(
        main.total.isNumeric() ? main.total.toInteger() : 0, 0, 32767));
    personText = Text3.Text();
    zoneText = Text4.Text();

    resetText();
    setCaption("PC-Link");
    databasePath = sql::databasePath();
    bindDataControls();
  } catch (const std::exception&) {
    failedToOpen();
    return;
  }

  // From here on a step that fails is skipped.
  forms::resumeNext([&] {
    if (!Adodc4.Recordset().BOF()) Adodc4.Recordset().MoveFirst();
  });
  forms::resumeNext([&] {
    if (!Adodc1.Recordset().BOF()) Adodc1.Recordset().MoveFirst();
  });
  forms::resumeNext([&] { NewReadingsCheck(); });
  forms::resumeNext([&] { forms::Screen.setMousePointer(forms::vbDefault); });
}

void Form5::bindDataControls() {
  DataGrid1.bind(Adodc1);
  DataGrid2.bind(Adodc2);
  MSHFlexGrid1.bind(Adodc3);
  MSHFlexGrid2.bind(Adodc4);

  // Each control takes its text through the member that keeps it.
  auto bindTo = [&](ado::Adodc& control, std::string& sqlMember, std::string sqlText) {
    connectionText = sql::connectionText(databasePath);
    sqlMember = std::move(sqlText);
    sql::bind(control, connectionText, sqlMember);
  };
  bindTo(Adodc1, lastSql, sql::StagedNewestFirst);
  bindTo(Adodc2, storedViewSql, sql::storedThroughView(zoneText));
  bindTo(Adodc3, lastSql, sql::StagedOldestFirst);
  bindTo(Adodc4, storedTableSql, sql::storedInTable(zoneText));
  bound_ = true;
}

// The window cannot show the download: say so, drop the staged readings
// and give the main window back.
void Form5::failedToOpen() {
  forms::resumeNext([&] { forms::Screen.setMousePointer(forms::vbDefault); });
  forms::resumeNext([&] { texts::showMessage(strings::textIds.message.downloadFailed); });
  forms::resumeNext([&] {
    if (databasePath.empty()) databasePath = sql::databasePath();
    connectionText = sql::connectionText(databasePath);
    ado::Adodc scratch;
    scratch.ConnectionString = connectionText;
    scratch.Execute(sql::EmptyStaged);
  });
  forms::resumeNext([&] { forms::instance<Form1>().Adodc5.Refresh(); });
  forms::resumeNext([&] { enableMainButtons(); });
  forms::resumeNext([&] { Unload(); });
}

std::vector<download::ReadingCells> Form5::gridCells(const forms::MSHFlexGrid& grid, const sql::ReadingFields& fields,
                                                    long first, long last, std::vector<std::string>* pulses) {
  std::vector<download::ReadingCells> cells;
  cells.reserve(static_cast<size_t>(std::max(last - first + 1, 0L)));
  for (long r = first; r <= last; ++r) {
    const auto cell = [&](int field) { return grid.TextMatrix(r, sql::gridColumn(field)); };
    cells.push_back({cell(fields.date), cell(fields.time), cell(fields.systolic), cell(fields.diastolic)});
    if (pulses) pulses->push_back(cell(fields.pulse));
  }
  return cells;
}

void Form5::NewReadingsCheck() {
  const auto staged = gridCells(MSHFlexGrid1, sql::StagedFields, 1, MSHFlexGrid1.Rows() - 1);
  const auto stored = gridCells(MSHFlexGrid2, sql::StoredFields, 1, MSHFlexGrid2.Rows() - 1);
  check_ = download::NewReadingsCheck(staged, stored);
  stagedRowCount = check_.stagedRowCount;
  storedRowCount = check_.storedRowCount;
  matchedCount = check_.matchedCount;
  lastStoredMatch = check_.lastStoredMatch;
  lastStagedMatch = check_.lastStagedMatch;
  if (check_.nothingNew) nothingNew();
}

void Form5::nothingNew() {
  forms::resumeNext([&] { forms::Screen.setMousePointer(forms::vbDefault); });
  forms::resumeNext([&] { texts::showMessage(strings::textIds.message.noNewData); });
  forms::resumeNext([&] { emptySavedata(Adodc3); });
  returnToMainWindow(MainLists::Refresh);
}

// ---- Closing without saving -----------------------------------------------

void Form5::Cancel1_Click() { DiscardNewReadings(); }

void Form5::Form_QueryUnload(int& Cancel, int UnloadMode) {
  // A window that could not bind has already given everything back.
  if (!bound_) return;
  bool staged = true;
  forms::resumeNext([&] {
    Adodc1.Refresh();
    staged = !Adodc1.Recordset().BOF();
  });
  if (staged) DiscardNewReadings();
}

void Form5::emptySavedata(ado::Adodc& through) {
  through.Execute(sql::EmptyStaged);
  through.Refresh();
}

void Form5::DiscardNewReadings() {
  forms::resumeNext([&] { forms::Screen.setMousePointer(forms::vbHourglass); });
  forms::resumeNext([&] {
    if (connectionText.empty()) connectionText = sql::connectionText(sql::databasePath());
    if (Adodc1.ConnectionString.empty()) Adodc1.ConnectionString = connectionText;
    emptySavedata(Adodc1);
  });
  returnToMainWindow(MainLists::Requery);
}

// ---- The main window ------------------------------------------------------

void Form5::selectZoneTab() {
  Form1& main = forms::instance<Form1>();
  switch (personNumber) {
    case 1:
      main.main1.setTab(0);
      break;
    case 2: {
      const int tab = zoneNumber == 1 ? 0 : 1;
      main.main2.setTab(tab);
      main.Index = static_cast<std::int16_t>(tab);
      break;
    }
    case 3: {
      const int tab = zoneNumber == 1 ? 0 : zoneNumber == 2 ? 1 : 2;
      main.main3.setTab(tab);
      main.Index = static_cast<std::int16_t>(tab);
      break;
    }
    default:
      break;
  }
}

void Form5::requeryMainWindow() {
  Form1& main = forms::instance<Form1>();
  forms::resumeNext([&] {
    connectionText = sql::connectionText(databasePath);
    lastSql = sql::readingsOfZone(zoneText);
    sql::bind(main.Adodc1, connectionText, lastSql);
  });
  forms::resumeNext([&] {
    connectionText = sql::connectionText(databasePath);
    lastSql = sql::statisticsAfterSave(zoneText);
    sql::bind(main.Adodc3, connectionText, lastSql);
  });
}

void Form5::returnToMainWindow(MainLists lists) {
  forms::resumeNext([&] { selectZoneTab(); });
  Form1& main = forms::instance<Form1>();
  if (lists == MainLists::Requery) {
    requeryMainWindow();
  } else {
    forms::resumeNext([&] { main.Adodc1.Refresh(); });
    forms::resumeNext([&] { main.Adodc3.Refresh(); });
  }
  forms::resumeNext([&] { main.Adodc5.Refresh(); });
  forms::resumeNext([&] { forms::Screen.setMousePointer(forms::vbDefault); });
  forms::resumeNext([&] { enableMainButtons(); });
  forms::resumeNext([&] { Unload(); });
}

void Form5::enableMainButtons() {
  forms::instance<Form1>().guardedButtons(true, true);
}

// ---- Save -----------------------------------------------------------------

void Form5::Command1_Click() {
  forms::Screen.setMousePointer(forms::vbHourglass);

  bool saved = false;
  // A change by another program since the window listed the readings:
  // nothing is saved, and the user hears why.
  std::exception_ptr changedSinceListed;
  try {
    std::vector<std::string> pulses;
    const auto staged = gridCells(MSHFlexGrid1, sql::StagedFields, 1, MSHFlexGrid1.Rows() - 1, &pulses);
    // At most as many stored readings as were downloaded can be repeats, so
    // only the zone's newest ones are read.
    const long storedRows = MSHFlexGrid2.Rows() - 1;
    const long tailRows = std::min<long>(storedRows, static_cast<long>(staged.size()));
    const auto storedTail =
        gridCells(MSHFlexGrid2, sql::StoredFields, storedRows - tailRows + 1, storedRows);
    const download::TailRemoval tail = download::repeatedTail(check_, staged, storedTail);

    ado::Recordset& stored = Adodc4.Recordset();
    ado::Recordset& stagedRows = Adodc1.Recordset();
    const std::string firstName = Text1.Text();
    const std::string lastName = Text2.Text();

    // Queried again in the ending whatever happens; closing it now spares
    // the transaction reading its old rows to the end.
    Adodc2.Recordset().Close();

    // One transaction for the removal, the inserts and the emptying of
    // savedata, though they go through Adodc4, Adodc2 and Adodc1: data
    // controls with one connection text share one connection. The numbers
    // and the repeated tail follow the lists as loaded, so it runs only
    // while the database holds what they showed.
    shell::guardedWrite(
        Adodc4, {&stored, &stagedRows, &Adodc3.Recordset(), &Adodc2.Recordset()}, [&] {
          // The repeated tail goes first, the highest numbers first.
          if (tail.removeCount > 0) {
            stored.MoveLast();
            for (int k = 0; k < tail.removeCount; ++k) {
              stored.Delete(ado::adAffectCurrent);
              stored.MovePrevious();
            }
          }

          // Numbered on from the readings the zone keeps, oldest first.
          const long base = MSHFlexGrid2.Rows();
          const size_t scratchReadings = download::downloadBuffer.size() / 6;
          for (size_t k = 0; k < staged.size() && k < scratchReadings; ++k) {
            const size_t at = 6 * k;
            download::downloadBuffer[at] = com::Variant(static_cast<long>(base + static_cast<long>(k)));
            download::downloadBuffer[at + 1] = com::Variant(staged[k].date);
            download::downloadBuffer[at + 2] = com::Variant(staged[k].time);
            download::downloadBuffer[at + 3] = com::Variant(staged[k].systolic);
            download::downloadBuffer[at + 4] = com::Variant(staged[k].diastolic);
            download::downloadBuffer[at + 5] = com::Variant(pulses[k]);
          }

          // Each reading goes in through the view as one bound statement: the
          // zone's record set would otherwise be rebuilt around every new row.
          auto insert = [&](long number, const com::Variant& date, const com::Variant& time,
                            const com::Variant& systolic, const com::Variant& diastolic, const com::Variant& pulse) {
            Adodc2.Execute(sql::InsertReading, {com::Variant(number), com::Variant(firstName), com::Variant(lastName),
                                                date, time, systolic, diastolic, pulse, com::Variant(zoneText)});
          };

          if (!stagedRows.BOF()) stagedRows.MoveFirst();
          if (stagedRows.RecordCount() == 1) {
            insert(stored.RecordCount() + 1, stagedRows.Fields("Date").Value(), stagedRows.Fields("Time").Value(),
                   stagedRows.Fields("Systolic").Value(), stagedRows.Fields("Diastolic").Value(),
                   stagedRows.Fields("Pulse").Value());
            if (const auto& hook = download::testing::saveInsertHook()) hook(1);
          } else {
            for (size_t k = 0; k < staged.size(); ++k) {
              insert(base + static_cast<long>(k), com::Variant(staged[k].date), com::Variant(staged[k].time),
                     com::Variant(staged[k].systolic), com::Variant(staged[k].diastolic), com::Variant(pulses[k]));
              if (const auto& hook = download::testing::saveInsertHook()) hook(static_cast<int>(k) + 1);
            }
          }

          // The staged readings go with the same commit, so savedata never
          // holds readings that are already stored.
          Adodc1.Execute(sql::EmptyStaged);
        });
    saved = true;
  } catch (const forms::ProgramEnd&) {
    throw;
  } catch (...) {
    if (shell::changedByAnotherProgram(std::current_exception())) changedSinceListed = std::current_exception();
    // The record sets still show the rolled-back changes.
    forms::resumeNext([&] { Adodc4.Refresh(); });
    forms::resumeNext([&] { Adodc2.Refresh(); });
    forms::resumeNext([&] { forms::Screen.setMousePointer(forms::vbDefault); });
    if (!changedSinceListed)
      forms::resumeNext([&] { forms::MsgBox(kSaveErrorText, forms::vbOKOnly, kSaveErrorTitle); });
  }

  if (saved) {
    forms::resumeNext([&] {
      storedTableSql = sql::storedNewestNumberFirst(zoneText);
      sql::bind(forms::instance<Form1>().Adodc4, connectionText, storedTableSql);
    });
  }

  // The ending, whatever happened above.
  forms::resumeNext([&] { Adodc1.Refresh(); });
  returnToMainWindow(MainLists::Requery);
  // The handler's guard tells of it, once the main window shows the zone
  // as it now stands.
  if (changedSinceListed) std::rethrow_exception(changedSinceListed);
}
