#pragma once
// The start's work on the data folder: the database checked and its backup
// begun, the backup's outcome reported, and the end of a start that failed.

#include <string>

namespace shell {

// Checks the data folder's "blood.mdb" (creating a missing one) and begins
// its backup to "backup.mdb" beside the rest of the start. A database that
// cannot be used (no database, another layout, out of reach now) ends the
// program with the message databaseUnusable and the reason. The backup's
// outcome comes later, from the event loop: a copy that failed its check
// ends the program with that message too; one that could not be written is
// reported once, and the program goes on.
void openDatabase();

// The program's whole run: the main window loaded and shown, the event
// loop until the end, and then the backup of the start finished, so that
// an end that comes while it is being copied never leaves half a backup.
int runProgram(int argc, char** argv);

// Ends a start that failed with the error's text; with the message
// databaseUnusable instead when the backup found the database damaged (the
// likelier cause).
[[noreturn]] void stopStartUp(const std::string& runtimeErrorText);

}  // namespace shell
