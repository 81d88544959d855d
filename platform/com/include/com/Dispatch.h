#pragma once
// Calls by name: the two halves of IDispatch for a server that describes
// its dual interface in a type library, and a late-bound caller.
//
// A server's Invoke lets DispInvoke check the call against the type info
// and lay out the arguments, then calls its own function by dispatch id:
//
//   return com::DispInvoke(typeInfo, id, iid, flags, params, result, exception, argError,
//                          [&](com::DISPID id, void* const* args) -> com::HRESULT {
//                            switch (id) { case 1: return open(static_cast<VARIANT*>(args[0]), ...); }
//                            return com::DISP_E_MEMBERNOTFOUND;
//                          });

#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "com/Automation.h"
#include "com/ComPtr.h"
#include "com/HResult.h"
#include "com/TypeLib.h"
#include "com/Unknown.h"

namespace com {

// What the last failed call of a component on this thread said about its
// failure, for the EXCEPINFO of a late-bound call. A component sets it when
// a call fails and clears it when a call succeeds.
void SetErrorInfo(std::string source, std::string description);
void ClearErrorInfo();

HRESULT DispGetIDsOfNames(ITypeInfo* info, char** names, uint32_t count, DISPID* ids);

// One pointer per parameter of the function, in declaration order and the
// retval included, each to a value of the parameter's type: VARIANT* for
// VARIANT*, SAFEARRAY** for an array by reference, VARIANT_BOOL* for a
// Boolean retval.
using DispatchTarget = std::function<HRESULT(DISPID id, void* const* args)>;

// Invoke of a dual interface: the function of that dispatch id called as a
// method (DISPATCH_METHOD, also together with DISPATCH_PROPERTYGET), with
// positional arguments, last first in rgvarg as callers pass them. An
// argument goes by value or by reference (VT_BYREF, or a VARIANT by
// reference holding the value); it must have the parameter's type, any type
// for a VARIANT parameter. Gives DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT,
// DISP_E_NONAMEDARGS, DISP_E_TYPEMISMATCH (argError: the argument's index in
// rgvarg), and DISP_E_EXCEPTION when the function fails, with its result in
// scode and the recorded error info in the EXCEPINFO. The retval lands in
// result (which may be null).
HRESULT DispInvoke(ITypeInfo* info, DISPID id, REFIID reserved, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, uint32_t* argError, const DispatchTarget& target);

// Frees the texts of an EXCEPINFO and zeroes it.
void ClearExcepInfo(EXCEPINFO* exception);

// An object used by name at run time, as a late-bound caller uses it.
class LateBound {
 public:
  // The class registered under the ProgID, through its IDispatch; raises run-time error 429
  // when it cannot be created.
  static LateBound create(const std::string& progId);
  explicit LateBound(ComPtr<IDispatch> object) : object_(std::move(object)) {}

  // Calls the method with the arguments in call order, each passed as it is
  // (by value, or by reference when it holds VT_BYREF), and puts its value in
  // result (which may be null). A failure raises the run-time error the call
  // reports: the object's own number and text, 438 for an unknown name,
  // 450 for a wrong count of arguments, 13 for an argument of the wrong type.
  void call(const std::string& name, std::initializer_list<VARIANT*> args, VARIANT* result = nullptr);
  // The dispatch id the object gives the name; raises 438 for an unknown one.
  DISPID idOf(const std::string& name);

  IDispatch* get() const { return object_.get(); }

 private:
  ComPtr<IDispatch> object_;
  std::map<std::string, DISPID> ids_;
};

}  // namespace com
