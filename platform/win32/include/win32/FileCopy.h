#pragma once
// Whole-file copy with the kernel32 contract.

namespace win32 {

// Copies the file at from to to, replacing an existing target unless
// failIfExists is set. Returns false when the source cannot be read, the
// target exists and must not be replaced, or the target cannot be written.
bool CopyFileA(const char* from, const char* to, bool failIfExists);

}  // namespace win32
