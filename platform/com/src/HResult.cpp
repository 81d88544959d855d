/*
 * Renders HRESULTs as hexadecimal text and turns failed ones into raised errors.
 */
#include "com/HResult.h"

#include <cstdio>

#include "com/Err.h"

namespace com {

std::string formatHResult(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

void raiseIfFailed(HRESULT hr) {
  if (succeeded(hr)) return;
  // A mapped error number takes precedence; the listed codes map to the runtime's creation,
  // memory, type, member and argument-count errors, and any other code is raised as its own
  // number.
  if (auto number = errorNumberOf(hr)) raise(*number);
  switch (hr) {
    case REGDB_E_CLASSNOTREG:
    case CO_E_DLLNOTFOUND:
    case CO_E_ERRORINDLL:
    case CLASS_E_CLASSNOTAVAILABLE:
      raise(CannotCreateObjectError);
    case E_OUTOFMEMORY:
      raise(7);
    case DISP_E_TYPEMISMATCH:
      raise(err::TypeMismatch);
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND:
      raise(NoSuchMethodError);
    case DISP_E_BADPARAMCOUNT:
      raise(WrongArgumentCountError);
    default:
      raise(static_cast<long>(hr));
  }
}

}  // namespace com
