// tensiwin-regsvr: registers an in-process server library in the component
// registry (runs its DllRegisterServer), or unregisters it with -u.

#include <cstdio>
#include <cstring>
#include <string>

#include "com/Creation.h"
#include "com/Registry.h"

namespace {

// Exit status 2 marks a command-line misuse, apart from the 1 of a failed registration.
int usage() {
  std::fprintf(stderr, "usage: tensiwin-regsvr [-u] [-s] library.so\n"
                       "  -u  unregister instead of register\n"
                       "  -s  silent: report failures only\n");
  return 2;
}

}  // namespace

// The flags may come in any order around exactly one library path; an unknown option or a second
// path prints the usage.
int main(int argc, char** argv) {
  bool unregister = false, silent = false;
  const char* library = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0) unregister = true;
    else if (std::strcmp(argv[i], "-s") == 0) silent = true;
    else if (argv[i][0] == '-' || library) return usage();
    else library = argv[i];
  }
  if (!library) return usage();

  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  std::string error;
  // On failure error may hold extra detail, which is appended after " - ".
  const com::HRESULT hr = com::callServerRegistration(library, unregister, &error);
  if (com::failed(hr)) {
    std::fprintf(stderr, "tensiwin-regsvr: %s in %s failed: %s%s%s\n", entry, library, com::formatHResult(hr).c_str(),
                 error.empty() ? "" : " - ", error.c_str());
    return 1;
  }
  // -s silences only this success line; failures are always reported.
  if (!silent) std::printf("%s in %s succeeded (registry %s).\n", entry, library, com::registry::path().c_str());
  return 0;
}
