#pragma once
// What the windows use to print: the system's printers, the default printer
// as a page in twips, pictures, the picture box that holds one, and the
// picture of a window as it stands on the screen. No Qt type appears here.

#include <cstdint>
#include <memory>
#include <string>

#include "forms/Controls.h"
#include "forms/Form.h"

namespace print {

// Error numbers of this layer.
constexpr long errPrinterUnavailable = 484;  // the default printer cannot be opened
constexpr long errPrinter = 482;             // the printer refused or lost the document

// ---- Pictures ----------------------------------------------------------------

// A bitmap as a picture box holds it or a printer draws it. Copies share the
// bitmap; an empty picture has no pixels.
class Picture {
 public:
  struct Data;
  Picture();
  explicit Picture(std::shared_ptr<const Data> data);
  bool empty() const;
  const Data* data() const { return d_.get(); }

 private:
  std::shared_ptr<const Data> d_;
};

// A picture box: a control that shows a picture and, with AutoRedraw on,
// keeps a persistent bitmap (Image) of its own size that drawing goes into.
class PictureBox : public forms::Control {
 public:
  PictureBox(forms::Form* owner, std::string name, int index = -1);
  ~PictureBox() override;

  // The size in twips, as a window measured in twips reads it.
  long Width() const;
  long Height() const;
  // Gives the box a size in pixels; with AutoRedraw on, the bitmap follows
  // (what it held stays at the top left, new room is the background).
  void setPixelSize(int width, int height);

  bool AutoRedraw() const;
  // Turning it on gives the box a persistent bitmap of its size.
  void setAutoRedraw(bool on);

  print::Picture Image() const;
  print::Picture Picture() const;
  void setPicture(const print::Picture& picture);

  struct State;

 private:
  friend bool CopyWindowPicture(forms::Form& window, PictureBox& canvas, int width, int height);
  State& state() const;
  mutable std::unique_ptr<State> state_;
};

// Copies the picture of a window, frame and title bar included, into the
// persistent bitmap of a picture box: width x height pixels from the window's
// top-left corner, to the box's top-left corner. False when the window is not
// on the screen (not shown, or minimised) or its picture cannot be taken; the
// box is then left as it was. With AutoRedraw off nothing persists.
bool CopyWindowPicture(forms::Form& window, PictureBox& canvas, int width, int height);

// ---- Printers ------------------------------------------------------------------

class PrintersCollection {
 public:
  // The printers the system knows.
  int Count() const;
};
extern PrintersCollection Printers;

// The default printer. A document starts with the first drawing and is
// handed to the printer by EndDoc; positions and sizes are in twips on the
// whole sheet.
class PrinterObject {
 public:
  PrinterObject();
  ~PrinterObject();
  PrinterObject(const PrinterObject&) = delete;
  PrinterObject& operator=(const PrinterObject&) = delete;

  // The sheet of the default printer in twips, as the printer reports its
  // paper (the document's sheet while one is open). Error 484 when there is
  // no default printer.
  long Width();
  long Height();

  // Draws a picture scaled into a rectangle of the page (error 484 when the
  // default printer cannot be opened, 482 when the document cannot be
  // written).
  void PaintPicture(const print::Picture& picture, long x, long y, long width, long height);
  // Hands the document to the printer; error 482 with the system's reason
  // when the printer does not take it. Nothing happens without a document.
  void EndDoc();
  // Drops the document: nothing of it reaches the printer.
  void KillDoc();

 private:
  struct Document;
  std::unique_ptr<Document> doc_;
};
extern PrinterObject Printer;

}  // namespace print
