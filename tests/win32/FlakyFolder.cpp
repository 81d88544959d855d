/*
 * Serves a flat in-memory folder to the kernel through the low-level FUSE interface, so tests can
 * make close() fail on a real path. The constructor makes a temporary mount point, mounts a
 * session whose handlers all reach one State through the request userdata, and starts a thread
 * running serveLoop; the destructor wakes that loop through a pipe, joins it, then unmounts. State
 * keeps names, inodes and open handles under one mutex, taken both by the handlers on the loop
 * thread and by files(), put() and failFlushOfWrites() on the test's thread. Without
 * FLAKY_HAVE_FUSE a second set of definitions keeps the interface, does nothing and reports why.
 */
#include "FlakyFolder.h"

#ifdef FLAKY_HAVE_FUSE

// Must be defined before fuse_lowlevel.h is included, which reads it to pick the API level.
#define FUSE_USE_VERSION 35
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

namespace testing_flaky {
namespace {

// Taken before main, while the process still has its one thread: mounts
// made in a mount namespace of its own vanish with the process, even when
// it is killed.
[[maybe_unused]] const bool ownMountNamespace = [] {
  // Creating a mount namespace needs privilege; without it this is false and mounts stay in the
  // shared namespace.
  if (::unshare(CLONE_NEWNS) != 0) return false;
  // Marks every mount private so the FUSE mount made later does not propagate back to the parent
  // namespace.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

// One file: its contents and its permission bits, without the file type.
struct Node {
  std::string bytes;
  mode_t mode = 0644;
};

}  // namespace

struct FlakyFolder::State {
  fuse_session* session = nullptr;
  std::thread loop;
  int wake[2] = {-1, -1};

  std::mutex mutex;
  std::map<std::string, fuse_ino_t> names;  // the folder's entries
  std::map<fuse_ino_t, Node> nodes;
  // Starts at 2 because 1 is FUSE_ROOT_ID, the folder itself; put() also relies on 0 never being
  // an inode.
  fuse_ino_t nextIno = 2;
  std::map<uint64_t, bool> handles;  // open files: opened for writing?
  uint64_t nextHandle = 1;
  // Set by failFlushOfWrites and never cleared.
  bool failWrites = false;
  std::function<void()> onFailedFlush;

  static State& of(fuse_req_t req) { return *static_cast<State*>(fuse_req_userdata(req)); }

  // The root is a directory; any other inode must be in nodes, since at() throws otherwise, so
  // callers check first.
  struct stat attributes(fuse_ino_t ino) {
    struct stat st {};
    st.st_ino = ino;
    st.st_uid = ::getuid();
    st.st_gid = ::getgid();
    if (ino == FUSE_ROOT_ID) {
      st.st_mode = S_IFDIR | 0755;
      st.st_nlink = 2;
    } else {
      const Node& n = nodes.at(ino);
      st.st_mode = S_IFREG | n.mode;
      st.st_nlink = 1;
      st.st_size = static_cast<off_t>(n.bytes.size());
    }
    return st;
  }

  fuse_entry_param entry(fuse_ino_t ino) {
    fuse_entry_param e{};
    e.ino = ino;
    e.attr = attributes(ino);
    return e;  // no caching: every step asks the file system
  }

  // Records whether the access mode allows writing: O_WRONLY and O_RDWR give true, O_RDONLY false.
  uint64_t openHandle(int flags) {
    const uint64_t h = nextHandle++;
    handles[h] = (flags & O_ACCMODE) != O_RDONLY;
    return h;
  }

  // Waits on the session descriptor and the wake pipe together; a byte on the pipe, a poll error
  // other than EINTR, or an error or hangup on the session ends the loop.
  void serveLoop() {
    fuse_buf buffer{};
    for (;;) {
      pollfd fds[2] = {{fuse_session_fd(session), POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      // Checked before the session so a stop request wins even when a request is also pending.
      if (fds[1].revents) break;
      if (fds[0].revents & POLLIN) {
        const int got = fuse_session_receive_buf(session, &buffer);
        // Interrupted receives retry; zero or any other negative result ends the loop.
        if (got == -EINTR || got == -EAGAIN) continue;
        if (got <= 0) break;
        fuse_session_process_buf(session, &buffer);
      } else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        break;
      }
    }
    // buffer.mem is reused across receives and freed once, here.
    std::free(buffer.mem);
  }
};

namespace {

using State = FlakyFolder::State;

// Only names directly in the root exist; every other lookup is ENOENT. Like every handler, it
// drops the mutex before replying.
void lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  const auto it = s.names.find(name);
  if (parent != FUSE_ROOT_ID || it == s.names.end()) {
    lock.unlock();
    fuse_reply_err(req, ENOENT);
    return;
  }
  const fuse_entry_param e = s.entry(it->second);
  lock.unlock();
  fuse_reply_entry(req, &e);
}

void getattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  if (ino != FUSE_ROOT_ID && !s.nodes.count(ino)) {
    lock.unlock();
    fuse_reply_err(req, ENOENT);
    return;
  }
  const struct stat st = s.attributes(ino);
  lock.unlock();
  fuse_reply_attr(req, &st, 0);
}

// Only mode and size are applied; other requested changes are ignored and the current attributes
// returned. The root itself cannot be changed.
void setattr(fuse_req_t req, fuse_ino_t ino, struct stat* attr, int toSet, fuse_file_info*) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  if (!s.nodes.count(ino)) {
    lock.unlock();
    fuse_reply_err(req, ino == FUSE_ROOT_ID ? EPERM : ENOENT);
    return;
  }
  Node& n = s.nodes.at(ino);
  if (toSet & FUSE_SET_ATTR_MODE) n.mode = attr->st_mode & 07777;
  // Growing pads with zero bytes, shrinking cuts.
  if (toSet & FUSE_SET_ATTR_SIZE) n.bytes.resize(static_cast<size_t>(attr->st_size));
  const struct stat st = s.attributes(ino);
  lock.unlock();
  fuse_reply_attr(req, &st, 0);
}

// An existing name is reopened rather than replaced and keeps its mode; O_TRUNC then empties it.
void create(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode, fuse_file_info* fi) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  if (parent != FUSE_ROOT_ID) {
    lock.unlock();
    fuse_reply_err(req, ENOENT);
    return;
  }
  fuse_ino_t ino = 0;
  if (const auto it = s.names.find(name); it != s.names.end()) {
    ino = it->second;
  } else {
    ino = s.nextIno++;
    s.nodes[ino].mode = mode & 07777;
    s.names[name] = ino;
  }
  if (fi->flags & O_TRUNC) s.nodes.at(ino).bytes.clear();
  fi->fh = s.openHandle(fi->flags);
  // Direct I/O keeps the kernel from caching pages, so every read and write reaches these
  // handlers.
  fi->direct_io = 1;
  const fuse_entry_param e = s.entry(ino);
  lock.unlock();
  fuse_reply_create(req, &e, fi);
}

void open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  if (!s.nodes.count(ino)) {
    lock.unlock();
    fuse_reply_err(req, ino == FUSE_ROOT_ID ? EISDIR : ENOENT);
    return;
  }
  if (fi->flags & O_TRUNC) s.nodes.at(ino).bytes.clear();
  fi->fh = s.openHandle(fi->flags);
  fi->direct_io = 1;
  lock.unlock();
  fuse_reply_open(req, fi);
}

void read(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off, fuse_file_info*) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  const std::string& bytes = s.nodes.at(ino).bytes;
  // An offset at or past the end reads nothing; substr shortens a read that runs past the end.
  const std::string part = static_cast<size_t>(off) < bytes.size() ? bytes.substr(static_cast<size_t>(off), size) : "";
  lock.unlock();
  fuse_reply_buf(req, part.data(), part.size());
}

void write(fuse_req_t req, fuse_ino_t ino, const char* buffer, size_t size, off_t off, fuse_file_info*) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  std::string& bytes = s.nodes.at(ino).bytes;
  // A write past the end first pads with zero bytes: 2 bytes at offset 5 into a 3-byte file grow
  // it to 7, leaving bytes 3 and 4 zero.
  if (bytes.size() < static_cast<size_t>(off) + size) bytes.resize(static_cast<size_t>(off) + size);
  bytes.replace(static_cast<size_t>(off), size, buffer, size);
  lock.unlock();
  fuse_reply_write(req, size);
}

// The kernel sends a flush on each close(). Only handles opened for writing fail, and only after
// failFlushOfWrites.
void flush(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  // operator[] gives false for a handle not in the map, so such a flush succeeds.
  const bool fail = s.failWrites && s.handles[fi->fh];
  const std::function<void()> hook = fail ? s.onFailedFlush : nullptr;
  // The hook runs without the mutex, so it may call files() or put() without deadlocking on the
  // non-recursive mutex.
  lock.unlock();
  // Runs before the reply, while the caller's close() is still blocked.
  if (hook) hook();
  fuse_reply_err(req, fail ? EIO : 0);
}

void release(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  State& s = State::of(req);
  {
    std::lock_guard lock(s.mutex);
    s.handles.erase(fi->fh);
  }
  fuse_reply_err(req, 0);
}

// Removes the name only; the node stays in nodes but no longer shows in files().
void unlink(fuse_req_t req, fuse_ino_t parent, const char* name) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  const bool found = parent == FUSE_ROOT_ID && s.names.erase(name) == 1;
  lock.unlock();
  fuse_reply_err(req, found ? 0 : ENOENT);
}

void rename(fuse_req_t req, fuse_ino_t parent, const char* name, fuse_ino_t newParent, const char* newName,
            unsigned flags) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  const auto it = s.names.find(name);
  // Any rename flag is refused with EINVAL; an existing newName is overwritten by the move.
  if (parent != FUSE_ROOT_ID || newParent != FUSE_ROOT_ID || it == s.names.end() || flags != 0) {
    lock.unlock();
    fuse_reply_err(req, flags != 0 ? EINVAL : ENOENT);
    return;
  }
  const fuse_ino_t ino = it->second;
  s.names.erase(it);
  s.names[newName] = ino;
  lock.unlock();
  fuse_reply_err(req, 0);
}

const fuse_lowlevel_ops kOperations = [] {
  fuse_lowlevel_ops ops{};
  ops.lookup = lookup;
  ops.getattr = getattr;
  ops.setattr = setattr;
  ops.create = create;
  ops.open = open;
  ops.read = read;
  ops.write = write;
  ops.flush = flush;
  ops.release = release;
  ops.unlink = unlink;
  ops.rename = rename;
  return ops;
}();

}  // namespace

// Every failing step stores a reason in why_ and returns early, leaving session null so the
// destructor only removes the directory.
FlakyFolder::FlakyFolder() : state_(std::make_unique<State>()) {
  // mkdtemp replaces the six X characters in place to make a unique directory.
  std::string pattern = (std::filesystem::temp_directory_path() / "tensiwin-flaky-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    why_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  mountPoint_ = pattern;
  State& s = *state_;
  // Opened and closed at once only to give a clear reason when /dev/fuse cannot be used.
  const int probe = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (probe < 0) {
    why_ = std::string("/dev/fuse: ") + std::strerror(errno);
    return;
  }
  ::close(probe);
  const char* argv[] = {"flaky", "-o", "fsname=flaky,subtype=flaky"};
  fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(argv));
  // &s becomes the userdata every handler gets back through State::of.
  s.session = fuse_session_new(&args, &kOperations, sizeof kOperations, &s);
  fuse_opt_free_args(&args);
  if (!s.session) {
    why_ = "cannot start a FUSE session";
    return;
  }
  if (fuse_session_mount(s.session, mountPoint_.c_str()) != 0) {
    fuse_session_destroy(s.session);
    s.session = nullptr;
    why_ = "cannot mount a FUSE file system at " + mountPoint_;
    return;
  }
  // Made after mounting; on failure the mount is undone before returning.
  if (::pipe2(s.wake, O_CLOEXEC) != 0) {
    fuse_session_unmount(s.session);
    fuse_session_destroy(s.session);
    s.session = nullptr;
    why_ = "pipe2 failed";
    return;
  }
  // The thread holds a reference to State, which lives until state_ is destroyed after the
  // destructor has joined the thread.
  s.loop = std::thread([&s] { s.serveLoop(); });
}

// The loop must be stopped and joined before the session is unmounted and destroyed, since it
// still uses the session.
FlakyFolder::~FlakyFolder() {
  State& s = *state_;
  if (s.session) {
    const char stop = 1;
    [[maybe_unused]] const ssize_t n = ::write(s.wake[1], &stop, 1);
    s.loop.join();
    fuse_session_unmount(s.session);
    fuse_session_destroy(s.session);
    ::close(s.wake[0]);
    ::close(s.wake[1]);
  }
  // Empty when mkdtemp failed, so nothing is removed then.
  if (!mountPoint_.empty()) ::rmdir(mountPoint_.c_str());
}

// Applies to flushes that read the state after this returns; flush copies the hook under the same
// mutex.
void FlakyFolder::failFlushOfWrites(std::function<void()> onFailedFlush) {
  std::lock_guard lock(state_->mutex);
  state_->failWrites = true;
  state_->onFailedFlush = std::move(onFailedFlush);
}

// Copies the contents under the mutex, so later requests do not change the result.
std::map<std::string, std::string> FlakyFolder::files() const {
  std::lock_guard lock(state_->mutex);
  std::map<std::string, std::string> all;
  for (const auto& [name, ino] : state_->names) all[name] = state_->nodes.at(ino).bytes;
  return all;
}

// A new name maps to 0 through operator[], which is never an inode, so one is allocated; an
// existing file keeps its inode and mode and gets the new bytes.
void FlakyFolder::put(const std::string& name, const std::string& bytes) {
  std::lock_guard lock(state_->mutex);
  fuse_ino_t& ino = state_->names[name];
  if (!ino) ino = state_->nextIno++;
  state_->nodes[ino].bytes = bytes;
}

}  // namespace testing_flaky

#else

namespace testing_flaky {

// Without FLAKY_HAVE_FUSE every call does nothing, files() is empty and unavailable() gives the
// reason below.
struct FlakyFolder::State {};

FlakyFolder::FlakyFolder() : why_("libfuse3 was not found when the tests were built") {}
FlakyFolder::~FlakyFolder() = default;
void FlakyFolder::failFlushOfWrites(std::function<void()>) {}
std::map<std::string, std::string> FlakyFolder::files() const { return {}; }
void FlakyFolder::put(const std::string&, const std::string&) {}

}  // namespace testing_flaky

#endif
