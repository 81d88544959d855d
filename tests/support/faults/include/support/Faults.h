#pragma once
// A failing disk, or one that tells what reached it, for the next child
// processes of a test (support::runChild,
// RunningChild): they start with the fault library loaded first, and the
// faults set here. The test process itself is never affected.

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDataFolder.h"

namespace support {

class ChildFaults {
 public:
  // Reads of the file named file (any folder) that reach offset fail with EIO.
  static ChildFaults readsFailFrom(const std::string& file, long long offset) {
    return ChildFaults({{"TENSIWIN_FAIL_READS_OF", file}, {"TENSIWIN_FAIL_READS_FROM", std::to_string(offset)}});
  }
  // Renames onto the name file (any folder) fail with EIO.
  static ChildFaults renamesFailOnto(const std::string& file) {
    return ChildFaults({{"TENSIWIN_FAIL_RENAME_TO", file}});
  }
  // No fault: every removal of a file and every sync of a file or folder is
  // logged, a line each, to the file log ("unlink <name>", "sync <name>",
  // "sync-folder <path>").
  static ChildFaults syncsLoggedTo(const std::string& log) {
    return ChildFaults({{"TENSIWIN_TRACE_SYNCS", log}});
  }

  ChildFaults(ChildFaults&&) = default;
  ChildFaults& operator=(ChildFaults&&) = delete;

 private:
  using Settings = std::vector<std::pair<std::string, std::string>>;
  explicit ChildFaults(const Settings& faults) {
    Settings all = faults;
    all.emplace_back("LD_PRELOAD", TENSIWIN_FAULT_SHIM);
    // A child built with the sanitizers has their library loaded first
    // already; the fault library beside it brings none of its own.
    const char* asan = std::getenv("ASAN_OPTIONS");
    all.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                         "verify_asan_link_order=0");
    for (const auto& [name, value] : all) settings_.push_back(std::make_unique<ScopedEnv>(name, value));
  }
  // Each put back as it was when the faults go.
  std::vector<std::unique_ptr<ScopedEnv>> settings_;
};

}  // namespace support
