#pragma once
// Data folders for measuring how the windows scale with the size of a zone:
// zone 1 holds the given number of readings, zone 2 a hundred. Each is
// built on first use and lives until the benchmark program ends.

#include <string>

namespace bench {

const std::string& zoneFolder(long readings);

}  // namespace bench
