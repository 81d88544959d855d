// The PC-Link download's state beside the main window: the meter port, the
// clock, the buffers of the last download and the staging transaction.

#include "download/Download.h"

#include <utility>

#include "LibraryPort.h"
#include "forms/Runtime.h"

namespace download {

// Eight cells per status packet, filled by storeMeterRead in packet order: status packet p goes to
// cells 8p to 8p+7.
std::array<std::string, 33> statusBytes;
// storeMeterRead puts zone packet p at slots 8p to 8p+7 through storePacket; any slot at or past
// the array's end is dropped.
std::array<com::Variant, 817> downloadBuffer;
// Six cells per decoded reading: index, date, time, systolic, diastolic, pulse. With 613 slots,
// readings 0 to 101 fit.
std::array<com::Variant, 613> parsedReadings;

namespace {

// A function-local static so testing::setClock can replace it; it starts as the system clock.
DownloadClock& currentClock() {
  static DownloadClock c = systemClock();
  return c;
}

std::function<std::unique_ptr<MeterPort>()>& portFactory() {
  static std::function<std::unique_ptr<MeterPort>()> factory;
  return factory;
}

std::function<void(int)>& insertHook() {
  static std::function<void(int)> hook;
  return hook;
}

std::function<void(std::string_view)>& callLog() {
  static std::function<void(std::string_view)> log;
  return log;
}

// Packet 3 lands at slots 24 to 31; a slot past the buffer's size is skipped rather than written.
void storePacket(const Packet& packet, size_t index) {
  for (size_t k = 0; k < packet.size(); ++k) {
    const size_t at = 8 * index + k;
    if (at < downloadBuffer.size()) downloadBuffer[at] = com::Variant(packet[k]);
  }
}

}  // namespace

void storeMeterRead(const MeterRead& read) {
  for (size_t p = 0; p < read.statusPackets.size(); ++p)
    for (size_t k = 0; k < 8; ++k) statusBytes[8 * p + k] = read.statusPackets[p][k];
  for (size_t p = 0; p < read.zonePackets.size(); ++p) storePacket(read.zonePackets[p], p);
}

void storeReadings(const DecodeResult& decoded) {
  // The loop stops at the first reading whose six cells would not all fit, so reading 101 is the
  // last one stored.
  for (size_t m = 0; m < decoded.readings.size() && 6 * m + 5 < parsedReadings.size(); ++m) {
    const DecodedReading& r = decoded.readings[m];
    parsedReadings[6 * m] = com::Variant(static_cast<int>(m));
    parsedReadings[6 * m + 1] = com::Variant(r.date);
    parsedReadings[6 * m + 2] = com::Variant(r.time);
    parsedReadings[6 * m + 3] = com::Variant(r.systolic);
    parsedReadings[6 * m + 4] = com::Variant(r.diastolic);
    parsedReadings[6 * m + 5] = r.pulse;
  }
}

// A factory set through testing::setMeterPort wins; while it is empty the library port is made.
std::unique_ptr<MeterPort> newMeterPort() { return portFactory() ? portFactory()() : libraryPort(); }

const DownloadClock& downloadClock() { return currentClock(); }

// Adds one staging row per entry of order, in that order, taking the reading by its index (which
// must lie within readings) and the number from the entry. The rows commit together or not at all.
void stageReadings(ado::Adodc& savedata, std::span<const DecodedReading> readings, std::span<const StagedRow> order,
                   std::string_view remark) {
  ado::Recordset& staging = savedata.Recordset();
  savedata.BeginTrans();
  try {
    for (const StagedRow& row : order) {
      const DecodedReading& r = readings[row.reading];
      staging.AddNew();
      staging.Fields("number") = com::Variant(row.number);
      staging.Fields("Date") = com::Variant(r.date);
      staging.Fields("Time") = com::Variant(r.time);
      staging.Fields("Systolic") = com::Variant(r.systolic);
      staging.Fields("Diastolic") = com::Variant(r.diastolic);
      staging.Fields("Pulse") = r.pulse;
      staging.Fields("Remark") = com::Variant(std::string(remark));
      staging.Update();
    }
    savedata.CommitTrans();
  } catch (...) {
    forms::resumeNext([&] { savedata.RollbackTrans(); });
    forms::resumeNext([&] { savedata.Refresh(); });
    throw;
  }
  // Refreshing after the commit lets the control show the rows just added.
  savedata.Refresh();
}

namespace testing {

// Only the members the test supplies replace the system clock's; empty ones keep the system
// behaviour.
void setClock(DownloadClock c) {
  DownloadClock base = systemClock();
  if (c.seconds) base.seconds = std::move(c.seconds);
  if (c.pause) base.pause = std::move(c.pause);
  if (c.today) base.today = std::move(c.today);
  if (c.monotonic) base.monotonic = std::move(c.monotonic);
  currentClock() = std::move(base);
}

void resetClock() { currentClock() = systemClock(); }

// Setting an empty factory makes newMeterPort fall back to the library port.
void setMeterPort(std::function<std::unique_ptr<MeterPort>()> factory) { portFactory() = std::move(factory); }

void setSaveInsertHook(std::function<void(int)> hook) { insertHook() = std::move(hook); }
const std::function<void(int)>& saveInsertHook() { return insertHook(); }

void setMeterCallLog(std::function<void(std::string_view)> log) { callLog() = std::move(log); }
const std::function<void(std::string_view)>& meterCallLog() { return callLog(); }

}  // namespace testing

}  // namespace download
