#pragma once
// What a person does to the windows of the display named by DISPLAY (a
// support::Desktop), through the X server and its window manager rather
// than through the program: a real click of the mouse, a taskbar's
// activation, a close box; and how the window manager stacks the windows.
// Windows are named by their X window (QWidget::winId()).
//
// Each call fails with std::runtime_error when the display cannot be
// reached; what it asks for is with the server when it returns.

#include <cstdint>
#include <vector>

namespace support::wm {

using Window = std::uint32_t;

// The windows the window manager manages, in its stacking order, the
// bottom one first (_NET_CLIENT_LIST_STACKING).
std::vector<Window> stacking();

// Whether the window manager stacks upper above lower (both managed).
bool above(Window upper, Window lower);

// Moves the pointer to (x, y) of the screen and presses and releases the
// left button there, as the X server's own input (XTEST): the window
// manager and the program under the pointer take it as a person's click.
void click(int x, int y);

// Presses the left button at (fromX, fromY), moves the pointer to (toX,
// toY) in steps and releases it there, as a person drags.
void drag(int fromX, int fromY, int toX, int toY);

// Asks the window manager to activate a window as a taskbar or pager does
// (_NET_ACTIVE_WINDOW): it comes to the front and takes the focus.
void activate(Window window);

// Asks the window manager to close a window as its close box does
// (_NET_CLOSE_WINDOW): the program gets the window system's request to
// close it.
void close(Window window);

}  // namespace support::wm
