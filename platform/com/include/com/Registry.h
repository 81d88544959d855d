#pragma once
// The component registry: a small text file that maps class identifiers to
// the library that serves them (with threading model and ProgID), and keeps
// what a library registers about its type library and interfaces.
//
// The file is made of sections, each a header line and key=value lines:
//
//   [CLSID {…}]
//   InprocServer32=/usr/lib/x/libX.so
//   ThreadingModel=Apartment
//   ProgID=Lib.Class
//
// Lines starting with '#' or ';' and blank lines are ignored. It lives at
// $TENSIWIN_COM_REGISTRY when that is set, else
// $XDG_DATA_HOME/tensiwin/components.reg, else
// ~/.local/share/tensiwin/components.reg.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "com/Guid.h"
#include "com/HResult.h"

namespace com::registry {

std::string path();

struct Section {
  std::string name;  // "CLSID {…}", "TypeLib {…}", "Interface {…}"
  std::vector<std::pair<std::string, std::string>> values;

  const std::string* value(std::string_view key) const;  // key without case
  void set(std::string key, std::string value);
};

class File {
 public:
  // A missing file reads as an empty registry; unreadable lines are dropped.
  static File parse(std::string_view text);
  static File load(const std::string& path);
  std::string text() const;
  // Writes a temporary file beside it and renames it over, so readers never
  // see half a file; creates missing folders.
  bool save(const std::string& path) const;

  const Section* find(std::string_view name) const;  // name without case
  void put(Section section);                          // replaces by name
  bool erase(std::string_view name);
  const std::vector<Section>& sections() const { return sections_; }

 private:
  std::vector<Section> sections_;
};

std::string classSectionName(const CLSID& clsid);
std::string typeLibSectionName(const GUID& libid);
std::string interfaceSectionName(const IID& iid);

struct ClassEntry {
  CLSID clsid;
  std::string libraryPath;
  std::string threadingModel;
  std::string progId;
};

std::optional<ClassEntry> findClass(const CLSID& clsid);

// What a server library writes about itself when it registers.
struct ServerDescription {
  CLSID clsid;
  std::string className;
  std::string libraryPath;
  std::string threadingModel;
  std::string progId;
  GUID typeLibId;
  std::string typeLibName;
  int typeLibMajor = 1, typeLibMinor = 0;
  std::string typeLibHelp;
  std::vector<std::pair<IID, std::string>> interfaces;  // identifier, name
};

// Read-modify-write of the file under an exclusive lock. A registry that
// cannot be written gives SELFREG_E_CLASS.
HRESULT registerServer(const ServerDescription& server);
HRESULT unregisterServer(const ServerDescription& server);

}  // namespace com::registry
