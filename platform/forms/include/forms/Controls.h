#pragma once
// The controls the windows rely on, as thin handles over the widgets of a
// window's layout. A handle is a member of its window, named like the
// widget it stands for; an element of a control array also carries its
// index. Touching a handle of a window that is not loaded loads the window.
//
// Every handler a control calls on a user's action runs inside
// forms::guarded, so a run-time error ends that action with a message box
// and the window stays usable.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "com/Variant.h"

class QWidget;
class QObject;

namespace ado {
class Adodc;
struct StoredCell;
}

namespace forms {

class Form;

class Control {
 public:
  // index: the element's index in a control array, or -1 for a single control.
  Control(Form* owner, std::string name, int index = -1);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  int Index() const { return index_; }

  // The control's own settings (a control on a hidden window still reads
  // Visible when it is not hidden itself).
  bool Visible() const;
  void setVisible(bool visible);
  bool Enabled() const;
  void setEnabled(bool enabled);

  void SetFocus();
  // Whether the control holds the focus of its window.
  bool HasFocus() const;

  // The widget; loads the owning window when needed.
  QWidget* widget() const;

 protected:
  // Called once the widget is found, to wire its signals. Connections made
  // with context() as their context end with the handle.
  virtual void attach() {}
  QObject* context() const;
  Form* owner() const { return owner_; }

 private:
  friend class Form;
  void resolve(QWidget* widget);
  void release();

  Form* owner_;
  std::string name_;
  int index_;
  QWidget* widget_ = nullptr;
  QObject* context_ = nullptr;
};

class CommandButton : public Control {
 public:
  using Control::Control;
  std::string Caption() const;
  void setCaption(const std::string& caption);
  void onClick(std::function<void()> handler) { click_ = std::move(handler); }
  // Clicks the button as a user would: nothing happens while it is
  // disabled or hidden.
  void click();

 private:
  void attach() override;
  std::function<void()> click_;
};

class Label : public Control {
 public:
  using Control::Control;
  std::string Caption() const;
  void setCaption(const std::string& caption);
};

class Frame : public Control {
 public:
  using Control::Control;
  std::string Caption() const;
  void setCaption(const std::string& caption);
};

// How a text box bound to a field treats the text it is given.
enum class Binding {
  Show,  // shows the field of the current row; its text is never written back
  Edit,  // also writes a new text into the field of the current row
};

class TextBox : public Control {
 public:
  using Control::Control;
  ~TextBox() override;
  std::string Text() const;
  void setText(const std::string& text);
  // Shows field of the data control's current row and follows every move
  // and refresh; a Null field or no current row shows as empty text. The
  // data control must outlive the box (declare it before the controls).
  void bind(ado::Adodc& source, const std::string& field, Binding mode = Binding::Show);
  void onChange(std::function<void()> handler) { change_ = std::move(handler); }

 private:
  void attach() override;
  void showField();
  void writeBack(const std::string& text);
  ado::Adodc* source_ = nullptr;
  std::string field_;
  Binding mode_ = Binding::Show;
  int resetToken_ = -1, moveToken_ = -1;
  bool showing_ = false;
  std::function<void()> change_;
};

// One option of a group; the options of one frame exclude each other.
class OptionButton : public Control {
 public:
  using Control::Control;
  bool Value() const;
  // True selects it (clearing the others of its group); false clears it,
  // so a group may have no option selected.
  void setValue(bool value);
  std::string Caption() const;
  void setCaption(const std::string& caption);
  void onClick(std::function<void()> handler) { click_ = std::move(handler); }
  // Selects the option as a user would, then runs its click handler.
  void click();

 private:
  void attach() override;
  std::function<void()> click_;
};

// A date picker: shows the date, keeps the time of day of its Value. A
// person types a date into it field by field, month, day and year, with or
// without separators; the arrow keys step the selected field.
class DTPicker : public Control {
 public:
  using Control::Control;
  com::DateValue Value() const;
  void setValue(com::DateValue value);
  // Runs when the user clicks the picker or changes its date.
  void onClick(std::function<void()> handler) { click_ = std::move(handler); }
  void click();

 private:
  void attach() override;
  void showValue();
  com::DateValue value_{};
  bool hasValue_ = false;
  bool setting_ = false;
  std::function<void()> click_;
};

// A tab set. Setting Tab to another tab selects it and runs the click
// handler, as a user's click does; the handler receives the previous tab.
class SSTab : public Control {
 public:
  using Control::Control;
  int Tab() const;
  void setTab(int tab);
  int Tabs() const;
  // The caption of the selected tab.
  std::string Caption() const;
  void setCaption(const std::string& caption);
  std::string TabCaption(int tab) const;
  void setTabCaption(int tab, const std::string& caption);
  // Raised by a person's click on any tab, the selected one too, and by
  // setTab when it selects another tab.
  void onClick(std::function<void(int PreviousTab)> handler) { click_ = std::move(handler); }

 private:
  void attach() override;
  void checkTab(int tab) const;
  std::function<void(int)> click_;
  int current_ = 0;
  bool setting_ = false;
};

// A data grid bound to a data control: every row and column of its record
// set, the field names as headers, the current row marked and following
// the record set's moves. A row the user picks becomes the current row.
class DataGrid : public Control {
 public:
  using Control::Control;
  ~DataGrid() override;
  // The data control must outlive the grid (declare it before the controls).
  // A grid bound before its window loads takes the data control when the
  // window loads, as one given its data source in the layout does.
  void bind(ado::Adodc& source);
  struct Model;

 private:
  void attach() override;
  void follow();
  ado::Adodc* source_ = nullptr;
  Model* model_ = nullptr;
  int resetToken_ = -1, moveToken_ = -1;
  bool following_ = false;
};

// A hierarchical flex grid bound to a data control: one fixed header row
// (row 0, the field names) and one fixed first column (column 0, empty);
// row 1 and column 1 are the first row and the first field of the record
// set. The cells are read from the record set itself.
class MSHFlexGrid : public Control {
 public:
  using Control::Control;
  ~MSHFlexGrid() override;
  void bind(ado::Adodc& source);
  long Rows() const;  // data rows + 1
  int Cols() const;   // fields + 1
  // The display text of a cell; a row or column outside the grid is a
  // run-time error 381.
  std::string TextMatrix(long row, int col) const;
  // The same text without a copy, for code that reads many cells (see
  // ado::Recordset::cellText): a view that lasts until the rows change or
  // scratch is used again.
  std::string_view TextMatrix(long row, int col, std::string& scratch) const;
  // A cell of the record set's rows (row and col from 1) as the record set
  // holds it, for reading many cells as numbers without building their
  // texts; error 381 as above, and for the fixed row and column.
  ado::StoredCell StoredMatrix(long row, int col) const;

 private:
  void attach() override;
  ado::Adodc* source_ = nullptr;
  DataGrid::Model* model_ = nullptr;
  int resetToken_ = -1;
};

}  // namespace forms
