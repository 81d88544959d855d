/*
 * Creates a unique temporary folder, or a leaf folder inside it, and points AppData at that data
 * folder through ScopedEnv until destruction. ScopedEnv remembers the variable's earlier value and
 * restores it, or unsets the variable if there was none. File helpers resolve names relative to
 * the data folder.
 */
#include "support/TempDataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ado/Adodc.h"
#include "database/DataFolder.h"
#include "i18n/WModule.h"

namespace support {

namespace {

// mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable buffer, hence
// data() on a std::string.
std::string makeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tensiwin-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  return pattern;
}

}  // namespace

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  if (value)
    setenv(name_.c_str(), value->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (previous_)
    setenv(name_.c_str(), previous_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

// Members initialize in declaration order, root_ then path_ then appData_, so AppData gets the
// final path. An empty leaf makes the data folder the root itself.
TempDataFolder::TempDataFolder(const std::string& leaf)
    : root_(makeFolder()), path_(leaf.empty() ? root_ : root_ + "/" + leaf), appData_("AppData", path_) {
  std::filesystem::create_directories(path_);
}

TempDataFolder::~TempDataFolder() {
  // Pending backups and connections end first so nothing writes or holds files while remove_all
  // runs. Its errors are swallowed so the destructor never throws.
  database::waitForBackup();  // a copy may still be writing here
  ado::closeAllConnections();
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void TempDataFolder::writeLanguageMode(const std::string& mode) const {
  writeFile(WModule::GetIniFileName(), "[ENVIRENMENT]\nLANGMODE=" + mode + "\nLANG_OFFSET=0\n");
}

void TempDataFolder::writeFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::string TempDataFolder::readFile(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool TempDataFolder::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

}  // namespace support
