// The PC-Link download: the main window's pc1 button reads the meter's
// status and the zone on show through the meter library, stages the
// readings in savedata and opens the save window.

#include "download/Download.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "com/Automation.h"
#include "com/ComPtr.h"
#include "com/Creation.h"
#include "com/Err.h"
#include "com/VariantBridge.h"
#include "cuffport/Cuffport.h"
#include "download/Form5.h"
#include "download_core/HexDigits.h"
#include "download_core/Messages.h"
#include "download_core/Packets.h"
#include "download_core/Records.h"
#include "download_core/Staging.h"
#include "download_core/Status.h"
#include "download_core/Zones.h"
#include "forms/Forms.h"
#include "i18n/WModule.h"
#include "shell/Form1.h"

namespace download {

std::array<std::string, 33> statusBytes;
std::array<com::Variant, 817> downloadBuffer;
std::array<com::Variant, 613> parsedReadings;

namespace {

int systemSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return parts.tm_sec;
}

// The wait only compares whole seconds; a short sleep between two reads
// keeps it from spinning.
void systemPause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

DownloadClock systemClock() { return {systemSeconds, systemPause, localToday}; }

DownloadClock& currentClock() {
  static DownloadClock c = systemClock();
  return c;
}

std::function<void(int)>& insertHook() {
  static std::function<void(int)> hook;
  return hook;
}

std::function<void(std::string_view)>& callLog() {
  static std::function<void(std::string_view)> log;
  return log;
}

}  // namespace

const DownloadClock& downloadClock() { return currentClock(); }

namespace testing {

void setClock(DownloadClock c) {
  DownloadClock base = systemClock();
  if (c.seconds) base.seconds = std::move(c.seconds);
  if (c.pause) base.pause = std::move(c.pause);
  if (c.today) base.today = std::move(c.today);
  currentClock() = std::move(base);
}

void resetClock() { currentClock() = systemClock(); }

void setSaveInsertHook(std::function<void(int)> hook) { insertHook() = std::move(hook); }
const std::function<void(int)>& saveInsertHook() { return insertHook(); }

void setMeterCallLog(std::function<void(std::string_view)> log) { callLog() = std::move(log); }
const std::function<void(std::string_view)>& meterCallLog() { return callLog(); }

}  // namespace testing

}  // namespace download

namespace {

constexpr const char* kMessageTitle = "Message!!!";

// Ends the download: the message to show (0 for none) and whether the
// progress labels are hidden.
struct DownloadEnd {
  int message = 0;
  bool hideLabels = true;
};

// The window's members may be variants or plain values.
template <class T>
std::string textOf(const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string>)
    return std::string(value);
  else
    return value.toString();
}

template <class T>
std::int64_t numberOf(const T& value) {
  if constexpr (std::is_arithmetic_v<T>)
    return static_cast<std::int64_t>(value);
  else
    return value.toInteger();
}

void logCall(std::string_view call) {
  if (const auto& log = download::testing::meterCallLog()) log(call);
}

class Meter {
 public:
  // The class is found through the component registry; a library that is
  // not registered or not loadable ends the download like any failure of it.
  void create() {
    const com::HRESULT hr = com::CoCreateInstance(cuffport::CLSID_Cuffport, cuffport::IID__Cuffport, port_.putVoid());
    logCall("create");
    if (com::failed(hr) || !port_) throw DownloadEnd{download::DownloadFailedMessage};
  }

  bool open() {
    com::ScopedVariant vendor, product;
    com::toVARIANT(com::Variant(static_cast<int>(cuffport::kMeterVendorId)), vendor.get());
    com::toVARIANT(com::Variant(static_cast<int>(cuffport::kMeterProductId)), product.get());
    com::VARIANT_BOOL opened = com::VARIANT_FALSE;
    logCall("opendevice");
    if (com::failed(port_->opendevice(vendor.get(), product.get(), &opened)))
      throw DownloadEnd{download::DownloadFailedMessage};
    return opened != com::VARIANT_FALSE;
  }

  void write(std::uint8_t command) {
    const std::uint8_t bytes[1] = {command};
    com::ScopedSafeArray senddata(com::makeByteArray(bytes));
    com::SAFEARRAY* array = senddata.get();
    com::ScopedVariant result;
    logCall("Writedevice");
    if (com::failed(port_->Writedevice(&array, result.get()))) throw DownloadEnd{download::DownloadFailedMessage};
  }

  // A read that fails or times out means the meter stopped answering.
  download::Packet read() {
    com::ScopedVariant result;
    logCall("Readdevice");
    if (com::failed(port_->Readdevice(result.get()))) throw DownloadEnd{download::ReconnectMeterMessage};
    return download::makePacket(com::textsOf(*result));
  }

  // Closes the meter once, before the object is let go.
  void close() {
    if (!port_) return;
    com::ScopedVariant result;
    logCall("closedevice");
    port_->closedevice(result.get());
    logCall("release");
    port_.reset();
  }

  ~Meter() { close(); }

 private:
  com::ComPtr<cuffport::_Cuffport> port_;
};


void storePacket(const download::Packet& packet, size_t index) {
  for (size_t k = 0; k < packet.size(); ++k) {
    const size_t at = 8 * index + k;
    if (at < download::downloadBuffer.size()) download::downloadBuffer[at] = com::Variant(packet[k]);
  }
}

}  // namespace

// The main window's hex-digit routines, for any window that reads meter
// texts; the download itself calls the same routines directly.
com::Variant Form1::Dec(com::Variant& x) { return download::Dec(x.toString()); }
std::int16_t Form1::Dec1(com::Variant& x) { return static_cast<std::int16_t>(download::Dec1(x.toString())); }
com::Variant Form1::hr(com::Variant& x) { return download::hr(x.toString()); }

void Form1::pc1_Click() {
  using namespace download;

  // The download also keeps Exit away until it ends.
  auto setGuarded = [&](bool enabled) { guardedButtons(enabled, true); };

  Meter meter;
  auto errorEnding = [&](const DownloadEnd& end) {
    forms::resumeNext([&] { meter.close(); });
    if (end.hideLabels) {
      forms::resumeNext([&] { Label10.setVisible(false); });
      forms::resumeNext([&] { Label4.setVisible(false); });
    }
    if (end.message != 0)
      forms::resumeNext([&] {
        lastMessageResult =
            std::to_string(forms::MsgBox(WModule::LoadWResString(end.message), forms::vbExclamation, kMessageTitle));
      });
    forms::resumeNext([&] { forms::Screen.setMousePointer(forms::vbDefault); });
    forms::resumeNext([&] { setGuarded(true); });
  };

  setGuarded(false);
  try {
    meter.create();
    const bool opened = meter.open();
    forms::Screen.setMousePointer(forms::vbHourglass);
    if (!opened) throw DownloadEnd{NoMeterMessage, false};

    // The status block: counts, full mask and memory type.
    meter.write(StatusCommand);
    StatusPackets status;
    for (int i = 0; i < StatusPacketCount; ++i) {
      rowCounter = i;
      status[static_cast<size_t>(i)] = meter.read();
      for (size_t k = 0; k < 8; ++k) statusBytes[8 * static_cast<size_t>(i) + k] = status[static_cast<size_t>(i)][k];
      if (auto failure = statusPacketFailure(i, status[static_cast<size_t>(i)])) throw DownloadEnd{*failure};
    }
    rowCounter = StatusPacketCount;
    const StatusCheck checked = checkStatusBlock(status);
    if (!checked.ok()) throw DownloadEnd{checked.message};
    pidx1 = static_cast<int>(checked.values.pidx1);
    pidx2 = static_cast<int>(checked.values.pidx2);
    pidx3 = static_cast<int>(checked.values.pidx3);
    full = static_cast<int>(checked.values.full);
    mentype = static_cast<int>(checked.values.mentype);
    const auto memoryType = lookupMemoryType(checked.values.mentype);
    if (!memoryType) {
      // A layout the program does not know: nothing of the meter can be read.
      forms::resumeNext([&] {
        forms::MsgBox(std::string(MemoryTypeTroubleText), forms::vbExclamation, std::string(MemoryTypeTroubleTitle));
      });
      throw DownloadEnd{0};
    }
    Label1.setCaption(std::string(memoryType->caption));
    total = memoryType->total;

    // Rows left by an earlier download go first.
    ado::Recordset& staging = Adodc5.Recordset();
    if (!staging.BOF()) {
      staging.MoveFirst();
      while (!staging.BOF() && !staging.EOF()) {
        staging.Delete(ado::adAffectCurrent);
        staging.MoveNext();
      }
      Adodc5.Refresh();
    }

    // The meter needs a moment before it answers for a zone.
    const DownloadClock& clk = downloadClock();
    const int t0 = clk.seconds();
    while (elapsedSeconds(t0, clk.seconds()) < 2) clk.pause();

    storedCount = 0;

    // The zone on show.
    const int zoneNumber = zoneOf(zone);
    const ZoneRow& row = zoneRow(zoneNumber);
    const com::Variant& zoneCount = zoneNumber == 2 ? pidx2 : zoneNumber == 3 ? pidx3 : pidx1;
    if (com::looseEquals(zoneCount, 0)) throw DownloadEnd{NoDataMessage};

    meter.write(row.command);
    const int capacity = static_cast<int>(numberOf(total));
    std::vector<Packet> records;
    records.reserve(static_cast<size_t>(capacity));
    for (int i = 0; i <= capacity + 1; ++i) {
      rowCounter = i;
      const Packet packet = meter.read();
      storePacket(packet, static_cast<size_t>(i));
      if (auto failure = zonePacketFailure(i, capacity, packet)) throw DownloadEnd{*failure};
      if (i >= 1 && i <= capacity) records.push_back(packet);
    }

    const CalendarDay today = clk.today();
    lastYear = today.year - 1;
    for (size_t i = 0; i < records.size(); ++i) {
      clearErasedRecord(records[i]);
      storePacket(records[i], i + 1);
    }
    if (zoneHoldsNoReading(records)) throw DownloadEnd{NoDataMessage};

    const bool zoneFull = isZoneFull(zoneNumber, full);
    const int count = static_cast<int>(zoneCount.toInteger());
    const int toDecode = download::parseCount(zoneFull, capacity, count);
    parseCount = toDecode;

    std::string halfOfDay = textOf(ampmText);
    const DecodeResult decoded = decodeRecords(records, toDecode, today, halfOfDay);
    ampmText = halfOfDay;
    storedCount = decoded.storedCount();
    for (size_t m = 0; m < decoded.readings.size() && 6 * m + 5 < parsedReadings.size(); ++m) {
      const DecodedReading& r = decoded.readings[m];
      parsedReadings[6 * m] = com::Variant(static_cast<int>(m));
      parsedReadings[6 * m + 1] = com::Variant(r.date);
      parsedReadings[6 * m + 2] = com::Variant(r.time);
      parsedReadings[6 * m + 3] = com::Variant(r.systolic);
      parsedReadings[6 * m + 4] = com::Variant(r.diastolic);
      parsedReadings[6 * m + 5] = r.pulse;
    }
    if (decoded.readings.empty()) throw DownloadEnd{NoDataMessage};

    // Newest first, numbered in time order; all or none of them.
    const auto order = stagingOrder(decoded.readings, toDecode, count, zoneFull);
    Adodc5.BeginTrans();
    try {
      for (size_t k = 0; k < order.size(); ++k) {
        stageIndex = static_cast<int>(k);
        const DecodedReading& r = decoded.readings[order[k].reading];
        staging.AddNew();
        staging.Fields("number") = com::Variant(order[k].number);
        staging.Fields("Date") = com::Variant(r.date);
        staging.Fields("Time") = com::Variant(r.time);
        staging.Fields("Systolic") = com::Variant(r.systolic);
        staging.Fields("Diastolic") = com::Variant(r.diastolic);
        staging.Fields("Pulse") = r.pulse;
        staging.Fields("Remark") = com::Variant(std::string(row.remark));
        staging.Update();
      }
      Adodc5.CommitTrans();
    } catch (...) {
      forms::resumeNext([&] { Adodc5.RollbackTrans(); });
      forms::resumeNext([&] { Adodc5.Refresh(); });
      throw;
    }
    Adodc5.Refresh();
  } catch (const DownloadEnd& end) {
    errorEnding(end);
    return;
  } catch (const forms::ProgramEnd&) {
    throw;
  } catch (...) {
    errorEnding(DownloadEnd{DownloadFailedMessage});
    return;
  }

  // Success: the meter is closed before the save window takes over.
  forms::resumeNext([&] { meter.close(); });
  forms::resumeNext([&] { forms::Screen.setMousePointer(forms::vbDefault); });
  forms::resumeNext([&] { Label10.setVisible(false); });
  forms::resumeNext([&] { Label4.setVisible(false); });
  try {
    forms::instance<Form5>().Show();
  } catch (const forms::ProgramEnd&) {
    throw;
  } catch (...) {
    // The save window may close itself while it loads; only a window that
    // never opened leaves the staged readings and the buttons to us.
    if (forms::exists<Form5>() && !forms::instance<Form5>().Loaded()) {
      forms::resumeNext([&] { Adodc5.Execute("DELETE FROM savedata"); });
      forms::resumeNext([&] { Adodc5.Refresh(); });
      errorEnding(DownloadEnd{DownloadFailedMessage});
    }
  }
}
