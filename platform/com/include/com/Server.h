#pragma once
// The four entry points an in-process server library exports with C names,
// and their types as the loader looks them up.

#include "com/Guid.h"
#include "com/HResult.h"

// Exported whatever visibility the library builds its other symbols with.
#define COM_SERVER_EXPORT __attribute__((visibility("default")))

extern "C" {
COM_SERVER_EXPORT com::HRESULT DllRegisterServer();
COM_SERVER_EXPORT com::HRESULT DllUnregisterServer();
COM_SERVER_EXPORT com::HRESULT DllGetClassObject(com::REFCLSID clsid, com::REFIID iid, void** object);
COM_SERVER_EXPORT com::HRESULT DllCanUnloadNow();
}

namespace com {
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFn = HRESULT (*)();
}  // namespace com
