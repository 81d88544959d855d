/*
 * Starts a private display for the test process and points DISPLAY at it. The constructor first
 * removes folders left by dead earlier runs and makes its own folder named by the process id. It
 * then launches Xvfb, which picks a free display and reports its number through a pipe, and
 * launches openbox, whose start-up command creates a file the constructor waits for. One 30-second
 * deadline covers both waits. Both programs are forked by launch, which ties them to the test
 * process. stop ends openbox, then Xvfb, and removes the folder; it runs in the destructor and on
 * any failure after a launch.
 */
#include "support/Desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/EndProcess.h"

namespace support {

namespace fs = std::filesystem;

namespace {

// Starts a program that ends with the test process, its output going to a
// log file; keepOpen stays open in it.
pid_t launch(const std::vector<std::string>& args, const std::string& log, int keepOpen = -1,
             const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  // Taken before fork, so the child can tell whether its parent already ended before the death
  // signal was armed.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start " + args.front() + ": fork failed");
  if (pid > 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // If the parent ended between fork and prctl, no signal will ever come; the child has then been
  // reparented, getppid differs, and it quits.
  if (getppid() != parent) _exit(1);
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, STDOUT_FILENO);
  dup2(out, STDERR_FILENO);
  // Closes descriptors 3 to 255 except keepOpen; for Xvfb, keepOpen is the pipe's write end that
  // -displayfd writes to.
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keepOpen) close(fd);
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // execvp searches PATH; if it returns, the child exits with 127 and the parent only sees the
  // process end.
  execvp(argv[0], argv.data());
  _exit(127);
}

std::string tail(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  // Keeps the last 2000 characters, so a 5000-character log gives characters 3000 onward.
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

bool ended(pid_t pid) {
  int status = 0;
  // WNOHANG makes this a non-blocking check; a child that has ended is reaped by this call.
  return waitpid(pid, &status, WNOHANG) == pid;
}


// Folders left behind by test processes that were killed: their names
// carry the process id.
void removeLeftovers(const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    // strtol stops at the '-' after the id, so "tensiwin-desktop-4242-aB3xYz" gives 4242.
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    // Signal 0 only checks whether the process exists; the folder is removed only on ESRCH, so a
    // live process that cannot be signalled keeps its folder.
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
  }
}

}  // namespace

Desktop::Desktop(int width, int height) {
  const std::string prefix = "tensiwin-desktop-";
  removeLeftovers(fs::temp_directory_path(), prefix);
  // The process id in the name lets later runs recognise this folder as a leftover.
  std::string pattern = (fs::temp_directory_path() / (prefix + std::to_string(getpid()) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder for the desktop");
  folder_ = pattern;

  // The server picks a free display itself and writes its number to a pipe:
  // test programs running side by side never meet on one display.
  int numbers[2];
  if (pipe(numbers) != 0) throw std::runtime_error("cannot create a pipe for Xvfb");
  const std::string serverLog = folder_ + "/xvfb.log";
  try {
    server_ = launch({"Xvfb", "-displayfd", std::to_string(numbers[1]), "-screen", "0",
                      std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
                     serverLog, numbers[1]);
  } catch (...) {
    close(numbers[0]);
    close(numbers[1]);
    throw;
  }
  // Only Xvfb now holds the write end, so if Xvfb exits, read sees end of file and the wait fails
  // at once instead of at the deadline.
  close(numbers[1]);
  std::string number;
  pollfd wait{numbers[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Xvfb writes the number and then a newline; the number is read one byte at a time until that
  // newline.
  while (number.empty() || number.back() != '\n') {
    // The remaining time is recomputed on every byte, so the whole wait stays within the 30 s.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    char c;
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0 || read(numbers[0], &c, 1) != 1) {
      close(numbers[0]);
      // The reason is built before stop, because stop removes the folder that holds the log.
      const std::string reason = "Xvfb gave no display within 30 s: " + tail(serverLog);
      stop();
      throw std::runtime_error(reason);
    }
    number += c;
  }
  close(numbers[0]);
  // Drops the newline, so "1\n" becomes ":1".
  number.pop_back();
  display_ = ":" + number;

  // openbox runs its start-up command once it manages the screen.
  const std::string ready = folder_ + "/ready";
  const std::string managerLog = folder_ + "/openbox.log";
  const std::vector<std::string> manager{"openbox", "--sm-disable", "--config-file", TENSIWIN_OPENBOX_CONFIG,
                                         "--startup", "touch " + ready};
  manager_ = launch(manager, managerLog, -1,
                    {{"DISPLAY", display_}, {"XDG_CONFIG_HOME", folder_}, {"XDG_CACHE_HOME", folder_}});
  while (!fs::exists(ready)) {
    // Also fails as soon as openbox exits, rather than waiting out the deadline.
    if (ended(manager_) || std::chrono::steady_clock::now() > deadline) {
      manager_ = -1;
      const std::string reason = "openbox did not start on " + display_ + ": " + tail(managerLog);
      stop();
      throw std::runtime_error(reason);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Set only once both programs are up, so the process's own windows open on this display.
  setenv("DISPLAY", display_.c_str(), 1);
}

Desktop::~Desktop() { stop(); }

void Desktop::stop() {
  support::endProcess(manager_);
  manager_ = -1;
  support::endProcess(server_);
  server_ = -1;
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
  folder_.clear();
}

}  // namespace support
