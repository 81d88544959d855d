#pragma once
// A simulated set of HID devices for tests: a fake sysfs tree and device
// folder in a temporary folder, with a node standing in for each device,
// answered for the meters by the test process. Point the HID layer at it
// (start() does) and the real enumeration, open, read and write code runs
// against it, in the same process as the test.
//
// The nodes come by one of two transports: a pseudo-terminal in raw mode,
// a byte stream the HID layer cuts into reports; or a file of a FUSE file
// system of the test process that behaves as a hidraw node (one report per
// read, a bounded queue per open handle, the HID ioctls).
//
//   metersim::MeterSimulator sim(metersim::Transport::Fuse);
//   sim.addKeyboard();
//   int meter = sim.addMeter(metersim::MeterImage(0));
//   sim.addReading(1, {3, 5, 14, 30, 125, 80, 72}, meter);
//   sim.start();
//   ... open the meter through the library, download ...
//   EXPECT_EQ(sim.commands(meter), (std::vector<uint8_t>{0x09, 0x00}));

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "metersim/MeterImage.h"

namespace metersim {

enum class Transport {
  Pty,   // pseudo-terminals
  Fuse,  // hidraw-like files of a FUSE file system
};
const char* transportName(Transport transport);

enum class Fault {
  None,
  WrongStartMarker,  // the answer's first packet differs from the start marker
  EarlyEndMarker,    // the end marker comes as packet `packet` and the answer stops
  Silence,           // packets from `packet` on are never sent
  Unplug,            // after packets before `packet` were read, the meter goes away
  Garbage,           // packet `packet` holds noise instead of its bytes
  Flood,             // the whole answer at once, as to a reader that fell behind
};

// A FUSE node's handle queues reports as a hidraw handle does: in a ring
// of 64 that holds at most 63 unread, dropping newer ones while it is full.
constexpr size_t kHidrawBufferSize = 64;
constexpr size_t kHidrawQueueLimit = kHidrawBufferSize - 1;

// How a meter's reports reach a FUSE node's readers, whose queues are
// bounded (a pseudo-terminal takes them all either way).
enum class Pace {
  Reader,  // as fast as the slowest reader takes them: nothing is lost
  AtOnce,  // all together: a queue keeps what fits and drops the rest
};

struct FaultPlan {
  Fault kind = Fault::None;
  int packet = 0;    // position in the answer, 0 for the opening packet
  int command = -1;  // the command whose answer it strikes; -1 the next answer
};

// How a device's node in the fake device folder behaves.
enum class Node {
  Device,     // opens, reads and writes, by the simulator's transport
  Directory,  // fails to open for reading and writing, even for root
  Dangling,   // a link to nowhere: not found
};

struct DeviceDescription {
  std::string name;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::vector<uint8_t> reportDescriptor;
  Node node = Node::Device;
  // Where the HID layer can learn the identity and the descriptor: the
  // sysfs entries, and (FUSE nodes only) the HID ioctls of the node.
  bool ueventInSysfs = true;
  bool descriptorInSysfs = true;
  bool answersIoctls = true;
};

// Report descriptors of the devices the simulator offers.
std::vector<uint8_t> meterReportDescriptor();     // 8-byte input, 1-byte output
std::vector<uint8_t> keyboardReportDescriptor();  // boot keyboard
std::vector<uint8_t> mouseReportDescriptor();     // three buttons, x, y, wheel

class MeterSimulator {
 public:
  explicit MeterSimulator(Transport transport = Transport::Pty);
  ~MeterSimulator();
  MeterSimulator(const MeterSimulator&) = delete;
  MeterSimulator& operator=(const MeterSimulator&) = delete;

  // Devices enumerate in the order they are added (hidraw0, hidraw1, ...).
  // Each returns the device's hidraw number; addMeter returns the meter's
  // own number (0 for the first meter), which the meter calls below take.
  int addKeyboard(Node node = Node::Directory);
  int addMouse();
  int addDevice(const DeviceDescription& device);
  int addMeter(const MeterImage& image = MeterImage(), uint16_t vendorId = kMeterVendorId,
               uint16_t productId = kMeterProductId);

  Transport transport() const;
  // Why this simulator's transport cannot run here (FUSE missing or not
  // permitted), or nothing when it can. Devices cannot be added then.
  std::optional<std::string> unavailable() const;

  // Points the HID layer at the fake tree and starts answering; stop() ends
  // the thread and puts the environment back (the destructor does both).
  void start();
  void stop();
  void applyEnvironment();
  void restoreEnvironment();

  void setImage(const MeterImage& image, int meter = 0);
  MeterImage image(int meter = 0) const;
  void addReading(int zone, const Reading& reading, int meter = 0);
  // Faults strike once, at the next answer they match.
  void injectFault(const FaultPlan& fault, int meter = 0);
  // A meter that answers slowly: each report of an answer comes this long
  // after the one before it, the first this long after the command (zero,
  // as at the start: at once).
  void setReportInterval(std::chrono::milliseconds interval, int meter = 0);
  // Input reports sent now, asked for or not.
  void sendPackets(const std::vector<Packet>& packets, int meter = 0, Pace pace = Pace::Reader);
  // Raw bytes on any device, by its hidraw number: on a pseudo-terminal for
  // reports split in fragments or streams that fit no report; on a FUSE
  // node they are one input report.
  void sendRawBytes(int hidraw, const std::vector<uint8_t>& bytes);
  // Pulls the meter out now: its node and sysfs entry disappear and reads
  // on an open handle fail.
  void unplug(int meter = 0);
  bool unplugged(int meter = 0) const;

  // Output reports as they arrived (report ID first), and their command
  // bytes: whole writes on a FUSE node, two bytes at a time on a terminal.
  std::vector<std::vector<uint8_t>> outputReports(int meter = 0) const;
  std::vector<uint8_t> commands(int meter = 0) const;
  // Waits (at most timeoutMs) until the meter has received `count` reports.
  bool waitForOutputReports(size_t count, int meter = 0, int timeoutMs = 2000) const;

  std::string root() const;
  std::string sysfsRoot() const;
  std::string devRoot() const;
  std::string devicePath(int meter = 0) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace metersim
