/*
 * Checks win32::GetPrivateProfileStringA and WritePrivateProfileStringA against real files: how
 * sections, keys and values are matched and read, how a write changes only its own line and keeps
 * the file's line ends, byte order mark and mode, and which paths, names and file kinds are
 * refused. The last test runs on a FlakyFolder whose close() fails after the write went through,
 * and checks that the write reports failure, leaves the file unchanged and closes its descriptor
 * only once.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FlakyFolder.h"
#include "Scoped.h"
#include "win32/Profile.h"

using testing_scoped::readFile;
using testing_scoped::TempDir;
using testing_scoped::writeFile;
using win32::GetPrivateProfileStringA;
using win32::WritePrivateProfileStringA;

namespace {

// Prefills the buffer with '#' so an absent terminator shows; the result n must point at the NUL,
// and the text before it is returned.
std::string get(const std::string& path, const char* section, const char* key, const char* def = "",
                unsigned size = 64) {
  std::string buffer(size, '#');
  const auto n = GetPrivateProfileStringA(section, key, def, buffer.data(), size, path.c_str());
  EXPECT_EQ(buffer[n], '\0');
  return buffer.substr(0, n);
}

// Each test gets a fresh temporary folder and a settings.ini path that does not yet exist.
class ProfileFile : public ::testing::Test {
 protected:
  TempDir dir;
  std::string ini = dir.file("settings.ini");
};

TEST_F(ProfileFile, FirstWriteCreatesFileSectionAndKey) {
  ASSERT_TRUE(WritePrivateProfileStringA("ENVIRENMENT", "LANGMODE", "2", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("ENVIRENMENT", "LANG_OFFSET", "0", ini.c_str()));
  // A new file is written with "\n" line ends.
  EXPECT_EQ(readFile(ini), "[ENVIRENMENT]\nLANGMODE=2\nLANG_OFFSET=0\n");
  EXPECT_EQ(get(ini, "ENVIRENMENT", "LANGMODE"), "2");
}

TEST_F(ProfileFile, ReplaceKeepsEveryOtherLine) {
  writeFile(ini,
            "; kept comment\n"
            "[Other]\n"
            "LANGMODE=9\n"
            "\n"
            "[ENVIRENMENT]\n"
            "LANGMODE=1\n"
            "Extra = keep me\n"
            "\n"
            "[Last]\n"
            "a=b\n");
  ASSERT_TRUE(WritePrivateProfileStringA("ENVIRENMENT", "LANGMODE", "2", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("ENVIRENMENT", "LANG_OFFSET", "0", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("New", "k", "v", ini.c_str()));
  // A new key goes after the last key line of its section, before the blank line; a new section
  // goes at the end of the file.
  EXPECT_EQ(readFile(ini),
            "; kept comment\n"
            "[Other]\n"
            "LANGMODE=9\n"
            "\n"
            "[ENVIRENMENT]\n"
            "LANGMODE=2\n"
            "Extra = keep me\n"
            "LANG_OFFSET=0\n"
            "\n"
            "[Last]\n"
            "a=b\n"
            "[New]\n"
            "k=v\n");
}

TEST_F(ProfileFile, NamesMatchIgnoringCaseAndWritesDoNotDuplicate) {
  writeFile(ini, "[envirenment]\nlangmode=1\n");
  EXPECT_EQ(get(ini, "ENVIRENMENT", "LANGMODE"), "1");
  EXPECT_EQ(get(ini, "EnViReNmEnT", "LangMode"), "1");
  ASSERT_TRUE(WritePrivateProfileStringA("ENVIRENMENT", "LANGMODE", "2", ini.c_str()));
  // The existing spelling of section and key is kept; only the value changes.
  EXPECT_EQ(readFile(ini), "[envirenment]\nlangmode=2\n");
}

TEST_F(ProfileFile, ReadsValuesAsTheFormatDefinesThem) {
  struct Case {
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
  };
  // Values are trimmed, lose one pair of quotes and keep any later '='; CR and a leading BOM are
  // dropped. Each "(default)" row must not match: a repeated section, a comment, a key before any
  // section, a near section name, or keys that only share a prefix.
  const Case cases[] = {
      {"[S]\n  key  =   padded value  \n", "S", "key", "padded value"},
      {"[S]\nkey=\"quoted \"\n", "S", "key", "quoted "},
      {"[S]\nkey='single'\n", "S", "key", "single"},
      {"[S]\nkey=a=b\n", "S", "key", "a=b"},
      {"[S]\r\nkey=crlf\r\n", "S", "key", "crlf"},
      {"\xEF\xBB\xBF[S]\nkey=bom\n", "S", "key", "bom"},
      {"[A]\nkey=1\n[B]\nkey=2\n", "B", "key", "2"},
      {"[ S ]\nkey=spaced header\n", "S", "key", "spaced header"},
      {"[S]\nkey=\n", "S", "key", ""},
      // Only the first of two sections with one name counts.
      {"[S]\nother=1\n[S]\nkey=second\n", "S", "key", "(default)"},
      {"[S]\n;key=commented\n", "S", "key", "(default)"},
      {"key=outside\n[S]\n", "S", "key", "(default)"},
      {"[ENVIRONMENT]\nLANGMODE=1\n", "ENVIRENMENT", "LANGMODE", "(default)"},
      {"[S]\nkey2=1\nke=2\n", "S", "key", "(default)"},
  };
  for (const auto& c : cases) {
    writeFile(ini, c.file);
    EXPECT_EQ(get(ini, c.section, c.key, "(default)"), c.expected) << c.file;
  }
}

TEST_F(ProfileFile, MissingFileOrNameGivesTheDefault) {
  EXPECT_EQ(get(ini, "S", "key", "fallback"), "fallback");
  EXPECT_EQ(get(ini, "S", "key", nullptr), "");
  // The default is trimmed the same way, so its trailing spaces go.
  EXPECT_EQ(get(ini, "S", "key", "trailing  "), "trailing");
  writeFile(ini, "[S]\nkey=1\n");
  EXPECT_EQ(get(ini, "T", "key", "d"), "d");
  EXPECT_EQ(get(ini, "S", "nokey", "d"), "d");
  EXPECT_EQ(get(ini, nullptr, "key", "d"), "d");
  EXPECT_EQ(get(ini, "S", nullptr, "d"), "d");
  EXPECT_EQ(get(dir.path(), "S", "key", "d"), "d");  // a folder, not a file
}

TEST_F(ProfileFile, ANullDefaultGivesTheEmptyText) {
  // Every way to the default; the default is no text at all.
  EXPECT_EQ(get(ini, "S", "key", nullptr), "");
  writeFile(ini, "[S]\nother=1\n");
  EXPECT_EQ(get(ini, "S", "key", nullptr), "");
  EXPECT_EQ(get(ini, "T", "key", nullptr), "");
  EXPECT_EQ(get(ini, nullptr, "key", nullptr), "");
  EXPECT_EQ(get(ini, "S", nullptr, nullptr), "");
  EXPECT_EQ(get(ini, "S", "other", nullptr), "1");
}

TEST_F(ProfileFile, ReadIsCutToTheBuffer) {
  const std::string sixty(60, 'x');
  writeFile(ini, "[S]\nkey=" + sixty + "\n");
  // A 50-byte buffer holds 49 characters and the NUL; 61 bytes fit all 60.
  EXPECT_EQ(get(ini, "S", "key", "", 50), std::string(49, 'x'));
  EXPECT_EQ(get(ini, "S", "key", "", 61), sixty);
  EXPECT_EQ(get(ini, "S", "key", "", 1), "");
  // The default is cut the same way: 4 bytes give "def".
  EXPECT_EQ(get(ini, "S", "missing", "defaultlong", 4), "def");

  char untouched[4] = {'a', 'b', 'c', 'd'};
  // Size 0 returns 0 and writes nothing; a null buffer also returns 0.
  EXPECT_EQ(GetPrivateProfileStringA("S", "key", "", untouched, 0, ini.c_str()), 0u);
  EXPECT_EQ(std::memcmp(untouched, "abcd", 4), 0);
  EXPECT_EQ(GetPrivateProfileStringA("S", "key", "", nullptr, 50, ini.c_str()), 0u);
}

TEST_F(ProfileFile, NullValueRemovesKeyAndNullKeyRemovesSection) {
  writeFile(ini, "[A]\nx=1\ny=2\n[B]\nz=3\n");
  ASSERT_TRUE(WritePrivateProfileStringA("A", "x", nullptr, ini.c_str()));
  EXPECT_EQ(readFile(ini), "[A]\ny=2\n[B]\nz=3\n");
  // Section names match ignoring case, so "a" removes [A] with all its keys.
  ASSERT_TRUE(WritePrivateProfileStringA("a", nullptr, nullptr, ini.c_str()));
  EXPECT_EQ(readFile(ini), "[B]\nz=3\n");
  // Removing from a section that does not exist succeeds and changes nothing.
  ASSERT_TRUE(WritePrivateProfileStringA("Missing", "k", nullptr, ini.c_str()));
  EXPECT_EQ(readFile(ini), "[B]\nz=3\n");
}

TEST_F(ProfileFile, KeepsTheFileLineEndsAndByteOrderMark) {
  writeFile(ini, "\xEF\xBB\xBF[S]\r\nkey=1\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("S", "key", "2", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("S", "new", "3", ini.c_str()));
  // New lines use the file's CRLF and the BOM stays first.
  EXPECT_EQ(readFile(ini), "\xEF\xBB\xBF[S]\r\nkey=2\r\nnew=3\r\n");
}

TEST_F(ProfileFile, RefusesWritesThatCannotSucceedOrWouldBreakTheFile) {
  const std::string noFolder = dir.file("missing/settings.ini");
  // Fails without creating the folder or the file.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", noFolder.c_str()));
  EXPECT_FALSE(std::filesystem::exists(noFolder));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", dir.path().c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", ini.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", ""));

  writeFile(ini, "[S]\nk=1\n");
  // A line break in any name or value, '=' in a key, ']' or CR in a section, or a blank key would
  // change the file's structure, so each write is refused and the file stays as it was.
  const char* badNames[][3] = {
      {"S", "k", "two\nlines"}, {"S", "k\n[X]", "v"}, {"S", "a=b", "v"},
      {"S]", "k", "v"},         {"S\r", "k", "v"},   {"S", " ", "v"},
  };
  for (const auto& bad : badNames) {
    EXPECT_FALSE(WritePrivateProfileStringA(bad[0], bad[1], bad[2], ini.c_str())) << bad[1];
  }
  EXPECT_EQ(readFile(ini), "[S]\nk=1\n");
}

TEST_F(ProfileFile, RewriteKeepsTheFileModeAndLeavesNoTemporary) {
  writeFile(ini, "[S]\nk=1\n");
  std::filesystem::permissions(ini, std::filesystem::perms(0640));
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "2", ini.c_str()));
  // Mode 0640 survives the rewrite, and the folder holds only settings.ini afterwards.
  EXPECT_EQ(std::filesystem::status(ini).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0640));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

// A settings path that names a pipe, a socket, a folder or a link to a
// device: a read gives the default at once, a write refuses, and the entry
// stays what it was. Opening a pipe that nobody writes to waits forever, so
// the test ends itself after a bound rather than hang the run.
TEST_F(ProfileFile, AnEntryThatIsNoRegularFileIsNeitherReadNorWritten) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  const std::vector<Case> cases = {
      {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"a link to a pipe",
       [&](const std::string& p) {
         ASSERT_EQ(::mkfifo((p + ".fifo").c_str(), 0644), 0);
         std::filesystem::create_symlink(p + ".fifo", p);
       }},
      {"a link to a device", [](const std::string& p) { std::filesystem::create_symlink("/dev/null", p); }},
      {"a socket",
       [](const std::string& p) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
         ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(s);
       }},
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
  };
  ::alarm(60);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("entry" + std::to_string(++n) + ".ini");
    c.make(path);
    struct stat before {};
    // lstat looks at the entry itself, not a link's target, so a replaced entry would show as a
    // new inode or mode.
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    EXPECT_EQ(get(path, "S", "key", "default"), "default");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "key", "v", path.c_str()));
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
  ::alarm(0);
}

// A settings file is a few lines; a file far larger (a link to something
// else, a file written over) is neither read nor written: a read gives the
// default, a write refuses and leaves it as it was.
TEST_F(ProfileFile, AFileOfMoreThan64KiBIsNeitherReadNorWritten) {
  const std::string head = "[S]\nk=1\n";
  // Builds a file of exactly size bytes: the 8-byte head, size - 9 semicolons and a final newline;
  // 65536 bytes is the largest size still read.
  const auto padded = [&](size_t size) { return head + std::string(size - head.size() - 1, ';') + "\n"; };
  writeFile(ini, padded(64 * 1024));
  EXPECT_EQ(get(ini, "S", "k", "default"), "1") << "64 KiB is still read";
  writeFile(ini, padded(64 * 1024 + 1));
  EXPECT_EQ(get(ini, "S", "k", "default"), "default");
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "2", ini.c_str()));
  EXPECT_EQ(readFile(ini), padded(64 * 1024 + 1));
}

// A set, non-empty value other than "0" turns a skip for lack of FUSE into a failure.
bool fuseRequired() {
  const char* v = std::getenv("TENSIWIN_REQUIRE_FUSE");
  return v && *v && std::string(v) != "0";
}

// A disk on which close() fails after every write went through: the write
// fails and leaves the file as it was, and the descriptor is closed once
// only. Whatever the process opens meanwhile may be given that number (the
// file system opens a file of its own while the close waits on it), and a
// second close would take that file away from its owner.
TEST(ProfileOnAFailingDisk, ACloseThatFailsAfterAGoodWriteIsAFailedWriteAndClosesOnce) {
  testing_flaky::FlakyFolder folder;
  if (const auto why = folder.unavailable()) {
    if (fuseRequired()) FAIL() << *why;
    GTEST_SKIP() << *why;
  }
  folder.put("settings.ini", "[S]\nk=1\n");
  std::vector<int> opened;
  // The hook runs on the file system's thread while the write's close() waits, and opens a
  // descriptor that may get the number that close just released.
  folder.failFlushOfWrites([&] { opened.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC)); });

  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "2", folder.file("settings.ini").c_str()));
  ASSERT_FALSE(opened.empty()) << "the write never closed a file it wrote";
  for (const int fd : opened) {
    ASSERT_GE(fd, 0);
    // F_GETFD succeeds only on an open descriptor, so -1 here means the write closed that number a
    // second time.
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "descriptor " << fd << " was closed by someone else";
    ::close(fd);
  }
  // The failed write left the content as it was and created no other file.
  EXPECT_EQ(folder.files(), (std::map<std::string, std::string>{{"settings.ini", "[S]\nk=1\n"}}));
}

}  // namespace
