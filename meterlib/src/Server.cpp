// The library's four server entry points and its class factory.

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <string>

#include "Cuffport.h"
#include "TypeLibrary.h"
#include "com/Registry.h"
#include "com/Server.h"

namespace cuffport {
namespace {

// LockServer's count; an unlock at zero is ignored, so it never goes negative.
std::atomic<long> serverLocks{0};

// One factory for the life of the library; references to it keep the
// library loaded like live objects do.
class ClassFactory final : public com::IClassFactory {
 public:
  HRESULT QueryInterface(com::REFIID iid, void** object) override {
    if (!object) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == com::IID_IClassFactory) {
      *object = static_cast<com::IClassFactory*>(this);
      AddRef();
      return com::S_OK;
    }
    *object = nullptr;
    return com::E_NOINTERFACE;
  }
  // The factory is a static object with no count of its own: AddRef and Release move only the
  // module count, and nothing deletes it.
  uint32_t AddRef() override { return static_cast<uint32_t>(++moduleReferences); }
  uint32_t Release() override { return static_cast<uint32_t>(--moduleReferences); }

  HRESULT CreateInstance(com::IUnknown* outer, com::REFIID iid, void** object) override {
    if (!object) return com::E_POINTER;
    *object = nullptr;
    if (outer) return com::CLASS_E_NOAGGREGATION;
    auto* meter = new (std::nothrow) Cuffport;
    if (!meter) return com::E_OUTOFMEMORY;
    const HRESULT hr = meter->QueryInterface(iid, object);
    // QueryInterface added the caller's reference; this drops the one the constructor started
    // with. If the query failed, the count reaches zero and the object deletes itself.
    meter->Release();  // the caller's reference, if any, keeps it
    return hr;
  }
  HRESULT LockServer(int32_t lock) override {
    if (lock) ++serverLocks;
    else if (serverLocks > 0) --serverLocks;
    return com::S_OK;
  }
};

ClassFactory factory;

// The absolute path this library was loaded from.
bool ownPath(std::string& path) {
  Dl_info info{};
  // dladdr on an address inside this library gives the file it was loaded from.
  if (!::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname) return false;
  char resolved[PATH_MAX];
  // realpath resolves links and relative parts; if it fails, the name as loaded is kept, and only
  // an absolute result is accepted.
  path = ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
  return !path.empty() && path.front() == '/';
}

// Every registry value comes from the first class and the interfaces of the built-in type library;
// unregistration passes an empty path.
com::registry::ServerDescription description(std::string libraryPath) {
  const typelib::Library& lib = typelib::kCuffkit;
  com::registry::ServerDescription d;
  d.clsid = lib.classes[0].clsid;
  d.className = lib.classes[0].name;
  d.libraryPath = std::move(libraryPath);
  d.threadingModel = typelib::kThreadingModel;
  d.progId = typelib::progId();
  d.typeLibId = lib.libid;
  d.typeLibName = lib.name;
  d.typeLibMajor = lib.major;
  d.typeLibMinor = lib.minor;
  d.typeLibHelp = lib.helpString;
  for (const typelib::Interface& i : lib.interfaces) d.interfaces.emplace_back(i.iid, i.name);
  return d;
}

}  // namespace
}  // namespace cuffport

extern "C" {

com::HRESULT DllGetClassObject(com::REFCLSID clsid, com::REFIID iid, void** object) {
  if (!object) return com::E_POINTER;
  *object = nullptr;
  if (!(clsid == cuffport::CLSID_Cuffport)) return com::CLASS_E_CLASSNOTAVAILABLE;
  // The factory's QueryInterface adds the reference the caller receives.
  return cuffport::factory.QueryInterface(iid, object);
}

com::HRESULT DllCanUnloadNow() {
  // Type information a caller still holds runs on this library's code too.
  return cuffport::moduleReferences == 0 && cuffport::serverLocks == 0 && com::liveTypeLibObjects() == 0
             ? com::S_OK
             : com::S_FALSE;
}

com::HRESULT DllRegisterServer() {
  std::string path;
  // Without an absolute path of its own, the library writes no registration.
  if (!cuffport::ownPath(path)) return com::SELFREG_E_CLASS;
  return com::registry::registerServer(cuffport::description(path));
}

com::HRESULT DllUnregisterServer() { return com::registry::unregisterServer(cuffport::description({})); }

}  // extern "C"
