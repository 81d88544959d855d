/*
 * Checks win32::CopyFileA on real files: a byte-exact copy, refusal to overwrite when the third
 * argument is true, and false for sources or targets that cannot be copied.
 */
#include <gtest/gtest.h>

#include "Scoped.h"
#include "win32/FileCopy.h"

using testing_scoped::readFile;
using testing_scoped::TempDir;
using testing_scoped::writeFile;

namespace {

TEST(FileCopy, CopiesReplacesOrRefuses) {
  TempDir dir;
  const std::string from = dir.file("blood.mdb"), to = dir.file("backup.mdb");
  // The length 8 keeps the embedded NUL, so the copy is checked byte for byte.
  writeFile(from, std::string("db\0bytes", 8));

  ASSERT_TRUE(win32::CopyFileA(from.c_str(), to.c_str(), true));
  EXPECT_EQ(readFile(to), std::string("db\0bytes", 8));

  writeFile(to, "old");
  // With true an existing target is refused and left as it was.
  EXPECT_FALSE(win32::CopyFileA(from.c_str(), to.c_str(), true));
  EXPECT_EQ(readFile(to), "old");
  EXPECT_TRUE(win32::CopyFileA(from.c_str(), to.c_str(), false));
  EXPECT_EQ(readFile(to), std::string("db\0bytes", 8));

  EXPECT_FALSE(win32::CopyFileA(dir.file("missing").c_str(), to.c_str(), false));
  // A folder as source, a target in a folder that does not exist and a null source all fail.
  EXPECT_FALSE(win32::CopyFileA(dir.path().c_str(), to.c_str(), false));
  EXPECT_FALSE(win32::CopyFileA(from.c_str(), dir.file("no/such/folder").c_str(), false));
  EXPECT_FALSE(win32::CopyFileA(nullptr, to.c_str(), false));
}

}  // namespace
