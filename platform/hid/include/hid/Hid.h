#pragma once
// Device enumeration, HID identity and capabilities, and report transfer,
// in the shape of the Windows setup and HID calls, on Linux hidraw.
//
// Interfaces are the entries of <sysfs>/class/hidraw; a device's path is its
// node <dev>/hidrawN. <sysfs> is $TENSIWIN_SYSFS_ROOT or /sys and <dev> is
// $TENSIWIN_DEV_ROOT or /dev, read at every enumeration and open.
//
// Reports carry the report ID in byte 0 as the Windows calls expect: a
// device without numbered reports reads with a 0 put in front, and writes
// with byte 0 (the ID, 0) passed on as hidraw expects it. A node reads one
// report per read, as hidraw gives them, unless it is a terminal, whose
// byte stream is cut into reports by their lengths.

#include <cstddef>
#include <cstdint>

#include "com/Guid.h"

namespace hid {

using com::GUID;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using DWORD = uint32_t;
using ULONG = uint32_t;
using USHORT = uint16_t;
using USAGE = uint16_t;
using NTSTATUS = int32_t;
using HANDLE = void*;
using HDEVINFO = void*;
using HWND = void*;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// SetupDiGetClassDevsA flags.
constexpr DWORD DIGCF_PRESENT = 0x02;
constexpr DWORD DIGCF_ALLCLASSES = 0x04;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;

// CreateFileA arguments.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 1;
constexpr DWORD FILE_SHARE_WRITE = 2;
constexpr DWORD OPEN_EXISTING = 3;

// GetLastError values.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;

// The last error of the calling thread, set by every failing call here.
DWORD GetLastError();

// A report read waits at most this long for the report to be complete.
constexpr int kReadTimeoutMs = 5000;

// The layout of the 32-bit platform the callers were written for: 28 bytes.
struct SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  DWORD Reserved;
};
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 28);

// A size field followed by the NUL-terminated path. The record's own size,
// which the caller writes into cbSize, is 5 (4 bytes and one character).
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
  DWORD cbSize;
  char DevicePath[1];
};
constexpr DWORD kDetailDataASize = 5;

struct HIDD_ATTRIBUTES {
  ULONG Size;
  USHORT VendorID;
  USHORT ProductID;
  USHORT VersionNumber;
};

// The published capability record; report lengths count the report-ID byte.
struct HIDP_CAPS {
  USAGE Usage;
  USAGE UsagePage;
  USHORT InputReportByteLength;
  USHORT OutputReportByteLength;
  USHORT FeatureReportByteLength;
  USHORT Reserved[17];
  USHORT NumberLinkCollectionNodes;
  USHORT NumberInputButtonCaps;
  USHORT NumberInputValueCaps;
  USHORT NumberInputDataIndices;
  USHORT NumberOutputButtonCaps;
  USHORT NumberOutputValueCaps;
  USHORT NumberOutputDataIndices;
  USHORT NumberFeatureButtonCaps;
  USHORT NumberFeatureValueCaps;
  USHORT NumberFeatureDataIndices;
};
static_assert(sizeof(HIDP_CAPS) == 64);

struct HIDP_PREPARSED_DATA;
using PHIDP_PREPARSED_DATA = HIDP_PREPARSED_DATA*;

constexpr NTSTATUS HIDP_STATUS_SUCCESS = 0x00110000;
constexpr NTSTATUS HIDP_STATUS_INVALID_PREPARSED_DATA = static_cast<NTSTATUS>(0xC0110001u);

void HidD_GetHidGuid(GUID* hidGuid);

// A snapshot of the present HID interfaces; an empty set when there are
// none, INVALID_HANDLE_VALUE only for a missing class GUID.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char* enumerator, HWND parent, DWORD flags);
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, void* deviceInfoData, const GUID* interfaceClassGuid,
                                 DWORD memberIndex, SP_DEVICE_INTERFACE_DATA* interfaceData);
// Without a buffer (or with one too small) it fails with
// ERROR_INSUFFICIENT_BUFFER and reports the size needed.
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize,
                                      DWORD* requiredSize, void* deviceInfoData);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);

// Only OPEN_EXISTING; the node is opened blocking, without becoming a
// controlling terminal, and closed on exec. Like a hidraw handle, a new
// handle sees only reports that arrive after it was opened.
HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL CloseHandle(HANDLE handle);

// Vendor and product from HIDIOCGRAWINFO, else from the device's sysfs
// uevent (HID_ID): a handle opened without access cannot ask.
BOOLEAN HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes);
// From the device's report descriptor (HIDIOCGRDESCSIZE and HIDIOCGRDESC,
// else its sysfs report_descriptor); fails when it cannot be read or parsed.
BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* preparsedData);
BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsedData);
NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsedData, HIDP_CAPS* capabilities);

// On a HID device: reads exactly one input report (the buffer must hold
// InputReportByteLength bytes), waiting at most the handle's read time-out
// (kReadTimeoutMs unless set shorter); a time-out fails with ERROR_TIMEOUT,
// a device that went away with ERROR_DEVICE_NOT_CONNECTED. Overlapped I/O
// is not supported.
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped);
// The read time-out of a handle: at most `milliseconds` from now on, never
// longer than kReadTimeoutMs. Not a Windows call: there a caller bounds a
// read by waiting on overlapped I/O, which this layer does not offer.
BOOL SetReadTimeout(HANDLE file, DWORD milliseconds);
// On a HID device: writes one output report, byte 0 the report ID.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void* overlapped);

void RtlMoveMemory(void* destination, const void* source, size_t length);

}  // namespace hid
