#pragma once
// How the main window's buttons "View Chart", "Delete Data" and "Print
// Data" open their window, and the load of a window that the main window
// opened under its button guard.

#include <functional>

#include "forms/Forms.h"
#include "shell/Form1.h"
#include "strings/TextIds.h"

// The guarded buttons go off. A zone without readings says so, gets them
// back and opens nothing. Otherwise handOver gives the window what it needs
// before its load, the window loads, loaded gives it what it needs once
// loaded, and it shows modeless; a window that unloaded itself while loading
// (which gave the buttons back) does not show. Whatever stops the opening,
// the buttons come back and no half-opened window stays; the failure then
// goes on to the handler guard, which reports it.
template <class Window>
void Form1::openGuarded(const std::function<void(Window&)>& handOver, const std::function<void(Window&)>& loaded) {
  guardedButtons(false);
  try {
    if (Adodc1.Recordset().BOF()) {
      showMessage(strings::textIds.message.noData);
      guardedButtons(true);
      return;
    }
    Window& window = forms::instance<Window>();
    if (handOver) handOver(window);
    window.load();
    if (!window.Loaded()) return;
    if (loaded) loaded(window);
    window.Show();
  } catch (...) {
    guardedButtons(true);
    if (forms::exists<Window>()) forms::resumeNext([] { forms::instance<Window>().Unload(); });
    throw;
  }
}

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
