#pragma once
// A window of the program: built from a Qt Designer layout compiled into
// the program (forms/Layouts.h), with its controls looked up by name.
//
// Each window kind exists once. instance<F>() creates it on first use;
// Show() loads it first when needed (running Form_Load); Unload() runs
// Form_QueryUnload and then discards the object, so the next instance<F>()
// starts afresh. The object itself is destroyed later, once no handler is
// running, because a window may unload itself inside its own Form_Load or
// one of its handlers.

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

class QWidget;

namespace forms {

class Control;

// Unload modes passed to Form_QueryUnload.
constexpr int vbFormControlMenu = 0;  // the close box
constexpr int vbFormCode = 1;         // an Unload from code

class Form {
 public:
  // uiResource: the name of the layout, e.g. ":/ui/Form3.ui".
  explicit Form(std::string uiResource);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  std::string Caption() const;
  void setCaption(const std::string& caption);

  // The outer size in twips, frame and title bar included (see
  // FrameMargins).
  long Width();
  long Height();

  // The frame around the window's client area, in pixels. Where the window
  // system draws a frame with a title bar, that frame; where it draws none
  // (no window manager, or a platform without a screen), the frame and
  // title bar the style draws for a window, so that a window has the same
  // outer size and picture everywhere.
  struct FrameMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool drawnBySystem = false;
  };
  FrameMargins frameMargins();

  // Creates the window and runs Form_Load, once; touching a control of a
  // window that is not loaded loads it the same way.
  void load();
  // Loads when needed, then shows the window modeless and brings it to the
  // front. A window that unloaded itself while loading is not shown. Shown
  // for the first time, a window goes where the system puts a new window
  // (cascading from the last one shown), with the focus on its first
  // control; Tab and Shift+Tab then go from control to control in the
  // order a person reads the window. Every window shown after the main
  // window (the first one shown) belongs to it: the window system keeps it
  // above the main window, which stays usable beside it.
  void Show();
  void Hide();
  // Runs Form_QueryUnload (mode vbFormCode); unless it cancels, hides the
  // window, which then takes no more clicks or keys, and discards this
  // instance.
  void Unload();

  bool Loaded() const;
  bool Visible() const;
  // Whether Unload has discarded this object (it only waits to be destroyed).
  bool Discarded() const;

  // The top-level widget; loads the window when needed.
  QWidget* widget();

 protected:
  virtual void Form_Load() {}
  virtual void Form_QueryUnload(int& Cancel, int UnloadMode) {}

 private:
  friend class Control;
  friend struct FormAccess;
  void adopt(Control* control);
  void forget(Control* control);
  void unloadWithMode(int unloadMode);

  struct Impl;
  std::unique_ptr<Impl> d_;
};

namespace detail {
Form* findInstance(std::type_index type);
Form& storeInstance(std::type_index type, std::unique_ptr<Form> form);
}  // namespace detail

// The single instance of a window kind, created on first use (not loaded).
template <class F>
F& instance() {
  if (Form* existing = detail::findInstance(typeid(F))) return static_cast<F&>(*existing);
  return static_cast<F&>(detail::storeInstance(typeid(F), std::make_unique<F>()));
}

// Whether an instance of the kind exists now (without creating one).
template <class F>
bool exists() {
  return detail::findInstance(typeid(F)) != nullptr;
}

// Destroys the instances that Unload discarded. Runs by itself from the
// event loop once no handler is active; tests may call it directly.
void flushUnloaded();

// Destroys every window at once, without running any close handling, and
// clears the end-of-program state: the program's exit, and each test's
// clean start.
void discardAll();

}  // namespace forms
