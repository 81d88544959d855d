#pragma once
// Result codes of component calls. A failed call that ran into a run-time
// error carries its number in the low word of 0x800A0000, so the caller can
// raise the same error again.

#include <cstdint>
#include <optional>
#include <string>

namespace com {

using HRESULT = int32_t;

constexpr HRESULT hresult(uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hresult(0x80004001);
constexpr HRESULT E_NOINTERFACE = hresult(0x80004002);
constexpr HRESULT E_POINTER = hresult(0x80004003);
constexpr HRESULT E_FAIL = hresult(0x80004005);
constexpr HRESULT E_UNEXPECTED = hresult(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = hresult(0x8007000E);
constexpr HRESULT E_INVALIDARG = hresult(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = hresult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresult(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = hresult(0x80040154);
constexpr HRESULT SELFREG_E_TYPELIB = hresult(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = hresult(0x80040201);
constexpr HRESULT CO_E_CLASSSTRING = hresult(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = hresult(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = hresult(0x800401F9);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresult(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresult(0x80020003);
constexpr HRESULT DISP_E_TYPEMISMATCH = hresult(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = hresult(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = hresult(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = hresult(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = hresult(0x80020009);
constexpr HRESULT DISP_E_BADINDEX = hresult(0x8002000B);
constexpr HRESULT DISP_E_ARRAYISLOCKED = hresult(0x8002000D);
constexpr HRESULT DISP_E_BADPARAMCOUNT = hresult(0x8002000E);
constexpr HRESULT TYPE_E_INVDATAREAD = hresult(0x80028018);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = hresult(0x8002801D);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = hresult(0x8002802B);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = hresult(0x80029C4A);

constexpr bool succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool failed(HRESULT hr) { return hr < 0; }

// The failed result that carries run-time error `number` (1 to 65535).
constexpr HRESULT fromErrorNumber(long number) {
  return hresult(0x800A0000u | (static_cast<uint32_t>(number) & 0xFFFFu));
}
// The run-time error number a failed result carries, if it carries one.
constexpr std::optional<long> errorNumberOf(HRESULT hr) {
  if ((static_cast<uint32_t>(hr) & 0xFFFF0000u) != 0x800A0000u) return std::nullopt;
  return static_cast<long>(static_cast<uint32_t>(hr) & 0xFFFFu);
}

// The run-time error a class that cannot be created raises in the caller.
constexpr long CannotCreateObjectError = 429;
// What a late-bound call raises when the object has no such method, or the
// method was given the wrong number of arguments.
constexpr long NoSuchMethodError = 438;
constexpr long WrongArgumentCountError = 450;

// "0x800A0009", for logs and test output.
std::string formatHResult(HRESULT hr);

// Raises the run-time error a failed call stands for: its own number when it
// carries one, else the result itself as the number (as an automation client
// sees a failed call); a class that is not registered or cannot be loaded
// raises CannotCreateObjectError. Does nothing for a successful result.
void raiseIfFailed(HRESULT hr);

}  // namespace com
