#pragma once
// A GoogleTest fixture for tests of the main window and the windows it
// opens: a fresh data folder as AppData, recorded message boxes, a counted
// end of the program and a clean process state around each test.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "database/DataFolder.h"
#include "download/Form5.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/FixtureDb.h"
#include "support/MsgBoxRecorder.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"

namespace support {

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override { freshProcess(); }
  void TearDown() override { resetProgramState(); }

  // Starts the program as main() does: loading the main window is the
  // whole start-up.
  Form1& start() {
    forms::guarded([] { Form1::instance().Show(); });
    return Form1::instance();
  }

  // Forgets every window and cache, as a new run of the program would.
  void freshProcess() {
    resetProgramState();
    ends = 0;
    forms::setEndHandler([this] { ++ends; });
  }

  // The database of the data folder, created on first use.
  FixtureDb& db() {
    if (!db_) db_.emplace(folder.database());
    return *db_;
  }

  // The save window as a download leaves it: staged readings in savedata,
  // the main window's buttons (Exit too) off, the window shown.
  forms::Form& showSaveWindow(int staged) {
    db().staged(staged);
    Form1::instance().guardedButtons(false, true);
    forms::instance<Form5>().Show();
    return forms::instance<Form5>();
  }

  // Runs an action as a user's event does, inside the handler guard.
  static void user(const std::function<void()>& action) { forms::guarded(action); }

  // Whether the main window's five guarded buttons are all enabled, or all
  // disabled (as while a window they guard is open).
  static bool guardedEnabled() {
    Form1& f = Form1::instance();
    return f.EDIT1.Enabled() && f.del1.Enabled() && f.view1.Enabled() && f.print2.Enabled() && f.pc1.Enabled();
  }
  static bool guardedDisabled() {
    Form1& f = Form1::instance();
    return !f.EDIT1.Enabled() && !f.del1.Enabled() && !f.view1.Enabled() && !f.print2.Enabled() && !f.pc1.Enabled();
  }

  // Lets the backup of the start end and its outcome reach the window.
  static void backupEnded() {
    database::waitForBackup();
    forms::processEvents();
  }

  TempDataFolder folder;
  MsgBoxRecorder boxes;
  int ends = 0;

 private:
  std::optional<FixtureDb> db_;
};

// The language of the system, for tests of language mode "1".
class SystemLanguage {
 public:
  explicit SystemLanguage(const std::string& lang)
      : all_("LC_ALL", std::nullopt), messages_("LC_MESSAGES", std::nullopt), lang_("LANG", lang) {}

 private:
  ScopedEnv all_, messages_, lang_;
};

}  // namespace support
