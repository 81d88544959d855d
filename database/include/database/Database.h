#pragma once
// The database file "blood.mdb": its schema, and its creation and checking
// at start-up (the backup copy: DataFolder.h).

#include <string>

namespace database {

// Error numbers raised here (as com::RuntimeError).
constexpr long ErrNotADatabase = 3343;   // the file is not a database this program can read
constexpr long ErrMissingTables = 3078;  // the file lacks tables, the view or columns the program needs, or its
                                         // view, triggers or computed columns are not the program's
constexpr long ErrCannotCreate = 3044;   // a new file could not be written
constexpr long ErrCannotOpen = 3051;     // the file cannot be opened now: permission, in use, input/output

// The SQL that creates a new database, with its starting rows.
const std::string& schemaSql();

// Makes sure path holds a usable database; true when it created it. The
// steps, each also on its own below:
// - a missing file (databaseMissing) is written beside path
//   (writeNewDatabase) and then takes the name path (nameNewDatabase);
// - an existing file is checked without writing anything (it must be an
//   SQLite database whose tables bloodpresure, savedata and Pateintdata and
//   view bloodpresure1, and usernumber when there, have every column that
//   the schema gives them, savedata's in the schema's order as it is read
//   by position; whose view bloodpresure1, computed columns of bloodpresure
//   and triggers on the program's tables are the schema's own, so that no
//   write goes through definitions of another program's; and every read
//   of it must succeed): a file that fails is left exactly as it was, with
//   a run-time error that says why (ErrNotADatabase, ErrMissingTables; a
//   file that cannot be opened or read now, ErrCannotOpen with the
//   system's reason);
// - only then does it get an index of the schema that it lacks (its rows
//   stay as they are) and a missing usernumber table or row the default
//   row.
bool ensureDatabase(const std::string& path);

// Whether path names no file. A link whose target is missing is not taken
// for a missing file: it raises (ErrCannotCreate), since a new database in
// its place would cut the link to the readings.
bool databaseMissing(const std::string& path);

// Writes a new database with the schema and its one usernumber row beside
// path, synced, and gives its name (path + ".new"); whatever a start killed
// while writing one left there goes first.
std::string writeNewDatabase(const std::string& path);

// Gives the new database written by writeNewDatabase the name path, durably.
// When that fails the new file is removed and ErrCannotCreate raised.
void nameNewDatabase(const std::string& newFile, const std::string& path);

}  // namespace database
