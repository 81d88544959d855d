/*
 * Gives tests a temporary directory that is deleted with its contents when the object goes away,
 * whole-file read and write helpers, and environment changes that are rolled back on destruction.
 * ScopedEnv records a variable's prior value before its first change, and its destructor restores
 * every recorded variable.
 */
#pragma once
// Test helpers: a temporary folder that is removed afterwards, and changes
// to the environment that are undone when the test ends.

#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

extern char** environ;

namespace testing_scoped {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tensiwin-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern's buffer becomes the created
    // directory's path.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ScopedEnv {
 public:
  ~ScopedEnv() {
    // An empty optional means the variable did not exist before, so it is unset again.
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

  // nullptr unsets the variable.
  void set(const std::string& name, const char* value) {
    remember(name);
    if (value)
      ::setenv(name.c_str(), value, 1);
    else
      ::unsetenv(name.c_str());
  }

  // Unsets every variable whose name matches name in any letter case.
  void unsetAnyCase(std::string_view name) {
    const auto lower = [](std::string s) {
      for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    // The scan restarts after each unset because unsetenv can change environ while it is being
    // walked. The loop ends after a full pass finds no match.
    for (bool found = true; found;) {
      found = false;
      for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const std::string key = entry.substr(0, entry.find('='));
        if (lower(key) == lower(std::string(name))) {
          set(key, nullptr);
          found = true;
          break;
        }
      }
    }
  }

 private:
  void remember(const std::string& name) {
    // Only the first value is kept, so after several sets the destructor still restores the value
    // from before the first change.
    if (saved_.count(name)) return;
    const char* v = ::getenv(name.c_str());
    saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace testing_scoped
