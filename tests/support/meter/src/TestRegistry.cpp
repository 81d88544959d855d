/*
 * Gives each test its own component registry: the constructor makes a fresh comreg folder, points
 * TENSIWIN_COM_REGISTRY at components.reg inside it and can register the meter library there, and
 * the destructor restores the variable and removes the folder.
 */
#include "metersim/TestRegistry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "com/Creation.h"

namespace metersim {

std::string cuffportLibraryPath() { return CUFFPORT_LIBRARY_PATH; }

TestRegistry::TestRegistry(bool registerMeterLibrary) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/comreg-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  path_ = folder_ + "/components.reg";
  // A previous value is kept so the destructor can restore it; without one the variable is unset
  // there.
  if (const char* v = std::getenv("TENSIWIN_COM_REGISTRY")) saved_ = v;
  ::setenv("TENSIWIN_COM_REGISTRY", path_.c_str(), 1);
  if (registerMeterLibrary) {
    const com::HRESULT hr = registerLibrary();
    if (com::failed(hr)) throw std::runtime_error("registering the meter library failed: " + com::formatHResult(hr));
  }
}

TestRegistry::~TestRegistry() {
  if (saved_) ::setenv("TENSIWIN_COM_REGISTRY", saved_->c_str(), 1);
  else ::unsetenv("TENSIWIN_COM_REGISTRY");
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

com::HRESULT TestRegistry::registerLibrary(const std::string& library) {
  return com::callServerRegistration(library, false);
}

com::HRESULT TestRegistry::unregisterLibrary(const std::string& library) {
  return com::callServerRegistration(library, true);
}

// Empty when the registry file cannot be opened, e.g. if nothing has written it yet.
std::string TestRegistry::text() const {
  std::ifstream in(path_, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

}  // namespace metersim
