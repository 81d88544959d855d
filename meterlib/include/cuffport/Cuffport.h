#pragma once
// The meter access component as its callers see it: the identifiers of the
// class Cuffport, of its dual interface _Cuffport and of the type library
// Cuffkit 1.0, and the interface itself. The program includes this header
// and creates the class by CLSID_Cuffport at run time; it never links the
// library.
//
//   com::ComPtr<cuffport::_Cuffport> meter;
//   com::HRESULT hr = com::CoCreateInstance(cuffport::CLSID_Cuffport,
//                                           cuffport::IID__Cuffport, meter.putVoid());
//
// Every operation returns a result code and hands its value back through the
// last parameter. A run-time error inside an operation comes back as the
// failed result 0x800A0000 | number (com::errorNumberOf gives the number).
//
// A caller by name creates the class by its ProgID and calls the same
// operations through IDispatch, as the type library Cuffkit 1.0 that the
// library carries describes them:
//
//   com::LateBound meter = com::LateBound::create(cuffport::kProgId);
//   meter.call("opendevice", {&vendor, &product}, &found);

#include "com/Automation.h"
#include "com/Guid.h"
#include "com/HResult.h"
#include "com/Unknown.h"

namespace cuffport {

using com::HRESULT;
using com::SAFEARRAY;
using com::VARIANT;
using com::VARIANT_BOOL;

// {AE8E5C0C-AA1B-4DF1-9F98-45E96FC96F0A}
constexpr com::CLSID CLSID_Cuffport{0xAE8E5C0C, 0xAA1B, 0x4DF1, {0x9F, 0x98, 0x45, 0xE9, 0x6F, 0xC9, 0x6F, 0x0A}};
// {89523A89-FA00-4BE4-87E4-14832A63EB93}
constexpr com::IID IID__Cuffport{0x89523A89, 0xFA00, 0x4BE4, {0x87, 0xE4, 0x14, 0x83, 0x2A, 0x63, 0xEB, 0x93}};
// {3BA5ED97-C5A3-4AA1-9F0C-A8E9A0F0389A}
constexpr com::GUID LIBID_Cuffkit{0x3BA5ED97, 0xC5A3, 0x4AA1, {0x9F, 0x0C, 0xA8, 0xE9, 0xA0, 0xF0, 0x38, 0x9A}};

constexpr const char* kProgId = "Cuffkit.Cuffport";

// The meter's identity as the program passes it to opendevice.
constexpr int16_t kMeterVendorId = 0x1241;
constexpr int16_t kMeterProductId = 0x0150;

class _Cuffport : public com::IDispatch {
 public:
  // True (-1) when a present HID device with these identifiers (16-bit,
  // compared as signed numbers) was found and opened, else False (0).
  virtual HRESULT opendevice(VARIANT* VendorID, VARIANT* ProductID, VARIANT_BOOL* result) = 0;
  // One input report: VT_ARRAY | VT_BSTR, texts "00" to "FF" at index 0 to 7.
  // Fails with error 9 when no device is open, 57 when no report came within
  // the wait, 68 when the device failed or went away.
  virtual HRESULT Readdevice(VARIANT* result) = 0;
  // One output report: report ID 0, then senddata (0) up to the report's
  // length (a byte array indexed from 0). result is Empty. Fails with error 9
  // when no device is open or senddata is too short, 13 when it is not a byte
  // array, 57 or 68 when the write fails.
  virtual HRESULT Writedevice(SAFEARRAY** senddata, VARIANT* result) = 0;
  // Releases the device; result is Empty.
  virtual HRESULT closedevice(VARIANT* result) = 0;

 protected:
  ~_Cuffport() = default;
};

}  // namespace cuffport
