#pragma once
// Device nodes that behave as the kernel's hidraw nodes do, served by the
// test process through FUSE: a file per device whose every read gives one
// input report (waiting until one is queued, with poll), whose every write
// takes one output report, and which answers the HID ioctls. Each open
// handle has its own queue of the reports that arrived after it opened,
// bounded as hidraw's (kHidrawQueueLimit).
//
// Mounts live in a mount namespace of the test process's own where it may
// have one, so they go with the process whatever ends it; the simulator
// sweeps what a dead process left behind otherwise.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "metersim/MeterSimulator.h"

namespace metersim {

struct HidrawIdentity {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::vector<uint8_t> reportDescriptor;
  // HIDIOCGRAWINFO, HIDIOCGRDESCSIZE and HIDIOCGRDESC answered; otherwise
  // they fail as on a file that is no hidraw node.
  bool answersIoctls = true;
};

class HidrawNodes {
 public:
  // Called on the serving thread for every output report, before the write
  // returns; node numbers are those of add().
  using OutputHandler = std::function<void(int node, std::vector<uint8_t> report)>;
  // Called on the serving thread after a handle took a report from its
  // queue.
  using TakenHandler = std::function<void(int node)>;

  // Mounts at mountPoint (an empty folder); throws std::runtime_error with
  // the reason when it cannot.
  HidrawNodes(std::string mountPoint, OutputHandler output, TakenHandler taken);
  ~HidrawNodes();  // answers what waits, unmounts
  HidrawNodes(const HidrawNodes&) = delete;
  HidrawNodes& operator=(const HidrawNodes&) = delete;

  // The file "hidraw<node>" under the mount point.
  std::string add(int node, HidrawIdentity identity);

  // The device sends an input report: every open handle of the node queues
  // it, unless its queue is full. Nothing listens on a node nobody opened.
  void send(int node, std::vector<uint8_t> report);
  // Reports the fullest queue of the node can still take.
  size_t room(int node) const;
  // No open handle of the node has a report unread.
  bool drained(int node) const;
  // The device goes away: its file disappears; an open handle reads what it
  // had queued, then fails (EIO) as its writes (ENODEV) and ioctls do, and
  // polls as hung up.
  void disconnect(int node);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace metersim
