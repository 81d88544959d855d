/*
 * Implements the meter object, which callers use through its vtable or by name through IDispatch:
 * it finds a HID device whose vendor and product match the caller's arguments, and moves one input
 * or output report per call. opendevice walks the present HID interfaces, keeps the first matching
 * handle and reads its capabilities. Readdevice and Writedevice use the report lengths stored by
 * that step. closedevice, a repeated open and the destructor all go through releaseDevice. Every
 * operation runs inside guarded, which turns a raised run-time error into a failed result that
 * carries its number and text, and the diagnostics and read-timeout interfaces read or change the
 * same members.
 */
#include "Cuffport.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "TypeLibrary.h"
#include "com/Dispatch.h"
#include "com/Err.h"
#include "com/VariantBridge.h"

namespace cuffport {

// Counts live objects here and factory references in Server.cpp; DllCanUnloadNow answers S_OK only
// when this count, the lock count and the live type-library objects are all zero.
std::atomic<long> moduleReferences{0};

namespace {

using namespace hid;

// A run-time error inside an operation reaches the caller as the failed
// result that carries its number; its text goes with it for callers by
// name.
template <class Operation>
HRESULT guarded(Operation&& operation) {
  // Records the text under the ProgID for callers by name, then encodes the number as the failed
  // result the caller sees.
  const auto failure = [](long number, std::string text) {
    com::SetErrorInfo(typelib::progId(), std::move(text));
    return com::fromErrorNumber(number);
  };
  try {
    operation();
    // A success clears any error text that an earlier failed call left behind.
    com::ClearErrorInfo();
    return com::S_OK;
  } catch (const com::RuntimeError& e) {
    return failure(e.number(), e.description());
  } catch (const std::bad_alloc&) {
    // An allocation failure anywhere inside an operation is reported as error 7 with its standard
    // text.
    return failure(7, com::standardDescription(7));
  } catch (...) {
    // Any other exception carries no number, so no error text is set and the caller sees only
    // E_UNEXPECTED.
    com::ClearErrorInfo();
    return com::E_UNEXPECTED;
  }
}

[[noreturn]] void subscriptOutOfRange() { com::raise(com::err::SubscriptOutOfRange); }

// A transfer the platform reports as failed: no report within the wait, or
// a device that failed or went away.
[[noreturn]] void transferFailed() {
  // Only the platform's timeout becomes DeviceTimeout (57); every other failure, a removed device
  // included, becomes DeviceIo (68).
  if (hid::GetLastError() == ERROR_TIMEOUT) com::raise(com::err::DeviceTimeout);
  com::raise(com::err::DeviceIo);
}

// Both a null handle and INVALID_HANDLE_VALUE count as nothing held; releaseDevice always resets
// to null.
bool held(void* handle) { return handle && handle != INVALID_HANDLE_VALUE; }

// The identifier as the attribute record holds it, read as a signed 16-bit
// number, against the caller's argument with the loose comparison: Null
// matches nothing, a numeric text matches its number.
bool sameIdentifier(const com::Variant& argument, USHORT recorded) {
  if (argument.isNull()) return false;
  // Example: a recorded 0x1241 becomes 4673 and matches kMeterVendorId, while a recorded 0x8001
  // becomes -32767, and that is the number the argument is compared against.
  return com::looseEquals(argument, com::Variant(static_cast<int>(static_cast<int16_t>(recorded))));
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

// Paired with the decrement in the destructor; references_ starts at 1, so whoever creates the
// object holds its first reference.
Cuffport::Cuffport() { ++moduleReferences; }

Cuffport::~Cuffport() {
  // The program may release the object without closing it (its error
  // endings do); nothing may stay open behind it.
  releaseDevice();
  --moduleReferences;
}

HRESULT Cuffport::QueryInterface(com::REFIID iid, void** object) {
  if (!object) return com::E_POINTER;
  // IUnknown, IDispatch and _Cuffport all give the _Cuffport base, so every query for IUnknown
  // returns the same pointer; the other two interfaces are different bases of the same object.
  if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == IID__Cuffport) {
    *object = static_cast<_Cuffport*>(this);
  } else if (iid == IID_ICuffportDiagnostics) {
    *object = static_cast<ICuffportDiagnostics*>(this);
  } else if (iid == IID_ICuffportReadTimeout) {
    *object = static_cast<ICuffportReadTimeout*>(this);
  } else {
    *object = nullptr;
    return com::E_NOINTERFACE;
  }
  // The reference added here belongs to the caller that receives the pointer.
  AddRef();
  return com::S_OK;
}

uint32_t Cuffport::AddRef() { return ++references_; }

uint32_t Cuffport::Release() {
  const uint32_t left = --references_;
  // Deletion runs the destructor, which releases the device and the module count.
  if (left == 0) delete this;
  return left;
}

HRESULT Cuffport::GetTypeInfoCount(uint32_t* count) {
  if (!count) return com::E_POINTER;
  *count = 1;
  return com::S_OK;
}

// The interface's type information, read from the library's own resource
// the first time a caller asks for it.
com::ITypeInfo* Cuffport::typeInfo() {
  // A failed load leaves typeInfo_ empty, so null is returned now and the next caller tries the
  // load again.
  if (!typeInfo_) {
    com::ComPtr<com::ITypeLib> lib;
    if (com::succeeded(com::CreateTypeLib(typelib::kResource, lib.put())))
      lib->GetTypeInfoOfGuid(IID__Cuffport, typeInfo_.put());
  }
  return typeInfo_.get();
}

HRESULT Cuffport::GetTypeInfo(uint32_t index, com::LCID, void** result) {
  if (!result) return com::E_POINTER;
  *result = nullptr;
  if (index != 0) return com::DISP_E_BADINDEX;
  com::ITypeInfo* info = typeInfo();
  if (!info) return com::E_UNEXPECTED;
  // The caller receives a reference of its own; typeInfo_ keeps the object's.
  info->AddRef();
  *result = info;
  return com::S_OK;
}

HRESULT Cuffport::GetIDsOfNames(com::REFIID reserved, char** names, uint32_t count, com::LCID, com::DISPID* ids) {
  if (!(reserved == com::GUID_NULL)) return com::DISP_E_UNKNOWNINTERFACE;
  return com::DispGetIDsOfNames(typeInfo(), names, count, ids);
}

HRESULT Cuffport::Invoke(com::DISPID id, com::REFIID reserved, com::LCID, uint16_t flags, com::DISPPARAMS* params,
                         VARIANT* result, com::EXCEPINFO* exception, uint32_t* argError) {
  return com::DispInvoke(typeInfo(), id, reserved, flags, params, result, exception, argError,
                         [this](com::DISPID called, void* const* args) -> HRESULT {
                           // Each DISPID from the type library maps to its vtable method; args
                           // holds the converted arguments in parameter order, with the out value
                           // last.
                           switch (called) {
                             case typelib::kOpenDevice:
                               return opendevice(static_cast<VARIANT*>(args[0]), static_cast<VARIANT*>(args[1]),
                                                 static_cast<VARIANT_BOOL*>(args[2]));
                             case typelib::kReadDevice:
                               return Readdevice(static_cast<VARIANT*>(args[0]));
                             case typelib::kWriteDevice:
                               return Writedevice(static_cast<SAFEARRAY**>(args[0]), static_cast<VARIANT*>(args[1]));
                             case typelib::kCloseDevice:
                               return closedevice(static_cast<VARIANT*>(args[0]));
                           }
                           return com::DISP_E_MEMBERNOTFOUND;
                         });
}

HRESULT Cuffport::opendevice(VARIANT* VendorID, VARIANT* ProductID, VARIANT_BOOL* result) {
  if (!VendorID || !ProductID || !result) return com::E_POINTER;
  *result = com::VARIANT_FALSE;
  // result is already False, so a raised error leaves False behind.
  return guarded([&] {
    const bool found = openDevice(com::fromVARIANT(*VendorID), com::fromVARIANT(*ProductID));
    *result = found ? com::VARIANT_TRUE : com::VARIANT_FALSE;
  });
}

bool Cuffport::openDevice(const com::Variant& vendorId, const com::Variant& productId) {
  // An object opened twice would otherwise lose what the first open holds.
  releaseDevice();

  deviceDetected = false;
  lastDevice = false;
  HidD_GetHidGuid(&hidGuid);
  deviceInfoSet = SetupDiGetClassDevsA(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  memberIndex = 0;
  // Walks the HID interfaces by memberIndex until enumeration fails at the end of the list or a
  // device matches. Example: with a match at index 1, the loop stops with memberIndex 2.
  do {
    interfaceData.cbSize = 28;
    if (!SetupDiEnumDeviceInterfaces(deviceInfoSet, nullptr, &hidGuid, static_cast<DWORD>(memberIndex),
                                     &interfaceData)) {
      lastDevice = true;
    } else {
      // Size query: fails by design without a buffer; only detailSize counts.
      detailSize = 0;
      SetupDiGetDeviceInterfaceDetailA(deviceInfoSet, &interfaceData, nullptr, 0, &detailSize, nullptr);

      // The record's size field is 5, not the buffer's size. The buffer never
      // gets smaller than that field and one character, whatever the query
      // reported.
      detailData.assign(std::max<size_t>(detailSize + 1, kDetailDataASize + 1), 0);
      const uint32_t recordSize = kDetailDataASize;
      RtlMoveMemory(detailData.data(), &recordSize, sizeof recordSize);
      SetupDiGetDeviceInterfaceDetailA(deviceInfoSet, &interfaceData,
                                       reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(detailData.data()),
                                       detailSize, &detailSize, nullptr);
      // The path text starts after the 4-byte size field written above; strnlen is bounded by the
      // buffer, and the zero-filled extra byte ends the text.
      const char* path = reinterpret_cast<const char*>(detailData.data() + 4);
      // devicePath keeps the last examined path even when nothing matches; GetDevicePath reports
      // it.
      devicePath.assign(path, strnlen(path, detailData.size() - 4));

      // Each candidate is opened for reading and writing with sharing; one that cannot be opened
      // is skipped.
      HANDLE examined = CreateFileA(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
      deviceDetected = false;
      if (held(examined)) {
        deviceAttributes = {};
        deviceAttributes.Size = sizeof deviceAttributes;
        // Vendor is checked before product; a non-matching handle is closed at once, so only the
        // match stays held.
        deviceDetected = HidD_GetAttributes(examined, &deviceAttributes) &&
                         sameIdentifier(vendorId, deviceAttributes.VendorID) &&
                         sameIdentifier(productId, deviceAttributes.ProductID);
        if (deviceDetected) deviceHandle = examined;
        else CloseHandle(examined);
      }
    }
    ++memberIndex;
  } while (!lastDevice && !deviceDetected);

  // The interface list stays held in deviceInfoSet until releaseDevice, whether or not a device
  // matched.
  if (!deviceDetected) return false;
  if (!getcaps()) {
    // A device whose reports cannot be described is of no use: give back
    // what the search acquired. The report lengths stay 0, so the transfer
    // operations fail as they do when nothing is open.
    releaseDevice();
  }
  return true;
}

bool Cuffport::getcaps() {
  // The preparsed data stays held on success and also when HidP_GetCaps fails; releaseDevice frees
  // it.
  bool ok = HidD_GetPreparsedData(deviceHandle, &preparsedData);
  if (ok) ok = HidP_GetCaps(preparsedData, &capabilities) == HIDP_STATUS_SUCCESS;
  // Zeroed lengths make readReport and writeReport fail with error 9.
  if (!ok) capabilities = {};
  return ok;
}

HRESULT Cuffport::Readdevice(VARIANT* result) {
  if (!result) return com::E_POINTER;
  // Empty is set first, so a failure hands back Empty; the array is built only after a full read.
  com::VariantInit(result);
  return guarded([&] {
    readReport();
    SAFEARRAY* texts = com::makeTextArray(reportHex);
    result->vt = com::VT_ARRAY | com::VT_BSTR;
    result->parray = texts;
  });
}

void Cuffport::readReport() {
  const USHORT length = capabilities.InputReportByteLength;
  if (!held(deviceHandle) || length == 0) subscriptOutOfRange();
  readBuffer.assign(length, 0);
  bytesRead = 0;
  // The current limit is applied before every read, so a later SetReadTimeout takes effect on the
  // next call.
  hid::SetReadTimeout(deviceHandle, readTimeoutMs);
  if (!ReadFile(deviceHandle, readBuffer.data(), length, &bytesRead, nullptr)) transferFailed();
  // Byte 0 is the report ID and is skipped; data byte i goes to reportHex[i-1]. Example: length 9
  // fills all eight texts, and byte 0xA7 gives "A7". A shorter report leaves the later entries as
  // earlier reads set them.
  for (size_t i = 1; i < length; ++i) {
    // Texts before the overflowing byte are already replaced when error 9 is raised.
    if (i - 1 >= reportHex.size()) subscriptOutOfRange();  // reports of more than 8 data bytes
    const uint8_t b = readBuffer[i];
    reportHex[i - 1] = {kHexDigits[b >> 4], kHexDigits[b & 15]};
  }
}

HRESULT Cuffport::Writedevice(SAFEARRAY** senddata, VARIANT* result) {
  if (!result) return com::E_POINTER;
  com::VariantInit(result);
  // A null pointer to the array is treated like a missing array.
  return guarded([&] { writeReport(senddata ? *senddata : nullptr); });
}

void Cuffport::writeReport(const SAFEARRAY* senddata) {
  const USHORT length = capabilities.OutputReportByteLength;
  if (!held(deviceHandle) || length == 0) subscriptOutOfRange();
  outputReport.assign(length, 0);
  outputReport[0] = 0;  // report ID
  // A report of length 1 carries only the ID and needs no data.
  if (length > 1) {
    if (!senddata || senddata->cDims != 1) subscriptOutOfRange();
    if (senddata->vt != com::VT_UI1) com::raise(com::err::TypeMismatch);
    // Example: length 9 needs array indices 0 through 7, so an array 0 To 7 or 0 To 9 passes
    // (extra elements are ignored), and 1 To 8 fails at index 0 with error 9.
    const int64_t lower = senddata->rgsabound[0].lLbound;
    const int64_t upper = lower + senddata->rgsabound[0].cElements - 1;
    const auto* bytes = static_cast<const uint8_t*>(senddata->pvData);
    for (int64_t j = 1; j < length; ++j) {
      if (j - 1 < lower || j - 1 > upper) subscriptOutOfRange();
      // The index minus the lower bound gives the element's offset in pvData.
      outputReport[j] = bytes[j - 1 - lower];
    }
  }
  bytesWritten = 0;
  if (!WriteFile(deviceHandle, outputReport.data(), length, &bytesWritten, nullptr)) transferFailed();
}

HRESULT Cuffport::closedevice(VARIANT* result) {
  if (!result) return com::E_POINTER;
  com::VariantInit(result);
  // releaseDevice checks each resource, so closing with nothing open succeeds.
  return guarded([&] { releaseDevice(); });
}

// Each resource is checked and reset on its own, so repeated calls do nothing more; devicePath and
// readTimeoutMs are left as they are.
void Cuffport::releaseDevice() {
  if (held(deviceHandle)) CloseHandle(deviceHandle);
  deviceHandle = nullptr;
  if (held(deviceInfoSet)) SetupDiDestroyDeviceInfoList(deviceInfoSet);
  deviceInfoSet = nullptr;
  if (preparsedData) HidD_FreePreparsedData(preparsedData);
  preparsedData = nullptr;
  // Zeroed lengths make transfers fail with error 9 until the next successful open.
  capabilities = {};
}

HRESULT Cuffport::GetReportLengths(uint16_t* input, uint16_t* output) {
  if (!input || !output) return com::E_POINTER;
  *input = capabilities.InputReportByteLength;
  *output = capabilities.OutputReportByteLength;
  return com::S_OK;
}

HRESULT Cuffport::GetDevicePath(com::BSTR* path) {
  if (!path) return com::E_POINTER;
  *path = com::SysAllocStringLen(devicePath.data(), static_cast<uint32_t>(devicePath.size()));
  return *path ? com::S_OK : com::E_OUTOFMEMORY;
}

// After opendevice returned True for a device whose capabilities could not be read, this gives
// S_FALSE.
HRESULT Cuffport::IsDeviceOpen() { return held(deviceHandle) ? com::S_OK : com::S_FALSE; }

HRESULT Cuffport::SetReadTimeout(uint32_t milliseconds) {
  // Clamped: 8000 becomes kReadTimeoutMs. The value stays for the object's life, across closes and
  // reopens.
  readTimeoutMs = std::min<uint32_t>(milliseconds, hid::kReadTimeoutMs);
  return com::S_OK;
}

}  // namespace cuffport
