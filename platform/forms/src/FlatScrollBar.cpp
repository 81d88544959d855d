#include "forms/FlatScrollBar.h"

#include <QScrollBar>

#include "Internal.h"
#include "forms/Runtime.h"

namespace forms {

namespace {
using internal::as;
constexpr long InvalidPropertyValue = 380;
}  // namespace

void FlatScrollBar::attach() {
  auto* bar = as<QScrollBar>(widget(), Name());
  // The bar is a control of its own: Tab reaches it and the arrow keys,
  // Page Up, Page Down, Home and End move it.
  bar->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(bar, &QScrollBar::valueChanged, context(), [this] {
    if (change_) guarded(change_);
  });
}

std::int32_t FlatScrollBar::Min() const { return as<QScrollBar>(widget(), Name())->minimum(); }
std::int32_t FlatScrollBar::Max() const { return as<QScrollBar>(widget(), Name())->maximum(); }
void FlatScrollBar::setMax(std::int32_t max) { as<QScrollBar>(widget(), Name())->setMaximum(max); }
std::int32_t FlatScrollBar::Value() const { return as<QScrollBar>(widget(), Name())->value(); }

void FlatScrollBar::setValue(std::int32_t value) {
  auto* bar = as<QScrollBar>(widget(), Name());
  // The bar would clamp the value silently and show another range.
  if (value < bar->minimum() || value > bar->maximum()) com::raise(InvalidPropertyValue);
  bar->setValue(value);
}

std::int32_t FlatScrollBar::LargeChange() const { return as<QScrollBar>(widget(), Name())->pageStep(); }
void FlatScrollBar::setLargeChange(std::int32_t step) { as<QScrollBar>(widget(), Name())->setPageStep(step); }
std::int32_t FlatScrollBar::SmallChange() const { return as<QScrollBar>(widget(), Name())->singleStep(); }
void FlatScrollBar::setSmallChange(std::int32_t step) { as<QScrollBar>(widget(), Name())->setSingleStep(step); }

}  // namespace forms
