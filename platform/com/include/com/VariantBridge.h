#pragma once
// Between the loosely typed com::Variant of the windows and the VARIANT that
// crosses a component interface.

#include "com/Automation.h"
#include "com/Variant.h"

namespace com {

// Scalars only (one level of VT_BYREF is followed); an array, or a type that
// has no loose counterpart, raises a type mismatch.
Variant fromVARIANT(const VARIANT& v);
// Into an initialised VARIANT, which is cleared first. Integers that fit 16
// bits become VT_I2 (what the windows' Integer holds), others VT_I4 or VT_R8.
void toVARIANT(const Variant& value, VARIANT* out);

}  // namespace com
