/*
 * Converts values between the COM VARIANT and the program's own Variant, in both directions.
 * fromVARIANT accepts a plain scalar, or the same scalar held by reference, possibly through one
 * by-reference VARIANT. It routes every case into scalar, which reads the value through a pointer
 * typed by the VARTYPE. toVARIANT clears the output first, then writes the VARIANT type that
 * matches the Variant's kind. Arrays and any type not listed raise err::TypeMismatch.
 */
#include "com/VariantBridge.h"

#include <limits>
#include <new>

#include "com/Err.h"

namespace com {
namespace {

// Never returns, so the switch defaults below need no return value.
[[noreturn]] void mismatch() { raise(err::TypeMismatch); }

// p must point to a value of the C type that vt names; for VT_EMPTY and VT_NULL it is never read.
Variant scalar(VARTYPE vt, const void* p) {
  switch (vt) {
    case VT_EMPTY: return Variant();
    case VT_NULL: return Variant::null();
    case VT_I2: return Variant(static_cast<int>(*static_cast<const int16_t*>(p)));
    // VT_I4 becomes a long, while VT_I2 and VT_UI1 become an int.
    case VT_I4: return Variant(static_cast<long>(*static_cast<const int32_t*>(p)));
    case VT_UI1: return Variant(static_cast<int>(*static_cast<const uint8_t*>(p)));
    case VT_R8: return Variant(*static_cast<const double*>(p));
    case VT_DATE: return Variant(DateValue{*static_cast<const double*>(p)});
    case VT_BOOL: return Variant(*static_cast<const VARIANT_BOOL*>(p) != VARIANT_FALSE);
    case VT_BSTR: return Variant(std::string(bstrView(*static_cast<const BSTR*>(p))));
    default: mismatch();
  }
}

}  // namespace

Variant fromVARIANT(const VARIANT& v) {
  if (v.vt & VT_ARRAY) mismatch();
  if (v.vt & VT_BYREF) {
    const VARTYPE base = v.vt & VT_TYPEMASK;
    if (!v.byref) mismatch();
    if (base == VT_VARIANT) {
      const VARIANT& inner = *v.pvarVal;
      // Only one level of indirection is followed, because an inner VARIANT that is itself
      // by-reference or an array is rejected.
      if (inner.vt & (VT_BYREF | VT_ARRAY)) mismatch();
      return fromVARIANT(inner);
    }
    // A by-reference Empty or Null has no value to point at, so it counts as a mismatch.
    if (base == VT_EMPTY || base == VT_NULL) mismatch();
    return scalar(base, v.byref);
  }
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: return scalar(v.vt, nullptr);
    case VT_I2: return scalar(v.vt, &v.iVal);
    case VT_I4: return scalar(v.vt, &v.lVal);
    case VT_UI1: return scalar(v.vt, &v.bVal);
    case VT_R8: return scalar(v.vt, &v.dblVal);
    case VT_DATE: return scalar(v.vt, &v.date);
    case VT_BOOL: return scalar(v.vt, &v.boolVal);
    case VT_BSTR: return scalar(v.vt, &v.bstrVal);
    default: mismatch();
  }
}

void toVARIANT(const Variant& value, VARIANT* out) {
  // Releases whatever out held, such as an earlier BSTR, before its fields are overwritten; for
  // Empty nothing more is written.
  VariantClear(out);
  switch (value.type()) {
    case Variant::Type::Empty:
      break;
    case Variant::Type::Null:
      out->vt = VT_NULL;
      break;
    case Variant::Type::Bool:
      out->vt = VT_BOOL;
      out->boolVal = *value.boolIf() ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case Variant::Type::Integer: {
      const int64_t i = *value.integerIf();
      // Picks the narrowest type that fits: 40000 is above 32767, so it goes to VT_I4; 3000000000
      // is above 2147483647, so it becomes VT_R8, which can round values beyond 2^53.
      if (i >= std::numeric_limits<int16_t>::min() && i <= std::numeric_limits<int16_t>::max()) {
        out->vt = VT_I2;
        out->iVal = static_cast<int16_t>(i);
      } else if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max()) {
        out->vt = VT_I4;
        out->lVal = static_cast<int32_t>(i);
      } else {
        out->vt = VT_R8;
        out->dblVal = static_cast<double>(i);
      }
      break;
    }
    case Variant::Type::Double:
      out->vt = VT_R8;
      out->dblVal = *value.doubleIf();
      break;
    case Variant::Type::Date:
      out->vt = VT_DATE;
      out->date = value.dateIf()->serial;
      break;
    case Variant::Type::String: {
      const std::string& s = *value.stringIf();
      BSTR b = SysAllocStringLen(s.data(), static_cast<uint32_t>(s.size()));
      // On allocation failure out stays as VariantClear left it.
      if (!b) throw std::bad_alloc();
      out->vt = VT_BSTR;
      out->bstrVal = b;
      break;
    }
  }
}

}  // namespace com
