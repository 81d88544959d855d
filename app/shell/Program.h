#pragma once
// The program's whole run.

namespace shell {

// The main window loaded and shown, the event loop until the end, and then
// the backup of the start finished, so that an end that comes while it is
// being copied never leaves half a backup.
int runProgram(int argc, char** argv);

}  // namespace shell
