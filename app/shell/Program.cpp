/*
 * Runs the event loop with the main window shown first. It then waits for the start-up backup
 * before returning the loop's status.
 */
#include "shell/Program.h"

#include "database/DataFolder.h"
#include "forms/Runtime.h"
#include "shell/Form1.h"

namespace shell {

int runProgram(int argc, char** argv) {
  const int status = forms::runApplication(argc, argv, [] { Form1::instance().Show(); });
  database::waitForBackup();
  return status;
}

}  // namespace shell
