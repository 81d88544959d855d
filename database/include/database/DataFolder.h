#pragma once
// The data folder of a run: it and its database held against a second
// program, the database opened, and its backup copy, taken beside the
// start of the run.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace database {

// Error numbers of this part (as com::RuntimeError or in a BackupOutcome).
constexpr long ErrPermissionDenied = 70;  // the folder or database is held by another program; or not writable
constexpr long ErrDiskFull = 61;
constexpr long ErrFileAccess = 75;  // any other failure to write a file
constexpr long ErrDamaged = 3343;  // the copy of the database did not pass its check (as ErrNotADatabase)

// Holds the data folder for the rest of the process, so that a second
// program on the same folder stops (error 70). A start that finds the
// folder held waits a few seconds first: a program that is just ending
// still finishes its backup copy. The kernel lets the hold go when the
// process ends, however it ends. Holding a folder again in the same
// process does nothing; a folder that cannot be opened is not held (the
// start then fails where it uses the folder).
void lockDataFolder(const std::string& folder);

// Holds the database file itself in the same way, whatever path reaches it
// (a link from another data folder): a second program that would open the
// same file stops with error 70, after the same wait. A file that is
// missing or cannot be opened is not held here (checkOrCreateDatabase
// holds a new one before it takes its name; the check reports one out of
// reach). The start holds its folder and its database once, before it reads
// or writes anything there.
void holdDatabase(const std::string& path);

// The database of the run, checked (ensureDatabase), or made when it is
// missing. A new database takes its name only once it is held and an old
// backup at backup is set aside under a dated name beside it
// ("backup-20261210-095722.mdb"), durably: a start cut off at any moment
// leaves the old backup's readings in backup or in the dated copy. When the
// new database cannot take its name, the old backup gets its own back
// before the error is raised; if even that fails, the error names the
// dated copy. True when it created the database.
bool checkOrCreateDatabase(const std::string& path, const std::string& backup);

struct BackupOutcome {
  enum Kind { Written, Damaged, NotWritten };
  Kind kind = Written;
  long number = 0;  // the error number when not Written
  std::string description;
  std::string database;  // the file that was copied
  // From the start of the backup until the copy was durable (or failed).
  std::chrono::steady_clock::duration took{};
};

// Starts the backup of the run: a copy of the database at from, as it
// stands now, written beside to as one file of its own (whatever journal
// the database uses), checked (every page of the copy read back by the
// engine's quick check), made durable and only then renamed over to. A
// copy that fails any of this leaves to exactly as it was and removes what
// it wrote.
//
// The copy runs on a thread of its own. A read transaction, begun before
// this returns, keeps the database as it stands now until the pages are
// copied; until then every write of this process to the database waits
// (ado::holdWrites), so the copy never holds a write of this run.
//
// The copy itself begins at letBackupCopy (the start gives the word once
// its first frame is on screen, so the two do not share the machine), or
// half a second after this returns, whichever comes first; what it copies
// is fixed here all the same.
//
// ended runs on the copying thread once the outcome is ready.
void startBackup(const std::string& from, const std::string& to, std::function<void()> ended = {});

// The outcome of the backup of the run, handed out once: nothing while the
// copy runs (unless wait), or when there was none or it was taken already.
std::optional<BackupOutcome> takeBackupOutcome(bool wait);

// Lets the copy of a started backup begin now.
void letBackupCopy();

// Waits until a running backup has ended (the program's end); a copy not
// yet begun begins at once.
void waitForBackup();

// The same copy, checked and renamed into place, made on the calling
// thread; raises the outcome's error when it is not written.
void backup(const std::string& from, const std::string& to);

// Forgets the backup of the run and lets every folder and database go, as
// a new run would start (tests). Waits for a running copy first.
void resetForTests();

namespace testing {
// Runs on the copying thread after every step of pagesPerStep pages
// (Copying, with the pages copied so far) and once the copy has passed its
// check, just before it is renamed into place (Checked). Empty: none.
enum class CopyStage { Copying, Checked };
void setCopyHook(std::function<void(CopyStage, int pagesCopied)> hook, int pagesPerStep = 0);
// Runs on the start's thread at each step of checkOrCreateDatabase making a new
// database: once it is written and synced beside its name (Written), once
// an old backup is set aside (OldBackupKept) and once the new database has
// its name (Named). Empty: none.
enum class CreateStep { Written, OldBackupKept, Named };
void setCreateHook(std::function<void(CreateStep)> hook);
}  // namespace testing

}  // namespace database
