#pragma once
// A soak of the program's windows: seeded random keys, clicks, drags, wheel
// turns, resizes, window switches and close boxes, sent as the window system
// sends a person's input, to every window the main window opens through its
// own buttons. It runs in the application's event loop, as the program does.
// After every step the program must still run (no end it was not asked for,
// no crash), have answered within a bound, and leave no window stuck: the
// main window shown, its guarded buttons off exactly while a window that
// gives them back is open, the mouse pointer back. A step that never comes
// back is a hang: a watchdog thread then writes what the soak did and stops
// the process.
//
// Message boxes are answered at random among their buttons, never shown.
// Qt's own dialogs (print, page setup) take only keys that cannot accept
// them, and are closed after a few steps.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace soak {

// One soak of the program in one layout.
struct Run {
  std::uint64_t seed = 1;
  std::chrono::milliseconds duration{10000};
  // At most this many steps; 0: as many as the time allows.
  long steps = 0;
  // The longest the program may take to come back to its event loop.
  std::chrono::seconds answerWithin{20};
  // The command line that repeats this soak; the steps are added to it.
  std::string repeat;
};

struct Settings {
  std::uint64_t seed = 1;
  // The whole soak, shared by the layouts it runs.
  std::chrono::milliseconds duration{30000};
  // At most this many steps in each layout; 0: as many as the time allows.
  long steps = 0;
  // The layouts (one, two or three zones) to soak, in this order.
  std::vector<int> layouts{1, 2, 3};

  // The defaults, over which TENSIWIN_SOAK_SEED, TENSIWIN_SOAK_SECONDS,
  // TENSIWIN_SOAK_STEPS and TENSIWIN_SOAK_LAYOUTS ("3" or "1,3") win.
  static Settings fromEnvironment(Settings defaults);
  // The soak of one layout: its own seed and its share of the time.
  Run run(int layout) const;
};

struct Report {
  long steps = 0;
  std::chrono::milliseconds took{0};
  // Empty when the program came through; else the first fault found.
  std::vector<std::string> failures;
  // The steps before the first fault, the last one last.
  std::vector<std::string> lastSteps;
  // Window kind -> how often it came up.
  std::map<std::string, long> opened;
  // The most windows that were open at once, by kind.
  std::set<std::string> mostOpenAtOnce;
  long messageBoxes = 0;
  std::set<std::string> messages;  // the prompts met, each once
  long qtDialogs = 0;              // print and page-setup dialogs met
  long popups = 0;                 // menus, lists and calendars that dropped down
  long endsAsked = 0;              // ends through Exit or the main window's close box: started again
  std::string repeat;              // the command line that repeats the soak up to its last step

  std::string summary() const;
};

class Soak {
 public:
  // start: loads and shows the main window, as the program's start does.
  Soak(Run run, std::function<void()> start);
  ~Soak();
  Soak(const Soak&) = delete;
  Soak& operator=(const Soak&) = delete;

  // Starts the program and soaks it; returns once the time or the steps
  // are spent, or at the first fault.
  Report run();

 private:
  struct Impl;
  Impl* d_;
};

}  // namespace soak
