/*
 * Tests where the component registry file lives, how its section-and-key text is parsed, written
 * and saved, and how a server's registration adds and removes only its own sections. `Environment`
 * changes environment variables for one path case and sets their earlier values back on
 * destruction.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "com/Registry.h"
#include "metersim/TestRegistry.h"

namespace {

using namespace com;
namespace fs = std::filesystem;

// Sets or clears environment variables for one test and puts them back.
class Environment {
 public:
  // A nullptr `value` unsets the variable instead of setting it.
  void set(const char* name, const char* value) {
    // Only the first change to a name records the earlier value, so repeated sets still restore
    // the value from before the test.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // Restores each recorded variable, unsetting those that did not exist before.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  // Maps a variable name to its value before the test; nullopt means it was unset.
  std::map<std::string, std::optional<std::string>> saved_;
};

// An override that is set and non-empty wins. Otherwise an absolute `XDG_DATA_HOME` gives
// `tensiwin/components.reg` under it. Otherwise the same name goes under `HOME/.local/share`. An
// empty override is treated as unset.
TEST(RegistryPath, FollowsTheOverrideThenXdgThenHome) {
  const struct {
    const char* override;
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/tmp/r/test.reg", "/xdg", "/home/u", "/tmp/r/test.reg"},
      {nullptr, "/xdg", "/home/u", "/xdg/tensiwin/components.reg"},
      {"", "relative/xdg", "/home/u", "/home/u/.local/share/tensiwin/components.reg"},  // XDG must be absolute
      {nullptr, nullptr, "/home/u", "/home/u/.local/share/tensiwin/components.reg"},
  };
  for (const auto& c : cases) {
    // Created in the loop so each case's variables are set back before the next case.
    Environment env;
    env.set("TENSIWIN_COM_REGISTRY", c.override);
    env.set("XDG_DATA_HOME", c.xdg);
    env.set("HOME", c.home);
    EXPECT_EQ(registry::path(), c.expected);
  }
}

TEST(RegistryFile, ReadsSectionsAndSkipsWhatItCannotRead) {
  // `#` and `;` lines are comments, and CRLF endings are accepted. A key before any section, a
  // line without '=', and an empty key are all dropped. A malformed header starts no section, so
  // "lost" attaches to none.
  const registry::File f = registry::File::parse(
      "# comment\r\n"
      "stray=outside any section\n"
      "[CLSID {AE8E5C0C-AA1B-4DF1-9F98-45E96FC96F0A}]\r\n"
      "InprocServer32 = /lib/a b.so \r\n"
      "; another comment\n"
      "no equals sign here\n"
      "=no key\n"
      "ProgID=Lib.Class\n"
      "[broken header\n"
      "lost=value\n"
      "[TypeLib {3BA5ED97-C5A3-4AA1-9F0C-A8E9A0F0389A}]\n"
      "Name=Lib\n");
  ASSERT_EQ(f.sections().size(), 2u);
  // Section lookup ignores case.
  const registry::Section* cls = f.find("clsid {ae8e5c0c-aa1b-4df1-9f98-45e96fc96f0a}");  // any case
  ASSERT_TRUE(cls);
  ASSERT_EQ(cls->values.size(), 2u);
  // Whitespace around the key and the value is trimmed, but a space inside the value is kept.
  EXPECT_EQ(*cls->value("inprocserver32"), "/lib/a b.so");
  EXPECT_EQ(*cls->value("ProgID"), "Lib.Class");
  EXPECT_EQ(cls->value("lost"), nullptr);
  EXPECT_EQ(*f.find("TypeLib {3BA5ED97-C5A3-4AA1-9F0C-A8E9A0F0389A}")->value("Name"), "Lib");
}

TEST(RegistryFile, RoundTripsAndReplacesSectionsByName) {
  registry::File f;
  f.put({"CLSID {1}", {{"A", "1"}}});
  f.put({"CLSID {2}", {{"B", "2"}}});
  // `put` replaces the section of the same name, compared without case, so the count stays 2.
  f.put({"clsid {1}", {{"A", "3"}}});
  ASSERT_EQ(f.sections().size(), 2u);
  EXPECT_EQ(*f.find("CLSID {1}")->value("A"), "3");

  // The written text parses back to sections that produce the same text.
  const registry::File again = registry::File::parse(f.text());
  ASSERT_EQ(again.sections().size(), 2u);
  EXPECT_EQ(again.text(), f.text());
  EXPECT_TRUE(f.erase("CLSID {2}"));
  // `erase` reports whether anything was removed, so a second erase of the same name gives false.
  EXPECT_FALSE(f.erase("CLSID {2}"));
}

TEST(RegistryFile, SavesIntoNewFoldersWithoutLeavingTemporaries) {
  metersim::TestRegistry reg(false);
  const fs::path target = fs::path(reg.path()).parent_path() / "deeper/folder/components.reg";
  registry::File f;
  f.put({"CLSID {1}", {{"InprocServer32", "/x.so"}}});
  // Saving creates the missing parent folders.
  ASSERT_TRUE(f.save(target.string()));
  EXPECT_EQ(registry::File::load(target.string()).text(), f.text());
  // Only the target file may remain in the folder; no temporary file is left behind.
  for (const auto& e : fs::directory_iterator(target.parent_path()))
    EXPECT_EQ(e.path().filename(), "components.reg");
}

// A server description with class, ProgID, type library and one interface, all under distinct
// GUIDs.
registry::ServerDescription sampleServer() {
  registry::ServerDescription d;
  d.clsid = *parseGuid("{11111111-2222-3333-4444-555555555555}");
  d.className = "Thing";
  d.libraryPath = "/opt/lib/libThing.so";
  d.threadingModel = "Apartment";
  d.progId = "Kit.Thing";
  d.typeLibId = *parseGuid("{66666666-2222-3333-4444-555555555555}");
  d.typeLibName = "Kit";
  d.typeLibMajor = 2;
  d.typeLibMinor = 5;
  d.typeLibHelp = "help";
  d.interfaces = {{*parseGuid("{77777777-2222-3333-4444-555555555555}"), "_Thing"}};
  return d;
}

TEST(RegistryServer, RegistersAndUnregistersWithoutTouchingOtherEntries) {
  metersim::TestRegistry reg(false);
  registry::File existing;
  existing.put({"CLSID {99999999-0000-0000-0000-000000000000}", {{"InprocServer32", "/other.so"}}});
  ASSERT_TRUE(existing.save(reg.path()));

  const registry::ServerDescription server = sampleServer();
  ASSERT_EQ(registry::registerServer(server), S_OK);
  const auto entry = registry::findClass(server.clsid);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->libraryPath, "/opt/lib/libThing.so");
  EXPECT_EQ(entry->threadingModel, "Apartment");
  EXPECT_EQ(entry->progId, "Kit.Thing");
  const registry::File f = registry::File::load(reg.path());
  // The version is written as "major.minor", so 2 and 5 give "2.5".
  EXPECT_EQ(*f.find(registry::typeLibSectionName(server.typeLibId))->value("Version"), "2.5");
  EXPECT_EQ(*f.find(registry::interfaceSectionName(server.interfaces[0].first))->value("Name"), "_Thing");
  // Registration adds three sections (class, type library and interface) to the one that was
  // already there; the ProgID is read back from the class entry.
  EXPECT_EQ(f.sections().size(), 4u);

  ASSERT_EQ(registry::unregisterServer(server), S_OK);
  EXPECT_FALSE(registry::findClass(server.clsid));
  const registry::File after = registry::File::load(reg.path());
  ASSERT_EQ(after.sections().size(), 1u);
  EXPECT_TRUE(after.find("CLSID {99999999-0000-0000-0000-000000000000}"));
  // Unregistering again still succeeds, because there is nothing left to remove.
  EXPECT_EQ(registry::unregisterServer(server), S_OK);  // nothing left to remove
}

TEST(RegistryServer, FailsRatherThanOverwriteARegistryItCannotRead) {
  metersim::TestRegistry reg(false);
  // A directory at the registry path makes the file impossible to read, so registration fails and
  // leaves the directory as it was.
  fs::create_directories(reg.path());  // a folder where the file should be
  EXPECT_EQ(registry::registerServer(sampleServer()), SELFREG_E_CLASS);
  EXPECT_TRUE(fs::is_directory(reg.path()));
}

}  // namespace
