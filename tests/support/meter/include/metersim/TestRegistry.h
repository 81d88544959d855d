#pragma once
// A component registry of its own for a test: a temporary registry file
// that TENSIWIN_COM_REGISTRY points at, with the built meter library
// registered in it, so creating CLSID_Cuffport loads that library. The
// previous environment comes back when it goes.

#include <optional>
#include <string>

#include "com/HResult.h"

namespace metersim {

// The meter library this build produced.
std::string cuffportLibraryPath();

class TestRegistry {
 public:
  // registerMeterLibrary: run the library's DllRegisterServer at once.
  explicit TestRegistry(bool registerMeterLibrary = true);
  ~TestRegistry();
  TestRegistry(const TestRegistry&) = delete;
  TestRegistry& operator=(const TestRegistry&) = delete;

  const std::string& path() const { return path_; }
  com::HRESULT registerLibrary(const std::string& library = cuffportLibraryPath());
  com::HRESULT unregisterLibrary(const std::string& library = cuffportLibraryPath());
  // The registry file as text ("" when there is none yet).
  std::string text() const;

 private:
  std::string folder_, path_;
  std::optional<std::string> saved_;
};

}  // namespace metersim
