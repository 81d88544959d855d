/*
 * Creates component objects by looking a class up in the registry file, loading its server library
 * with dlopen and calling the library's exported entry points. Libraries loaded for creation are
 * cached by path in a process-wide, mutex-guarded map, reused on later requests and closed only by
 * CoFreeUnusedLibraries when the library reports it can unload. Registration loads a library
 * separately, calls its register or unregister export and closes it again.
 */
#include "com/Creation.h"

#include <dlfcn.h>
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

#include "com/Registry.h"
#include "com/Server.h"
#include "com/Unknown.h"

namespace com {
namespace {

// Server libraries stay loaded once used, as long as the process runs or
// until CoFreeUnusedLibraries finds them idle.
struct LoadedLibraries {
  std::mutex mutex;
  // Keyed by the path string exactly as stored in the registry, so two spellings of one file get
  // two entries.
  std::map<std::string, void*> handles;
};

LoadedLibraries& loaded() {
  static LoadedLibraries libraries;
  return libraries;
}

void* libraryFor(const std::string& path) {
  LoadedLibraries& libs = loaded();
  std::lock_guard lock(libs.mutex);
  if (auto it = libs.handles.find(path); it != libs.handles.end()) return it->second;
  // Only a successful open is cached, so a failure is retried on the next request.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle) libs.handles.emplace(path, handle);
  return handle;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const std::optional<registry::ClassEntry> entry = registry::findClass(clsid);
  if (!entry) return REGDB_E_CLASSNOTREG;
  void* library = libraryFor(entry->libraryPath);
  if (!library) return CO_E_DLLNOTFOUND;
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(library, "DllGetClassObject"));
  if (!getClassObject) return CO_E_ERRORINDLL;
  return getClassObject(clsid, iid, out);
}

// Gets the class factory, asks it for the object and releases the factory either way; on failure
// the output is reset to null, whatever the factory wrote.
HRESULT CoCreateInstance(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  void* factoryPointer = nullptr;
  HRESULT hr = CoGetClassObject(clsid, IID_IClassFactory, &factoryPointer);
  if (failed(hr)) return hr;
  auto* factory = static_cast<IClassFactory*>(factoryPointer);
  hr = factory->CreateInstance(nullptr, iid, out);
  factory->Release();
  if (failed(hr)) *out = nullptr;
  return hr;
}

// Reads the whole registry file on each call and scans for a case-insensitive ProgID match in a
// section named "CLSID " plus a parseable GUID; the first such section wins.
HRESULT CLSIDFromProgID(const std::string& progId, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = GUID_NULL;
  const registry::File f = registry::File::load(registry::path());
  for (const registry::Section& s : f.sections()) {
    const std::string* id = s.value("ProgID");
    if (!id || id->size() != progId.size() || strcasecmp(id->c_str(), progId.c_str()) != 0) continue;
    if (s.name.size() < 6 || strncasecmp(s.name.c_str(), "CLSID ", 6) != 0) continue;
    if (auto g = parseGuid(s.name.substr(6))) {
      *clsid = *g;
      return S_OK;
    }
  }
  return CO_E_CLASSSTRING;
}

void CoFreeUnusedLibraries() {
  LoadedLibraries& libs = loaded();
  std::lock_guard lock(libs.mutex);
  for (auto it = libs.handles.begin(); it != libs.handles.end();) {
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(it->second, "DllCanUnloadNow"));
    // Only libraries that export DllCanUnloadNow and answer S_OK are closed; erase returns the
    // next iterator, so the loop stays valid.
    if (canUnload && canUnload() == S_OK) {
      ::dlclose(it->second);
      it = libs.handles.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT callServerRegistration(const std::string& libraryPath, bool unregister, std::string* error) {
  // A bare name means the file in the current folder, not a search of the
  // library path; the library records the absolute path it was loaded from.
  std::string path = libraryPath.find('/') == std::string::npos ? "./" + libraryPath : libraryPath;
  char resolved[PATH_MAX];
  // If realpath fails, the unresolved path is tried as it is.
  if (::realpath(path.c_str(), resolved)) path = resolved;
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    if (error) {
      const char* message = ::dlerror();
      *error = message ? message : "cannot load library";
    }
    return CO_E_DLLNOTFOUND;
  }
  const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto entry = reinterpret_cast<DllRegisterServerFn>(::dlsym(library, name));
  HRESULT hr = CO_E_ERRORINDLL;
  if (entry) hr = entry();
  else if (error) *error = std::string("no entry point ") + name;
  ::dlclose(library);
  return hr;
}

}  // namespace com
