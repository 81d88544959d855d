#pragma once
// What the parts of the window layer share among themselves.

class QWidget;

namespace forms::internal {

// Guard bookkeeping: handlers running now (all levels), and the nesting of
// guards within the current event-loop level (a modal box starts a new one).
int activeHandlers();
int swapGuardDepth(int depth);

// Destroys the discarded windows later, from the event loop.
void scheduleFlush();

// Hides every window (the end of the program).
void hideAll();

// Clears the end-of-program state.
void resetEnding();

// The first window that was shown (the screenshot hook grabs it).
QWidget* firstShownWindow();

}  // namespace forms::internal
