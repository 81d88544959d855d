#pragma once
// The window-picture print: a picture of a window as it stands on the screen,
// frame and title bar included, at three quarters of its size, centred on
// one page of the default printer.

#include <cstdint>
#include <string>

#include "forms/Form.h"
#include "print/Printer.h"

namespace views {

// The run-time error when the window's picture cannot be taken (nothing is
// printed); the handler guard shows it.
constexpr long ErrNoWindowPicture = 481;  // "Invalid picture"

// Prints window with picPrint, a hidden picture box of that window, as its
// canvas. askFirst: ask whether to print the picture, and print only on OK.
// The answer of every message goes to messageAnswer.
void PrintWindowPicture(forms::Form& window, print::PictureBox& picPrint, bool askFirst, std::string& messageAnswer);

}  // namespace views
