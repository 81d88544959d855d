#pragma once
// Profile (initialisation) files: "[section]" lines and "key=value" lines.
// Section and key names match without regard to ASCII case; values are
// byte texts (the program keeps them UTF-8).

#include <cstdint>

namespace win32 {

using DWORD = std::uint32_t;

// Copies the value of key in section of the file at path into buffer, at most
// size - 1 bytes followed by a NUL, and returns the number of bytes copied
// (without the NUL). A missing file, section or key copies def instead (an
// empty text when def is null). Blanks around the value are dropped, and so
// is one pair of enclosing quotes. A null section or key yields def: listing
// names is not supported. Nothing is copied when buffer is null or size is 0.
// A path that names no regular file (a pipe, a device, a folder) reads as a
// missing file: it is not opened, so a read never waits. So does a file of
// more than 64 KiB, which is no settings file.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* def,
                               char* buffer, DWORD size, const char* path);

// Stores value under key in section of the file at path, creating the file,
// the section and the key when they are missing and replacing an existing
// value; every other line of the file is kept as it stands. A null value
// removes the key, a null key removes the whole section. Returns false when
// the file cannot be read or written, when the path names no regular file
// (which stays as it is), or when a name or value would break the line
// format (a line break, "=" in a key, "]" in a section name), and for a
// file of more than 64 KiB. The file is only ever replaced whole, through a
// temporary beside it: a failed write leaves it as it was, a link is
// replaced by the new file and its target stays as it was, and a folder
// that takes no new file takes no write.
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* path);

}  // namespace win32
