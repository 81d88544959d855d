/*
 * Reports the database's state at the start and ends the run when the database cannot be used.
 * checkDatabaseAndBeginBackup checks or creates the database, then starts its backup with a
 * callback that posts reportBackup to the event loop, and lets the copy begin after the first
 * frame. stopStartUp first takes any backup outcome, so a damaged database that the backup found
 * is reported in place of the start's own failure.
 */
#include "shell/DataFolder.h"

#include "ado/Adodc.h"
#include "com/Err.h"
#include "database/DataFolder.h"
#include "database/Database.h"
#include "forms/Runtime.h"
#include "i18n/WModule.h"
#include "strings/TextIds.h"
#include "texts/SqlTexts.h"

namespace shell {
namespace {

[[noreturn]] void stopForDatabase(const std::string& database, const std::string& why) {
  // The message is the databaseUnusable text and a blank line, then the database file and the
  // reason, each on a line of its own.
  forms::MsgBox(WModule::LoadWResString(strings::textIds.message.databaseUnusable) + "\n\n" + database + "\n" + why, forms::vbExclamation,
                forms::MessageTitle);
  forms::End();
}

// Runs from the event loop once the copy has ended.
void reportBackup() {
  const auto outcome = database::takeBackupOutcome(false);
  // No outcome yet, or a backup that was written, reports nothing.
  if (!outcome || outcome->kind == database::BackupOutcome::Written) return;
  if (outcome->kind == database::BackupOutcome::Damaged) stopForDatabase(outcome->database, outcome->description);
  // Shown by the guard, as any run-time error; the readings stay usable.
  com::raise(outcome->number, outcome->description);
}

}  // namespace

void checkDatabaseAndBeginBackup() {
  const std::string database = sql::databasePath();
  const std::string backup = WModule::getPath() + "/backup.mdb";
  try {
    database::checkOrCreateDatabase(database, backup);
  } catch (const com::RuntimeError& e) {
    stopForDatabase(database, e.description());
  }
  database::startBackup(database, backup, [] { forms::post(reportBackup); });
  forms::afterFirstFrame(database::letBackupCopy);
}

void stopStartUp(const std::exception& failure) {
  const auto outcome = database::takeBackupOutcome(true);
  if (outcome && outcome->kind == database::BackupOutcome::Damaged)
    stopForDatabase(outcome->database, outcome->description);
  const auto* error = dynamic_cast<const com::RuntimeError*>(&failure);
  if (error && error->number() == ado::adErrCannotRead) stopForDatabase(sql::databasePath(), error->description());
  forms::MsgBox(forms::failureText(failure), forms::vbExclamation, forms::MessageTitle);
  forms::End();
}

}  // namespace shell
