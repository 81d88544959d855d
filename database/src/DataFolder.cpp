#include "database/DataFolder.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Handle.h"
#include "ado/Adodc.h"
#include "com/Err.h"
#include "database/Database.h"
#include "strings/PlatformTexts.h"

namespace database {
namespace {

namespace fs = std::filesystem;
using detail::Handle;
using strings::PlatformText;
using strings::platformText;
using detail::syncFolderOf;
using Clock = std::chrono::steady_clock;

// ---- The holds ---------------------------------------------------------------

struct Holds {
  std::mutex mutex;
  std::map<std::string, int> folders;  // canonical folder -> its open descriptor
  std::map<std::pair<dev_t, ino_t>, int> files;  // database file -> its open descriptor
};

// Never destroyed: nothing may tear it down under a thread still running at
// the process's end.
Holds& holds() {
  static Holds& h = *new Holds;
  return h;
}

// How long a start waits for a hold that another program has: a program
// that is just ending still finishes the copy of its start (seconds, on a
// large database).
constexpr auto HeldWait = std::chrono::seconds(10);

enum class Take { Taken, Held, Unsupported };

// Tries take until it no longer finds the hold taken, or HeldWait passed.
Take takeWithin(const std::function<Take()>& take) {
  const auto until = Clock::now() + HeldWait;
  while (true) {
    const Take t = take();
    if (t != Take::Held || Clock::now() >= until) return t;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The engine locks bytes 0x40000000 to 0x400001ff of a database file
// (fcntl record locks, owned by the process) and keeps the page that holds
// them free of data. The hold locks a byte of its own in that page, past
// the engine's (in it for every page size from 1024 bytes up), as a lock of
// its open file description: it never meets the engine's locks nor covers
// data, and neither the engine's closing of a descriptor nor ours lets the
// other's locks go.
constexpr off_t HoldByte = 0x40000000 + 0x300;

// Holds the file at path (following links) for the rest of the process;
// shown names it in the message of a refusal.
void holdFile(const std::string& path, const std::string& shown) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  Holds& h = holds();
  std::lock_guard<std::mutex> lock(h.mutex);
  if (h.files.count({st.st_dev, st.st_ino})) return;
  // A file the user may only read is held for reading: a second program
  // that could write it is still refused.
  bool writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  }
  if (fd < 0) return;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  struct flock range {};
  range.l_type = writable ? F_WRLCK : F_RDLCK;
  range.l_whence = SEEK_SET;
  range.l_start = HoldByte;
  range.l_len = 1;
  const Take taken = takeWithin([&] {
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return Take::Taken;
    return errno == EAGAIN || errno == EACCES || errno == EINTR ? Take::Held : Take::Unsupported;
  });
  if (taken == Take::Taken) {
    h.files[{st.st_dev, st.st_ino}] = fd;
    return;
  }
  ::close(fd);
  if (taken == Take::Unsupported) return;  // a file system without such locks: the run goes on unheld
  std::error_code ec;
  const fs::path file = fs::canonical(path, ec);
  com::raise(ErrPermissionDenied, !ec && file.string() != shown
                                      ? platformText(PlatformText::DatabaseInUseThrough, {shown, file.string()})
                                      : platformText(PlatformText::DatabaseInUse, {shown}));
}

// ---- Outcomes ---------------------------------------------------------------

long numberOfErrno(int e) {
  if (e == ENOSPC || e == EDQUOT) return ErrDiskFull;
  if (e == EACCES || e == EPERM || e == EROFS) return ErrPermissionDenied;
  return ErrFileAccess;
}

long numberOfEngineCode(int code) {
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ErrDamaged;
    case SQLITE_FULL: return ErrDiskFull;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ErrPermissionDenied;
    default: return ErrFileAccess;
  }
}

std::string reasonOf(long number) {
  return com::standardDescription(number == ErrDiskFull || number == ErrPermissionDenied ? number : ErrFileAccess);
}

BackupOutcome failure(long number, const std::string& from, const std::string& to, const std::string& detail) {
  BackupOutcome o;
  o.database = from;
  o.number = number;
  if (number == ErrDamaged) {
    o.kind = BackupOutcome::Damaged;
    o.description = platformText(PlatformText::BackupDamaged, {from, detail, to});
  } else {
    o.kind = BackupOutcome::NotWritten;
    o.description = platformText(PlatformText::BackupNotWritten, {reasonOf(number), to, detail});
  }
  return o;
}

// ---- The copy ---------------------------------------------------------------

struct TestHook {
  std::mutex mutex;
  std::function<void(testing::CopyStage, int)> hook;
  int pagesPerStep = 0;
  std::function<void(testing::CreateStep)> createHook;
};

TestHook& testHook() {
  static TestHook& h = *new TestHook;
  return h;
}

// Copies a step of this many pages at a time: small enough to leave the
// disk to others between steps, large enough to cost nothing.
constexpr int DefaultPagesPerStep = 4096;

// Writes the database that src reads to a file beside to, checks it, makes
// it durable and renames it over to. copied runs once the pages are copied
// (whatever happens after), so the caller can end its read transaction.
BackupOutcome writeCopy(sqlite3* src, const std::string& from, const std::string& to,
                        const std::function<void()>& copied) {
  const std::string part = to + ".part";
  // The copy and the files the engine may keep beside it.
  auto removePart = [&part] {
    std::error_code ignored;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(part + suffix, ignored);
  };
  removePart();  // what a run that was killed while copying left
  bool copiedCalled = false;
  auto pagesCopied = [&] {
    if (!copiedCalled && copied) copied();
    copiedCalled = true;
  };
  auto fail = [&](long number, const std::string& detail) {
    pagesCopied();
    removePart();
    return failure(number, from, to, detail);
  };

  std::function<void(testing::CopyStage, int)> hook;
  int pagesPerStep = DefaultPagesPerStep;
  {
    TestHook& h = testHook();
    std::lock_guard<std::mutex> lock(h.mutex);
    hook = h.hook;
    if (h.pagesPerStep > 0) pagesPerStep = h.pagesPerStep;
  }

  {
    Handle dest(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!dest.get()) return fail(numberOfEngineCode(dest.code()), dest.error());
    // The copy only counts once it is renamed into place: it needs no
    // journal and no sync per page, just one at the end.
    dest.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    sqlite3_backup* b = sqlite3_backup_init(dest.get(), "main", src, "main");
    if (!b) return fail(numberOfEngineCode(sqlite3_errcode(dest.get())), sqlite3_errmsg(dest.get()));
    int rc = SQLITE_OK;
    int busy = 0;
    while (true) {
      rc = sqlite3_backup_step(b, pagesPerStep);
      if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++busy > 50) break;
        sqlite3_sleep(100);
        continue;
      }
      if (rc != SQLITE_OK && rc != SQLITE_DONE) break;
      if (hook) hook(testing::CopyStage::Copying, sqlite3_backup_pagecount(b) - sqlite3_backup_remaining(b));
      if (rc == SQLITE_DONE) break;
    }
    const int finish = sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE && finish != SQLITE_OK) rc = finish;
    if (rc != SQLITE_DONE) {
      const std::string text = sqlite3_errstr(rc);
      return fail(numberOfEngineCode(rc), text);
    }
    // The pages of a database in WAL mode mark the copy as one too: opened,
    // it would keep a -wal and a -shm file beside it. The backup is one file
    // of its own, in the engine's default journal mode.
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(dest.get(), "PRAGMA journal_mode=DELETE", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    const unsigned char* mode = rc == SQLITE_ROW ? sqlite3_column_text(st, 0) : nullptr;
    const std::string answer = mode ? reinterpret_cast<const char*>(mode) : sqlite3_errmsg(dest.get());
    sqlite3_finalize(st);
    if (answer != "delete")
      return fail(numberOfEngineCode(rc == SQLITE_ROW ? SQLITE_ERROR : rc),
                  platformText(PlatformText::BackupJournalMode, {answer}));
  }
  pagesCopied();

  // Every page of the copy read back: a database damaged inside never
  // replaces a good backup.
  {
    Handle check(part, SQLITE_OPEN_READONLY);
    if (!check.get()) return fail(numberOfEngineCode(check.code()), check.error());
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(check.get(), "PRAGMA quick_check(1)", -1, &st, nullptr);
    std::string answer;
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(st, 0);
      answer = text ? reinterpret_cast<const char*>(text) : "";
    } else {
      answer = sqlite3_errmsg(check.get());
    }
    sqlite3_finalize(st);
    if (answer != "ok") {
      const long number = rc == SQLITE_ROW ? ErrDamaged : numberOfEngineCode(rc);
      return fail(number, answer);
    }
  }

  const int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    const int e = errno;
    if (fd >= 0) ::close(fd);
    return fail(numberOfErrno(e), std::strerror(e));
  }
  ::close(fd);
  if (hook) hook(testing::CopyStage::Checked, 0);
  if (::rename(part.c_str(), to.c_str()) != 0) {
    const int e = errno;
    return fail(numberOfErrno(e), std::strerror(e));
  }
  syncFolderOf(to);
  BackupOutcome done;
  done.database = from;
  return done;
}

// to + the local date and time: "backup-20261210-095722.mdb", with "-2",
// "-3" ... after it when that name is taken.
std::string datedName(const std::string& to) {
  const fs::path p(to);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = p.stem().string() + "-" + stamp;
  std::error_code ec;
  for (int n = 1;; ++n) {
    std::string name = base;
    if (n > 1) name.append("-").append(std::to_string(n));
    const fs::path candidate = p.parent_path() / (name + p.extension().string());
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate.string();
  }
}

// Sets an old backup aside under a dated name, durably, before a new
// database takes its name: the old backup may be the only copy of the
// readings of a database that is gone. Whatever file it is: one the start
// cannot read now may still hold them. Gives the dated name, nothing when
// there was no old backup.
std::optional<std::string> setOldBackupAside(const std::string& to) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(to, ec))) return std::nullopt;
  const std::string kept = datedName(to);
  if (::rename(to.c_str(), kept.c_str()) != 0) {
    const int e = errno;
    com::raise(numberOfErrno(e), platformText(PlatformText::OldBackupNotKept, {to, kept, std::strerror(e)}));
  }
  detail::syncFile(kept);
  syncFolderOf(kept);
  return kept;
}

// A start that set the old backup aside and then made no new database
// gives it its name back, so that what it says (nothing changed) is true;
// when it cannot, the failure names where the old backup is.
[[noreturn]] void putOldBackupBack(const std::string& kept, const std::string& to,
                                   const com::RuntimeError& failure) {
  std::error_code ec;
  const bool taken = fs::exists(fs::symlink_status(to, ec));
  if (!taken && ::rename(kept.c_str(), to.c_str()) == 0) {
    syncFolderOf(to);
    throw failure;
  }
  const std::string why = taken ? platformText(PlatformText::NameTaken) : std::strerror(errno);
  com::raise(failure.number(),
             failure.description() + " " + platformText(PlatformText::OldBackupNotPutBack, {to, kept, why}));
}

void runCreateHook(testing::CreateStep step) {
  std::function<void(testing::CreateStep)> hook;
  {
    TestHook& h = testHook();
    std::lock_guard<std::mutex> lock(h.mutex);
    hook = h.createHook;
  }
  if (hook) hook(step);
}

// ---- The backup of the run --------------------------------------------------

struct Run {
  std::mutex mutex;
  std::condition_variable ended;
  std::thread thread;
  bool running = false;
  bool go = false;  // the copy may start copying pages
  std::optional<BackupOutcome> outcome;
};

// How long a copy waits for the word to begin before it begins anyway: a
// write of the window thread that waits for the copy cannot give the word.
constexpr auto LongestHoldBack = std::chrono::milliseconds(500);

Run& run() {
  static Run& r = *new Run;
  return r;
}

void finish(Run& r, BackupOutcome outcome, Clock::time_point began, const std::function<void()>& ended) {
  outcome.took = Clock::now() - began;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.outcome = std::move(outcome);
    r.running = false;
  }
  r.ended.notify_all();
  if (ended) ended();
}

}  // namespace

void lockDataFolder(const std::string& folder) {
  std::error_code ec;
  const fs::path key = fs::canonical(folder, ec);
  if (ec) return;
  Holds& h = holds();
  std::lock_guard<std::mutex> lock(h.mutex);
  if (h.folders.count(key.string())) return;
  const int fd = ::open(key.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const Take taken = takeWithin([fd] {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Take::Taken;
    return errno == EWOULDBLOCK || errno == EINTR ? Take::Held : Take::Unsupported;
  });
  if (taken == Take::Taken) {
    h.folders[key.string()] = fd;
    return;
  }
  ::close(fd);
  if (taken == Take::Held)
    com::raise(ErrPermissionDenied, platformText(PlatformText::DataFolderInUse, {folder}));
  // A file system without such locks: the run goes on unheld.
}

void holdDatabase(const std::string& path) { holdFile(path, path); }

bool checkOrCreateDatabase(const std::string& path, const std::string& backup) {
  if (!databaseMissing(path)) {
    ensureDatabase(path);
    return false;
  }
  const std::string newFile = writeNewDatabase(path);
  std::optional<std::string> kept;
  try {
    runCreateHook(testing::CreateStep::Written);
    holdFile(newFile, path);
    kept = setOldBackupAside(backup);
  } catch (...) {
    std::error_code ec;
    fs::remove(newFile, ec);
    throw;
  }
  runCreateHook(testing::CreateStep::OldBackupKept);
  try {
    nameNewDatabase(newFile, path);
  } catch (const com::RuntimeError& failure) {
    if (kept) putOldBackupBack(*kept, backup, failure);
    throw;
  }
  runCreateHook(testing::CreateStep::Named);
  return true;
}

void startBackup(const std::string& from, const std::string& to, std::function<void()> ended) {
  waitForBackup();
  Run& r = run();
  const Clock::time_point began = Clock::now();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.outcome.reset();
    r.running = true;
    r.go = false;
  }

  // The read transaction that keeps the database as it stands now.
  auto source = std::make_shared<Handle>(from, SQLITE_OPEN_READONLY);
  std::string error = source->get() ? source->exec("BEGIN; SELECT count(*) FROM sqlite_master;") : source->error();
  if (!error.empty()) {
    finish(r, failure(numberOfEngineCode(source->code()), from, to, error), began, ended);
    return;
  }
  ado::holdWrites(from);
  r.thread = std::thread([&r, source, from, to, began, ended = std::move(ended)]() mutable {
    {
      std::unique_lock<std::mutex> lock(r.mutex);
      r.ended.wait_for(lock, LongestHoldBack, [&] { return r.go; });
    }
    auto endRead = [&] {
      source->exec("COMMIT");
      source.reset();
      ado::releaseWrites(from);
    };
    finish(r, writeCopy(source->get(), from, to, endRead), began, ended);
  });
}

std::optional<BackupOutcome> takeBackupOutcome(bool wait) {
  if (wait) waitForBackup();
  Run& r = run();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.running) return std::nullopt;
  std::optional<BackupOutcome> outcome = std::move(r.outcome);
  r.outcome.reset();
  return outcome;
}

void letBackupCopy() {
  Run& r = run();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.go = true;
  }
  r.ended.notify_all();
}

void waitForBackup() {
  letBackupCopy();
  Run& r = run();
  {
    std::unique_lock<std::mutex> lock(r.mutex);
    r.ended.wait(lock, [&] { return !r.running; });
  }
  if (r.thread.joinable() && r.thread.get_id() != std::this_thread::get_id()) r.thread.join();
}

void backup(const std::string& from, const std::string& to) {
  Handle source(from, SQLITE_OPEN_READONLY);
  const BackupOutcome outcome =
      source.get() ? writeCopy(source.get(), from, to, {})
                   : failure(numberOfEngineCode(source.code()), from, to, source.error());
  if (outcome.kind != BackupOutcome::Written) com::raise(outcome.number, outcome.description);
}

void resetForTests() {
  waitForBackup();
  {
    Run& r = run();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.outcome.reset();
  }
  Holds& h = holds();
  std::lock_guard<std::mutex> lock(h.mutex);
  for (const auto& [folder, fd] : h.folders) ::close(fd);
  for (const auto& [file, fd] : h.files) ::close(fd);
  h.folders.clear();
  h.files.clear();
}

namespace testing {
void setCopyHook(std::function<void(CopyStage, int)> hook, int pagesPerStep) {
  TestHook& h = testHook();
  std::lock_guard<std::mutex> lock(h.mutex);
  h.hook = std::move(hook);
  h.pagesPerStep = pagesPerStep;
}

void setCreateHook(std::function<void(CreateStep)> hook) {
  TestHook& h = testHook();
  std::lock_guard<std::mutex> lock(h.mutex);
  h.createHook = std::move(hook);
}
}  // namespace testing

}  // namespace database
