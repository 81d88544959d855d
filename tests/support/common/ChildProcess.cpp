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
  if (!asked || !*asked) return -1;
  const std::string role = asked;
  const size_t colon = role.find(':');
  const auto it = roles().find(role.substr(0, colon));
  if (it == roles().end()) return 64;
  try {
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
  return it == reports.end() || it->second.empty() ? std::string() : it->second.front();
}

namespace {

// Runs this binary again with roleVariable=role and AppData=dataFolder, its
// standard output into output (when given); gives its wait status. With a
// bound (and output), a child still running then is killed and *timedOut
// set.
int runSelf(const std::string& roleVariable, const std::string& role, const std::string& dataFolder,
            std::string* output, std::optional<std::chrono::milliseconds> bound = std::nullopt,
            bool* timedOut = nullptr) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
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
  if (output && ::pipe2(out, O_CLOEXEC) != 0) fail("pipe");
  std::cout.flush();
  const pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    if (output) ::dup2(out[1], STDOUT_FILENO);
    ::execve("/proc/self/exe", argv, envp.data());
    ::_exit(127);
  }
  if (output) {
    ::close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + bound.value_or(std::chrono::milliseconds(0));
    char buffer[4096];
    for (;;) {
      if (bound) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{out[0], POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&fd, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
          ::kill(pid, SIGKILL);
          if (timedOut) *timedOut = true;
          break;
        }
      }
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      output->append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
  }
  int status = 0;
  if (bound && output) {
    // A child may close its output and still not end.
    const auto deadline = std::chrono::steady_clock::now() + *bound;
    for (;;) {
      const pid_t ended = ::waitpid(pid, &status, WNOHANG);
      if (ended == pid) return status;
      if (ended < 0 && errno != EINTR) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid, SIGKILL);
        if (timedOut) *timedOut = true;
        break;
      }
      ::usleep(10000);
    }
  }
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

ChildResult runChild(const std::string& role, const std::string& dataFolder,
                     std::optional<std::chrono::milliseconds> bound) {
  std::string text;
  ChildResult result;
  result.status = runSelf(RoleVariable, role, dataFolder, &text, bound, &result.timedOut);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    for (size_t p = 0; (p = value.find("\\n", p)) != std::string::npos;) value.replace(p, 2, "\n");
    result.reports[line.substr(0, eq)].push_back(value);
  }
  return result;
}

int runAsChild(const std::string& roleVariable, const std::string& role, const std::string& dataFolder) {
  return runSelf(roleVariable, role, dataFolder, nullptr);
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
  for (char c : value) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
  std::cout << key << "=" << escaped << std::endl;
}

void enterPrivateMounts() {
  if (::unshare(CLONE_NEWNS) != 0) fail("unshare");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("private mounts");
}

void mountReadOnly(const std::string& folder) {
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) fail("bind " + folder);
  if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
    fail("read-only " + folder);
}

void mountSmallDisk(const std::string& folder, size_t bytes) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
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
    if (!out) throw std::runtime_error("the small disk cannot take " + name);
  }
}

}  // namespace support
