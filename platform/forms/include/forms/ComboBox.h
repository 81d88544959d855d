#pragma once
// A combo box, of one of two kinds that its layout gives: a pick-only list
// (a drop-down list whose text is always one of its items, or empty) or an
// editable box (a text the user types, with a list to pick from).
//
// Click runs when a person picks an item from the list (with the mouse or
// the arrow keys), never for an item or text that the program sets, and
// never for Enter in an editable box. KeyDown runs before a key changes the
// text, KeyUp after. An editable box never adds the typed text to its list.

#include <functional>
#include <string>

#include "forms/Controls.h"

namespace forms {

// The Shift argument of KeyDown and KeyUp: a sum of these.
constexpr int vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4;

class ComboBox : public Control {
 public:
  using Control::Control;

  // Removes every item and the text.
  void Clear();
  // Adds an item at the end of the list; the text stays as it was.
  void AddItem(const std::string& item);
  // Replaces the list with count items, the one at a 0-based index reading
  // item(index). The items are made only when the list shows or reads them,
  // so a list of a million numbers fills at once and holds no copy of its
  // items. No item is selected afterwards; an editable box keeps its text.
  using ItemText = std::function<std::string(long index)>;
  void setItems(long count, ItemText item);
  long ListCount() const;
  // The item at a 0-based index; an index outside the list is error 381.
  std::string List(long index) const;
  // The 0-based index of the item the text shows (in an editable box, the
  // first item that reads exactly like the text), or -1.
  long ListIndex() const;

  std::string Text() const;
  // Editable: shows the text. Pick-only: selects the item with exactly this
  // text (the empty text selects none); a text that no item has is error 383.
  void setText(const std::string& text);

  bool Editable() const;

  void onClick(std::function<void()> handler) { click_ = std::move(handler); }
  // KeyCode: the key's code (65 for A, 48 for 0, 13 for Enter, 8 for
  // Backspace, 37 to 40 for the arrows, ...); Shift: the modifier mask.
  using KeyHandler = std::function<void(int KeyCode, int Shift)>;
  void onKeyDown(KeyHandler handler) { keyDown_ = std::move(handler); }
  void onKeyUp(KeyHandler handler) { keyUp_ = std::move(handler); }

  // Picks the item at index from the list as a user would: it becomes the
  // text and Click runs. Nothing happens while the box is disabled or hidden.
  void pick(long index);

 private:
  void attach() override;
  std::function<void()> click_;
  KeyHandler keyDown_, keyUp_;
};

}  // namespace forms
