#pragma once
// For tests that must lose a whole process (killed in the middle of a
// write): the test binary runs itself again as a child with a role, and
// the database the child leaves behind is checked afterwards.

#include <string>

namespace support {

// Runs this binary again with the environment variable roleVariable set to
// role and AppData to dataFolder; waits for it and gives its wait status.
int runAsChild(const std::string& roleVariable, const std::string& role, const std::string& dataFolder);

// The first answer of PRAGMA integrity_check on a database file, through a
// connection of its own: "ok" when the file is sound.
std::string integrityCheck(const std::string& path);

}  // namespace support
