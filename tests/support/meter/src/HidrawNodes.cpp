/*
 * Serves hidraw-like files through a low-level FUSE session that runs on a thread of its own. The
 * test side registers nodes with add(), pushes input reports with send() and takes devices away
 * with disconnect(). The FUSE callbacks turn each open into a Reader with its own queue. A read
 * takes the next queued report; a blocking read with nothing queued is parked until send() or
 * disconnect() answers it. Each write goes to the output handler. The callbacks and public methods
 * share the nodes and readers maps under one mutex, and the callbacks release it before a handler
 * runs. Built without libfuse3, the constructor throws instead.
 */
#include "HidrawNodes.h"

#include <stdexcept>

#ifdef METERSIM_HAVE_FUSE

// Selects the libfuse 3.5 low-level API; it must come before fuse_lowlevel.h is included.
#define FUSE_USE_VERSION 35
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace metersim {
namespace {

// Taken before main, while the process still has its one thread: mounts
// made in a mount namespace of its own vanish with the process, even when
// it is killed. Without the right to one, mounts are made where the
// process stands and stale ones are swept later.
[[maybe_unused]] const bool ownMountNamespace = [] {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  // What is mounted here is not seen outside.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

constexpr fuse_ino_t kRoot = FUSE_ROOT_ID;
// Inode 1 is the root folder, so node 0 is inode 2, node 1 is inode 3, and so on; nodeAt() undoes
// this.
fuse_ino_t inodeOf(int node) { return static_cast<fuse_ino_t>(node) + 2; }

// One open handle, keyed in State::readers by the id given as its FUSE file handle; it sees only
// reports sent after it opened.
struct Reader {
  int node = 0;
  bool nonBlocking = false;
  std::deque<std::vector<uint8_t>> queue;
  std::deque<std::pair<fuse_req_t, size_t>> parked;  // reads waiting for a report
  // A one-shot poll wakeup: notify() fires it and drops it, and the next poll call registers a new
  // one.
  fuse_pollhandle* poll = nullptr;
};

struct NodeFile {
  std::string name;
  HidrawIdentity identity;
  // Cleared by disconnect() and never set again by this code. An absent node no longer resolves by
  // name, but handles already open keep working on it.
  bool present = true;
};

}  // namespace

// Shared by the serving thread and the test thread; mutex guards nodes, readers and nextReader.
struct HidrawNodes::State {
  std::string mountPoint;
  OutputHandler output;
  TakenHandler taken;
  fuse_session* session = nullptr;
  std::thread loop;
  // A pipe whose read end serveLoop() watches beside the FUSE device; the destructor writes a byte
  // to it to end the loop.
  int wake[2] = {-1, -1};

  mutable std::mutex mutex;
  std::map<int, NodeFile> nodes;
  std::map<uint64_t, Reader> readers;
  // Handle ids start at 1 and only grow, so a released id is never given to a later open.
  uint64_t nextReader = 1;

  static State& of(fuse_req_t req) { return *static_cast<State*>(fuse_req_userdata(req)); }

  // Null for the root inode, for inode 0 and for a number no add() registered; the caller must
  // hold the mutex.
  NodeFile* nodeAt(fuse_ino_t ino) {
    if (ino < 2) return nullptr;
    const auto it = nodes.find(static_cast<int>(ino - 2));
    return it == nodes.end() ? nullptr : &it->second;
  }

  // Answers the handle's waiting reads from its queue, or with EIO once the
  // device is gone and the queue empty.
  void serve(Reader& r) {
    while (!r.parked.empty()) {
      const auto [req, size] = r.parked.front();
      if (!r.queue.empty()) {
        const std::vector<uint8_t>& report = r.queue.front();
        fuse_reply_buf(req, reinterpret_cast<const char*>(report.data()), std::min(size, report.size()));
        r.queue.pop_front();
      } else if (!nodes.at(r.node).present) {
        fuse_reply_err(req, EIO);
      } else {
        break;
      }
      r.parked.pop_front();
    }
  }

  // Called after a report is queued or the device goes away, so that a caller blocked in poll
  // re-polls and sees the new state.
  static void notify(Reader& r) {
    if (!r.poll) return;
    fuse_lowlevel_notify_poll(r.poll);
    fuse_pollhandle_destroy(r.poll);
    r.poll = nullptr;
  }

  // Blocks in poll on both descriptors. A byte on the wake pipe, an error or hang-up on the
  // session, or a receive returning 0 or less ends the loop. The same buffer is reused for every
  // request and freed once at the end.
  void serveLoop() {
    fuse_buf buffer{};
    for (;;) {
      pollfd fds[2] = {{fuse_session_fd(session), POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[1].revents) break;
      if (fds[0].revents & POLLIN) {
        const int got = fuse_session_receive_buf(session, &buffer);
        if (got == -EINTR || got == -EAGAIN) continue;
        if (got <= 0) break;
        fuse_session_process_buf(session, &buffer);
      } else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        break;
      }
    }
    std::free(buffer.mem);
  }
};

namespace {

using State = HidrawNodes::State;

// Nodes are regular files readable and writable by their owner alone, owned by the test process's
// user, with size 0, as non-seekable files read one report at a time need no size.
struct stat attributesOf(fuse_ino_t ino) {
  struct stat st{};
  st.st_ino = ino;
  st.st_mode = ino == kRoot ? S_IFDIR | 0755 : S_IFREG | 0600;
  st.st_nlink = ino == kRoot ? 2 : 1;
  st.st_uid = ::getuid();
  st.st_gid = ::getgid();
  return st;
}

// Only present nodes match, so after disconnect() a lookup by name gets ENOENT.
void lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  if (parent == kRoot) {
    for (const auto& [number, node] : s.nodes) {
      if (node.present && node.name == name) {
        fuse_entry_param entry{};
        entry.ino = inodeOf(number);
        entry.attr = attributesOf(entry.ino);
        lock.unlock();
        fuse_reply_entry(req, &entry);  // no caching: an unplugged node goes at once
        return;
      }
    }
  }
  lock.unlock();
  fuse_reply_err(req, ENOENT);
}

// Checks only that the node was ever added, not that it is present, so a handle on an unplugged
// node can still be stat'ed. The zero timeout keeps the kernel from caching the attributes.
void getattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  if (ino != kRoot && !s.nodeAt(ino)) {
    lock.unlock();
    fuse_reply_err(req, ENOENT);
    return;
  }
  lock.unlock();
  const struct stat st = attributesOf(ino);
  fuse_reply_attr(req, &st, 0);
}

// The root gives EISDIR, and a node never added or already gone gives ENODEV. Otherwise a new
// Reader with an empty queue is made, and its id becomes the handle.
void open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  if (ino == kRoot) {
    lock.unlock();
    fuse_reply_err(req, EISDIR);
    return;
  }
  NodeFile* node = s.nodeAt(ino);
  if (!node || !node->present) {
    lock.unlock();
    fuse_reply_err(req, ENODEV);
    return;
  }
  const uint64_t id = s.nextReader++;
  Reader& r = s.readers[id];
  r.node = static_cast<int>(ino - 2);
  // Taken from the flags at open time and kept for the handle's life.
  r.nonBlocking = fi->flags & O_NONBLOCK;
  lock.unlock();
  fi->fh = id;
  fi->direct_io = 1;  // every read reaches us: one report per read
  fi->nonseekable = 1;
  fuse_reply_open(req, fi);
}

// With an empty queue: EIO once the device is gone, EAGAIN for a non-blocking handle, and
// otherwise the request is parked. It is answered later by send() or disconnect() through serve(),
// or with EIO by release() or the destructor.
void read(fuse_req_t req, fuse_ino_t, size_t size, off_t, fuse_file_info* fi) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  Reader& r = s.readers.at(fi->fh);
  const int node = r.node;
  if (r.queue.empty()) {
    if (!s.nodes.at(node).present) {
      lock.unlock();
      fuse_reply_err(req, EIO);
    } else if (r.nonBlocking) {
      lock.unlock();
      fuse_reply_err(req, EAGAIN);
    } else {
      r.parked.emplace_back(req, size);  // until a report comes
    }
    return;
  }
  std::vector<uint8_t> report = std::move(r.queue.front());
  r.queue.pop_front();
  lock.unlock();
  // The device may send on before the reader polls again.
  if (s.taken) s.taken(node);
  // As hidraw: a buffer too short for the report gets its start only.
  fuse_reply_buf(req, reinterpret_cast<const char*>(report.data()), std::min(size, report.size()));
}

// A write on a gone device fails with ENODEV. Otherwise the whole buffer is handed on as one
// report, and the full size is reported written.
void write(fuse_req_t req, fuse_ino_t, const char* buffer, size_t size, off_t, fuse_file_info* fi) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  const int node = s.readers.at(fi->fh).node;
  const bool present = s.nodes.at(node).present;
  lock.unlock();
  if (!present) {
    fuse_reply_err(req, ENODEV);
    return;
  }
  // The device has the report, and may have answered, when the write returns.
  if (s.output) s.output(node, std::vector<uint8_t>(buffer, buffer + size));
  fuse_reply_write(req, size);
}

// A new poll handle replaces and frees any earlier one. The events reflect the state now: readable
// with a report queued, error and hang-up once the device is gone.
void poll(fuse_req_t req, fuse_ino_t, fuse_file_info* fi, fuse_pollhandle* handle) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  Reader& r = s.readers.at(fi->fh);
  if (handle) {
    if (r.poll) fuse_pollhandle_destroy(r.poll);
    r.poll = handle;
  }
  unsigned events = POLLOUT | POLLWRNORM;  // hidraw is always writable
  if (!r.queue.empty()) events |= POLLIN | POLLRDNORM;
  if (!s.nodes.at(r.node).present) events |= POLLERR | POLLHUP;
  lock.unlock();
  fuse_reply_poll(req, events);
}

// A node that does not answer ioctls, or a 32-bit compat call, gets ENOTTY before presence is
// checked; only then does an absent device give ENODEV.
void ioctl(fuse_req_t req, fuse_ino_t ino, unsigned int cmd, void*, fuse_file_info*, unsigned flags, const void*,
           size_t, size_t outSize) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  const NodeFile* node = s.nodeAt(ino);
  if (!node || !node->identity.answersIoctls || (flags & FUSE_IOCTL_COMPAT)) {
    lock.unlock();
    fuse_reply_err(req, ENOTTY);
    return;
  }
  if (!node->present) {
    lock.unlock();
    fuse_reply_err(req, ENODEV);
    return;
  }
  const HidrawIdentity identity = node->identity;
  lock.unlock();
  const std::vector<uint8_t>& descriptor = identity.reportDescriptor;
  if (cmd == static_cast<unsigned>(HIDIOCGRDESCSIZE)) {
    const int size = static_cast<int>(descriptor.size());
    fuse_reply_ioctl(req, 0, &size, sizeof size);
  } else if (cmd == static_cast<unsigned>(HIDIOCGRDESC)) {
    // FUSE passes no input to an ioctl that only reads, so the caller's size
    // field is not seen: the whole descriptor goes back with its size.
    auto desc = std::make_unique<hidraw_report_descriptor>();
    desc->size = static_cast<uint32_t>(std::min<size_t>(descriptor.size(), HID_MAX_DESCRIPTOR_SIZE));
    std::memcpy(desc->value, descriptor.data(), desc->size);
    fuse_reply_ioctl(req, 0, desc.get(), std::min(outSize, sizeof *desc));
  } else if (cmd == static_cast<unsigned>(HIDIOCGRAWINFO)) {
    hidraw_devinfo info{};
    info.bustype = BUS_USB;
    // The hidraw_devinfo fields are signed 16-bit, so the casts keep the bits: a vendor of 0x8000
    // arrives as -32768 and reads back as 0x8000 unsigned.
    info.vendor = static_cast<int16_t>(identity.vendorId);
    info.product = static_cast<int16_t>(identity.productId);
    fuse_reply_ioctl(req, 0, &info, sizeof info);
  } else {
    fuse_reply_err(req, ENOTTY);
  }
}

// Nothing is buffered on a handle, so flushing always succeeds.
void flush(fuse_req_t req, fuse_ino_t, fuse_file_info*) { fuse_reply_err(req, 0); }

// Reads still parked on the handle get EIO, and its pending poll handle is freed. After the erase,
// send() no longer queues for it and room() no longer counts it.
void release(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  State& s = State::of(req);
  std::unique_lock lock(s.mutex);
  if (auto it = s.readers.find(fi->fh); it != s.readers.end()) {
    if (it->second.poll) fuse_pollhandle_destroy(it->second.poll);
    for (const auto& [parked, size] : it->second.parked) fuse_reply_err(parked, EIO);
    s.readers.erase(it);
  }
  lock.unlock();
  fuse_reply_err(req, 0);
}

// Only these callbacks are filled in; libfuse answers any other operation itself.
const fuse_lowlevel_ops kOperations = [] {
  fuse_lowlevel_ops ops{};
  ops.lookup = lookup;
  ops.getattr = getattr;
  ops.open = open;
  ops.read = read;
  ops.write = write;
  ops.flush = flush;
  ops.release = release;
  ops.ioctl = ioctl;
  ops.poll = poll;
  return ops;
}();

}  // namespace

HidrawNodes::HidrawNodes(std::string mountPoint, OutputHandler output, TakenHandler taken)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.mountPoint = std::move(mountPoint);
  s.output = std::move(output);
  s.taken = std::move(taken);

  // Opening /dev/fuse once first turns a missing device or a denied permission into an exception
  // that carries the system's reason.
  const int probe = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (probe < 0) throw std::runtime_error(std::string("/dev/fuse: ") + std::strerror(errno));
  ::close(probe);

  const char* argv[] = {"metersim", "-o", "fsname=metersim,subtype=metersim"};
  fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(argv));
  // The State is passed as user data, which is how State::of() finds it in every callback.
  s.session = fuse_session_new(&args, &kOperations, sizeof kOperations, &s);
  fuse_opt_free_args(&args);
  if (!s.session) throw std::runtime_error("cannot start a FUSE session");
  if (fuse_session_mount(s.session, s.mountPoint.c_str()) != 0) {
    fuse_session_destroy(s.session);
    throw std::runtime_error("cannot mount a FUSE file system at " + s.mountPoint);
  }
  if (::pipe2(s.wake, O_CLOEXEC) != 0) {
    fuse_session_unmount(s.session);
    fuse_session_destroy(s.session);
    throw std::runtime_error("pipe2 failed");
  }
  // Started last, so each earlier failure can undo only what was set up before it. The capture by
  // reference holds because the State is owned by state_ and does not move.
  s.loop = std::thread([&s] { s.serveLoop(); });
}

HidrawNodes::~HidrawNodes() {
  State& s = *state_;
  // The loop is joined before the parked reads are answered, so no callback runs while the
  // destructor touches the readers.
  const char stop = 1;
  [[maybe_unused]] const ssize_t n = ::write(s.wake[1], &stop, 1);
  s.loop.join();
  {
    std::lock_guard lock(s.mutex);
    for (auto& [id, r] : s.readers) {
      for (const auto& [req, size] : r.parked) fuse_reply_err(req, EIO);
      r.parked.clear();
      if (r.poll) fuse_pollhandle_destroy(r.poll);
      r.poll = nullptr;
    }
  }
  // Closing the session's device ends the connection, so nothing can wait
  // on the file system any more; the mount goes with it.
  fuse_session_unmount(s.session);
  fuse_session_destroy(s.session);
  ::close(s.wake[0]);
  ::close(s.wake[1]);
}

// Adding a number again renames the file and replaces its identity, but keeps its presence, so
// re-adding a disconnected node leaves it absent.
std::string HidrawNodes::add(int node, HidrawIdentity identity) {
  std::lock_guard lock(state_->mutex);
  NodeFile& n = state_->nodes[node];
  n.name = "hidraw" + std::to_string(node);
  n.identity = std::move(identity);
  return state_->mountPoint + "/" + n.name;
}

// Each handle of the node gets its own copy. A handle whose queue already holds kHidrawQueueLimit
// reports loses this one. A queued report then goes at once to a parked read, and any poll waiter
// is woken.
void HidrawNodes::send(int node, std::vector<uint8_t> report) {
  std::lock_guard lock(state_->mutex);
  for (auto& [id, r] : state_->readers) {
    if (r.node != node || r.queue.size() >= kHidrawQueueLimit) continue;  // a full queue drops it
    r.queue.push_back(report);
    state_->serve(r);
    State::notify(r);
  }
}

// With handles holding 10 and 63 reports, the room is min(53, 0) = 0. With no handle open on the
// node, it is the full kHidrawQueueLimit, 63.
size_t HidrawNodes::room(int node) const {
  std::lock_guard lock(state_->mutex);
  size_t room = kHidrawQueueLimit;
  for (const auto& [id, r] : state_->readers)
    if (r.node == node) room = std::min(room, kHidrawQueueLimit - r.queue.size());
  return room;
}

bool HidrawNodes::drained(int node) const {
  std::lock_guard lock(state_->mutex);
  for (const auto& [id, r] : state_->readers)
    if (r.node == node && !r.queue.empty()) return false;
  return true;
}

// Unknown numbers are ignored. Parked reads first get whatever was already queued, then EIO; poll
// waiters are woken and see an error and a hang-up.
void HidrawNodes::disconnect(int node) {
  std::lock_guard lock(state_->mutex);
  const auto it = state_->nodes.find(node);
  if (it == state_->nodes.end()) return;
  it->second.present = false;
  for (auto& [id, r] : state_->readers) {
    if (r.node != node) continue;
    state_->serve(r);
    State::notify(r);
  }
}

}  // namespace metersim

#else  // built without libfuse3

namespace metersim {

// The only constructor throws, so no HidrawNodes exists in this build and the member stubs below
// never run.
struct HidrawNodes::State {};

HidrawNodes::HidrawNodes(std::string, OutputHandler, TakenHandler) {
  throw std::runtime_error("built without libfuse3 (install libfuse3-dev and configure again)");
}
HidrawNodes::~HidrawNodes() = default;
std::string HidrawNodes::add(int, HidrawIdentity) { return {}; }
void HidrawNodes::send(int, std::vector<uint8_t>) {}
size_t HidrawNodes::room(int) const { return 0; }
bool HidrawNodes::drained(int) const { return true; }
void HidrawNodes::disconnect(int) {}

}  // namespace metersim

#endif
