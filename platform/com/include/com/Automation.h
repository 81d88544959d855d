#pragma once
// The values that cross a component interface: length-prefixed texts (BSTR),
// one-dimensional arrays (SAFEARRAY) and the tagged VARIANT. Layouts are
// fixed so a component and its caller, built apart, agree on them; memory is
// owned by whoever holds the value and released with the free functions
// below, which any side may call.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "com/HResult.h"

namespace com {

using VARTYPE = uint16_t;
enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UI1 = 17,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

using VARIANT_BOOL = int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// A UTF-8 text with its byte length in the four bytes before it and a NUL
// after it. A null BSTR is the empty text.
using BSTR = char*;

BSTR SysAllocString(const char* text);
BSTR SysAllocStringLen(const char* text, uint32_t length);
void SysFreeString(BSTR text);
uint32_t SysStringLen(BSTR text);
inline std::string_view bstrView(BSTR text) { return text ? std::string_view(text, SysStringLen(text)) : std::string_view(); }

struct SAFEARRAYBOUND {
  uint32_t cElements;
  int32_t lLbound;
};

// Only one-dimensional arrays are made here; vt names the element type.
struct SAFEARRAY {
  uint16_t cDims;
  uint16_t fFeatures;
  uint32_t cbElements;
  uint32_t cLocks;
  VARTYPE vt;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};

struct VARIANT {
  VARTYPE vt;
  uint16_t wReserved1, wReserved2, wReserved3;
  union {
    int16_t iVal;
    int32_t lVal;
    uint8_t bVal;
    double dblVal;
    double date;  // days since 30 Dec 1899, time of day as the fraction
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    SAFEARRAY* parray;
    int16_t* piVal;
    int32_t* plVal;
    uint8_t* pbVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
  };
};
static_assert(sizeof(VARIANT) == 16);

// Element types an array may hold: VT_UI1, VT_I2, VT_I4, VT_R8, VT_DATE,
// VT_BOOL, VT_BSTR, VT_VARIANT. Elements start zeroed (empty texts).
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lowerBound, uint32_t count);
// Frees the elements (texts, variants) with the array.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayCopy(const SAFEARRAY* source, SAFEARRAY** copy);
HRESULT SafeArrayGetLBound(const SAFEARRAY* array, uint32_t dim, int32_t* bound);
HRESULT SafeArrayGetUBound(const SAFEARRAY* array, uint32_t dim, int32_t* bound);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// Copies in and out: a text or variant put is duplicated, one got is a new
// copy that the caller frees.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* index, const void* value);
HRESULT SafeArrayGetElement(const SAFEARRAY* array, const int32_t* index, void* value);

void VariantInit(VARIANT* v);
// Frees what the variant owns and leaves it Empty; a by-reference variant
// owns nothing.
HRESULT VariantClear(VARIANT* v);
// Deep copy into an initialised destination, which is cleared first.
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);

// Owning wrappers for callers.
class ScopedVariant {
 public:
  ScopedVariant() { VariantInit(&v_); }
  ~ScopedVariant() { VariantClear(&v_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  VARIANT* get() { return &v_; }
  const VARIANT* get() const { return &v_; }
  const VARIANT& operator*() const { return v_; }
  const VARIANT* operator->() const { return &v_; }

 private:
  VARIANT v_;
};

class ScopedSafeArray {
 public:
  ScopedSafeArray() = default;
  explicit ScopedSafeArray(SAFEARRAY* a) : a_(a) {}
  ~ScopedSafeArray() { reset(); }
  ScopedSafeArray(const ScopedSafeArray&) = delete;
  ScopedSafeArray& operator=(const ScopedSafeArray&) = delete;
  SAFEARRAY* get() const { return a_; }
  SAFEARRAY** put() { reset(); return &a_; }
  void reset(SAFEARRAY* a = nullptr) {
    if (a_) SafeArrayDestroy(a_);
    a_ = a;
  }

 private:
  SAFEARRAY* a_ = nullptr;
};

// Helpers for the shapes the meter interface passes.
SAFEARRAY* makeByteArray(std::span<const uint8_t> bytes);     // index 0 up
SAFEARRAY* makeTextArray(std::span<const std::string> texts);  // index 0 up
// The texts of a VT_ARRAY | VT_BSTR variant (also by reference), in index
// order; raises a type mismatch for anything else.
std::vector<std::string> textsOf(const VARIANT& v);

}  // namespace com
