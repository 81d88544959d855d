#include "win32/FileCopy.h"

#include <filesystem>
#include <system_error>

namespace win32 {

bool CopyFileA(const char* from, const char* to, bool failIfExists) {
  if (from == nullptr || to == nullptr) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto options = failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing;
  // copy_file refuses anything but a regular source, as the kernel32 call does.
  return fs::copy_file(from, to, options, ec) && !ec;
}

}  // namespace win32
