/*
 * Keeps one temporary data folder per reading count in a function-local map that lives until exit,
 * filling each on first request with default patients and both zones.
 */
#include "bench/ZoneFolders.h"

#include <map>
#include <memory>

#include "support/FixtureDb.h"
#include "support/TempDataFolder.h"

namespace bench {

const std::string& zoneFolder(long readings) {
  static std::map<long, std::unique_ptr<support::TempDataFolder>> folders;
  // operator[] inserts a null pointer for a new count, which the check below then fills.
  auto& folder = folders[readings];
  if (!folder) {
    folder = std::make_unique<support::TempDataFolder>();
    support::FixtureDb(folder->database()).defaultPatients().readings(1, readings, "Zone1").readings(2, 100, "Zone2");
  }
  return folder->path();
}

}  // namespace bench
