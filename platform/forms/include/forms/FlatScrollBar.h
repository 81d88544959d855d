#pragma once
// A scroll bar. Its values are whole numbers from Min to Max; Change runs
// whenever Value changes, whether the user moved the bar or the program set
// the value.

#include <cstdint>
#include <functional>

#include "forms/Controls.h"

namespace forms {

class FlatScrollBar : public Control {
 public:
  using Control::Control;

  std::int32_t Min() const;
  // A maximum below Value moves Value down to it (and runs Change).
  std::int32_t Max() const;
  void setMax(std::int32_t max);
  std::int32_t Value() const;
  // A value outside Min..Max is error 380; the bar keeps its value.
  void setValue(std::int32_t value);
  // The step of a click beside the thumb (LargeChange) and on an arrow
  // (SmallChange).
  std::int32_t LargeChange() const;
  void setLargeChange(std::int32_t step);
  std::int32_t SmallChange() const;
  void setSmallChange(std::int32_t step);

  void onChange(std::function<void()> handler) { change_ = std::move(handler); }

 private:
  void attach() override;
  std::function<void()> change_;
};

}  // namespace forms
