// One status exchange and a full 99-record zone through the real library
// and the simulated meter, per iteration, over a pseudo-terminal and over a
// FUSE node that reads as hidraw does. cpu_per_report is the process CPU
// time (library, HID layer and the simulator's threads together) per report.

#include <benchmark/benchmark.h>

#include <vector>

#include "com/Automation.h"
#include "com/ComPtr.h"
#include "com/Creation.h"
#include "cuffport/Cuffport.h"
#include "metersim/MeterSimulator.h"
#include "metersim/TestRegistry.h"

namespace {

// Reads per exchange: 4 after the status command and 101 after the zone command, 105 reports per
// iteration in all.
constexpr int kStatusPackets = 4;
constexpr int kZonePackets = 99 + 2;

// Wraps the single command byte in a COM byte array; true only when Writedevice returns S_OK.
bool write(cuffport::_Cuffport* meter, uint8_t command) {
  const uint8_t bytes[] = {command};
  com::ScopedSafeArray senddata(com::makeByteArray(bytes));
  com::SAFEARRAY* array = senddata.get();
  com::ScopedVariant result;
  return meter->Writedevice(&array, result.get()) == com::S_OK;
}

// A read counts as good only when Readdevice succeeds and the report splits into exactly eight
// texts.
bool read(cuffport::_Cuffport* meter, std::vector<std::string>& texts) {
  com::ScopedVariant result;
  if (meter->Readdevice(result.get()) != com::S_OK) return false;
  texts = com::textsOf(*result);
  return texts.size() == 8;
}

void StatusAndFullZone(benchmark::State& state, metersim::Transport transport) {
  metersim::TestRegistry registry;
  metersim::MeterSimulator sim(transport);
  // An unavailable transport skips this capture with the simulator's reason instead of failing the
  // run.
  if (const auto why = sim.unavailable()) {
    state.SkipWithError(why->c_str());
    return;
  }
  metersim::MeterImage image(0);
  // Each field cycles with i: i = 13 gives 2, 14, 13, 13, 113, 73 and 63.
  for (int i = 0; i < 99; ++i) image.addReading(1, {1 + i % 12, 1 + i % 28, i % 24, i % 60, 100 + i, 60 + i % 40, 50 + i});
  sim.addKeyboard();
  sim.addMouse();
  sim.addMeter(image);
  sim.start();

  com::ComPtr<cuffport::_Cuffport> meter;
  if (com::CoCreateInstance(cuffport::CLSID_Cuffport, cuffport::IID__Cuffport, meter.putVoid()) != com::S_OK) {
    state.SkipWithError("cannot create the meter class");
    return;
  }
  com::VARIANT vendor, product;
  com::VariantInit(&vendor);
  com::VariantInit(&product);
  // Both ids go in as 16-bit integer variants.
  vendor.vt = product.vt = com::VT_I2;
  vendor.iVal = cuffport::kMeterVendorId;
  product.iVal = cuffport::kMeterProductId;
  com::VARIANT_BOOL found = com::VARIANT_FALSE;
  if (meter->opendevice(&vendor, &product, &found) != com::S_OK || found != com::VARIANT_TRUE) {
    state.SkipWithError("no simulated meter");
    return;
  }

  std::vector<std::string> texts;
  for (auto _ : state) {
    bool ok = write(meter.get(), 0x09);
    // ok short-circuits each loop, so the first failed write or read stops all later I/O in the
    // iteration.
    for (int p = 0; ok && p < kStatusPackets; ++p) ok = read(meter.get(), texts);
    ok = ok && write(meter.get(), 0x00);
    for (int p = 0; ok && p < kZonePackets; ++p) ok = read(meter.get(), texts);
    // texts still holds the last zone report, so only that report's first field is compared.
    if (!ok || texts[0] != "F5") {
      state.SkipWithError("exchange failed");
      break;
    }
    benchmark::DoNotOptimize(texts);
  }
  // The device is closed after the loop, on a normal finish and after an exchange failure alike.
  com::ScopedVariant closed;
  meter->closedevice(closed.get());

  constexpr double reports = kStatusPackets + kZonePackets;
  // kIsIterationInvariantRate multiplies 105 by the iterations and divides by the CPU time, which
  // is process CPU time under MeasureProcessCPUTime, and kInvert turns that rate into time per
  // report: 21 ms per iteration gives 0.2 ms.
  state.counters["cpu_per_report"] =
      benchmark::Counter(reports, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(StatusAndFullZone, pty, metersim::Transport::Pty)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StatusAndFullZone, fuse, metersim::Transport::Fuse)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// This binary uses Google Benchmark's stock main.
BENCHMARK_MAIN();
