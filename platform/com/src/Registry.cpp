/*
 * Keeps the per-user component registry, an INI-style text file of named sections of key=value
 * pairs, and records or removes a server's class, type library and interface entries. Section
 * names and keys are compared case-insensitively, and setting an existing key or section replaces
 * it in place. Writers take an exclusive flock on a companion .lock file, re-read the file, change
 * it and save it through a temporary file renamed over the original, so readers see either the old
 * content or the new.
 */
#include "com/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace com::registry {
namespace {

// Sizes are compared first because strncasecmp alone would accept a prefix as equal.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// nullopt when the file exists but cannot be read: writing over it would
// lose every other component's entries.
std::optional<File> readFile(const std::string& path) {
  std::error_code ec;
  // A missing file is an empty registry, but an error while checking existence, a directory or a
  // failed read each give nullopt.
  if (!std::filesystem::exists(path, ec)) {
    if (ec) return std::nullopt;
    return File();
  }
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // Only a hard read error on the input stream counts as unreadable.
  if (in.bad()) return std::nullopt;
  return File::parse(text.str());
}

// Serialises writers across processes; the lock is held from construction until the descriptor
// closes. When the lock file cannot be opened, held() is false and callers give up instead of
// writing.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(const std::string& registryPath) {
    std::error_code ec;
    const auto folder = std::filesystem::path(registryPath).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    fd_ = ::open((registryPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      // Retries when a signal interrupts the wait.
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~ExclusiveLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

std::string versionText(int major, int minor) { return std::to_string(major) + "." + std::to_string(minor); }

}  // namespace

// TENSIWIN_COM_REGISTRY wins when set; otherwise XDG_DATA_HOME is used only if absolute, then
// HOME, then the password database. With HOME=/home/u and no XDG_DATA_HOME the result is
// /home/u/.local/share/tensiwin/components.reg.
std::string path() {
  if (const char* p = std::getenv("TENSIWIN_COM_REGISTRY"); p && *p) return p;
  std::string base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') {
    base = x;
  } else {
    const char* home = std::getenv("HOME");
    std::string h = home && *home ? home : "";
    if (h.empty())
      if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) h = pw->pw_dir;
    base = h + "/.local/share";
  }
  return base + "/tensiwin/components.reg";
}

// Case-insensitive key lookup; the pointer stays valid until values is modified.
const std::string* Section::value(std::string_view key) const {
  for (const auto& [k, v] : values)
    if (sameName(k, key)) return &v;
  return nullptr;
}

// Replacing keeps the key's first spelling and position; only new keys are appended.
void Section::set(std::string key, std::string value) {
  for (auto& [k, v] : values)
    if (sameName(k, key)) {
      v = std::move(value);
      return;
    }
  values.emplace_back(std::move(key), std::move(value));
}

// Lines are trimmed, and blank lines and those starting with # or ; are skipped. A header without
// a closing bracket clears the current section, so keys under it are ignored until the next valid
// header. A repeated key in one section keeps its last value, but a repeated header starts a
// separate section, and find returns the first.
File File::parse(std::string_view text) {
  File f;
  Section* current = nullptr;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        current = nullptr;
        continue;
      }
      f.sections_.push_back(Section{std::string(trim(line.substr(1, line.size() - 2))), {}});
      // Reassigned after every push_back, since growing the vector can move existing sections.
      current = &f.sections_.back();
      continue;
    }
    const size_t eq = line.find('=');
    if (!current || eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    if (key.empty()) continue;
    current->set(std::string(key), std::string(trim(line.substr(eq + 1))));
  }
  return f;
}

// An unreadable file is treated as empty for lookups.
File File::load(const std::string& path) { return readFile(path).value_or(File()); }

// Writes a header comment, then each section and its keys in stored order; comments in the text
// that was parsed are not kept.
std::string File::text() const {
  std::string out = "# Component registry: class identifiers and the libraries that serve them.\n";
  for (const Section& s : sections_) {
    out += "\n[" + s.name + "]\n";
    for (const auto& [k, v] : s.values) out += k + "=" + v + "\n";
  }
  return out;
}

// The temporary name carries the process id, so concurrent savers do not share a file. Data is
// fsynced before the rename, and on any failure the temporary file is removed and the original is
// left as it was.
bool File::save(const std::string& path) const {
  std::error_code ec;
  const auto folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  const std::string temporary = path + ".tmp." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string body = text();
  size_t done = 0;
  while (done < body.size()) {
    const ssize_t n = ::write(fd, body.data() + done, body.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write ends the loop short, so the size check below fails.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool written = done == body.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

const Section* File::find(std::string_view name) const {
  for (const Section& s : sections_)
    if (sameName(s.name, name)) return &s;
  return nullptr;
}

// Replaces a same-named section wholesale, dropping keys the new one lacks, or appends it.
void File::put(Section section) {
  for (Section& s : sections_)
    if (sameName(s.name, section.name)) {
      s = std::move(section);
      return;
    }
  sections_.push_back(std::move(section));
}

// Removes only the first section with that name.
bool File::erase(std::string_view name) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (sameName(it->name, name)) {
      sections_.erase(it);
      return true;
    }
  return false;
}

std::string classSectionName(const CLSID& clsid) { return "CLSID " + formatGuid(clsid); }
std::string typeLibSectionName(const GUID& libid) { return "TypeLib " + formatGuid(libid); }
std::string interfaceSectionName(const IID& iid) { return "Interface " + formatGuid(iid); }

// A class section without a non-empty InprocServer32 counts as unregistered; ThreadingModel and
// ProgID are optional.
std::optional<ClassEntry> findClass(const CLSID& clsid) {
  const File f = File::load(path());
  const Section* s = f.find(classSectionName(clsid));
  if (!s) return std::nullopt;
  const std::string* library = s->value("InprocServer32");
  if (!library || library->empty()) return std::nullopt;
  ClassEntry e{clsid, *library, {}, {}};
  if (const std::string* v = s->value("ThreadingModel")) e.threadingModel = *v;
  if (const std::string* v = s->value("ProgID")) e.progId = *v;
  return e;
}

// Writes the class section, the type library section and one section per interface, each replacing
// any earlier entry. The file is read under the lock, so entries other writers saved earlier are
// kept.
HRESULT registerServer(const ServerDescription& server) {
  const std::string file = path();
  ExclusiveLock lock(file);
  if (!lock.held()) return SELFREG_E_CLASS;
  std::optional<File> f = readFile(file);
  if (!f) return SELFREG_E_CLASS;

  Section cls{classSectionName(server.clsid), {}};
  cls.set("Class", server.className);
  cls.set("InprocServer32", server.libraryPath);
  cls.set("ThreadingModel", server.threadingModel);
  cls.set("ProgID", server.progId);
  cls.set("TypeLib", formatGuid(server.typeLibId));
  cls.set("Version", versionText(server.typeLibMajor, server.typeLibMinor));
  f->put(std::move(cls));

  Section lib{typeLibSectionName(server.typeLibId), {}};
  lib.set("Name", server.typeLibName);
  lib.set("Version", versionText(server.typeLibMajor, server.typeLibMinor));
  lib.set("HelpString", server.typeLibHelp);
  lib.set("Path", server.libraryPath);
  f->put(std::move(lib));

  for (const auto& [iid, name] : server.interfaces) {
    Section itf{interfaceSectionName(iid), {}};
    itf.set("Name", name);
    itf.set("TypeLib", formatGuid(server.typeLibId));
    itf.set("Version", versionText(server.typeLibMajor, server.typeLibMinor));
    f->put(std::move(itf));
  }
  return f->save(file) ? S_OK : SELFREG_E_CLASS;
}

HRESULT unregisterServer(const ServerDescription& server) {
  const std::string file = path();
  ExclusiveLock lock(file);
  if (!lock.held()) return SELFREG_E_CLASS;
  std::optional<File> f = readFile(file);
  if (!f) return SELFREG_E_CLASS;
  // Saved only if something was removed; removing nothing still succeeds.
  bool changed = f->erase(classSectionName(server.clsid));
  changed |= f->erase(typeLibSectionName(server.typeLibId));
  for (const auto& [iid, name] : server.interfaces) changed |= f->erase(interfaceSectionName(iid));
  if (!changed) return S_OK;
  return f->save(file) ? S_OK : SELFREG_E_CLASS;
}

}  // namespace com::registry
