#pragma once
// A simulated set of HID devices for tests: a fake sysfs tree and device
// folder in a temporary folder, with a pseudo-terminal in raw mode standing
// in for each device node, and a thread that answers for the meters. Point
// the HID layer at it (start() does) and the real enumeration, open, read
// and write code runs against it, in the same process as the test.
//
//   metersim::MeterSimulator sim;
//   sim.addKeyboard();
//   int meter = sim.addMeter(metersim::MeterImage(0));
//   sim.addReading(1, {3, 5, 14, 30, 125, 80, 72}, meter);
//   sim.start();
//   ... open the meter through the library, download ...
//   EXPECT_EQ(sim.commands(meter), (std::vector<uint8_t>{0x09, 0x00}));

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "metersim/MeterImage.h"

namespace metersim {

enum class Fault {
  None,
  WrongStartMarker,  // the answer's first packet differs from the start marker
  EarlyEndMarker,    // the end marker comes as packet `packet` and the answer stops
  Silence,           // packets from `packet` on are never sent
  Unplug,            // after packets before `packet` were read, the meter goes away
  Garbage,           // packet `packet` holds noise instead of its bytes
};

struct FaultPlan {
  Fault kind = Fault::None;
  int packet = 0;    // position in the answer, 0 for the opening packet
  int command = -1;  // the command whose answer it strikes; -1 the next answer
};

// How a device's node in the fake device folder behaves.
enum class Node {
  Pty,        // a pseudo-terminal: opens, reads and writes
  Directory,  // fails to open for reading and writing, even for root
  Dangling,   // a link to nowhere: not found
};

struct DeviceDescription {
  std::string name;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::vector<uint8_t> reportDescriptor;
  Node node = Node::Pty;
};

// Report descriptors of the devices the simulator offers.
std::vector<uint8_t> meterReportDescriptor();     // 8-byte input, 1-byte output
std::vector<uint8_t> keyboardReportDescriptor();  // boot keyboard
std::vector<uint8_t> mouseReportDescriptor();     // three buttons, x, y, wheel

class MeterSimulator {
 public:
  MeterSimulator();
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
  // Input reports sent at once, asked for or not.
  void sendPackets(const std::vector<Packet>& packets, int meter = 0);
  // Raw bytes on any pseudo-terminal device, by its hidraw number: for
  // reports split in fragments or streams that fit no report.
  void sendRawBytes(int hidraw, const std::vector<uint8_t>& bytes);
  // Pulls the meter out now: its node and sysfs entry disappear and reads
  // on an open handle fail.
  void unplug(int meter = 0);
  bool unplugged(int meter = 0) const;

  // Output reports as they arrived (report ID first), and their command
  // bytes.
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
