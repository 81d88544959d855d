#include "shell/DataFolder.h"

#include "com/Err.h"
#include "database/DataFolder.h"
#include "database/Database.h"
#include "forms/Runtime.h"
#include "i18n/WModule.h"
#include "shell/Form1.h"
#include "strings/TextIds.h"
#include "texts/SqlTexts.h"

namespace shell {
namespace {

[[noreturn]] void stopForDatabase(const std::string& database, const std::string& why) {
  forms::MsgBox(WModule::LoadWResString(strings::textIds.message.databaseUnusable) + "\n\n" + database + "\n" + why, forms::vbExclamation,
                forms::MessageTitle);
  forms::End();
}

// Runs from the event loop once the copy has ended.
void reportBackup() {
  const auto outcome = database::takeBackupOutcome(false);
  if (!outcome || outcome->kind == database::BackupOutcome::Written) return;
  if (outcome->kind == database::BackupOutcome::Damaged) stopForDatabase(outcome->database, outcome->description);
  // Shown by the guard, as any run-time error; the readings stay usable.
  com::raise(outcome->number, outcome->description);
}

}  // namespace

void openDatabase() {
  const std::string database = sql::databasePath();
  const std::string backup = WModule::getPath() + "/backup.mdb";
  try {
    database::openDatabase(database, backup);
  } catch (const com::RuntimeError& e) {
    stopForDatabase(database, e.description());
  }
  database::startBackup(database, backup, [] { forms::post(reportBackup); });
  forms::afterFirstFrame(database::letBackupCopy);
}

int runProgram(int argc, char** argv) {
  const int status = forms::runApplication(argc, argv, [] { Form1::instance().Show(); });
  database::waitForBackup();
  return status;
}

void stopStartUp(const std::string& runtimeErrorText) {
  const auto outcome = database::takeBackupOutcome(true);
  if (outcome && outcome->kind == database::BackupOutcome::Damaged)
    stopForDatabase(outcome->database, outcome->description);
  forms::MsgBox(runtimeErrorText, forms::vbExclamation, forms::MessageTitle);
  forms::End();
}

}  // namespace shell
