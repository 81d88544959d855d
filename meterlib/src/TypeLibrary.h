#pragma once
// The type library the component carries: what DllRegisterServer records
// about it, and the order of the interface's operations after those of
// IDispatch.

#include <array>
#include <cstdint>
#include <string>

#include "cuffport/Cuffport.h"

namespace cuffport::typelib {

struct Parameter {
  const char* name;
  const char* type;
  bool retval;  // the value the operation gives back
};

struct Method {
  const char* name;
  std::array<Parameter, 3> parameters;
  int parameterCount;
};

struct Library {
  const char* name;
  com::GUID libid;
  uint16_t major, minor;
  const char* helpString;

  const char* interfaceName;
  com::IID iid;
  bool dual;
  const char* interfaceBase;
  std::array<Method, 4> methods;

  const char* className;
  com::CLSID clsid;
  const char* defaultInterface;
  bool hasEvents;
  const char* threadingModel;
};

// Parameters are by reference throughout.
constexpr Library kCuffkit{
    "Cuffkit",
    LIBID_Cuffkit,
    1,
    0,
    "Cuffkit 1.0: blood-pressure meter access over USB HID",
    "_Cuffport",
    IID__Cuffport,
    true,
    "IDispatch",
    {{
        {"opendevice", {{{"VendorID", "VARIANT*", false}, {"ProductID", "VARIANT*", false}, {"result", "VARIANT_BOOL*", true}}}, 3},
        {"Readdevice", {{{"result", "VARIANT*", true}, {}, {}}}, 1},
        {"Writedevice", {{{"senddata", "SAFEARRAY(unsigned char)*", false}, {"result", "VARIANT*", true}, {}}}, 2},
        {"closedevice", {{{"result", "VARIANT*", true}, {}, {}}}, 1},
    }},
    "Cuffport",
    CLSID_Cuffport,
    "_Cuffport",
    false,
    "Apartment",
};

// "Cuffkit.Cuffport": the library name, a point and the class name.
inline std::string progId() { return std::string(kCuffkit.name) + "." + kCuffkit.className; }

}  // namespace cuffport::typelib
