/*
 * Clears process-wide state in one pass: windows, the end handler, the mouse pointer, the string
 * loader, the data folder and open connections.
 */
#include "support/ProgramState.h"

#include "ado/Adodc.h"
#include "database/DataFolder.h"
#include "forms/Form.h"
#include "forms/Runtime.h"
#include "i18n/WModule.h"

namespace support {

void resetProgramState() {
  forms::discardAll();
  forms::setEndHandler({});
  forms::Screen.setMousePointer(forms::vbDefault);
  WModule::resetForTests();
  database::resetForTests();
  ado::closeAllConnections();
}

}  // namespace support
