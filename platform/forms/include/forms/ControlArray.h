#pragma once
// A control array: the elements of one control name, told apart by index
// (in the zone layouts, the index of the tab). A click handler of the array
// receives the index of the clicked element.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "com/Err.h"
#include "forms/Controls.h"
#include "strings/PlatformTexts.h"

namespace forms {

template <class T>
class ControlArray {
 public:
  // Elements first .. first + count - 1.
  ControlArray(Form* owner, const std::string& name, int count, int first = 0) : first_(first) {
    for (int i = 0; i < count; ++i) elements_.push_back(std::make_unique<T>(owner, name, first + i));
  }

  T& operator[](int index) { return *elements_.at(slot(index)); }
  const T& operator[](int index) const { return *elements_.at(slot(index)); }

  int Count() const { return static_cast<int>(elements_.size()); }
  int LBound() const { return first_; }

  template <class Handler>
  void onClick(Handler handler) {
    for (auto& e : elements_) {
      const auto index = static_cast<std::int16_t>(e->Index());
      e->onClick([handler, index] { handler(index); });
    }
  }

 private:
  size_t slot(int index) const {
    if (index < first_ || index >= first_ + Count())
      com::raise(340, strings::platformText(strings::PlatformText::ControlArrayElementMissing, {std::to_string(index)}));
    return static_cast<size_t>(index - first_);
  }
  int first_;
  std::vector<std::unique_ptr<T>> elements_;
};

}  // namespace forms
