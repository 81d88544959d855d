// The program: loading the main window is the whole start-up.
#include "database/DataFolder.h"
#include "forms/Runtime.h"
#include "shell/Form1.h"

int main(int argc, char** argv) {
  const int status = forms::runApplication(argc, argv, [] { Form1::instance().Show(); });
  // The backup of the start is finished before the program goes.
  database::waitForBackup();
  return status;
}
