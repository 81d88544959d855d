#pragma once
// The window layouts, compiled into the program from their Qt Designer
// files and found by the name a window gives its Form (":/ui/Form3.ui").
// The build registers them (tensiwin_add_layouts); nothing is read from a
// layout file at run time.

class QWidget;

namespace forms {

// Builds a layout's widgets into an empty widget.
using LayoutSetup = void (*)(QWidget* widget);

// Makes a layout known under its name; gives true, so that a static can
// hold the registration.
bool registerLayout(const char* name, LayoutSetup setup);

}  // namespace forms
