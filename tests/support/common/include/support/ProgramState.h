#pragma once
// Brings the program's process-wide state back to that of a new run:
// windows, the end-of-program state, the string loader's caches, the
// backup of the start and the data folder's hold, and the data layer's open
// connections. Window tests call it around each test.

namespace support {

void resetProgramState();

}  // namespace support
