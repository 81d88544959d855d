#pragma once
// The load of a window that the main window opened under its button guard.

#include "forms/Forms.h"
#include "shell/Form1.h"

namespace views {

// Runs the load. Whatever stops it, the main window gets its five buttons
// back and the window unloads; the failure then goes on to the handler
// guard, which reports it.
template <class Load>
void loadUnderGuard(forms::Form& window, Load&& load) {
  try {
    load();
  } catch (...) {
    Form1::instance().guardedButtons(true);
    window.Unload();
    throw;
  }
}

}  // namespace views
