#pragma once
// The one class of the meter library: finds the meter among the HID
// interfaces by vendor and product, opens it, moves one report per call and
// closes it. Runs on the caller's thread; holds no lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "com/ComPtr.h"
#include "com/TypeLib.h"
#include "com/Variant.h"
#include "cuffport/Cuffport.h"
#include "cuffport/CuffportDiagnostics.h"
#include "cuffport/CuffportReadTimeout.h"
#include "hid/Hid.h"

namespace cuffport {

class Cuffport final : public _Cuffport, public ICuffportDiagnostics, public ICuffportReadTimeout {
 public:
  Cuffport();

  // IUnknown
  HRESULT QueryInterface(com::REFIID iid, void** object) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // IDispatch: callers by name, through the type information of _Cuffport.
  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetTypeInfo(uint32_t index, com::LCID lcid, void** typeInfo) override;
  HRESULT GetIDsOfNames(com::REFIID, char** names, uint32_t count, com::LCID lcid, com::DISPID* ids) override;
  HRESULT Invoke(com::DISPID id, com::REFIID, com::LCID lcid, uint16_t flags, com::DISPPARAMS* params,
                 VARIANT* result, com::EXCEPINFO* exception, uint32_t* argError) override;

  // _Cuffport
  HRESULT opendevice(VARIANT* VendorID, VARIANT* ProductID, VARIANT_BOOL* result) override;
  HRESULT Readdevice(VARIANT* result) override;
  HRESULT Writedevice(SAFEARRAY** senddata, VARIANT* result) override;
  HRESULT closedevice(VARIANT* result) override;

  // ICuffportDiagnostics
  HRESULT GetReportLengths(uint16_t* inputReportByteLength, uint16_t* outputReportByteLength) override;
  HRESULT GetDevicePath(com::BSTR* path) override;
  HRESULT IsDeviceOpen() override;

  // ICuffportReadTimeout
  HRESULT SetReadTimeout(uint32_t milliseconds) override;

 private:
  ~Cuffport();

  com::ITypeInfo* typeInfo();
  bool openDevice(const com::Variant& vendorId, const com::Variant& productId);
  bool getcaps();
  void readReport();
  void writeReport(const SAFEARRAY* senddata);
  void releaseDevice();

  com::GUID hidGuid{};
  hid::HDEVINFO deviceInfoSet = nullptr;
  int32_t memberIndex = 0;
  hid::SP_DEVICE_INTERFACE_DATA interfaceData{};
  uint32_t detailSize = 0;
  std::vector<uint8_t> detailData;
  std::string devicePath;
  hid::HANDLE deviceHandle = nullptr;
  hid::HIDD_ATTRIBUTES deviceAttributes{};
  hid::PHIDP_PREPARSED_DATA preparsedData = nullptr;
  hid::HIDP_CAPS capabilities{};
  bool lastDevice = false;
  bool deviceDetected = false;

  std::vector<uint8_t> readBuffer;
  std::array<std::string, 8> reportHex;
  std::vector<uint8_t> outputReport;
  uint32_t bytesRead = 0;
  uint32_t bytesWritten = 0;
  uint32_t readTimeoutMs = hid::kReadTimeoutMs;

  com::ComPtr<com::ITypeInfo> typeInfo_;
  std::atomic<uint32_t> references_{1};
};

// Live objects and factory references, for DllCanUnloadNow.
extern std::atomic<long> moduleReferences;

}  // namespace cuffport
