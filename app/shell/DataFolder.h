#pragma once
// The start's work on the data folder: the database checked and its backup
// begun, the backup's outcome reported, and the end of a start that failed.

#include <exception>

namespace shell {

// Checks the data folder's "blood.mdb" (creating a missing one) and begins
// its backup to "backup.mdb" beside the rest of the start. A database that
// cannot be used (no database, another layout, out of reach now) ends the
// program with the message databaseUnusable and the reason. The backup's
// outcome comes later, from the event loop: a copy that failed its check
// ends the program with that message too; one that could not be written is
// reported once, and the program goes on.
void checkDatabaseAndBeginBackup();

// Ends a start that failed, telling why: with the message databaseUnusable
// when the database turned out damaged (the backup's check found it so, the
// likelier cause) or could not be read now (an input/output error of its
// first queries), else with the failure as the handler's guard words it.
[[noreturn]] void stopStartUp(const std::exception& failure);

}  // namespace shell
