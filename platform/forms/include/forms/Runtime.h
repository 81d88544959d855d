#pragma once
// What the windows use of the platform beside their controls: message
// boxes, the screen's mouse pointer, the present moment, the end of the
// program, the guard around every event handler and the application start.

#include <exception>
#include <functional>
#include <source_location>
#include <string>

#include "com/Variant.h"

namespace forms {

// ---- Message boxes --------------------------------------------------------

// The title of the program's message boxes, the handler guard's included.
inline constexpr const char* MessageTitle = "Message!!!";

// Styles: buttons (0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel,
// 4 Yes/No, 5 Retry/Cancel) plus an icon (16 critical, 32 question,
// 48 exclamation, 64 information).
constexpr int vbOKOnly = 0, vbOKCancel = 1, vbYesNo = 4, vbQuestion = 32, vbExclamation = 48;
// Answers.
constexpr int vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7;

struct MsgBoxCall {
  std::string prompt;
  int style = 0;
  std::string title;
};

// A modal message box; returns the answer.
int MsgBox(const std::string& prompt, int style = vbOKOnly, const std::string& title = "");

// Replaces the box with a handler that answers instead (tests); an empty
// handler brings the real box back. Returns the handler it replaced.
using MsgBoxHandler = std::function<int(const MsgBoxCall&)>;
MsgBoxHandler setMsgBoxHandler(MsgBoxHandler handler);

// ---- The screen -----------------------------------------------------------

constexpr int vbDefault = 0, vbArrow = 1, vbHourglass = 11;

class ScreenObject {
 public:
  int MousePointer() const;
  // 11 shows the hourglass over every window of the program; 0 gives the
  // windows their own pointers back.
  void setMousePointer(int pointer);
  // Twips (1/1440 inch) per pixel of the screen, from its logical
  // resolution: 15 at 96 dots per inch.
  double TwipsPerPixelX() const;
  double TwipsPerPixelY() const;
};
extern ScreenObject Screen;

// The present moment: today's date with the current time of day.
com::DateValue Now();

// ---- Handlers and the end of the program ----------------------------------

// Runs an event handler. A run-time error (or any other failure) that it
// does not trap ends it: the user sees a message box with the error's text,
// the mouse pointer comes back and the program goes on. A guard inside a
// running handler passes failures on to the outer one, so one user action
// stops as a whole.
void guarded(const std::function<void()>& handler);

// How the guard words a failure: "Run-time error 3709: <text>" for a
// run-time error, "Run-time error: <text>" for any other, the opening in
// the language the program shows.
std::string failureText(const std::exception& failure);

// Runs handler on the window thread at a later turn of the event loop,
// inside the guard, as the event of a control would run. Callable from any
// thread; dropped once the application has gone.
void post(std::function<void()> handler);

// Runs one step of a stretch that goes on past failures: a run-time error
// of the step is dropped and the caller goes on with its next step. The
// end of the program still stops everything. With TENSIWIN_TRACE set in the
// environment, each dropped error is written to standard error with its
// number, its text and where the step stands in the source.
void resumeNext(const std::function<void()>& step, std::source_location where = std::source_location::current());

// Ends the program at once: no further handler runs and the event loop
// quits. Throws ProgramEnd so that nothing after the call runs; the guard
// around the handler and runApplication catch it.
struct ProgramEnd {};
[[noreturn]] void End();
// Whether End has been called (until discardAll clears it).
bool ending();

// Replaces what End does beside stopping the handlers (tests record it
// instead of quitting). Returns the handler it replaced; an empty handler
// brings back the default, which quits the event loop.
using EndHandler = std::function<void()>;
EndHandler setEndHandler(EndHandler handler);

// ---- The application ------------------------------------------------------

// Creates the application object (a test's main keeps one for its run).
// While it lives, a write to the database that has to wait (for the backup
// copy of the start) shows the hourglass.
class Application {
 public:
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

 private:
  struct Impl;
  Impl* d_;
};

// The language of Qt's own texts and of the calendars: the buttons of
// message boxes, the print and page-setup dialogs, the words of the report
// window's toolbar, and the month and day names of the date pickers. locale
// names a language and country ("zh_TW", "zh_CN", "en_GB"); a language
// without Qt translations shows Qt's English. Windows already built take
// the new calendar language; set before the application exists, it applies
// once the application is created.
void setQtLanguage(const std::string& locale);

// Runs pending window events (deferred destruction included).
void processEvents();

// Runs handler from the event loop, as post does, once a window of the
// program has been painted for the first time after this call: work that
// can wait gives the first frame the machine to itself.
void afterFirstFrame(std::function<void()> handler);

// The program's main: creates the application, runs start (which loads
// and shows the first window) and then the event loop until End. With the
// environment variable TENSIWIN_SCREENSHOT naming a PNG file, the first
// window shown is saved to that file once it is on screen, and the program
// ends.
int runApplication(int argc, char** argv, const std::function<void()>& start);

}  // namespace forms
