/*
 * Implements the Windows-shaped setup, handle and HID calls of Hid.h on hidraw nodes and sysfs.
 * SetupDiGetClassDevsA snapshots the sorted node paths into a DeviceInfoSet. Enumeration stores a
 * 1-based member number in Reserved, and the detail call turns that number back into the path that
 * CreateFileA opens. A Device parses its report descriptor at most once; HidD_GetPreparsedData
 * turns that layout into caps, and ReadFile and WriteFile use it to frame reports with the ID byte
 * in front. Sets, devices and preparsed records are registered in mutex-guarded live sets so each
 * call can check its handle, and failures record their code in a per-thread lastError.
 */
#include "hid/Hid.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "hid/ReportDescriptor.h"

// The record behind PHIDP_PREPARSED_DATA holds its own copy of the layout plus caps filled once at
// creation, so HidP_GetCaps only copies them and the record does not depend on the handle it came
// from.
struct hid::HIDP_PREPARSED_DATA {
  ReportLayout layout;
  HIDP_CAPS caps;
};

namespace hid {
namespace {

// {4D1E55B2-F16F-11CF-88CB-001111000030}, the HID interface class.
constexpr GUID kHidGuid{0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// Per thread, so one thread's failure never overwrites another's code; every successful call sets
// it back to ERROR_SUCCESS itself.
thread_local DWORD lastError = ERROR_SUCCESS;

// Records the error and passes the failure value through, so each call can fail in one return
// statement whatever its return type: BOOL, BOOLEAN or a handle.
template <class T>
T fail(DWORD error, T result) {
  lastError = error;
  return result;
}

// The set behind an HDEVINFO: the class asked for and the node paths found at that moment. Member
// index N maps to devicePaths[N], and nodes added or removed later are not seen.
struct DeviceInfoSet {
  GUID classGuid;
  std::vector<std::string> devicePaths;
};

struct Device {
  int fd = -1;
  // A terminal keeps no report boundaries (the test's stand-in for a
  // device); on a hidraw node one read gives one whole report.
  bool stream = false;
  bool canAsk = false;      // open for transfer: the node answers the HID ioctls
  std::string sysfsDevice;  // <sysfs>/class/hidraw/hidrawN/device
  // Marks that the descriptor was already tried, so an unreadable or unparsable one is not fetched
  // again on every read or write; layout then stays empty.
  bool layoutRead = false;
  std::optional<ReportLayout> layout;
  // Bounds each ReadFile. SetReadTimeout can lower it but never raise it above kReadTimeoutMs.
  int readTimeoutMs = kReadTimeoutMs;
};

// Every object handed out is remembered, so a stale or foreign handle is
// refused with an error instead of being followed.
struct LiveObjects {
  // Guards objects, because registration, checks and removal take the lock from whichever thread
  // makes the call.
  std::mutex mutex;
  std::unordered_set<const void*> objects;

  void add(const void* p) {
    std::lock_guard lock(mutex);
    objects.insert(p);
  }
  bool contains(const void* p) {
    std::lock_guard lock(mutex);
    return objects.count(p) != 0;
  }
  // Reports whether the pointer was live, so a second close or free of the same pointer fails
  // instead of deleting it twice.
  bool remove(const void* p) {
    std::lock_guard lock(mutex);
    return objects.erase(p) != 0;
  }
};

// There is one registry per object kind, so a device handle passed where a set is expected is
// refused rather than cast to the wrong type; each registry is a function-local static built on
// first use.
LiveObjects& liveSets() {
  static LiveObjects l;
  return l;
}
LiveObjects& liveDevices() {
  static LiveObjects l;
  return l;
}
LiveObjects& livePreparsed() {
  static LiveObjects l;
  return l;
}

// An unset or empty variable selects the fallback. Trailing slashes are dropped so joining with
// "/" gives one separator, e.g. "/tmp/sys//" becomes "/tmp/sys", while a root of just "/" is kept.
std::string rootFrom(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  std::string root = v && *v ? v : fallback;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}
std::string sysfsRoot() { return rootFrom("TENSIWIN_SYSFS_ROOT", "/sys"); }
std::string devRoot() { return rootFrom("TENSIWIN_DEV_ROOT", "/dev"); }

// Returns the part after the last slash, or the whole string when there is none, e.g.
// "/dev/hidraw3" gives "hidraw3".
std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// hidraw2 before hidraw10.
bool nodeOrder(const std::string& a, const std::string& b) {
  // Compares by the first run of digits, so node numbers sort numerically. A name without digits
  // gets -1 and sorts first, and equal numbers fall back to string order, which keeps the ordering
  // strict.
  auto number = [](const std::string& s) {
    const size_t at = s.find_first_of("0123456789");
    return at == std::string::npos ? -1L : std::strtol(s.c_str() + at, nullptr, 10);
  };
  const long na = number(a), nb = number(b);
  return na != nb ? na < nb : a < b;
}

// Reads the whole file in binary, so report-descriptor bytes come through unchanged; returns
// nothing when the file cannot be opened.
std::optional<std::string> readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Null, INVALID_HANDLE_VALUE and any pointer not registered as a live device all yield nullptr, so
// callers report ERROR_INVALID_HANDLE instead of dereferencing it.
Device* deviceOf(HANDLE h) {
  if (!h || h == INVALID_HANDLE_VALUE || !liveDevices().contains(h)) return nullptr;
  return static_cast<Device*>(h);
}

// Each errno is mapped to its nearest Windows code; any value not listed becomes
// ERROR_GEN_FAILURE.
DWORD errorFromErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENXIO:
    case ENODEV:
    case EIO:
    case EPIPE: return ERROR_DEVICE_NOT_CONNECTED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_GEN_FAILURE;
  }
}

// The handle's own answer describes exactly the device it has open; the
// sysfs entry of the node's name serves handles that cannot ask and nodes
// that do not answer.
std::optional<std::vector<uint8_t>> reportDescriptorOf(const Device& d) {
  if (d.canAsk) {
    int size = 0;
    // The size is checked against HID_MAX_DESCRIPTOR_SIZE before the second ioctl because the
    // value array of hidraw_report_descriptor holds only that many bytes; a failing ioctl falls
    // through to the sysfs file.
    if (::ioctl(d.fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
      hidraw_report_descriptor desc{};
      desc.size = static_cast<uint32_t>(size);
      if (::ioctl(d.fd, HIDIOCGRDESC, &desc) == 0) return std::vector<uint8_t>(desc.value, desc.value + size);
    }
  }
  // This path serves O_PATH handles, terminals and failed ioctls, using the sysfs entry named
  // after the opened node.
  if (auto text = readText(d.sysfsDevice + "/report_descriptor"))
    return std::vector<uint8_t>(text->begin(), text->end());
  return std::nullopt;
}

// Caches the outcome, including an empty one; the returned reference stays valid as long as the
// Device lives.
const std::optional<ReportLayout>& layoutOf(Device& d) {
  if (!d.layoutRead) {
    d.layoutRead = true;
    if (auto desc = reportDescriptorOf(d)) d.layout = parseReportDescriptor(desc->data(), desc->size());
  }
  return d.layout;
}

using Clock = std::chrono::steady_clock;

// Clamped at 0 so that a passed deadline makes poll return at once; a negative timeout would make
// poll block without limit.
int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the descriptor to become ready; ERROR_SUCCESS when it is.
DWORD waitFor(int fd, short events, Clock::time_point deadline) {
  // After EINTR, poll restarts with the time left to the same deadline, so signals do not lengthen
  // the wait.
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, remainingMs(deadline));
    if (r < 0) {
      if (errno == EINTR) continue;
      return errorFromErrno(errno);
    }
    if (r == 0) return ERROR_TIMEOUT;
    // Readiness is checked before POLLNVAL and hang-up, so data still queued when the device hung
    // up is read first.
    if (p.revents & events) return ERROR_SUCCESS;
    if (p.revents & POLLNVAL) return ERROR_INVALID_HANDLE;
    return ERROR_DEVICE_NOT_CONNECTED;  // POLLHUP or POLLERR and nothing to read
  }
}

// Reads exactly `count` bytes from a stream; ERROR_SUCCESS when they came.
DWORD readExactly(int fd, uint8_t* into, size_t count, Clock::time_point deadline) {
  // Loops because a stream read may return fewer bytes than asked. Every wait uses the one
  // deadline, so the whole report must arrive within it, not each piece.
  size_t got = 0;
  while (got < count) {
    const DWORD ready = waitFor(fd, POLLIN, deadline);
    if (ready != ERROR_SUCCESS) return ready;
    const ssize_t n = ::read(fd, into + got, count - got);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errorFromErrno(errno);
    }
    // A zero-byte read is taken to mean the device is gone.
    if (n == 0) return ERROR_DEVICE_NOT_CONNECTED;
    got += static_cast<size_t>(n);
  }
  return ERROR_SUCCESS;
}

// One read of a hidraw node returns one whole report (and drops what does
// not fit the buffer). Returns the count read, or -1 with `error` set.
ssize_t readOneReport(int fd, uint8_t* into, size_t capacity, Clock::time_point deadline, DWORD& error) {
  // Unlike readExactly, this reads only once: the returned count is taken as the whole report,
  // e.g. a 9-byte report into a capacity of 64 returns 9. EINTR and EAGAIN go back to waiting, and
  // a zero read counts as a disconnect.
  for (;;) {
    error = waitFor(fd, POLLIN, deadline);
    if (error != ERROR_SUCCESS) return -1;
    const ssize_t n = ::read(fd, into, capacity);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) error = errorFromErrno(errno);
    else if (n == 0) error = ERROR_DEVICE_NOT_CONNECTED;
    return n > 0 ? n : -1;
  }
}

}  // namespace

DWORD GetLastError() { return lastError; }

void HidD_GetHidGuid(GUID* hidGuid) {
  if (hidGuid) *hidGuid = kHidGuid;
}

// Lists nodes only for the HID interface class with DIGCF_DEVICEINTERFACE and no enumerator. Any
// other class, an enumerator or a missing hidraw directory gives a live but empty set;
// DIGCF_PRESENT is not consulted.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char* enumerator, HWND parent, DWORD flags) {
  // This is the only case that returns INVALID_HANDLE_VALUE; a null class with DIGCF_ALLCLASSES
  // gives a set recorded under GUID_NULL.
  if (!classGuid && !(flags & DIGCF_ALLCLASSES)) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  auto* set = new DeviceInfoSet{classGuid ? *classGuid : com::GUID_NULL, {}};
  const bool hidInterfaces = classGuid && *classGuid == kHidGuid && (flags & DIGCF_DEVICEINTERFACE);
  if (hidInterfaces && !enumerator) {
    const std::string classDir = sysfsRoot() + "/class/hidraw";
    if (DIR* dir = ::opendir(classDir.c_str())) {
      std::vector<std::string> nodes;
      // Keeping only names that start with "hidraw" also drops "." and ".."; sorting then makes
      // member indices follow node numbers.
      while (const dirent* e = ::readdir(dir))
        if (std::strncmp(e->d_name, "hidraw", 6) == 0) nodes.emplace_back(e->d_name);
      ::closedir(dir);
      std::sort(nodes.begin(), nodes.end(), nodeOrder);
      const std::string dev = devRoot();
      // Paths are built under <dev> from the sysfs names; whether the node exists there shows only
      // when CreateFileA opens it.
      for (const std::string& n : nodes) set->devicePaths.push_back(dev + "/" + n);
    }
  }
  liveSets().add(set);
  lastError = ERROR_SUCCESS;
  return set;
}

// The GUID must equal the set's class exactly, or the set appears empty. An index past the end
// gives ERROR_NO_MORE_ITEMS, which is how a caller's enumeration loop ends.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, void* deviceInfoData, const GUID* interfaceClassGuid,
                                 DWORD memberIndex, SP_DEVICE_INTERFACE_DATA* interfaceData) {
  if (!liveSets().contains(set)) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!interfaceData || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
    return fail(ERROR_INVALID_USER_BUFFER, FALSE);
  if (!interfaceClassGuid) return fail(ERROR_INVALID_PARAMETER, FALSE);
  const auto* s = static_cast<const DeviceInfoSet*>(set);
  if (!(*interfaceClassGuid == s->classGuid) || memberIndex >= s->devicePaths.size())
    return fail(ERROR_NO_MORE_ITEMS, FALSE);
  interfaceData->InterfaceClassGuid = s->classGuid;
  interfaceData->Flags = 1;                   // active
  interfaceData->Reserved = memberIndex + 1;  // which member, 0 meaning none
  lastError = ERROR_SUCCESS;
  return TRUE;
}

// Serves the two-call pattern: a call without a buffer fills requiredSize and fails with
// ERROR_INSUFFICIENT_BUFFER, then a call with that many bytes gets the path. needed counts the
// 4-byte cbSize, the path and its NUL, so "/dev/hidraw0" (12 characters) needs 17.
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize,
                                      DWORD* requiredSize, void* deviceInfoData) {
  if (!liveSets().contains(set)) return fail(ERROR_INVALID_HANDLE, FALSE);
  const auto* s = static_cast<const DeviceInfoSet*>(set);
  // Reserved holds the 1-based member written by SetupDiEnumDeviceInterfaces; 0, or a value past
  // the end, means this set did not fill the record.
  if (!interfaceData || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || interfaceData->Reserved == 0 ||
      interfaceData->Reserved > s->devicePaths.size())
    return fail(ERROR_INVALID_PARAMETER, FALSE);
  const std::string& path = s->devicePaths[interfaceData->Reserved - 1];
  const DWORD needed = static_cast<DWORD>(sizeof(DWORD) + path.size() + 1);
  if (requiredSize) *requiredSize = needed;
  // A size given without a buffer is treated as a caller mistake, not a sizing query, hence the
  // different code.
  if (!detail) return fail(detailSize ? ERROR_INVALID_USER_BUFFER : ERROR_INSUFFICIENT_BUFFER, FALSE);
  DWORD recordSize;
  // cbSize is read with memcpy because the caller's buffer need not be aligned for a DWORD. It
  // must hold the record size 5, not the buffer size.
  std::memcpy(&recordSize, detail, sizeof recordSize);
  if (recordSize != kDetailDataASize) return fail(ERROR_INVALID_USER_BUFFER, FALSE);
  if (detailSize < needed) return fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  // Copies the NUL as well; the path starts at offset 4, where DevicePath lies.
  std::memcpy(reinterpret_cast<char*>(detail) + sizeof(DWORD), path.c_str(), path.size() + 1);
  lastError = ERROR_SUCCESS;
  return TRUE;
}

// Removal comes first, so destroying the same set twice fails the second time instead of deleting
// twice.
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  if (!liveSets().remove(set)) return fail(ERROR_INVALID_HANDLE, FALSE);
  delete static_cast<DeviceInfoSet*>(set);
  lastError = ERROR_SUCCESS;
  return TRUE;
}

// shareMode, securityAttributes, flagsAndAttributes and templateFile are ignored.
HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  if (!fileName || !*fileName) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  if (creationDisposition != OPEN_EXISTING) return fail(ERROR_NOT_SUPPORTED, INVALID_HANDLE_VALUE);
  const bool r = desiredAccess & GENERIC_READ, w = desiredAccess & GENERIC_WRITE;
  // No access asked: a handle for reading attributes only, as Windows
  // allows on devices that refuse to be opened for transfer.
  const int mode = r && w ? O_RDWR : w ? O_WRONLY : r ? O_RDONLY : O_PATH;
  // The open itself is blocking; reads and writes are bounded by poll against a deadline instead.
  const int fd = ::open(fileName, mode | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(errorFromErrno(errno), INVALID_HANDLE_VALUE);
  auto* d = new Device;
  d->fd = fd;
  // The sysfs entry comes from the file name alone, e.g. "/dev/hidraw3" maps to
  // <sysfs>/class/hidraw/hidraw3/device, whatever directory the node was opened from.
  d->sysfsDevice = sysfsRoot() + "/class/hidraw/" + baseName(fileName) + "/device";
  // An O_PATH handle is treated as neither a stream nor able to ask; only a handle opened with
  // access that is not a terminal uses the HID ioctls.
  d->stream = mode != O_PATH && ::isatty(fd);
  d->canAsk = mode != O_PATH && !d->stream;
  // A new hidraw handle starts with an empty report queue; a terminal drops
  // what an earlier reader left unread to match.
  if (d->stream) ::tcflush(fd, TCIFLUSH);
  liveDevices().add(d);
  lastError = ERROR_SUCCESS;
  return d;
}

// Unregistering first makes a second CloseHandle on the same handle fail instead of closing and
// deleting again.
BOOL CloseHandle(HANDLE handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE || !liveDevices().remove(handle))
    return fail(ERROR_INVALID_HANDLE, FALSE);
  auto* d = static_cast<Device*>(handle);
  ::close(d->fd);
  delete d;
  lastError = ERROR_SUCCESS;
  return TRUE;
}

// HIDIOCGRAWINFO's vendor and product are cut to 16 bits. Otherwise the uevent line is parsed:
// "HID_ID=0003:00001234:00005678" gives vendor 0x1234 and product 0x5678.
BOOLEAN HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes) {
  Device* d = deviceOf(device);
  if (!d) return fail(ERROR_INVALID_HANDLE, BOOLEAN{0});
  if (!attributes) return fail(ERROR_INVALID_PARAMETER, BOOLEAN{0});
  unsigned bus = 0, vendor = 0, product = 0;
  bool found = false;
  if (d->canAsk) {
    hidraw_devinfo info{};
    if (::ioctl(d->fd, HIDIOCGRAWINFO, &info) == 0) {
      vendor = static_cast<uint16_t>(info.vendor);
      product = static_cast<uint16_t>(info.product);
      found = true;
    }
  }
  if (!found) {
    if (auto uevent = readText(d->sysfsDevice + "/uevent")) {
      const size_t at = uevent->find("HID_ID=");
      // The key must start a line, and all three hex fields must parse for the entry to count.
      found = at != std::string::npos && (at == 0 || (*uevent)[at - 1] == '\n') &&
              std::sscanf(uevent->c_str() + at + 7, "%x:%x:%x", &bus, &vendor, &product) == 3;
    }
  }
  if (!found) return fail(ERROR_GEN_FAILURE, BOOLEAN{0});
  attributes->Size = sizeof(HIDD_ATTRIBUTES);
  attributes->VendorID = static_cast<USHORT>(vendor);
  attributes->ProductID = static_cast<USHORT>(product);
  attributes->VersionNumber = 0;  // neither source carries it
  lastError = ERROR_SUCCESS;
  return 1;
}

// Each call allocates a new record, which the caller owns until HidD_FreePreparsedData. It is
// built from the handle's cached layout, so a device whose descriptor failed once keeps failing
// with ERROR_GEN_FAILURE. Caps fields other than usage, lengths and link-collection count stay
// zero.
BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* preparsedData) {
  Device* d = deviceOf(device);
  if (!d) return fail(ERROR_INVALID_HANDLE, BOOLEAN{0});
  if (!preparsedData) return fail(ERROR_INVALID_PARAMETER, BOOLEAN{0});
  const std::optional<ReportLayout>& layout = layoutOf(*d);
  if (!layout) return fail(ERROR_GEN_FAILURE, BOOLEAN{0});
  auto* p = new HIDP_PREPARSED_DATA{*layout, {}};
  p->caps.Usage = layout->usage;
  p->caps.UsagePage = layout->usagePage;
  p->caps.InputReportByteLength = layout->inputReportByteLength();
  p->caps.OutputReportByteLength = layout->outputReportByteLength();
  p->caps.FeatureReportByteLength = layout->featureReportByteLength();
  p->caps.NumberLinkCollectionNodes = layout->collections;
  livePreparsed().add(p);
  *preparsedData = p;
  lastError = ERROR_SUCCESS;
  return 1;
}

// Null, unknown and already-freed pointers fail with ERROR_INVALID_HANDLE instead of being
// deleted.
BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsedData) {
  if (!livePreparsed().remove(preparsedData)) return fail(ERROR_INVALID_HANDLE, BOOLEAN{0});
  delete preparsedData;
  lastError = ERROR_SUCCESS;
  return 1;
}

// Returns a status and leaves lastError untouched.
NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsedData, HIDP_CAPS* capabilities) {
  if (!livePreparsed().contains(preparsedData) || !capabilities) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  *capabilities = preparsedData->caps;
  return HIDP_STATUS_SUCCESS;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped) {
  if (bytesRead) *bytesRead = 0;
  Device* d = deviceOf(file);
  if (!d) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (overlapped) return fail(ERROR_NOT_SUPPORTED, FALSE);
  if (!buffer && bytesToRead) return fail(ERROR_INVALID_PARAMETER, FALSE);
  auto* out = static_cast<uint8_t*>(buffer);
  // The deadline is fixed once on entry, so every wait for this one report shares it.
  const auto deadline = Clock::now() + std::chrono::milliseconds(d->readTimeoutMs);
  const std::optional<ReportLayout>& layout = layoutOf(*d);
  // The length counts the ID byte, e.g. unnumbered 8-byte input reports give 9; 0 means the
  // descriptor could not be read or declares no input report.
  const DWORD reportLength = layout ? layout->inputReportByteLength() : 0;

  if (reportLength == 0) {  // not a HID report stream: one plain bounded read
    DWORD error;
    // In this case the caller gets whatever one read returns, up to bytesToRead.
    const ssize_t n = readOneReport(d->fd, out, bytesToRead, deadline, error);
    if (n < 0) return fail(error, FALSE);
    if (bytesRead) *bytesRead = static_cast<DWORD>(n);
    lastError = ERROR_SUCCESS;
    return TRUE;
  }
  // On success bytesRead is always reportLength, even when a shorter numbered report arrived.
  if (bytesToRead < reportLength) return fail(ERROR_INVALID_USER_BUFFER, FALSE);

  // Clearing first makes byte 0 the ID 0 for unnumbered reports and leaves zeros after a report
  // shorter than the longest.
  std::memset(out, 0, reportLength);
  if (!d->stream) {
    // Unnumbered reports arrive without their ID byte: read behind byte 0.
    uint8_t* into = layout->numbered ? out : out + 1;
    // E.g. with reportLength 9 and unnumbered reports, 8 bytes are read into out + 1 and out[0]
    // stays 0. Numbered reports arrive with their ID, so they fill from out[0].
    const size_t capacity = layout->numbered ? reportLength : reportLength - 1;
    DWORD error;
    if (readOneReport(d->fd, into, capacity, deadline, error) < 0) return fail(error, FALSE);
  } else {
    // A stream keeps no report boundaries: take exactly one report's bytes.
    DWORD error;
    // The first byte names the report, and that ID's length from the descriptor decides how many
    // data bytes follow; an ID the descriptor lacks fails with ERROR_GEN_FAILURE. That length
    // never exceeds reportLength - 1, since reportLength is the longest report plus one.
    if (layout->numbered) {
      error = readExactly(d->fd, out, 1, deadline);
      if (error == ERROR_SUCCESS) {
        const auto it = layout->inputBytes.find(out[0]);
        error = it == layout->inputBytes.end() ? ERROR_GEN_FAILURE
                                               : readExactly(d->fd, out + 1, it->second, deadline);
      }
    } else {
      error = readExactly(d->fd, out + 1, reportLength - 1, deadline);
    }
    if (error != ERROR_SUCCESS) return fail(error, FALSE);
  }
  if (bytesRead) *bytesRead = reportLength;
  lastError = ERROR_SUCCESS;
  return TRUE;
}

// Takes effect from the next ReadFile. With 0, a read fails with ERROR_TIMEOUT unless data is
// already waiting.
BOOL SetReadTimeout(HANDLE file, DWORD milliseconds) {
  Device* d = deviceOf(file);
  if (!d) return fail(ERROR_INVALID_HANDLE, FALSE);
  d->readTimeoutMs = static_cast<int>(std::min<DWORD>(milliseconds, kReadTimeoutMs));
  lastError = ERROR_SUCCESS;
  return TRUE;
}

// With an output layout, exactly one report is sent and bytes past it stay unwritten: if ID 1
// declares 7 bytes, a 64-byte buffer sends 8. Without one, the whole buffer is sent. The deadline
// is always kReadTimeoutMs, not the handle's read time-out.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void* overlapped) {
  if (bytesWritten) *bytesWritten = 0;
  Device* d = deviceOf(file);
  if (!d) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (overlapped) return fail(ERROR_NOT_SUPPORTED, FALSE);
  if (!buffer && bytesToWrite) return fail(ERROR_INVALID_PARAMETER, FALSE);
  const auto* in = static_cast<const uint8_t*>(buffer);
  size_t length = bytesToWrite;
  const std::optional<ReportLayout>& layout = layoutOf(*d);
  if (layout && layout->outputReportByteLength() > 0) {
    // One output report: its length follows from the report ID in byte 0.
    if (bytesToWrite == 0) return fail(ERROR_INVALID_USER_BUFFER, FALSE);
    // Unnumbered layouts look up ID 0 whatever byte 0 holds, and byte 0 is still sent along.
    const auto it = layout->outputBytes.find(layout->numbered ? in[0] : 0);
    if (it == layout->outputBytes.end() || bytesToWrite < it->second + 1)
      return fail(ERROR_INVALID_USER_BUFFER, FALSE);
    length = it->second + 1;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
  size_t done = 0;
  // Loops until every byte is written, retrying EINTR and EAGAIN after the next POLLOUT.
  while (done < length) {
    const DWORD ready = waitFor(d->fd, POLLOUT, deadline);
    if (ready != ERROR_SUCCESS) return fail(ready, FALSE);
    const ssize_t n = ::write(d->fd, in + done, length - done);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return fail(errorFromErrno(errno), FALSE);
    }
    done += static_cast<size_t>(n);
  }
  if (bytesWritten) *bytesWritten = static_cast<DWORD>(done);
  lastError = ERROR_SUCCESS;
  return TRUE;
}

// memmove allows overlapping ranges; a zero length returns before touching either pointer.
void RtlMoveMemory(void* destination, const void* source, size_t length) {
  if (length) std::memmove(destination, source, length);
}

}  // namespace hid
