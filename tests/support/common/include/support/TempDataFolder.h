#pragma once
// A fresh, empty data folder for one test: AppData points at it while the
// object lives; the folder and everything in it go away with it.

#include <optional>
#include <string>

namespace support {

// Sets (or unsets, with nullopt) an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

class TempDataFolder {
 public:
  // leaf: the data folder is a folder of that name inside the temporary one
  // (names a user may choose, ";" or "=" in them).
  explicit TempDataFolder(const std::string& leaf = "");
  ~TempDataFolder();
  TempDataFolder(const TempDataFolder&) = delete;
  TempDataFolder& operator=(const TempDataFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string database() const { return file("blood.mdb"); }
  std::string backup() const { return file("backup.mdb"); }

  // Writes the settings file with this language mode ("1" or "2").
  void writeLanguageMode(const std::string& mode) const;
  void writeFile(const std::string& name, const std::string& bytes) const;
  std::string readFile(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string root_;
  std::string path_;
  ScopedEnv appData_;
};

}  // namespace support
