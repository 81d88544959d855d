/*
 * Prints a picture of a window in five steps: it checks that a printer exists, optionally asks
 * first, copies the window onto the hidden picture box sized to the window in pixels, then paints
 * that picture at three quarters size centred on the page and ends the document. Each message
 * answer goes back to the caller through messageAnswer. A failure while printing cancels the
 * document. A printer-unavailable error becomes the no-printer message; any other error goes on to
 * the caller.
 */
#include "views/WindowPicture.h"

#include "com/Err.h"
#include "com/Variant.h"
#include "forms/Runtime.h"
#include "shell/Form1.h"
#include "strings/TextIds.h"
#include "texts/Message.h"
#include "views/PictureArithmetic.h"

namespace views {

void PrintWindowPicture(forms::Form& window, print::PictureBox& picPrint, bool askFirst, std::string& messageAnswer) {
  const strings::MessageIds& messages = strings::textIds.message;
  if (print::Printers.Count() == 0) {
    messageAnswer = texts::showMessage(messages.noPrinter);
    return;
  }
  if (askFirst) {
    messageAnswer = texts::showMessage(messages.printPictureQuestion, forms::vbOKCancel + forms::vbQuestion, "Question");
    // The answer comes back as text and is compared as a number, so Cancel or any other answer
    // leaves without printing.
    if (com::Variant(messageAnswer).toDouble() != forms::vbOK) return;
  }

  // The canvas takes the window's size in pixels and its picture.
  const PixelSize canvas = windowPixels(window.Width(), window.Height(), forms::Screen.TwipsPerPixelX(),
                                        forms::Screen.TwipsPerPixelY());
  picPrint.setPixelSize(canvas.width, canvas.height);
  picPrint.setAutoRedraw(true);
  const bool copied = print::CopyWindowPicture(window, picPrint, canvas.width, canvas.height);
  picPrint.setAutoRedraw(false);
  if (!copied) {
    // Never print what the canvas held before.
    com::raise(ErrNoWindowPicture);
  }
  // The drawn copy becomes the box's picture, which is what PaintPicture sends to the printer
  // below.
  picPrint.setPicture(picPrint.Image());

  // Whatever fails from here on, nothing half-made reaches the printer.
  try {
    const std::int32_t w75 = threeQuarters(picPrint.Width());
    const std::int32_t h75 = threeQuarters(picPrint.Height());
    const std::int32_t x = centredStart(print::Printer.Width(), w75);
    const std::int32_t y = centredStart(print::Printer.Height(), h75);
    print::Printer.PaintPicture(picPrint.Picture(), x, y, w75, h75);
    print::Printer.EndDoc();
  } catch (const com::RuntimeError& e) {
    // The document is cancelled before the error is judged, so no partial page stays queued,
    // whatever the error.
    print::Printer.KillDoc();
    if (e.number() != print::errPrinterUnavailable) throw;
    messageAnswer = texts::showMessage(messages.noPrinter);
  } catch (...) {
    print::Printer.KillDoc();
    throw;
  }
}

}  // namespace views

// The main window's print button always asks before printing.
void Form1::print1_Click() { views::PrintWindowPicture(*this, picPrint, true, lastMessageResult); }
