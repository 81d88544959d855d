// The main window's PC-Link button: the meter's status and the zone on show
// read through the meter port, the records decoded and staged in savedata,
// then the save window, which gives the buttons back.

#include <memory>

#include "download/Download.h"
#include "download/Form5.h"
#include "download_core/HexDigits.h"
#include "download_core/Messages.h"
#include "download_core/Zones.h"
#include "shell/Form1.h"
#include "strings/TextIds.h"
#include "texts/SqlTexts.h"

void Form1::pc1_Click() {
  using namespace download;
  const strings::MessageIds& messages = strings::textIds.message;

  guardedButtons(false, true);  // the download also keeps Exit away until it ends
  std::unique_ptr<MeterPort> meter;
  try {
    meter = newMeterPort();
    const bool opened = meter->open();
    forms::Screen.setMousePointer(forms::vbHourglass);
    if (!opened) return downloadFailed(meter.get(), messages.noMeter, false);

    const MeterRead read = readMeter(*meter, zoneOf(zone), downloadClock());
    storeMeterRead(read);
    if (read.status) {
      pidx1 = static_cast<int>(read.status->pidx1);
      pidx2 = static_cast<int>(read.status->pidx2);
      pidx3 = static_cast<int>(read.status->pidx3);
      full = static_cast<int>(read.status->full);
      mentype = static_cast<int>(read.status->mentype);
    }
    if (read.unknownMemoryType()) {
      // A memory layout the program does not know: nothing can be read.
      forms::resumeNext([&] {
        forms::MsgBox(std::string(MemoryTypeTroubleText), forms::vbExclamation, std::string(MemoryTypeTroubleTitle));
      });
      return downloadFailed(meter.get(), 0);
    }
    if (read.memoryType) {
      Label1.setCaption(std::string(read.memoryType->caption));
      total = read.memoryType->total;
      emptySavedata();  // rows an earlier download left go first
      storedCount = 0;
    }
    if (read.message != 0) return downloadFailed(meter.get(), read.message);

    const CalendarDay today = downloadClock().today();
    lastYear = today.year - 1;
    parseCount = read.parseCount;
    std::string halfOfDay = ampmText.toString();
    const DecodeResult decoded = decodeRecords(read.records(), read.parseCount, today, halfOfDay);
    ampmText = halfOfDay;
    storedCount = decoded.storedCount();
    storeReadings(decoded);
    if (decoded.readings.empty()) return downloadFailed(meter.get(), messages.noData);

    // Newest first, numbered in time order.
    const auto order = stagingOrder(decoded.readings, read.parseCount, read.zoneCount, read.zoneFull);
    stageReadings(Adodc5, decoded.readings, order, zoneRow(zoneOf(zone)).remark);
    stageIndex = static_cast<int>(order.size()) - 1;
  } catch (const forms::ProgramEnd&) {
    throw;
  } catch (...) {
    return downloadFailed(meter.get(), messages.downloadFailed);
  }

  // Success: the meter is closed before the save window takes over.
  forms::resumeNext([&] { meter->close(); });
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
      forms::resumeNext([&] { Adodc5.Execute(sql::EmptyStaged); });
      forms::resumeNext([&] { Adodc5.Refresh(); });
      downloadFailed(meter.get(), messages.downloadFailed);
    }
  }
}

// The error ending of the download: the meter closed and let go, the
// message (none for 0), and the six buttons back.
void Form1::downloadFailed(download::MeterPort* meter, int message, bool hideLabels) {
  if (meter) forms::resumeNext([&] { meter->close(); });
  if (hideLabels) {
    forms::resumeNext([&] { Label10.setVisible(false); });
    forms::resumeNext([&] { Label4.setVisible(false); });
  }
  if (message != 0) forms::resumeNext([&] { showMessage(message); });
  forms::resumeNext([&] { forms::Screen.setMousePointer(forms::vbDefault); });
  forms::resumeNext([&] { guardedButtons(true, true); });
}

// The hex-digit routines, for any window that reads meter texts; the
// download itself calls the same routines directly.
com::Variant Form1::Dec(com::Variant& x) { return download::Dec(x.toString()); }
std::int16_t Form1::Dec1(com::Variant& x) { return static_cast<std::int16_t>(download::Dec1(x.toString())); }
com::Variant Form1::hr(com::Variant& x) { return download::hr(x.toString()); }
