#pragma once
// A test that must lose a whole process (killed in the middle of Save)
// runs this same binary again as a child with a role.

namespace dltest {

inline constexpr const char* ChildRoleVariable = "TENSIWIN_DOWNLOAD_CHILD";

// Runs the child's part; returns its exit status (when it returns at all).
int runChild(const char* role);

}  // namespace dltest
