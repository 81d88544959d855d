// The program: loading the main window is the whole start-up.
#include "shell/Program.h"

int main(int argc, char** argv) { return shell::runProgram(argc, argv); }
