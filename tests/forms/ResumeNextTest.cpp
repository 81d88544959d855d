// A stretch that goes on past failures: each dropped error leaves a trace
// on standard error when TENSIWIN_TRACE asks for one, and only then.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "com/Err.h"
#include "forms/Runtime.h"
#include "support/TempDataFolder.h"

namespace {

// Runs the same three steps with the variable unset, empty and set to "1"; only the last must
// write traces.
TEST(ResumeNext, DroppedErrorsLeaveATraceOnlyWhenAsked) {
  // nullptr stands for the unset case and is passed to ScopedEnv as nullopt.
  for (const char* trace : {static_cast<const char*>(nullptr), "", "1"}) {
    SCOPED_TRACE(trace ? std::string("TENSIWIN_TRACE=") + trace : "TENSIWIN_TRACE unset");
    support::ScopedEnv env("TENSIWIN_TRACE", trace ? std::optional<std::string>(trace) : std::nullopt);
    std::vector<int> ran;
    testing::internal::CaptureStderr();
    // line is the line of the first resumeNext call; the third call sits at line + 2.
    const int line = __LINE__ + 1;
    forms::resumeNext([&] { ran.push_back(1); com::raise(3021, "No current record."); });
    forms::resumeNext([&] { ran.push_back(2); });
    forms::resumeNext([&] { ran.push_back(3); throw std::runtime_error("not a run-time error"); });
    const std::string written = testing::internal::GetCapturedStderr();

    // Every step runs, so a failing step does not stop the ones after it.
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    // Both the unset and the empty variable must leave standard error empty.
    if (!trace || !*trace) {
      EXPECT_EQ(written, "");
      continue;
    }
    const std::string file = "ResumeNextTest.cpp:";
    EXPECT_NE(written.find(file + std::to_string(line) + ": in "), std::string::npos) << written;
    EXPECT_NE(written.find("DroppedErrorsLeaveATraceOnlyWhenAsked"), std::string::npos) << written;
    EXPECT_NE(written.find("dropped Run-time error 3021: No current record.\n"), std::string::npos) << written;
    EXPECT_NE(written.find(file + std::to_string(line + 2) + ": in "), std::string::npos) << written;
    EXPECT_NE(written.find("dropped Run-time error: not a run-time error\n"), std::string::npos) << written;
    // The step that did not fail, at line + 1, leaves no trace.
    EXPECT_EQ(written.find(file + std::to_string(line + 1)), std::string::npos) << written;  // a step that went well
  }
}

TEST(ResumeNext, TheEndOfTheProgramIsNeverDropped) {
  // ProgramEnd passes through resumeNext instead of being dropped like other errors.
  EXPECT_THROW(forms::resumeNext([] { throw forms::ProgramEnd{}; }), forms::ProgramEnd);
}

}  // namespace
