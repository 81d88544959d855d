/*
 * Checks how component creation reports each kind of failure, how ProgIDs resolve to class IDs,
 * when the meter library allows itself to be unloaded, and the exit codes of the registration
 * command. Each test works on a `metersim::TestRegistry`, whose path the helpers below write class
 * sections into. The `DllCanUnloadNow` test depends on its order of releases, because each step
 * drops one more reference to the library.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "com/ComPtr.h"
#include "com/Creation.h"
#include "com/Registry.h"
#include "com/TypeLib.h"
#include "cuffport/Cuffport.h"
#include "metersim/TestRegistry.h"

namespace {

using namespace com;

constexpr CLSID kUnknownClass{0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};

// Adds or replaces the section for `clsid` in the registry file at `registryPath`, pointing it at
// `library`. A failed save stops only this helper, because `ASSERT_TRUE` returns from the void
// function and not from the calling test.
void registerClassAt(const CLSID& clsid, const std::string& library, const std::string& registryPath) {
  registry::File f = registry::File::load(registryPath);
  registry::Section s{registry::classSectionName(clsid), {}};
  s.set("InprocServer32", library);
  s.set("ThreadingModel", "Apartment");
  f.put(s);
  ASSERT_TRUE(f.save(registryPath));
}

TEST(Creation, ReportsWhyAClassCannotBeCreated) {
  metersim::TestRegistry reg;  // the meter library registered
  registerClassAt(kUnknownClass, metersim::cuffportLibraryPath(), reg.path());  // a class it does not serve
  const CLSID missingLibrary{0x0BAD, 1, 2, {3}};
  // A library path that names no file, so loading it fails.
  registerClassAt(missingLibrary, reg.path() + ".nothing.so", reg.path());
  const CLSID noEntryPoints{0x0BAD, 1, 3, {3}};
  // `NO_ENTRY_LIBRARY` loads but exports no server entry points.
  registerClassAt(noEntryPoints, NO_ENTRY_LIBRARY, reg.path());
  const CLSID notRegistered{0x0BAD, 1, 4, {3}};

  const struct {
    const char* name;
    CLSID clsid;
    IID iid;
    HRESULT expected;
  } cases[] = {
      {"not registered", notRegistered, cuffport::IID__Cuffport, REGDB_E_CLASSNOTREG},
      {"library missing", missingLibrary, cuffport::IID__Cuffport, CO_E_DLLNOTFOUND},
      {"no entry points", noEntryPoints, cuffport::IID__Cuffport, CO_E_ERRORINDLL},
      {"class not served", kUnknownClass, cuffport::IID__Cuffport, CLASS_E_CLASSNOTAVAILABLE},
      {"interface not offered", cuffport::CLSID_Cuffport, kUnknownClass, E_NOINTERFACE},
      {"created", cuffport::CLSID_Cuffport, cuffport::IID__Cuffport, S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a non-null marker so the test can see that every failing call writes nullptr to
    // the out pointer.
    void* object = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(formatHResult(CoCreateInstance(c.clsid, c.iid, &object)), formatHResult(c.expected));
    if (succeeded(c.expected)) {
      ASSERT_NE(object, nullptr);
      // The created object is released so the library's count of live objects returns to zero for
      // later tests.
      static_cast<IUnknown*>(object)->Release();
    } else {
      EXPECT_EQ(object, nullptr);
    }
  }
  // A null out pointer is refused before any lookup is made.
  EXPECT_EQ(CoCreateInstance(cuffport::CLSID_Cuffport, cuffport::IID__Cuffport, nullptr), E_POINTER);
}

TEST(Creation, FindsAClassByProgId) {
  metersim::TestRegistry reg;
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID("Cuffkit.Cuffport", &clsid), S_OK);
  EXPECT_EQ(clsid, cuffport::CLSID_Cuffport);
  // ProgID lookup ignores case.
  EXPECT_EQ(CLSIDFromProgID("cuffkit.cuffport", &clsid), S_OK);
  EXPECT_EQ(CLSIDFromProgID("Cuffkit.Nothing", &clsid), CO_E_CLASSSTRING);
  // A failed lookup still writes `GUID_NULL` to the output.
  EXPECT_EQ(clsid, GUID_NULL);
}

TEST(Creation, TheLibraryStaysWhileItServesSomething) {
  metersim::TestRegistry reg;
  ComPtr<cuffport::_Cuffport> meter;
  ASSERT_EQ(CoCreateInstance(cuffport::CLSID_Cuffport, cuffport::IID__Cuffport, meter.putVoid()), S_OK);
  // `RTLD_NOLOAD` returns a handle only if the library is already loaded, so this confirms
  // `CoCreateInstance` loaded it; the `dlclose` at the end balances this extra reference.
  void* library = ::dlopen(metersim::cuffportLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto canUnloadNow = reinterpret_cast<HRESULT (*)()>(::dlsym(library, "DllCanUnloadNow"));
  ASSERT_NE(canUnloadNow, nullptr);

  EXPECT_EQ(canUnloadNow(), S_FALSE);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(cuffport::CLSID_Cuffport, IID_IClassFactory, factory.putVoid()), S_OK);
  ComPtr<ITypeInfo> typeInfo;
  ASSERT_EQ(meter->GetTypeInfo(0, 0, typeInfo.putVoid()), S_OK);
  meter.reset();
  factory.reset();
  // A type info taken from the object keeps the library in use even after the object and factory
  // are gone.
  EXPECT_EQ(canUnloadNow(), S_FALSE);  // its type information is still held
  typeInfo.reset();
  ASSERT_EQ(CoGetClassObject(cuffport::CLSID_Cuffport, IID_IClassFactory, factory.putVoid()), S_OK);
  EXPECT_EQ(canUnloadNow(), S_FALSE);  // the factory is still held
  // A lock keeps the library from unloading after every factory reference is dropped; it is undone
  // by `LockServer(0)` below.
  factory->LockServer(1);
  factory.reset();
  EXPECT_EQ(canUnloadNow(), S_FALSE);  // locked
  ASSERT_EQ(CoGetClassObject(cuffport::CLSID_Cuffport, IID_IClassFactory, factory.putVoid()), S_OK);
  factory->LockServer(0);
  void* aggregate = nullptr;
  // Passing a non-null outer unknown asks for aggregation, which the factory refuses.
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory.get()), IID_IUnknown, &aggregate),
            CLASS_E_NOAGGREGATION);
  factory.reset();
  // Only now are there no objects, factories, type infos or locks, so unloading is allowed.
  EXPECT_EQ(canUnloadNow(), S_OK);
  ::dlclose(library);
}

// The registration command, run as a separate process.
int runRegsvr(const std::string& arguments, const std::string& registry) {
  // `TENSIWIN_COM_REGISTRY` points the child process at the test registry. The paths are
  // single-quoted so spaces survive the shell, and all output is discarded.
  const std::string command =
      "TENSIWIN_COM_REGISTRY='" + registry + "' '" + REGSVR_PATH + "' " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  // Returns -1 when the child did not exit normally, for example when a signal ended it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Exit status 0 means success, 1 means a library that cannot be loaded or has no entry points, and
// 2 means a usage error (no arguments or an unknown option).
TEST(RegistrationCommand, RegistersUnregistersAndReportsFailures) {
  metersim::TestRegistry reg(false);
  const std::string library = metersim::cuffportLibraryPath();
  EXPECT_EQ(runRegsvr("'" + library + "'", reg.path()), 0);
  EXPECT_TRUE(registry::findClass(cuffport::CLSID_Cuffport));
  EXPECT_EQ(runRegsvr("-u -s '" + library + "'", reg.path()), 0);
  EXPECT_FALSE(registry::findClass(cuffport::CLSID_Cuffport));

  EXPECT_EQ(runRegsvr("'" + reg.path() + ".missing.so'", reg.path()), 1);
  EXPECT_EQ(runRegsvr(std::string("'") + NO_ENTRY_LIBRARY + "'", reg.path()), 1);
  EXPECT_EQ(runRegsvr("", reg.path()), 2);
  EXPECT_EQ(runRegsvr("-x lib.so", reg.path()), 2);
}

}  // namespace
