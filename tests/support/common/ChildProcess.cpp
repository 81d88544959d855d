/*
 * Runs this same test binary again as a child process that plays a named role, and gathers what it
 * reports. ChildRole objects register role bodies in one static map; in the child, playChildRole
 * reads the role variable as name:argument and runs the body. The child writes key=value lines
 * with childReport, and the parent reads them through a pipe in RunningChild, collects them in
 * ChildResult.reports and kills the child if a deadline passes. The other helpers check a database
 * with SQLite and set up private, read-only or size-limited mounts.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace support {
namespace {

constexpr const char* RoleVariable = "TENSIWIN_TEST_CHILD";

// A function-local static is built on first use, so ChildRole objects constructed during static
// initialization in any file find the map ready.
std::map<std::string, std::function<int(const std::string&)>>& roles() {
  static std::map<std::string, std::function<int(const std::string&)>> r;
  return r;
}

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

ChildRole::ChildRole(const std::string& name, std::function<int(const std::string&)> body) {
  roles()[name] = std::move(body);
}

int playChildRole() {
  const char* asked = std::getenv(RoleVariable);
  // -1 means no role was asked; 64 means the name is not registered; 65 means the body threw,
  // after the failure has been reported.
  if (!asked || !*asked) return -1;
  const std::string role = asked;
  const size_t colon = role.find(':');
  const auto it = roles().find(role.substr(0, colon));
  if (it == roles().end()) return 64;
  try {
    // Text after the first colon is the argument, e.g. "write:3" runs role "write" with "3";
    // without a colon the argument is empty.
    return it->second(colon == std::string::npos ? std::string() : role.substr(colon + 1));
  } catch (const std::exception& e) {
    childReport("failure", e.what());
    return 65;
  }
}

bool ChildResult::exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
bool ChildResult::killedBy(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

std::string ChildResult::report(const std::string& key) const {
  const auto it = reports.find(key);
  // Empty when the key was never reported; the first value when it was reported more than once.
  return it == reports.end() || it->second.empty() ? std::string() : it->second.front();
}

namespace {

// Starts this binary again with roleVariable=role and AppData=dataFolder,
// its standard output into *output (when given).
pid_t spawnSelf(const std::string& roleVariable, const std::string& role, const std::string& dataFolder,
                int* output) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // Drops any inherited role and AppData entries so the child sees exactly one of each, the ones
    // added below.
    if (entry.rfind(roleVariable + "=", 0) == 0 || entry.rfind("AppData=", 0) == 0) continue;
    env.push_back(entry);
  }
  env.push_back(roleVariable + "=" + role);
  env.push_back("AppData=" + dataFolder);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), nullptr};

  int out[2] = {-1, -1};
  // O_CLOEXEC keeps the pipe out of the exec'd child except for the end dup2 puts on standard
  // output, so the parent's read sees end of file once the child ends.
  if (output && ::pipe2(out, O_CLOEXEC) != 0) fail("pipe");
  // Flushing before fork leaves no parent output pending in the child's copy of the buffer.
  std::cout.flush();
  const pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    if (output) ::dup2(out[1], STDOUT_FILENO);
    ::execve("/proc/self/exe", argv, envp.data());
    ::_exit(127);
  }
  // The parent closes its copy of the write end; otherwise its reads would never reach end of
  // file.
  if (output) {
    ::close(out[1]);
    *output = out[0];
  }
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  // Retries only on interruption; on any other error status stays 0.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

void addReport(ChildResult& result, const std::string& line) {
  const size_t eq = line.find('=');
  // Lines without '=' are ignored; the key is everything before the first '='.
  if (eq == std::string::npos) return;
  // Each backslash followed by "n" is the line break it stands for.
  std::string value;
  value.reserve(line.size() - eq - 1);
  // Reverses childReport's escaping: a value written as "a", backslash, "n", "b" is stored as two
  // lines, "a" and "b".
  for (size_t i = eq + 1; i < line.size(); ++i) {
    const bool lineBreak = line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n';
    value += lineBreak ? '\n' : line[i];
    if (lineBreak) ++i;
  }
  result.reports[line.substr(0, eq)].push_back(value);
}

}  // namespace

ChildResult runChild(const std::string& role, const std::string& dataFolder,
                     std::optional<std::chrono::milliseconds> bound) {
  return RunningChild(role, dataFolder).finish(bound);
}

int runAsChild(const std::string& roleVariable, const std::string& role, const std::string& dataFolder) {
  // No output pipe here: the child writes to the parent's standard output, and the raw wait status
  // is returned.
  return waitFor(spawnSelf(roleVariable, role, dataFolder, nullptr));
}

RunningChild::RunningChild(const std::string& role, const std::string& dataFolder) {
  pid_ = spawnSelf(RoleVariable, role, dataFolder, &output_);
}

RunningChild::~RunningChild() {
  // A child still running is killed and reaped, so no process outlives the object.
  if (!ended_) {
    ::kill(pid_, SIGKILL);
    waitFor(pid_);
  }
  if (output_ >= 0) ::close(output_);
}

bool RunningChild::readLine(std::string* line, Deadline deadline) {
  while (true) {
    // Whole lines already buffered are handed out first; a partial line stays in pending_ until
    // more arrives, e.g. "a\nb" yields "a" and keeps "b".
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      *line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    if (output_ < 0) return false;
    // Without a deadline the read below blocks; with one, poll waits only for the time left, and a
    // deadline already past counts as a timeout.
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      pollfd fd{output_, POLLIN, 0};
      const int ready = left.count() > 0 ? ::poll(&fd, 1, static_cast<int>(left.count())) : 0;
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) return false;
    }
    char buffer[4096];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file or a read error closes the pipe for good; a last line without a newline is still
    // returned once.
    if (n <= 0) {
      ::close(output_);
      output_ = -1;
      if (pending_.empty()) return false;
      *line = std::move(pending_);
      pending_.clear();
      return true;
    }
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

bool RunningChild::waitForReport(const std::string& key) {
  // Every line read on the way is kept as a report; false when the output ends before the key
  // appears.
  for (std::string line; readLine(&line);) {
    addReport(result_, line);
    if (line.rfind(key + "=", 0) == 0) return true;
  }
  return false;
}

bool RunningChild::running() {
  if (ended_) return false;
  int status = 0;
  // With WNOHANG, waitpid returns the pid only once the child has ended; its status is recorded
  // then and it is not waited for again.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  ended_ = true;
  result_.status = status;
  return false;
}

void RunningChild::kill(int signal) {
  // An ended child is already reaped, so its pid is not signalled again.
  if (!ended_) ::kill(pid_, signal);
}

void RunningChild::killOnTimeout() {
  ::kill(pid_, SIGKILL);
  result_.timedOut = true;
}

// With no bound, reading runs until the child closes its output and the final wait blocks.
ChildResult RunningChild::finish(std::optional<std::chrono::milliseconds> bound) {
  Deadline deadline;
  if (bound) deadline = std::chrono::steady_clock::now() + *bound;
  for (std::string line; readLine(&line, deadline);) addReport(result_, line);
  if (output_ >= 0) killOnTimeout();  // the output is still open at the deadline
  // A child may close its output and still not end.
  while (deadline && running()) {
    if (std::chrono::steady_clock::now() >= *deadline) {
      killOnTimeout();
      break;
    }
    ::usleep(10000);
  }
  // Reaps the child and takes its status, whether it ended by itself or was killed above.
  if (!ended_) {
    result_.status = waitFor(pid_);
    ended_ = true;
  }
  return result_;
}

std::string integrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string answer = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      answer = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return answer;
}

void childReport(const std::string& key, const std::string& value) {
  std::string escaped;
  // Newlines become a backslash-n pair so each report stays on one line; endl flushes so the
  // parent sees it at once.
  for (char c : value) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
  std::cout << key << "=" << escaped << std::endl;
}

void enterPrivateMounts() {
  // A new mount namespace with every mount made private recursively keeps later mounts from
  // reaching the rest of the system; call this before mountReadOnly or mountSmallDisk.
  if (::unshare(CLONE_NEWNS) != 0) fail("unshare");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("private mounts");
}

void mountReadOnly(const std::string& folder) {
  // A bind mount cannot be made read-only when created, so the folder is bound onto itself and
  // then remounted read-only.
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) fail("bind " + folder);
  if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
    fail("read-only " + folder);
}

void mountSmallDisk(const std::string& folder, size_t bytes) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  // The tmpfs hides what the folder held, so the entries are read into memory first and written
  // back onto the new disk.
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    files[entry.path().filename().string()] = all.str();
  }
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) fail("tmpfs " + folder);
  for (const auto& [name, bytesOfFile] : files) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out << bytesOfFile;
    out.close();
    // A file that does not fit in the given size fails its write and throws.
    if (!out) throw std::runtime_error("the small disk cannot take " + name);
  }
}

}  // namespace support
