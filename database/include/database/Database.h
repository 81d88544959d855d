#pragma once
// The database file "blood.mdb": its schema, and its creation and checking
// at start-up (the backup copy: DataFolder.h).

#include <functional>
#include <string>

namespace database {

// Error numbers raised here (as com::RuntimeError).
constexpr long ErrNotADatabase = 3343;   // the file is not a database this program can read
constexpr long ErrMissingTables = 3078;  // the file lacks tables, the view or columns the program needs
constexpr long ErrCannotCreate = 3044;   // a new file could not be written
constexpr long ErrCannotOpen = 3051;     // the file cannot be opened now: permission, in use, input/output

// The SQL that creates a new database, with its starting rows.
const std::string& schemaSql();

// Makes sure path holds a usable database; true when it created it:
// - a missing file is created with the schema and its one usernumber row,
//   written and synced beside path; beforeNamed (when given) then runs
//   with the new file's name, and only then does the new file take the
//   name path. When beforeNamed raises, path stays missing and the new
//   file is removed. A link whose target is missing is left as it is (a
//   run-time error);
// - an existing file must be an SQLite database whose tables bloodpresure,
//   savedata and Pateintdata and view bloodpresure1 (and usernumber, when
//   there) have every column that the schema gives them (savedata's in the
//   schema's order: it is read by position); when it is not, a run-time
//   error says so (ErrNotADatabase or ErrMissingTables) and the file is
//   left exactly as it was;
// - a file that cannot be opened now (no permission, held by another
//   program, an input/output error) is left as it is too, with the
//   system's reason (ErrCannotOpen);
// - only then is an index of the schema that the file lacks added (its
//   rows stay as they are), and a missing usernumber table or row gets
//   the default row.
bool ensureDatabase(const std::string& path,
                    const std::function<void(const std::string& newFile)>& beforeNamed = {});

}  // namespace database
