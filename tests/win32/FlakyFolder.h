#pragma once
// A folder on a FUSE file system of the test process that keeps its files
// in memory and can be told to fail the flush of files opened for writing,
// which the kernel runs on close: close() then reports EIO although every
// write went through, as on a network disk that fails at the last moment.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace testing_flaky {

class FlakyFolder {
 public:
  // Mounts the folder at a new temporary mount point. unavailable() says
  // why when FUSE cannot run here.
  FlakyFolder();
  ~FlakyFolder();
  FlakyFolder(const FlakyFolder&) = delete;
  FlakyFolder& operator=(const FlakyFolder&) = delete;

  std::optional<std::string> unavailable() const { return why_; }
  const std::string& path() const { return mountPoint_; }
  std::string file(const std::string& name) const { return mountPoint_ + "/" + name; }

  // From now on the flush of a file opened for writing fails with EIO,
  // after onFailedFlush ran (on the file system's thread, while the
  // caller's close() waits for the answer).
  void failFlushOfWrites(std::function<void()> onFailedFlush);

  // The files as they are now, by name.
  std::map<std::string, std::string> files() const;
  void put(const std::string& name, const std::string& bytes);

  struct State;

 private:
  std::string mountPoint_;
  std::optional<std::string> why_;
  std::unique_ptr<State> state_;
};

}  // namespace testing_flaky
