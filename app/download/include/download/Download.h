#pragma once
// What the main window's PC-Link button works with beside the plain logic
// of download_core: the port to the meter, the clock, the buffers of the
// last download that live as long as the program, and the staging of the
// readings into savedata. Tests replace the port, the clock and today's
// date here.

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ado/Adodc.h"
#include "com/Variant.h"
#include "download_core/Clock.h"
#include "download_core/MeterPort.h"
#include "download_core/ReadMeter.h"
#include "download_core/Records.h"
#include "download_core/Staging.h"

namespace download {

// The buffers of the last download. The program itself reads none of them:
// each download fills them afresh and Save reuses downloadBuffer as scratch.
//
// The 32 status bytes as hex texts (entry 32 is never written).
extern std::array<std::string, 33> statusBytes;
// Packet p of the last zone answer at 8p to 8p + 7; Save keeps its copy of
// the readings to insert here too, six slots per reading.
extern std::array<com::Variant, 817> downloadBuffer;
// Reading m of the last download at 6m to 6m + 5: number, Date, Time,
// Systolic, Diastolic, Pulse.
extern std::array<com::Variant, 613> parsedReadings;

// Fills statusBytes and downloadBuffer with what the exchange read, and
// parsedReadings with the decoded readings.
void storeMeterRead(const MeterRead& read);
void storeReadings(const DecodeResult& decoded);

// The port a new download talks through: the registered meter library.
std::unique_ptr<MeterPort> newMeterPort();

const DownloadClock& downloadClock();

// Writes the readings into savedata through its data control, in the order
// given, in one transaction: all of them or, when the database refuses one,
// none (the error is raised after the rollback).
void stageReadings(ado::Adodc& savedata, std::span<const DecodedReading> readings, std::span<const StagedRow> order,
                   std::string_view remark);

namespace testing {

// Replaces the parts of the clock that are set; an empty argument brings
// back the system clock.
void setClock(DownloadClock clock);
void resetClock();

// Replaces the meter library as the port of every download; an empty
// factory brings the library back.
void setMeterPort(std::function<std::unique_ptr<MeterPort>()> factory);

// Runs after each reading Save inserts, inside its transaction, with the
// number inserted so far. Tests use it to fail or to stop the process
// part-way through.
void setSaveInsertHook(std::function<void(int inserted)> hook);
const std::function<void(int)>& saveInsertHook();

// Sees every call the download makes of the meter library, by name
// ("create", "opendevice", "Writedevice", "Readdevice", "closedevice", and
// "release" when the object is let go).
void setMeterCallLog(std::function<void(std::string_view call)> log);
const std::function<void(std::string_view)>& meterCallLog();

}  // namespace testing

}  // namespace download
