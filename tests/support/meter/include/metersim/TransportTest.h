#pragma once
// For tests that run on both transports of the simulated meter: their
// names, and the skip of a transport that cannot run here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "metersim/MeterSimulator.h"

namespace metersim {

inline void PrintTo(Transport transport, std::ostream* os) { *os << transportName(transport); }

inline auto everyTransport() { return ::testing::Values(Transport::Pty, Transport::Fuse); }

inline std::string transportTestName(const ::testing::TestParamInfo<Transport>& info) {
  return transportName(info.param);
}

// A table of cases that have a name, run on both transports:
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::Combine(::testing::ValuesIn(kCases), everyTransport()),
//                            metersim::caseOnTransportName<Case>);
template <class Case>
std::string caseOnTransportName(const ::testing::TestParamInfo<std::tuple<Case, Transport>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + transportName(std::get<1>(info.param));
}

// Where TENSIWIN_REQUIRE_FUSE is set (as CI sets it), a transport that
// cannot run fails its tests instead of skipping them.
inline bool everyTransportRequired() {
  const char* v = std::getenv("TENSIWIN_REQUIRE_FUSE");
  return v && *v && std::string(v) != "0";
}

}  // namespace metersim

// In a fixture's SetUp (or a test): skips, with the reason, when the
// simulator's transport cannot run here.
#define METERSIM_SKIP_UNLESS_AVAILABLE(sim)                                  \
  do {                                                                       \
    if (const auto metersimWhy = (sim).unavailable()) {                      \
      if (::metersim::everyTransportRequired()) FAIL() << *metersimWhy;      \
      GTEST_SKIP() << *metersimWhy;                                          \
    }                                                                        \
  } while (0)
