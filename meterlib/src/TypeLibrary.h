#pragma once
// The type library the component carries: library Cuffkit 1.0 with the dual
// interface _Cuffport and the class Cuffport, whose default interface it is.
// DllRegisterServer records it, Invoke calls by it, and its encoded bytes
// travel in the library file as its resource.

#include <array>
#include <cstdint>
#include <string>

#include "com/TypeLib.h"
#include "cuffport/Cuffport.h"

namespace cuffport::typelib {

using com::typelib::Class;
using com::typelib::Function;
using com::typelib::Interface;
using com::typelib::Library;
using com::typelib::Param;

// Dispatch ids of the interface's operations.
enum : com::DISPID { kOpenDevice = 1, kReadDevice = 2, kWriteDevice = 3, kCloseDevice = 4 };

constexpr uint16_t kIn = com::PARAMFLAG_FIN;
constexpr uint16_t kRetval = com::PARAMFLAG_FOUT | com::PARAMFLAG_FRETVAL;
constexpr com::VARTYPE kVariantRef = com::VT_BYREF | com::VT_VARIANT;

// Parameters are by reference throughout.
inline constexpr Param kOpenDeviceParams[] = {
    {"VendorID", kVariantRef, kIn},
    {"ProductID", kVariantRef, kIn},
    {"result", com::VT_BYREF | com::VT_BOOL, kRetval},
};
inline constexpr Param kReadDeviceParams[] = {{"result", kVariantRef, kRetval}};
inline constexpr Param kWriteDeviceParams[] = {
    {"senddata", com::VT_BYREF | com::VT_ARRAY | com::VT_UI1, kIn},
    {"result", kVariantRef, kRetval},
};
inline constexpr Param kCloseDeviceParams[] = {{"result", kVariantRef, kRetval}};

// In the order of their slots after those of IDispatch.
inline constexpr Function kFunctions[] = {
    {"opendevice", kOpenDevice, com::INVOKE_FUNC, kOpenDeviceParams},
    {"Readdevice", kReadDevice, com::INVOKE_FUNC, kReadDeviceParams},
    {"Writedevice", kWriteDevice, com::INVOKE_FUNC, kWriteDeviceParams},
    {"closedevice", kCloseDevice, com::INVOKE_FUNC, kCloseDeviceParams},
};
constexpr uint16_t kIDispatchSlots = 7;

inline constexpr Interface kInterfaces[] = {
    {"_Cuffport", IID__Cuffport, com::TYPEFLAG_FDUAL | com::TYPEFLAG_FOLEAUTOMATION, "IDispatch", kIDispatchSlots,
     kFunctions},
};
inline constexpr Class kClasses[] = {{"Cuffport", CLSID_Cuffport, com::TYPEFLAG_FCANCREATE, IID__Cuffport}};

inline constexpr Library kCuffkit{
    "Cuffkit", LIBID_Cuffkit, 1, 0, "Cuffkit 1.0: blood-pressure meter access over USB HID", kInterfaces, kClasses,
};

constexpr const char* kThreadingModel = "Apartment";

// "Cuffkit.Cuffport": the library name, a point and the class name.
inline std::string progId() { return std::string(kCuffkit.name) + "." + kClasses[0].name; }

// The encoded library, in the file's "typelib" section.
extern const std::array<uint8_t, com::typelib::encodedSize(kCuffkit)> kResource;

}  // namespace cuffport::typelib
