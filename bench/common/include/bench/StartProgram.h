#pragma once
// Starts the program on the data folder that AppData names, as main() does:
// loading the main window is the whole start-up. A start-up that fails
// measures nothing, so it ends the benchmark program.

#include "shell/Form1.h"

namespace bench {

Form1& startProgram();

}  // namespace bench
