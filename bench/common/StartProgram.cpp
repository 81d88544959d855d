/*
 * Shows the main window inside forms::guarded and aborts if that left the program ending; the
 * settled form also waits for the backup copy.
 */
#include "bench/StartProgram.h"

#include <cstdlib>

#include "database/DataFolder.h"
#include "forms/Forms.h"

namespace bench {

Form1& startProgram() {
  forms::guarded([] { Form1::instance().Show(); });
  if (forms::ending()) std::abort();
  return Form1::instance();
}

Form1& startProgramSettled() {
  Form1& f = startProgram();
  database::waitForBackup();
  return f;
}

}  // namespace bench
