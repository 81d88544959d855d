#include "com/HResult.h"

#include <cstdio>

#include "com/Err.h"

namespace com {
namespace {

const char* descriptionOf(long number) {
  switch (number) {
    case 5: return "Invalid procedure call or argument";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 13: return "Type mismatch";
    case 57: return "Device I/O error";
    case 68: return "Device unavailable";
    case 91: return "Object variable or With block variable not set";
    case CannotCreateObjectError: return "ActiveX component can't create object";
    case NoSuchMethodError: return "Object doesn't support this property or method";
    case WrongArgumentCountError: return "Wrong number of arguments or invalid property assignment";
    default: return "Automation error";
  }
}

}  // namespace

std::string formatHResult(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

void raiseIfFailed(HRESULT hr) {
  if (succeeded(hr)) return;
  if (auto number = errorNumberOf(hr)) raise(*number, descriptionOf(*number));
  switch (hr) {
    case REGDB_E_CLASSNOTREG:
    case CO_E_DLLNOTFOUND:
    case CO_E_ERRORINDLL:
    case CLASS_E_CLASSNOTAVAILABLE:
      raise(CannotCreateObjectError, descriptionOf(CannotCreateObjectError));
    case E_OUTOFMEMORY:
      raise(7, descriptionOf(7));
    case DISP_E_TYPEMISMATCH:
      raise(err::TypeMismatch, descriptionOf(err::TypeMismatch));
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND:
      raise(NoSuchMethodError, descriptionOf(NoSuchMethodError));
    case DISP_E_BADPARAMCOUNT:
      raise(WrongArgumentCountError, descriptionOf(WrongArgumentCountError));
    default:
      raise(static_cast<long>(hr), descriptionOf(hr));
  }
}

}  // namespace com
