#pragma once
// Creating a registered class by its identifier: the registry names the
// library, which is loaded once per process and asked for its class factory.

#include <string>

#include "com/Guid.h"
#include "com/HResult.h"

namespace com {

// REGDB_E_CLASSNOTREG: no entry; CO_E_DLLNOTFOUND: the library does not
// load; CO_E_ERRORINDLL: it has no DllGetClassObject; otherwise what the
// library's factory answers (CLASS_E_CLASSNOTAVAILABLE, E_NOINTERFACE, ...).
HRESULT CoGetClassObject(REFCLSID clsid, REFIID iid, void** out);
HRESULT CoCreateInstance(REFCLSID clsid, REFIID iid, void** out);

// The class registered under a ProgID such as "Lib.Class".
HRESULT CLSIDFromProgID(const std::string& progId, CLSID* clsid);

// Unloads the libraries whose DllCanUnloadNow says they serve nothing.
void CoFreeUnusedLibraries();

// Loads a server library and runs its DllRegisterServer (or
// DllUnregisterServer); CO_E_DLLNOTFOUND or CO_E_ERRORINDLL when it cannot.
// `error` receives the loader's message when loading fails.
HRESULT callServerRegistration(const std::string& libraryPath, bool unregister, std::string* error = nullptr);

}  // namespace com
