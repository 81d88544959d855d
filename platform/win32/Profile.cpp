#include "win32/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {
namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool sameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

enum class Kind { Other, Section, Key };

struct LineInfo {
  Kind kind = Kind::Other;
  std::string_view name;
  std::string_view value;
};

LineInfo classify(std::string_view line) {
  const std::string_view t = trim(line);
  if (t.empty() || t.front() == ';') return {};
  if (t.front() == '[') {
    std::string_view inner = t.substr(1);
    inner = inner.substr(0, inner.find(']'));
    return {Kind::Section, trim(inner), {}};
  }
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return {};
  return {Kind::Key, trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
}

// The file as lines without their line ends. Errors other than "no such
// file" are reported, so a write never replaces a file it could not read.
struct ProfileText {
  bool bom = false;
  bool crlf = false;
  std::vector<std::string> lines;
};

// Opens path for reading only when it is a regular file: a pipe would wait
// for a writer forever and a device may never end, so neither is read (nor,
// as the writer then refuses, written). What is no regular file is not even
// opened, and the open itself never waits, should the entry change between.
int openRegularForReading(const char* path) {
  struct stat before {};
  if (::stat(path, &before) == 0 && !S_ISREG(before.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

// A settings file is a few lines. One far larger is no settings file (a
// link to another file, something written over it): it is neither read nor
// written, so a start never spends seconds and memory on it.
constexpr off_t LargestProfile = 64 * 1024;

std::optional<std::string> readWhole(const char* path, bool& missing) {
  missing = false;
  const int fd = openRegularForReading(path);
  if (fd < 0) {
    missing = (errno == ENOENT);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size > LargestProfile) {
    ::close(fd);
    errno = EFBIG;
    return std::nullopt;
  }
  std::string data;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(chunk, static_cast<size_t>(n));
    if (static_cast<off_t>(data.size()) > LargestProfile) {  // it grew while being read
      ::close(fd);
      errno = EFBIG;
      return std::nullopt;
    }
  }
  ::close(fd);
  return data;
}

ProfileText splitLines(std::string data) {
  ProfileText text;
  if (data.starts_with(Utf8Bom)) {
    text.bom = true;
    data.erase(0, Utf8Bom.size());
  }
  text.crlf = data.find("\r\n") != std::string::npos;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text.lines.push_back(std::move(line));
    start = end + 1;
  }
  return text;
}

// Index of the first header of section, or npos.
size_t findSection(const std::vector<std::string>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineInfo info = classify(lines[i]);
    if (info.kind == Kind::Section && sameName(info.name, section)) return i;
  }
  return std::string::npos;
}

size_t sectionEnd(const std::vector<std::string>& lines, size_t header) {
  size_t i = header + 1;
  while (i < lines.size() && classify(lines[i]).kind != Kind::Section) ++i;
  return i;
}

size_t findKey(const std::vector<std::string>& lines, size_t header, size_t end, std::string_view key) {
  for (size_t i = header + 1; i < end; ++i) {
    const LineInfo info = classify(lines[i]);
    if (info.kind == Kind::Key && sameName(info.name, key)) return i;
  }
  return std::string::npos;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Replaces the file through a temporary beside it, so an interrupted or
// failed write never leaves half a settings file. The file is only ever
// replaced whole, never rewritten in place: the name may be a link to
// another file (even to the database), whose bytes a rewrite in place
// would destroy, while a rename replaces only the name. A folder that takes
// no new file therefore takes no settings either.
bool replaceFile(const char* path, const std::string& data) {
  std::string tmp = std::string(path) + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  struct stat st {};
  if (::stat(path, &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  const bool written = writeAll(fd, data);
  // close() releases the descriptor even when it reports a failure (a disk
  // that could not keep what was written): it is never closed again, as its
  // number may already name another file of the process.
  const bool closed = ::close(fd) == 0;
  if (written && closed && ::rename(tmp.c_str(), path) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}

}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* def,
                               char* buffer, DWORD size, const char* path) {
  if (buffer == nullptr || size == 0) return 0;
  std::string_view found = def ? std::string_view(def) : std::string_view();
  while (!found.empty() && (found.back() == ' ' || found.back() == '\t')) found.remove_suffix(1);
  std::string data;
  if (section && key && path) {
    bool missing = false;
    if (auto whole = readWhole(path, missing)) {
      data = std::move(*whole);
      if (std::string_view(data).starts_with(Utf8Bom)) data.erase(0, Utf8Bom.size());
      std::string_view rest(data);
      bool inSection = false;
      while (true) {
        const size_t nl = rest.find('\n');
        const LineInfo info = classify(rest.substr(0, nl));
        if (info.kind == Kind::Section) {
          // Only the first section of that name counts, as for writes.
          if (inSection) break;
          inSection = sameName(info.name, trim(section));
        } else if (inSection && info.kind == Kind::Key && sameName(info.name, trim(key))) {
          std::string_view v = info.value;
          if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
          found = v;
          break;
        }
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
      }
    }
  }
  const size_t n = std::min<size_t>(found.size(), size - 1);
  // A null default leaves found without any text to copy from.
  if (n > 0) std::memcpy(buffer, found.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* path) {
  if (section == nullptr || path == nullptr || *path == '\0') return false;
  const std::string_view sec = trim(section);
  if (sec.empty() || hasLineBreak(section) || sec.find(']') != std::string_view::npos) return false;
  std::string_view k;
  if (key) {
    k = trim(key);
    if (k.empty() || hasLineBreak(key) || k.find('=') != std::string_view::npos || k.front() == '[' ||
        k.front() == ';')
      return false;
  }
  if (value && hasLineBreak(value)) return false;

  bool missing = false;
  std::optional<std::string> whole = readWhole(path, missing);
  if (!whole && !missing) return false;
  ProfileText text = splitLines(whole ? std::move(*whole) : std::string());
  auto& lines = text.lines;

  const size_t header = findSection(lines, sec);
  if (key == nullptr) {
    if (header == std::string::npos) return true;
    lines.erase(lines.begin() + static_cast<long>(header),
                lines.begin() + static_cast<long>(sectionEnd(lines, header)));
  } else if (header == std::string::npos) {
    if (value == nullptr) return true;
    lines.push_back(std::string("[").append(sec).append("]"));
    lines.push_back(std::string(k) + "=" + value);
  } else {
    const size_t end = sectionEnd(lines, header);
    const size_t at = findKey(lines, header, end, k);
    if (value == nullptr) {
      if (at == std::string::npos) return true;
      lines.erase(lines.begin() + static_cast<long>(at));
    } else if (at != std::string::npos) {
      // Keep the key as the file spells it; only the value changes.
      lines[at] = std::string(classify(lines[at]).name) + "=" + value;
    } else {
      // A new key goes after the section's last non-blank line, so blank
      // lines that separate sections stay where they are.
      size_t insert = end;
      while (insert > header + 1 && trim(lines[insert - 1]).empty()) --insert;
      lines.insert(lines.begin() + static_cast<long>(insert), std::string(k) + "=" + value);
    }
  }

  const char* eol = text.crlf ? "\r\n" : "\n";
  std::string out = text.bom ? std::string(Utf8Bom) : std::string();
  for (const auto& line : lines) out += line + eol;
  return replaceFile(path, out);
}

}  // namespace win32
