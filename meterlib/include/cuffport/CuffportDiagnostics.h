#pragma once
// A second interface of the Cuffport object, for tests: what the object
// holds after opendevice. Not part of _Cuffport; the program does not use it.

#include "com/Automation.h"
#include "com/Guid.h"
#include "com/HResult.h"
#include "com/Unknown.h"

namespace cuffport {

// {D03A4BCE-AECC-46A6-9508-A2E5C0A44835}
constexpr com::IID IID_ICuffportDiagnostics{0xD03A4BCE, 0xAECC, 0x46A6, {0x95, 0x08, 0xA2, 0xE5, 0xC0, 0xA4, 0x48, 0x35}};

class ICuffportDiagnostics : public com::IUnknown {
 public:
  // The report lengths of the capability record (0 while nothing is open).
  virtual com::HRESULT GetReportLengths(uint16_t* inputReportByteLength, uint16_t* outputReportByteLength) = 0;
  // The path of the device last examined; the opened one after a True
  // opendevice. A new text the caller frees.
  virtual com::HRESULT GetDevicePath(com::BSTR* path) = 0;
  // S_OK while a device handle is held, S_FALSE otherwise.
  virtual com::HRESULT IsDeviceOpen() = 0;

 protected:
  ~ICuffportDiagnostics() = default;
};

}  // namespace cuffport
