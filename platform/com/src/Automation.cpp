/*
 * Implements in-process versions of the automation runtime: length-prefixed strings,
 * one-dimensional safe arrays and VARIANT lifetime, plus helpers that build byte and text arrays
 * and read text arrays back. A string is a heap block holding a 32-bit length, then the characters
 * and a terminating zero, and the pointer handed out points just past the length. Safe arrays own
 * their elements: destroying one frees each string or clears each nested VARIANT, and copying
 * duplicates them. VariantClear and VariantCopy rely on the array functions for array payloads,
 * while by-reference variants are copied or dropped without touching what they point to.
 */
#include "com/Automation.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "com/Err.h"

namespace com {

// Allocates the 4-byte prefix, length bytes and 1 terminator; e.g. "abc" with length 3 takes 8
// bytes, the prefix holds 3 and the returned pointer sits at offset 4. A null text with a non-zero
// length yields that many zero characters.
BSTR SysAllocStringLen(const char* text, uint32_t length) {
  auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + length + 1));
  if (!block) return nullptr;
  std::memcpy(block, &length, sizeof length);
  char* s = block + sizeof(uint32_t);
  if (text && length) std::memcpy(s, text, length);
  else if (length) std::memset(s, 0, length);
  // The terminator lets the string also be read as a C string, but copies use the stored length
  // from SysStringLen, so embedded zero characters are kept.
  s[length] = '\0';
  return s;
}

BSTR SysAllocString(const char* text) {
  return SysAllocStringLen(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

void SysFreeString(BSTR text) {
  // Steps back over the length prefix to reach the pointer malloc returned, so only strings made
  // by SysAllocStringLen may be passed here.
  if (text) std::free(text - sizeof(uint32_t));
}

uint32_t SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t n;
  // Copies the prefix out byte-wise, so the read does not depend on alignment or type aliasing
  // rules.
  std::memcpy(&n, text - sizeof(uint32_t), sizeof n);
  return n;
}

namespace {

// Bytes per element for the supported element types; 0 marks a type that SafeArrayCreateVector
// refuses. VT_BOOL takes 2 bytes, like VT_I2.
uint32_t elementSize(VARTYPE vt) {
  switch (vt) {
    case VT_UI1: return 1;
    case VT_I2:
    case VT_BOOL: return 2;
    case VT_I4: return 4;
    case VT_R8:
    case VT_DATE: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

void* elementAt(const SAFEARRAY* a, uint32_t offset) {
  return static_cast<char*>(a->pvData) + static_cast<size_t>(offset) * a->cbElements;
}

// Turns an index into a zero-based offset, for one-dimensional arrays only. The difference is
// taken in 64 bits so extreme bounds cannot wrap; e.g. lower bound -2 and index 1 give offset 3,
// accepted only if the array has at least 4 elements.
bool offsetOf(const SAFEARRAY* a, const int32_t* index, uint32_t& offset) {
  if (!a || !index || a->cDims != 1) return false;
  const int64_t rel = static_cast<int64_t>(*index) - a->rgsabound[0].lLbound;
  if (rel < 0 || rel >= a->rgsabound[0].cElements) return false;
  offset = static_cast<uint32_t>(rel);
  return true;
}

// Releases what the elements own, without freeing the data block itself; plain value types need
// nothing.
void freeElements(SAFEARRAY* a) {
  for (uint32_t i = 0; i < a->rgsabound[0].cElements; ++i) {
    if (a->vt == VT_BSTR) SysFreeString(*static_cast<BSTR*>(elementAt(a, i)));
    else if (a->vt == VT_VARIANT) VariantClear(static_cast<VARIANT*>(elementAt(a, i)));
  }
}

}  // namespace

// Storage comes zeroed from calloc, so a new BSTR array starts with null strings, and VARIANT
// slots are also given VariantInit. Returns null for an unsupported element type or when
// allocation fails.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lowerBound, uint32_t count) {
  const uint32_t size = elementSize(vt);
  if (size == 0) return nullptr;
  auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!a) return nullptr;
  // One spare element keeps the allocation non-empty for zero-length arrays.
  a->pvData = std::calloc(static_cast<size_t>(count) + 1, size);
  if (!a->pvData) {
    std::free(a);
    return nullptr;
  }
  a->cDims = 1;
  a->cbElements = size;
  a->vt = vt;
  a->rgsabound[0] = {count, lowerBound};
  if (vt == VT_VARIANT)
    for (uint32_t i = 0; i < count; ++i) VariantInit(static_cast<VARIANT*>(elementAt(a, i)));
  return a;
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
  if (!a) return S_OK;
  // An array with outstanding SafeArrayAccessData calls is not freed, and VariantClear passes this
  // failure on.
  if (a->cLocks) return DISP_E_ARRAYISLOCKED;
  freeElements(a);
  std::free(a->pvData);
  std::free(a);
  return S_OK;
}

// Deep copy: strings are duplicated with their stored length and nested variants go through
// VariantCopy, so the copy owns its elements apart from the source. A null source gives a null
// copy and S_OK.
HRESULT SafeArrayCopy(const SAFEARRAY* source, SAFEARRAY** copy) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  if (!source) return S_OK;
  if (source->cDims != 1) return E_INVALIDARG;
  SAFEARRAY* a = SafeArrayCreateVector(source->vt, source->rgsabound[0].lLbound, source->rgsabound[0].cElements);
  if (!a) return E_OUTOFMEMORY;
  for (uint32_t i = 0; i < source->rgsabound[0].cElements; ++i) {
    const void* from = elementAt(source, i);
    void* to = elementAt(a, i);
    if (a->vt == VT_BSTR) {
      BSTR s = *static_cast<const BSTR*>(from);
      *static_cast<BSTR*>(to) = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
    } else if (a->vt == VT_VARIANT) {
      VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    } else {
      std::memcpy(to, from, a->cbElements);
    }
  }
  *copy = a;
  return S_OK;
}

HRESULT SafeArrayGetLBound(const SAFEARRAY* a, uint32_t dim, int32_t* bound) {
  if (!a || !bound) return E_INVALIDARG;
  if (dim != 1 || a->cDims != 1) return DISP_E_BADINDEX;
  *bound = a->rgsabound[0].lLbound;
  return S_OK;
}

// Computed in 64 bits, so an empty array with lower bound 0 reports -1, one below its lower bound.
HRESULT SafeArrayGetUBound(const SAFEARRAY* a, uint32_t dim, int32_t* bound) {
  if (!a || !bound) return E_INVALIDARG;
  if (dim != 1 || a->cDims != 1) return DISP_E_BADINDEX;
  *bound = static_cast<int32_t>(static_cast<int64_t>(a->rgsabound[0].lLbound) + a->rgsabound[0].cElements - 1);
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data) {
  if (!a || !data) return E_INVALIDARG;
  // Counts accesses; SafeArrayDestroy refuses while the count is non-zero, so each call must be
  // matched by SafeArrayUnaccessData.
  ++a->cLocks;
  *data = a->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a) {
  if (!a) return E_INVALIDARG;
  if (a->cLocks == 0) return E_UNEXPECTED;
  --a->cLocks;
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* a, const int32_t* index, const void* value) {
  uint32_t offset;
  if (!offsetOf(a, index, offset)) return DISP_E_BADINDEX;
  void* to = elementAt(a, offset);
  // For BSTR arrays the value is the string itself, not a pointer to it. The copy is made before
  // the slot's old string is freed, so on allocation failure the slot keeps its old contents.
  if (a->vt == VT_BSTR) {
    BSTR s = static_cast<BSTR>(const_cast<void*>(value));
    BSTR copy = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
    if (s && !copy) return E_OUTOFMEMORY;
    SysFreeString(*static_cast<BSTR*>(to));
    *static_cast<BSTR*>(to) = copy;
    return S_OK;
  }
  if (!value) return E_INVALIDARG;
  if (a->vt == VT_VARIANT) return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(value));
  std::memcpy(to, value, a->cbElements);
  return S_OK;
}

// Hands out copies the caller owns: a fresh string, or a VARIANT that is initialised and then
// filled by VariantCopy, so whatever value held before is overwritten and not cleared.
HRESULT SafeArrayGetElement(const SAFEARRAY* a, const int32_t* index, void* value) {
  uint32_t offset;
  if (!offsetOf(a, index, offset)) return DISP_E_BADINDEX;
  if (!value) return E_INVALIDARG;
  const void* from = elementAt(a, offset);
  if (a->vt == VT_BSTR) {
    BSTR s = *static_cast<const BSTR*>(from);
    *static_cast<BSTR*>(value) = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
    return S_OK;
  }
  if (a->vt == VT_VARIANT) {
    VariantInit(static_cast<VARIANT*>(value));
    return VariantCopy(static_cast<VARIANT*>(value), static_cast<const VARIANT*>(from));
  }
  std::memcpy(value, from, a->cbElements);
  return S_OK;
}

void VariantInit(VARIANT* v) {
  if (!v) return;
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

// By-reference variants own nothing, so only the variant is reset. For an owned array a destroy
// failure, such as a locked array, is returned before the reset, leaving the variant as it was.
HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      const HRESULT hr = SafeArrayDestroy(v->parray);
      if (failed(hr)) return hr;
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
  if (!destination || !source) return E_INVALIDARG;
  // Returns early because clearing the destination first would free the payload of the source.
  if (destination == source) return S_OK;
  const HRESULT hr = VariantClear(destination);
  if (failed(hr)) return hr;
  // A by-reference variant is copied as a pointer; both variants then refer to the same storage
  // and neither owns it.
  if (source->vt & VT_BYREF) {
    *destination = *source;
    return S_OK;
  }
  if (source->vt & VT_ARRAY) {
    SAFEARRAY* copy;
    const HRESULT h = SafeArrayCopy(source->parray, &copy);
    if (failed(h)) return h;
    destination->vt = source->vt;
    destination->parray = copy;
    return S_OK;
  }
  if (source->vt == VT_BSTR) {
    BSTR s = source->bstrVal;
    BSTR copy = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
    if (s && !copy) return E_OUTOFMEMORY;
    destination->vt = VT_BSTR;
    destination->bstrVal = copy;
    return S_OK;
  }
  *destination = *source;
  return S_OK;
}

// Zero-based byte array holding a copy of the bytes; throws std::bad_alloc instead of returning
// null.
SAFEARRAY* makeByteArray(std::span<const uint8_t> bytes) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<uint32_t>(bytes.size()));
  if (!a) throw std::bad_alloc();
  if (!bytes.empty()) std::memcpy(a->pvData, bytes.data(), bytes.size());
  return a;
}

// Each string is copied with its size, so embedded zeros are kept. If an allocation fails,
// destroying the array frees the strings already stored, and the still-null slots pass through
// SysFreeString as no-ops, before bad_alloc is thrown.
SAFEARRAY* makeTextArray(std::span<const std::string> texts) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, static_cast<uint32_t>(texts.size()));
  if (!a) throw std::bad_alloc();
  auto* slots = static_cast<BSTR*>(a->pvData);
  for (size_t i = 0; i < texts.size(); ++i) {
    slots[i] = SysAllocStringLen(texts[i].data(), static_cast<uint32_t>(texts[i].size()));
    if (!slots[i]) {
      SafeArrayDestroy(a);
      throw std::bad_alloc();
    }
  }
  return a;
}

// Accepts arrays of strings or of variants, directly or by reference; any other type raises a type
// mismatch. A null or multi-dimensional array gives an empty list. Within a variant array, empty
// elements become empty strings and any element that is not a string raises a type mismatch.
std::vector<std::string> textsOf(const VARIANT& v) {
  const SAFEARRAY* a = nullptr;
  if (v.vt == (VT_ARRAY | VT_BSTR) || v.vt == (VT_ARRAY | VT_VARIANT)) a = v.parray;
  else if (v.vt == (VT_BYREF | VT_ARRAY | VT_BSTR) || v.vt == (VT_BYREF | VT_ARRAY | VT_VARIANT))
    a = v.pparray ? *v.pparray : nullptr;
  else
    raise(err::TypeMismatch);
  std::vector<std::string> out;
  if (!a || a->cDims != 1) return out;
  out.reserve(a->rgsabound[0].cElements);
  for (uint32_t i = 0; i < a->rgsabound[0].cElements; ++i) {
    const void* e = elementAt(a, i);
    if (a->vt == VT_BSTR) {
      out.emplace_back(bstrView(*static_cast<const BSTR*>(e)));
    } else {
      const auto* var = static_cast<const VARIANT*>(e);
      if (var->vt == VT_BSTR) out.emplace_back(bstrView(var->bstrVal));
      else if (var->vt == VT_EMPTY) out.emplace_back();
      else raise(err::TypeMismatch);
    }
  }
  return out;
}

}  // namespace com
