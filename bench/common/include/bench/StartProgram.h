#pragma once
// Starts the program on the data folder that AppData names, as main() does:
// loading the main window is the whole start-up. A start-up that fails
// measures nothing, so it ends the benchmark program.

#include "shell/Form1.h"

namespace bench {

Form1& startProgram();

// The same, then waits until the backup copy of the start is done, so that
// what a benchmark times next does not share the machine with the copy (a
// person takes longer than the copy to reach a button).
Form1& startProgramSettled();

}  // namespace bench
