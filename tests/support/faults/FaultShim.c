// Loaded before the C library (LD_PRELOAD) into a test's child process,
// this makes the file system misbehave the way a failing disk does, for
// one file only:
//   TENSIWIN_FAIL_READS_OF=<file name>, TENSIWIN_FAIL_READS_FROM=<offset>:
//     a read of that file that reaches the offset or beyond fails with EIO;
//   TENSIWIN_FAIL_RENAME_TO=<file name>: a rename onto that name fails
//     with EIO.
// File names are compared without their folder. And it tells what a power
// cut would find: with TENSIWIN_TRACE_SYNCS=<log file> every removal of a
// file ("unlink <name>") and every sync of a file ("sync <name>") or of a
// folder ("sync-folder <path>") is appended to the log as it happens.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static const char* baseName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

static int isFailingFile(int fd) {
  const char* name = getenv("TENSIWIN_FAIL_READS_OF");
  if (!name || !*name) return 0;
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = '\0';
  return strcmp(baseName(target), name) == 0;
}

// Whether a read of count bytes at offset of fd is to fail.
static int failsRead(int fd, off_t offset, size_t count) {
  const char* from = getenv("TENSIWIN_FAIL_READS_FROM");
  if (!from || count == 0 || !isFailingFile(fd)) return 0;
  const long long first = atoll(from);
  return (long long)offset + (long long)count > first;
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
  if (failsRead(fd, offset, count)) {
    errno = EIO;
    return -1;
  }
  return NEXT(pread)(fd, buf, count, offset);
}

ssize_t pread64(int fd, void* buf, size_t count, off64_t offset) {
  if (failsRead(fd, (off_t)offset, count)) {
    errno = EIO;
    return -1;
  }
  return NEXT(pread64)(fd, buf, count, offset);
}

ssize_t read(int fd, void* buf, size_t count) {
  const char* from = getenv("TENSIWIN_FAIL_READS_FROM");
  if (from) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= 0 && failsRead(fd, at, count)) {
      errno = EIO;
      return -1;
    }
  }
  return NEXT(read)(fd, buf, count);
}

static int failsRename(const char* to) {
  const char* name = getenv("TENSIWIN_FAIL_RENAME_TO");
  return name && *name && to && strcmp(baseName(to), name) == 0;
}

int rename(const char* from, const char* to) {
  if (failsRename(to)) {
    errno = EIO;
    return -1;
  }
  return NEXT(rename)(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  if (failsRename(to)) {
    errno = EIO;
    return -1;
  }
  return NEXT(renameat)(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  if (failsRename(to)) {
    errno = EIO;
    return -1;
  }
  return NEXT(renameat2)(fromDir, from, toDir, to, flags);
}

static void trace(const char* what, const char* name) {
  const char* log = getenv("TENSIWIN_TRACE_SYNCS");
  if (!log || !*log) return;
  char line[PATH_MAX + 32];
  const int n = snprintf(line, sizeof line, "%s %s\n", what, name);
  if (n <= 0) return;
  const int saved = errno;
  const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ssize_t ignored = write(fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
    (void)ignored;
    close(fd);
  }
  errno = saved;
}

static void traceSync(int fd) {
  if (!getenv("TENSIWIN_TRACE_SYNCS")) return;
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return;
  target[n] = '\0';
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    trace("sync-folder", target);
  else
    trace("sync", baseName(target));
}

int fsync(int fd) {
  const int rc = NEXT(fsync)(fd);
  if (rc == 0) traceSync(fd);
  return rc;
}

int fdatasync(int fd) {
  const int rc = NEXT(fdatasync)(fd);
  if (rc == 0) traceSync(fd);
  return rc;
}

int unlink(const char* path) {
  const int rc = NEXT(unlink)(path);
  if (rc == 0) trace("unlink", baseName(path));
  return rc;
}

int unlinkat(int dir, const char* path, int flags) {
  const int rc = NEXT(unlinkat)(dir, path, flags);
  if (rc == 0) trace("unlink", baseName(path));
  return rc;
}
