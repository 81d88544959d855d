#pragma once
// A test that needs a process of its own (one that is killed, one in a
// mount namespace of its own, a second program on the same data folder)
// runs its test binary again as a child that plays a role. The role
// reports back through lines of "key=value" on its standard output.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "forms/Runtime.h"

namespace support {

// Registers a role under a name (at static initialisation, in the test's
// file). The role's argument is what follows the name after a ":".
struct ChildRole {
  ChildRole(const std::string& name, std::function<int(const std::string& argument)> body);
};

// In a test binary's main, before anything else: plays the role the parent
// asked for and gives its exit status, or -1 when this is no child.
int playChildRole();

struct ChildResult {
  int status = 0;  // as waitpid gives it
  bool timedOut = false;  // still running at its bound, and killed
  std::map<std::string, std::vector<std::string>> reports;
  bool exited(int code) const;
  bool killedBy(int signal) const;
  // The single report under key ("" when there is none).
  std::string report(const std::string& key) const;
};

// Runs the role "name[:argument]" in a child with AppData = dataFolder and
// waits for it to end; with a bound, for no longer: a child that has not
// ended by then (one that hangs) is killed, and its result says so.
ChildResult runChild(const std::string& role, const std::string& dataFolder,
                     std::optional<std::chrono::milliseconds> bound = std::nullopt);

// A child that runs beside the test: the test reads its reports as they
// come, or kills it, while it runs. One still running when this goes is
// killed and reaped.
class RunningChild {
 public:
  // Starts the role "name[:argument]" with AppData = dataFolder.
  RunningChild(const std::string& role, const std::string& dataFolder);
  ~RunningChild();
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  // Reads the child's reports until one under key comes (true), or until
  // its output ends (false).
  bool waitForReport(const std::string& key);
  // Whether the child has not ended yet.
  bool running();
  void kill(int signal);
  // Reads the rest of the reports and waits for the child to end; with a
  // bound, for no longer: then it is killed and its result says so.
  ChildResult finish(std::optional<std::chrono::milliseconds> bound = std::nullopt);

 private:
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;
  // False at the end of the output, or when the deadline passes first.
  bool readLine(std::string* line, Deadline deadline = std::nullopt);
  void killOnTimeout();

  pid_t pid_ = -1;
  int output_ = -1;
  bool ended_ = false;
  std::string pending_;
  ChildResult result_;
};

// For a binary whose main plays the child itself: runs it again with the
// environment variable roleVariable set to role and AppData to dataFolder;
// waits for it and gives its wait status.
int runAsChild(const std::string& roleVariable, const std::string& role, const std::string& dataFolder);

// The first answer of PRAGMA integrity_check on a database file, through a
// connection of its own that may write (it rolls back what a killed process
// left unfinished): "ok" when the file is sound.
std::string integrityCheck(const std::string& path);

// In a child: the application object that its windows need (made after any
// mounts of its own).
class ChildApplication {
 private:
  int argc_ = 1;
  char name_[6] = "child";
  char* argv_[2] = {name_, nullptr};
  forms::Application application_{argc_, argv_};
};

// In a child: one line of its report (line breaks in value are escaped).
void childReport(const std::string& key, const std::string& value);

// In a child: a mount namespace of its own, so that its mounts vanish with
// it; the folder then read-only, or a small, nearly full disk of its own
// that holds what the folder held.
void enterPrivateMounts();
void mountReadOnly(const std::string& folder);
void mountSmallDisk(const std::string& folder, size_t bytes);

}  // namespace support
