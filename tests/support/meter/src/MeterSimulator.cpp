/*
 * Simulates HID devices for tests inside a private temporary folder laid out like sysfs and /dev.
 * Each device gets a sysfs entry and a node, which is a pseudo-terminal, a FUSE node served by
 * HidrawNodes, a folder or a dangling link. A meter answers each command byte from its MeterImage,
 * possibly altered by a queued FaultPlan, and the answer's packets go into pending. pump() hands
 * them to FUSE readers from the HidrawNodes callbacks, while run(), on the thread start() begins,
 * reads commands from and writes answers to each pseudo-terminal. All of this state sits behind
 * State's one mutex; the wake pipe ends run()'s poll early and changed wakes callers waiting for
 * output reports.
 */
#include "metersim/MeterSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "HidrawNodes.h"

namespace fs = std::filesystem;

namespace metersim {
namespace {

using Clock = std::chrono::steady_clock;

// A pulled-out meter goes only once what it sent has been read, and the
// line has been quiet this long (bytes written to a pseudo-terminal reach
// the reading side a moment later).
constexpr auto kQuietBeforeUnplug = std::chrono::milliseconds(100);

// Wraps the current errno, so it must be called right after the failing call, before anything else
// can change errno.
[[noreturn]] void systemError(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Replaces the file's whole contents; a failure to open or write leaves the stream failed and is
// thrown as runtime_error.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Gives eight zero-padded upper-case hex digits: 0x046D becomes "0000046D", and buf holds those
// eight plus the terminator.
std::string hex4(uint16_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

const char* kSysfsVariable = "TENSIWIN_SYSFS_ROOT";
const char* kDevVariable = "TENSIWIN_DEV_ROOT";

// TMPDIR when it is set and not empty, else /tmp; the simulator's folders and the sweep both use
// it, so the sweep looks where the folders are made.
fs::path temporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// A process that has ended, even if nobody has reaped it yet, holds
// nothing any more.
bool processGone(long pid) {
  // Signal 0 only checks the process: ESRCH means it no longer exists, while another error such as
  // EPERM means it exists, so it counts as alive.
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name = line.rfind(')');  // the state follows the name in brackets
  // Example: for "42 (a) b) Z 1" the last ')' is at 8 and the state at 10 is 'Z'; rfind copes with
  // a name that itself holds ')'. An unreadable stat gives an empty line and counts as alive.
  return name != std::string::npos && name + 2 < line.size() && (line[name + 2] == 'Z' || line[name + 2] == 'X');
}

// Folders of simulators whose process is gone (killed before it could clean
// up): their FUSE mount, if one is left, and the folder go.
void sweepStaleFolders() {
  std::error_code ec;
  // An error opening the temporary folder gives an empty iteration, so nothing is swept.
  for (const fs::directory_entry& e : fs::directory_iterator(temporaryFolder(), ec)) {
    if (e.path().filename().string().rfind("metersim-", 0) != 0) continue;
    std::ifstream owner(e.path() / "owner");
    long pid = 0;
    // A folder without a readable positive pid in owner, or whose owner still runs, is left alone,
    // so live simulators of other processes keep their folders.
    if (!(owner >> pid) || pid <= 0 || !processGone(pid)) continue;
    ::umount2((e.path() / "fuse").c_str(), MNT_DETACH);
    std::error_code ignored;
    // Errors from the detaching unmount and from the removal are ignored, so one stuck folder does
    // not stop the sweep of the rest.
    fs::remove_all(e.path(), ignored);
  }
}

}  // namespace

const char* transportName(Transport transport) { return transport == Transport::Fuse ? "Fuse" : "Pty"; }

std::vector<uint8_t> meterReportDescriptor() {
  return {
      0x06, 0x00, 0xFF,  // Usage Page (vendor defined)
      0x09, 0x01,        // Usage (1)
      0xA1, 0x01,        // Collection (Application)
      0x09, 0x02,        //   Usage (2)
      0x15, 0x00,        //   Logical Minimum (0)
      0x26, 0xFF, 0x00,  //   Logical Maximum (255)
      0x75, 0x08,        //   Report Size (8)
      0x95, 0x08,        //   Report Count (8)
      0x81, 0x02,        //   Input (Data, Variable, Absolute)
      0x09, 0x03,        //   Usage (3)
      0x95, 0x01,        //   Report Count (1)
      0x91, 0x02,        //   Output (Data, Variable, Absolute)
      0xC0,              // End Collection
  };
}

std::vector<uint8_t> keyboardReportDescriptor() {
  return {
      0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,              // Generic Desktop, Keyboard, Application
      0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00,  // modifier keys
      0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  //
      0x95, 0x01, 0x75, 0x08, 0x81, 0x01,              // reserved byte
      0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01,  // five LEDs
      0x29, 0x05, 0x91, 0x02,                          //
      0x95, 0x01, 0x75, 0x03, 0x91, 0x01,              // LED padding
      0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65,  // six key codes
      0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00,  //
      0xC0,
  };
}

std::vector<uint8_t> mouseReportDescriptor() {
  return {
      0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,              // Generic Desktop, Mouse, Application
      0x09, 0x01, 0xA1, 0x00,                          //   Pointer, Physical
      0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00,  //   three buttons
      0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,  //
      0x95, 0x01, 0x75, 0x05, 0x81, 0x01,              //   padding
      0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38,  //   x, y, wheel
      0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x03,  //
      0x81, 0x06,                                      //
      0xC0, 0xC0,
  };
}

// One simulated device: what it has to send and what it has received. It is a meter when meter is
// not -1; State changes its fields with State's mutex held.
struct SimDevice {
  DeviceDescription description;
  // The index in State::devices, which also names the nodes (hidraw0, hidraw1, ...) and is how the
  // FUSE callbacks find the device.
  int hidraw = 0;
  fs::path node, sysfsDir;
  int master = -1, slave = -1;  // the pseudo-terminal, for that transport
  bool fuse = false;            // a FUSE node
  int meter = -1;  // the meter's own number, -1 for other devices
  MeterImage image;
  // What the device has yet to send: reports, or chunks of a terminal's
  // stream, of which the first may be partly written.
  std::deque<std::vector<uint8_t>> pending;
  // Bytes of pending.front() already written, so a cut-short write resumes mid-chunk; it goes back
  // to 0 whenever the front chunk is dropped.
  size_t pendingWritten = 0;
  bool flood = false;  // what is pending goes at once
  // Bytes read from the terminal that do not yet make a whole two-byte output report; an odd byte
  // waits here for the next read.
  std::vector<uint8_t> partial;
  std::vector<std::vector<uint8_t>> reports;
  std::deque<FaultPlan> faults;
  // Set by an Unplug fault: once what is pending has reached the reader, the device is pulled out.
  bool unplugWhenDrained = false;
  bool unplugged = false;
  Clock::time_point lastWrite{};
  // Zero, the default, means reports go as fast as the reader takes them.
  Clock::duration reportInterval{};
  Clock::time_point nextReport{};  // when a slow meter sends its next report

  bool slow() const { return reportInterval > Clock::duration::zero(); }
  // Whether the report at the front may go now: a slow meter's only once
  // its time has come, and then whole.
  bool reportDue() const { return !slow() || flood || pendingWritten > 0 || Clock::now() >= nextReport; }
  // The wait starts when a report has gone, so with a 100 ms interval reports leave at least 100
  // ms apart.
  void reportSent() {
    if (slow()) nextReport = Clock::now() + reportInterval;
  }
};

// Everything shared between the simulator's methods, the serving thread and the FUSE callbacks,
// behind one mutex; the thread and callbacks keep a raw State* while the simulator lives.
struct MeterSimulator::State {
  Transport transport = Transport::Pty;
  fs::path root;
  std::unique_ptr<HidrawNodes> nodes;  // the FUSE transport's
  // Why the FUSE nodes could not be made, if they could not; addDevice throws this text when a
  // device node is then asked for.
  std::optional<std::string> unavailable;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<std::unique_ptr<SimDevice>> devices;
  // Meter number to device; these point into devices, whose unique_ptrs keep each address fixed as
  // devices grows.
  std::vector<SimDevice*> meters;
  std::thread thread;
  bool stopping = false;
  // A nonblocking pipe: poke() writes to [1] and run() polls [0], so a change made under the lock
  // ends the thread's poll early.
  int wake[2] = {-1, -1};
  bool environmentApplied = false;
  std::optional<std::string> savedSysfs, savedDev;

  // Throws out_of_range outside 0..meters.size()-1, e.g. for meter 1 when only one meter was
  // added.
  SimDevice& meter(int number) {
    if (number < 0 || static_cast<size_t>(number) >= meters.size()) throw std::out_of_range("no such meter");
    return *meters[static_cast<size_t>(number)];
  }
  const SimDevice& meter(int number) const { return const_cast<State*>(this)->meter(number); }

  // The byte's value does not matter; if the pipe is full the write fails, and the pipe is then
  // readable anyway.
  void poke() const {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(wake[1], &c, 1);
  }

  // Makes the device vanish: terminal closed or FUSE node disconnected, node and sysfs entry
  // removed, anything unsent dropped. run() skips it afterwards, as master is -1.
  void pullOut(SimDevice& d) {
    if (d.master >= 0) ::close(d.master);
    if (d.slave >= 0) ::close(d.slave);
    d.master = d.slave = -1;
    if (d.fuse) nodes->disconnect(d.hidraw);
    std::error_code ec;
    fs::remove(d.node, ec);
    fs::remove_all(d.sysfsDir, ec);
    d.pending.clear();
    d.pendingWritten = 0;
    d.unplugWhenDrained = false;
    d.unplugged = true;
  }

  // Hands a FUSE node's readers what the device has to send, as fast as
  // the slowest takes it (or all of it at once in a flood), and pulls the
  // device out once they have read what it sent before going.
  void pump(SimDevice& d) {
    if (!d.fuse || d.unplugged) return;
    // Each pass hands one chunk to the FUSE node; unless flooding it stops when no reader has
    // room, and for a slow meter when the next report is not yet due.
    while (!d.pending.empty() && (d.flood || nodes->room(d.hidraw) > 0) && d.reportDue()) {
      nodes->send(d.hidraw, std::move(d.pending.front()));
      d.pending.pop_front();
      d.reportSent();
    }
    // A flood lasts only until the queue empties, so later answers are paced again.
    if (d.pending.empty()) d.flood = false;
    // The device goes only once the FUSE node reports its readers drained, so its last report is
    // read before the node disappears.
    if (d.unplugWhenDrained && d.pending.empty() && nodes->drained(d.hidraw)) pullOut(d);
  }

  // Sends what the device has pending: pump() for a FUSE node, the
  // terminal's thread for a pseudo-terminal.
  void deliver(SimDevice& d) {
    // The pseudo-terminal is written by run(), so here its poll only has to be woken.
    if (d.fuse) pump(d);
    else poke();
  }

  // A FUSE node's output report, one per write.
  void onOutputReport(int hidraw, std::vector<uint8_t> report) {
    // Called by HidrawNodes without the mutex, so it takes the mutex itself.
    std::lock_guard lock(mutex);
    SimDevice& d = *devices.at(static_cast<size_t>(hidraw));
    if (d.meter < 0) return;  // nobody answers for other devices
    d.reports.push_back(report);
    // A report shorter than two bytes is recorded but not answered; byte 1, after the report ID,
    // is the command.
    if (report.size() >= 2) answer(d, report[1]);
    pump(d);
    changed.notify_all();
  }

  // A reader took a report, so there may now be room for the next.
  void onReportTaken(int hidraw) {
    std::lock_guard lock(mutex);
    pump(*devices.at(static_cast<size_t>(hidraw)));
    changed.notify_all();
  }

  // Builds the meter's answer to one command and makes it the only thing pending. The status
  // command is checked first; commands 0 to 2 ask for zones 1 to 3, e.g. command 1 gives
  // zoneAnswer(2). Any other command leaves the queue as it was.
  void answer(SimDevice& d, uint8_t command) {
    std::vector<Packet> packets;
    if (command == kStatusCommand) packets = d.image.statusAnswer();
    else if (command <= 2) packets = d.image.zoneAnswer(command + 1);
    else return;  // the meter ignores commands it does not know

    std::optional<FaultPlan> fault;
    // The first queued fault whose command is negative (any command) or equal to this one is used
    // up; the loop breaks right after erase, so the erased iterator is never advanced.
    for (auto it = d.faults.begin(); it != d.faults.end(); ++it)
      if (it->command < 0 || it->command == command) {
        fault = *it;
        d.faults.erase(it);
        break;
      }
    if (fault) {
      // A negative packet index means the first packet.
      const size_t at = static_cast<size_t>(fault->packet < 0 ? 0 : fault->packet);
      switch (fault->kind) {
        case Fault::None:
          break;
        case Fault::WrongStartMarker:
          packets[0][7] ^= 0x01;
          break;
        case Fault::EarlyEndMarker:
          // Example: with five packets and at 2, packets 0 and 1 stay and packet 2 becomes the end
          // marker, three in all; an index past the end changes nothing.
          if (at < packets.size()) {
            packets.resize(at + 1);
            packets[at] = kEndMarker;
          }
          break;
        case Fault::Silence:
          // Keeps only the packets before at, so at 0 sends nothing at all.
          if (at < packets.size()) packets.resize(at);
          break;
        case Fault::Unplug:
          // The meter stops after the packets before at and is pulled out once they have been
          // read.
          if (at < packets.size()) packets.resize(at);
          d.unplugWhenDrained = true;
          break;
        case Fault::Garbage:
          if (at < packets.size()) packets[at] = Packet{0x13, 0x37, 0xC0, 0xDE, 0x5A, 0xFA, 0x00, 0x7F};
          break;
        case Fault::Flood:
          d.flood = true;
          break;
      }
    }
    // A new command ends whatever the meter had left to send.
    d.pending.clear();
    // The partial write belonged to a dropped chunk; left as it was, the first new packet would
    // start mid-way.
    d.pendingWritten = 0;
    for (const Packet& p : packets) d.pending.emplace_back(p.begin(), p.end());
    // A slow meter's first packet waits one interval after the command, as later ones do; with a
    // zero interval this has no effect.
    d.nextReport = Clock::now() + d.reportInterval;
  }

  // Reads all the terminal has (the master is nonblocking, so the loop ends on EAGAIN or a closed
  // terminal) and turns each two bytes into an output report. Bytes for non-meters are read and
  // dropped.
  void receive(SimDevice& d) {
    uint8_t buf[256];
    for (;;) {
      const ssize_t n = ::read(d.master, buf, sizeof buf);
      if (n <= 0) break;
      if (d.meter < 0) continue;  // nobody answers for other devices
      d.partial.insert(d.partial.end(), buf, buf + n);
    }
    // The meter's output report: report ID 0 and one command byte.
    while (d.partial.size() >= 2) {
      // Example: five bytes a b c d e give reports {a,b} and {c,d}, answered in that order, and e
      // waits in partial.
      std::vector<uint8_t> report(d.partial.begin(), d.partial.begin() + 2);
      d.partial.erase(d.partial.begin(), d.partial.begin() + 2);
      d.reports.push_back(report);
      answer(d, report[1]);
    }
  }

  // Writes what is pending to the terminal as far as it takes it; a slow
  // meter's next report only, once its time has come.
  static void send(SimDevice& d) {
    // A flood overrides pacing even for a slow meter, so everything goes as fast as the terminal
    // takes it.
    const bool oneReport = d.slow() && !d.flood;
    if (oneReport && !d.reportDue()) return;
    const size_t before = d.pending.size();
    // In one-report mode the loop ends once the front chunk is fully written and the queue has
    // shrunk; otherwise it runs until the queue is empty or a write fails.
    while (!d.pending.empty() && !(oneReport && d.pending.size() < before)) {
      uint8_t buf[512];
      size_t n = 0;
      size_t skip = d.pendingWritten;
      for (const auto& chunk : d.pending) {
        for (size_t i = skip; i < chunk.size() && n < sizeof buf; ++i) buf[n++] = chunk[i];
        skip = 0;
        // Gathering stops at a full buffer, or after the front chunk in one-report mode, so a
        // second report never starts early.
        if (n == sizeof buf || oneReport) break;
      }
      const ssize_t w = ::write(d.master, buf, n);
      // When the terminal is full the nonblocking write fails, and the rest waits for a later
      // pass.
      if (w <= 0) break;
      size_t written = static_cast<size_t>(w);
      // Example: 8-byte chunks, pendingWritten 3 and 10 bytes written: the 5 left of the first
      // chunk finish it, and the other 5 set pendingWritten to 5 in the second.
      while (written > 0) {
        const size_t left = d.pending.front().size() - d.pendingWritten;
        if (written < left) {
          d.pendingWritten += written;
          break;
        }
        written -= left;
        d.pending.pop_front();
        d.pendingWritten = 0;
        d.reportSent();
      }
      d.lastWrite = Clock::now();
    }
  }

  // True once nothing is queued, nothing was written for kQuietBeforeUnplug and the slave holds no
  // unread bytes; a failed ioctl counts as not drained.
  static bool drained(const SimDevice& d) {
    if (!d.pending.empty() || Clock::now() - d.lastWrite < kQuietBeforeUnplug) return false;
    int unread = 0;
    return ::ioctl(d.slave, FIONREAD, &unread) == 0 && unread == 0;
  }

  // Builds a poll set under the lock, polls without it, then under the lock again reads commands,
  // writes answers and pulls out drained devices. It also pumps slow FUSE meters, whose next
  // report is due by time rather than by a reader.
  void run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      std::vector<pollfd> fds{{wake[0], POLLIN, 0}};
      std::vector<SimDevice*> owners{nullptr};
      bool waitingToUnplug = false;
      // At most 200 ms, shortened to when the earliest slow meter's next report is due and never
      // below 0; a report due in 37.2 ms gives a 38 ms wait.
      auto wait = std::chrono::milliseconds(200);
      for (auto& d : devices) {
        if (d->slow() && !d->pending.empty())
          wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(d->nextReport - Clock::now()),
                            std::chrono::milliseconds(0), wait);
        // Devices without an open terminal are not polled, but the step above still counts their
        // slow reports.
        if (d->master < 0) continue;
        const bool sending = !d->pending.empty() && d->reportDue();
        // POLLOUT is asked for only when something may be written now; otherwise a writable
        // terminal would end every poll at once.
        fds.push_back({d->master, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0});
        owners.push_back(d.get());
        waitingToUnplug |= d->unplugWhenDrained;
      }
      // The lock is free during the poll so the simulator's methods and the FUSE callbacks can
      // run; their poke() ends the poll. While a device waits to be pulled out, polling every 5 ms
      // rechecks drained() soon after the quiet time passes.
      lock.unlock();
      ::poll(fds.data(), fds.size(), waitingToUnplug ? 5 : static_cast<int>(wait.count()));
      lock.lock();
      // stop() may have set stopping while the lock was free.
      if (stopping) break;
      for (auto& d : devices)
        if (d->fuse && d->slow()) pump(*d);
      // The wake pipe is only a signal, so it is emptied until the nonblocking read fails.
      if (fds[0].revents & POLLIN) {
        char sink[64];
        while (::read(wake[0], sink, sizeof sink) > 0) {
        }
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        SimDevice& d = *owners[i];
        // A device pulled out while the lock was free has master -1 and is skipped.
        if (d.master < 0) continue;
        if (fds[i].revents & POLLIN) receive(d);
        // send runs on every pass, not only on POLLOUT, so a slow meter's due report goes out
        // after a poll that timed out.
        send(d);
        if (d.unplugWhenDrained && drained(d)) pullOut(d);
      }
      changed.notify_all();
    }
  }
};

// Sweeps stale folders once per process, then makes this simulator's folder with sys/class/hidraw,
// dev and the wake pipe. For FUSE it starts HidrawNodes under fuse; if that throws, the simulator
// still exists and unavailable() tells why.
MeterSimulator::MeterSimulator(Transport transport) : state_(std::make_unique<State>()) {
  static std::once_flag swept;
  std::call_once(swept, sweepStaleFolders);
  state_->transport = transport;
  std::string pattern = (temporaryFolder() / "metersim-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) systemError("mkdtemp");
  state_->root = pattern;
  // The owner file lets a later sweep tell whether this process is gone.
  writeFile(state_->root / "owner", std::to_string(::getpid()) + "\n");
  fs::create_directories(state_->root / "sys/class/hidraw");
  fs::create_directories(state_->root / "dev");
  // Both ends are nonblocking: poke() never blocks, and run()'s draining read ends once the pipe
  // is empty.
  if (::pipe2(state_->wake, O_NONBLOCK | O_CLOEXEC) != 0) systemError("pipe2");
  if (transport == Transport::Fuse) {
    fs::create_directories(state_->root / "fuse");
    // The callbacks keep this raw pointer; the destructor resets nodes while state_ still exists.
    State* s = state_.get();
    try {
      state_->nodes = std::make_unique<HidrawNodes>(
          (state_->root / "fuse").string(),
          [s](int hidraw, std::vector<uint8_t> report) { s->onOutputReport(hidraw, std::move(report)); },
          [s](int hidraw) { s->onReportTaken(hidraw); });
    } catch (const std::exception& e) {
      state_->unavailable = std::string("FUSE nodes unavailable: ") + e.what();
    }
  }
}

MeterSimulator::~MeterSimulator() {
  // The thread is stopped first, so it no longer uses the terminals closed below.
  stop();
  // Unmounted first, and without the lock: the serving thread may be
  // waiting for it.
  state_->nodes.reset();
  for (auto& d : state_->devices) {
    if (d->master >= 0) ::close(d->master);
    if (d->slave >= 0) ::close(d->slave);
  }
  ::close(state_->wake[0]);
  ::close(state_->wake[1]);
  std::error_code ec;
  // Removes the whole folder, node links and sysfs entries included, ignoring errors.
  fs::remove_all(state_->root, ec);
}

Transport MeterSimulator::transport() const { return state_->transport; }

std::optional<std::string> MeterSimulator::unavailable() const { return state_->unavailable; }

namespace {

// A pseudo-terminal in raw mode as the device's node.
void openTerminal(SimDevice& d) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) systemError("posix_openpt");
  char slaveName[128];
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, slaveName, sizeof slaveName) != 0) {
    ::close(master);
    systemError("pseudo-terminal");
  }
  // Keeping the slave open keeps the master readable between the
  // library's opens, and lets the simulator see what is still unread.
  const int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    ::close(master);
    systemError("open pseudo-terminal");
  }
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  d.master = master;
  d.slave = slave;
  fs::create_symlink(slaveName, d.node);
}

}  // namespace

// Gives the device the next hidraw number, writes the sysfs entries its description asks for and
// makes its node; returns the hidraw number.
int MeterSimulator::addDevice(const DeviceDescription& device) {
  std::lock_guard lock(state_->mutex);
  auto d = std::make_unique<SimDevice>();
  d->description = device;
  // The number is the device's index in devices, which onOutputReport and sendRawBytes rely on;
  // devices are never erased, so numbers are not reused.
  d->hidraw = static_cast<int>(state_->devices.size());
  const std::string name = "hidraw" + std::to_string(d->hidraw);
  d->node = state_->root / "dev" / name;
  d->sysfsDir = state_->root / "sys/class/hidraw" / name;

  fs::create_directories(d->sysfsDir / "device");
  // Example: vendor 0x046D and product 0xC31C give HID_ID=0003:0000046D:0000C31C.
  if (device.ueventInSysfs)
    writeFile(d->sysfsDir / "device/uevent", "DRIVER=hid-generic\nHID_ID=0003:" + hex4(device.vendorId) + ":" +
                                                 hex4(device.productId) + "\nHID_NAME=" + device.name +
                                                 "\nHID_PHYS=usb-sim-" + std::to_string(d->hidraw) + "/input0\n");
  if (device.descriptorInSysfs)
    writeFile(d->sysfsDir / "device/report_descriptor",
              std::string(device.reportDescriptor.begin(), device.reportDescriptor.end()));
  writeFile(d->sysfsDir / "dev", "241:" + std::to_string(d->hidraw) + "\n");

  // Directory and Dangling give nodes that cannot be opened as a device; Dangling points into an
  // unplugged folder that nothing here creates.
  switch (device.node) {
    case Node::Directory:
      fs::create_directory(d->node);
      break;
    case Node::Dangling:
      fs::create_symlink(state_->root / "unplugged" / name, d->node);
      break;
    case Node::Device:
      // With the Pty transport every device node is a pseudo-terminal, a keyboard's or a mouse's
      // too.
      if (state_->transport == Transport::Pty) {
        openTerminal(*d);
        break;
      }
      if (!state_->nodes) throw std::runtime_error(*state_->unavailable);
      d->fuse = true;
      fs::create_symlink(state_->nodes->add(d->hidraw, {device.vendorId, device.productId, device.reportDescriptor,
                                                        device.answersIoctls}),
                         d->node);
      break;
  }
  const int number = d->hidraw;
  state_->devices.push_back(std::move(d));
  // Wakes run() so a new terminal joins its poll set.
  state_->poke();
  return number;
}

int MeterSimulator::addKeyboard(Node node) {
  return addDevice({"Simulated keyboard", 0x046D, 0xC31C, keyboardReportDescriptor(), node});
}

int MeterSimulator::addMouse() {
  return addDevice({"Simulated mouse", 0x046D, 0xC077, mouseReportDescriptor(), Node::Device});
}

// Meters are counted apart from hidraw numbers: a keyboard, then a meter, gives hidraw 1 and meter
// 0.
int MeterSimulator::addMeter(const MeterImage& image, uint16_t vendorId, uint16_t productId) {
  const int hidraw =
      addDevice({"Simulated blood-pressure meter", vendorId, productId, meterReportDescriptor(), Node::Device});
  // addDevice took and released the lock, so for a moment the device exists but is not yet a
  // meter, and a command it receives then goes unanswered.
  std::lock_guard lock(state_->mutex);
  SimDevice& d = *state_->devices[static_cast<size_t>(hidraw)];
  d.image = image;
  d.meter = static_cast<int>(state_->meters.size());
  state_->meters.push_back(&d);
  return d.meter;
}

// The environment is set on every call, but a second thread is never started.
void MeterSimulator::start() {
  applyEnvironment();
  std::lock_guard lock(state_->mutex);
  if (state_->thread.joinable()) return;
  state_->stopping = false;
  state_->thread = std::thread([s = state_.get()] { s->run(); });
}

void MeterSimulator::stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->poke();
  }
  // Joined outside the lock, as run() needs it to see stopping and return.
  if (state_->thread.joinable()) state_->thread.join();
  restoreEnvironment();
}

// Old values are saved only on the first call after a restore, so a second start() cannot save the
// simulator's own paths as the ones to put back.
void MeterSimulator::applyEnvironment() {
  if (!state_->environmentApplied) {
    const auto saved = [](const char* name) -> std::optional<std::string> {
      const char* v = std::getenv(name);
      return v ? std::optional<std::string>(v) : std::nullopt;
    };
    state_->savedSysfs = saved(kSysfsVariable);
    state_->savedDev = saved(kDevVariable);
    state_->environmentApplied = true;
  }
  ::setenv(kSysfsVariable, sysfsRoot().c_str(), 1);
  ::setenv(kDevVariable, devRoot().c_str(), 1);
}

// Puts back each saved value, or unsets a variable that was unset before; does nothing if the
// environment was not applied.
void MeterSimulator::restoreEnvironment() {
  if (!state_->environmentApplied) return;
  const auto put = [](const char* name, const std::optional<std::string>& v) {
    if (v) ::setenv(name, v->c_str(), 1);
    else ::unsetenv(name);
  };
  put(kSysfsVariable, state_->savedSysfs);
  put(kDevVariable, state_->savedDev);
  state_->environmentApplied = false;
}

void MeterSimulator::setImage(const MeterImage& image, int meter) {
  std::lock_guard lock(state_->mutex);
  state_->meter(meter).image = image;
}

MeterImage MeterSimulator::image(int meter) const {
  std::lock_guard lock(state_->mutex);
  return state_->meter(meter).image;
}

void MeterSimulator::addReading(int zone, const Reading& reading, int meter) {
  std::lock_guard lock(state_->mutex);
  state_->meter(meter).image.addReading(zone, reading);
}

void MeterSimulator::injectFault(const FaultPlan& fault, int meter) {
  std::lock_guard lock(state_->mutex);
  state_->meter(meter).faults.push_back(fault);
}

// poke() makes run() recompute its poll timeout with the new interval.
void MeterSimulator::setReportInterval(std::chrono::milliseconds interval, int meter) {
  std::lock_guard lock(state_->mutex);
  state_->meter(meter).reportInterval = interval;
  state_->poke();
}

// Appends to what is pending instead of replacing it, as an answer does; AtOnce floods until the
// queue empties.
void MeterSimulator::sendPackets(const std::vector<Packet>& packets, int meter, Pace pace) {
  std::lock_guard lock(state_->mutex);
  SimDevice& d = state_->meter(meter);
  if (pace == Pace::AtOnce) d.flood = true;
  for (const Packet& p : packets) d.pending.emplace_back(p.begin(), p.end());
  state_->deliver(d);
}

// Works for any device by hidraw number, meter or not; the bytes go as one chunk.
void MeterSimulator::sendRawBytes(int hidraw, const std::vector<uint8_t>& bytes) {
  std::lock_guard lock(state_->mutex);
  if (hidraw < 0 || static_cast<size_t>(hidraw) >= state_->devices.size()) throw std::out_of_range("no such device");
  SimDevice& d = *state_->devices[static_cast<size_t>(hidraw)];
  d.pending.push_back(bytes);
  state_->deliver(d);
}

// Pulls the meter out at once, dropping anything unsent; an Unplug fault instead waits for its
// packets to be read.
void MeterSimulator::unplug(int meter) {
  std::lock_guard lock(state_->mutex);
  state_->pullOut(state_->meter(meter));
  state_->poke();
}

bool MeterSimulator::unplugged(int meter) const {
  std::lock_guard lock(state_->mutex);
  return state_->meter(meter).unplugged;
}

std::vector<std::vector<uint8_t>> MeterSimulator::outputReports(int meter) const {
  std::lock_guard lock(state_->mutex);
  return state_->meter(meter).reports;
}

// Byte 1 of each report, or 0 for a report too short to hold a command.
std::vector<uint8_t> MeterSimulator::commands(int meter) const {
  std::vector<uint8_t> out;
  for (const auto& r : outputReports(meter)) out.push_back(r.size() > 1 ? r[1] : 0);
  return out;
}

// Rechecks on each notify of changed; false if fewer than count reports arrived within timeoutMs.
// An unknown meter throws from the check.
bool MeterSimulator::waitForOutputReports(size_t count, int meter, int timeoutMs) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return state_->meter(meter).reports.size() >= count; });
}

std::string MeterSimulator::root() const { return state_->root.string(); }
std::string MeterSimulator::sysfsRoot() const { return (state_->root / "sys").string(); }
std::string MeterSimulator::devRoot() const { return (state_->root / "dev").string(); }

std::string MeterSimulator::devicePath(int meter) const {
  std::lock_guard lock(state_->mutex);
  return state_->meter(meter).node.string();
}

}  // namespace metersim
