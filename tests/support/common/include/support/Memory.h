#pragma once
// What the process holds in memory, for the tests and benchmarks that check
// that a window gives back what it took.

#include <cstdlib>
#include <fstream>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace support {

// A size of the process in /proc/self/status, in MiB: "VmRSS" what it holds
// now, "VmHWM" the most it held so far. 0 when the line is not there.
inline double statusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = key + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(prefix, 0) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024;
  return 0;
}

inline double residentMiB() { return statusMiB("VmRSS"); }

#ifdef __GLIBC__
// What the C library's allocator has handed out and not taken back (the
// chunks it mapped apart too), in MiB.
inline double heapInUseMiB() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024 * 1024);
}
#endif

}  // namespace support
