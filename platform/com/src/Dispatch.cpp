/*
 * Implements type-driven dispatch on top of ITypeInfo, and a late-bound client over IDispatch.
 * DispInvoke finds the function description for a dispatch id, checks flags and argument count,
 * turns each VARIANT argument into the pointer its parameter type expects and calls the target
 * with those pointers, routing a return-value parameter into a local VARIANT. Error text set
 * through SetErrorInfo on the calling thread becomes an EXCEPINFO when the target fails. LateBound
 * caches name-to-id lookups, reverses its arguments into DISPPARAMS order and turns exceptions
 * back into raised errors.
 */
#include "com/Dispatch.h"

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "com/Creation.h"
#include "com/Err.h"

namespace com {
namespace {

struct ErrorInfo {
  std::string source, description;
};

// Per thread, so text set by a target reaches only the DispInvoke running on that same thread.
thread_local std::optional<ErrorInfo> lastErrorInfo;

// A function's description, released with it.
class FuncDescHolder {
 public:
  // Owns the description from GetFuncDesc and gives it back to the same type info on destruction;
  // a null description is allowed and means the function was not found.
  FuncDescHolder(ITypeInfo* info, FUNCDESC* desc) : info_(info), desc_(desc) {}
  ~FuncDescHolder() {
    if (desc_) info_->ReleaseFuncDesc(desc_);
  }
  FuncDescHolder(const FuncDescHolder&) = delete;
  FuncDescHolder& operator=(const FuncDescHolder&) = delete;
  const FUNCDESC* operator->() const { return desc_; }
  explicit operator bool() const { return desc_ != nullptr; }

 private:
  ITypeInfo* info_;
  FUNCDESC* desc_;
};

// The description of the function with that dispatch id, if the type has one.
FUNCDESC* findFunction(ITypeInfo* info, DISPID id) {
  // Scans functions by index; each non-matching description is released, and the matching one goes
  // to the caller, who must release it.
  TYPEATTR* attr = nullptr;
  if (failed(info->GetTypeAttr(&attr))) return nullptr;
  const uint16_t count = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  for (uint32_t i = 0; i < count; ++i) {
    FUNCDESC* desc = nullptr;
    if (failed(info->GetFuncDesc(i, &desc))) continue;
    if (desc->memid == id) return desc;
    info->ReleaseFuncDesc(desc);
  }
  return nullptr;
}

// Where the value of an argument lies: its own storage when it holds the
// type by value, the referenced storage when it holds it by reference.
void* storageOf(VARIANT& arg, VARTYPE type) {
  if (arg.vt == type) return &arg.byref;  // every member of the union starts there
  if (arg.vt == (VT_BYREF | type)) return arg.byref;
  // A variant referring to another variant is looked through one level, but only when the inner
  // one already holds the type; nothing is converted, so e.g. a VT_I4 argument for a VT_I2
  // parameter yields null and a type mismatch.
  if (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal) {
    VARIANT& inner = *arg.pvarVal;
    if (inner.vt == type) return &inner.byref;
  }
  return nullptr;
}

// The pointer a parameter of that type receives for the argument.
void* argumentFor(VARIANT& arg, VARTYPE parameterType) {
  // A by-reference VARIANT parameter receives the referenced variant when given one, otherwise the
  // argument variant itself, so any argument type is accepted.
  if (parameterType == (VT_BYREF | VT_VARIANT))
    return arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal ? arg.pvarVal : &arg;
  // Other by-reference parameters get a pointer to the value, whether the argument holds it by
  // value or by reference.
  if (parameterType & VT_BYREF) return storageOf(arg, parameterType & ~VT_BYREF);
  return storageOf(arg, parameterType);
}

void putText(BSTR& into, const std::string& s) { into = SysAllocStringLen(s.data(), static_cast<uint32_t>(s.size())); }

}  // namespace

void SetErrorInfo(std::string source, std::string description) {
  lastErrorInfo = ErrorInfo{std::move(source), std::move(description)};
}

void ClearErrorInfo() { lastErrorInfo.reset(); }

void ClearExcepInfo(EXCEPINFO* exception) {
  if (!exception) return;
  SysFreeString(exception->bstrSource);
  SysFreeString(exception->bstrDescription);
  SysFreeString(exception->bstrHelpFile);
  std::memset(exception, 0, sizeof *exception);
}

HRESULT DispGetIDsOfNames(ITypeInfo* info, char** names, uint32_t count, DISPID* ids) {
  if (!info) return E_INVALIDARG;
  return info->GetIDsOfNames(names, count, ids);
}

HRESULT DispInvoke(ITypeInfo* info, DISPID id, REFIID reserved, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, uint32_t* argError, const DispatchTarget& target) {
  if (!info) return E_INVALIDARG;
  if (!(reserved == GUID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const FuncDescHolder function(info, findFunction(info, id));
  // The function's invoke kind must share a bit with the requested flags; a property get requested
  // as a method fails here.
  if (!function || !(function->invkind & flags)) return DISP_E_MEMBERNOTFOUND;

  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  // Named arguments are not supported; every argument is positional.
  if (params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
  uint32_t expected = 0;
  // The return-value parameter is not supplied by the caller, so it is left out of the expected
  // count.
  for (int16_t p = 0; p < function->cParams; ++p)
    if (!(function->lprgelemdescParam[p].wParamFlags & PARAMFLAG_FRETVAL)) ++expected;
  if (params->cArgs != expected || (expected > 0 && !params->rgvarg)) return DISP_E_BADPARAMCOUNT;

  VARIANT retval;
  VariantInit(&retval);
  VARTYPE retvalType = VT_EMPTY;
  std::vector<void*> args;
  uint32_t position = 0;
  for (int16_t p = 0; p < function->cParams; ++p) {
    const ELEMDESC& e = function->lprgelemdescParam[p];
    if (e.wParamFlags & PARAMFLAG_FRETVAL) {
      // A VARIANT retval is the variant itself; others fill its union.
      retvalType = e.vt & ~VT_BYREF;
      args.push_back(retvalType == VT_VARIANT ? static_cast<void*>(&retval) : &retval.byref);
      continue;
    }
    // DISPPARAMS holds arguments last first, so the first positional parameter is read from the
    // end; with 3 arguments, positions 0, 1 and 2 map to indexes 2, 1 and 0.
    const uint32_t index = params->cArgs - 1 - position++;
    void* arg = argumentFor(params->rgvarg[index], e.vt);
    if (!arg) {
      // The index reported is the position within rgvarg, not the parameter number.
      if (argError) *argError = index;
      return DISP_E_TYPEMISMATCH;
    }
    args.push_back(arg);
  }

  // Cleared before the call so that only information set during this call is attached to a
  // failure.
  ClearErrorInfo();
  const HRESULT hr = target(id, args.data());
  if (failed(hr)) {
    VariantClear(&retval);
    if (exception) {
      std::memset(exception, 0, sizeof *exception);
      exception->scode = hr;
      if (lastErrorInfo) {
        putText(exception->bstrSource, lastErrorInfo->source);
        putText(exception->bstrDescription, lastErrorInfo->description);
      }
    }
    ClearErrorInfo();
    // Any failure of the target is reported as DISP_E_EXCEPTION, with the target's own code in
    // scode.
    return DISP_E_EXCEPTION;
  }
  // The target filled only the union of retval, and setting vt afterwards makes it a typed
  // VARIANT; a VARIANT retval was written whole and keeps its own type.
  if (retvalType != VT_EMPTY && retvalType != VT_VARIANT) retval.vt = retvalType;
  if (result) {
    // The caller's previous result is freed, then the payload of retval moves in without a copy.
    VariantClear(result);
    *result = retval;  // the caller owns it now
  } else {
    VariantClear(&retval);
  }
  return S_OK;
}

LateBound LateBound::create(const std::string& progId) {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(progId, &clsid);
  ComPtr<IDispatch> object;
  if (succeeded(hr)) hr = CoCreateInstance(clsid, IID_IDispatch, object.putVoid());
  // Both an unknown ProgID and a failed creation raise the same cannot-create error.
  if (failed(hr) || !object) raise(CannotCreateObjectError);
  return LateBound(std::move(object));
}

// Lookups are cached per object by exact name, so each name goes to GetIDsOfNames once; a failure
// is raised and not cached.
DISPID LateBound::idOf(const std::string& name) {
  if (auto it = ids_.find(name); it != ids_.end()) return it->second;
  std::string copy = name;
  // Copied because GetIDsOfNames takes non-const char pointers.
  char* names[] = {copy.data()};
  DISPID id = DISPID_UNKNOWN;
  raiseIfFailed(object_->GetIDsOfNames(GUID_NULL, names, 1, 0, &id));
  ids_.emplace(name, id);
  return id;
}

void LateBound::call(const std::string& name, std::initializer_list<VARIANT*> args, VARIANT* result) {
  const DISPID id = idOf(name);
  // Arguments go last first; the callee borrows them.
  std::vector<VARIANT> reversed;
  // Shallow copies: the callee only borrows the payloads, and they are not cleared here, so
  // ownership stays with the caller's variants.
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) reversed.push_back(**it);
  DISPPARAMS params{reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()), 0};
  EXCEPINFO exception{};
  uint32_t argError = 0;
  VARIANT value;
  VariantInit(&value);
  const HRESULT hr = object_->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, &value, &exception, &argError);
  if (hr == DISP_E_EXCEPTION) {
    const HRESULT scode = exception.scode;
    const std::string description(bstrView(exception.bstrDescription));
    ClearExcepInfo(&exception);
    // Without a description only the code is raised, forced to E_FAIL when scode holds no failure;
    // otherwise the error number mapped from scode, or scode itself, is raised with the
    // description.
    if (description.empty()) raiseIfFailed(failed(scode) ? scode : E_FAIL);
    raise(errorNumberOf(scode).value_or(static_cast<long>(scode)), description);
  }
  raiseIfFailed(hr);
  if (result) {
    VariantClear(result);
    *result = value;
  } else {
    VariantClear(&value);
  }
}

}  // namespace com
