#pragma once
// A test registry with the meter library in it, a simulated set of HID
// devices on either transport, and short ways to call the library through
// _Cuffport.

#include <gtest/gtest.h>
#include <dirent.h>

#include <optional>
#include <string>
#include <vector>

#include "com/Automation.h"
#include "com/ComPtr.h"
#include "com/Creation.h"
#include "cuffport/Cuffport.h"
#include "cuffport/CuffportDiagnostics.h"
#include "cuffport/CuffportReadTimeout.h"
#include "metersim/MeterSimulator.h"
#include "metersim/TestRegistry.h"
#include "metersim/TransportTest.h"

namespace metertest {

inline int openFileCount() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n - 1;  // the listing's own descriptor
}

inline com::VARIANT shortVariant(int16_t value) {
  com::VARIANT v;
  com::VariantInit(&v);
  v.vt = com::VT_I2;
  v.iVal = value;
  return v;
}

// One Cuffport object created by class identifier, as the program does.
class Meter {
 public:
  Meter() {
    const com::HRESULT hr =
        com::CoCreateInstance(cuffport::CLSID_Cuffport, cuffport::IID__Cuffport, object_.putVoid());
    EXPECT_EQ(com::formatHResult(hr), com::formatHResult(com::S_OK));
  }
  cuffport::_Cuffport* operator->() const { return object_.get(); }
  void release() { object_.reset(); }

  // opendevice with the identifiers as 16-bit integers; nothing on failure.
  std::optional<bool> open(int16_t vendor = cuffport::kMeterVendorId, int16_t product = cuffport::kMeterProductId) {
    com::VARIANT v = shortVariant(vendor), p = shortVariant(product);
    return open(v, p);
  }
  std::optional<bool> open(com::VARIANT& vendor, com::VARIANT& product) {
    com::VARIANT_BOOL found = 1;  // neither True nor False
    lastResult = object_->opendevice(&vendor, &product, &found);
    if (com::failed(lastResult)) return std::nullopt;
    EXPECT_TRUE(found == com::VARIANT_TRUE || found == com::VARIANT_FALSE);
    return found == com::VARIANT_TRUE;
  }

  // Readdevice; the texts, or nothing with lastResult telling why.
  std::optional<std::vector<std::string>> read() {
    com::ScopedVariant result;
    lastResult = object_->Readdevice(result.get());
    if (com::failed(lastResult)) {
      EXPECT_EQ(result->vt, com::VT_EMPTY);
      return std::nullopt;
    }
    return com::textsOf(*result);
  }

  // That many reads, their texts one after the other; it stops at the first
  // that fails (lastResult tells why).
  std::vector<std::string> readTexts(int reports) {
    std::vector<std::string> texts;
    for (int r = 0; r < reports; ++r) {
      const auto got = read();
      if (!got) break;
      texts.insert(texts.end(), got->begin(), got->end());
    }
    return texts;
  }

  com::HRESULT write(std::vector<uint8_t> bytes) {
    com::ScopedSafeArray senddata(com::makeByteArray(bytes));
    com::SAFEARRAY* array = senddata.get();
    return writeArray(&array);
  }
  com::HRESULT writeArray(com::SAFEARRAY** senddata) {
    com::ScopedVariant result;
    lastResult = object_->Writedevice(senddata, result.get());
    EXPECT_EQ(result->vt, com::VT_EMPTY);
    return lastResult;
  }

  com::HRESULT close() {
    com::ScopedVariant result;
    lastResult = object_->closedevice(result.get());
    EXPECT_EQ(result->vt, com::VT_EMPTY);
    return lastResult;
  }

  com::ComPtr<cuffport::ICuffportDiagnostics> diagnostics() const {
    com::ComPtr<cuffport::ICuffportDiagnostics> d;
    EXPECT_EQ(object_.queryInterface(cuffport::IID_ICuffportDiagnostics, &d), com::S_OK);
    return d;
  }
  std::pair<uint16_t, uint16_t> reportLengths() const {
    uint16_t in = 0xFFFF, out = 0xFFFF;
    diagnostics()->GetReportLengths(&in, &out);
    return {in, out};
  }
  std::string devicePath() const {
    com::BSTR path = nullptr;
    diagnostics()->GetDevicePath(&path);
    std::string s(com::bstrView(path));
    com::SysFreeString(path);
    return s;
  }
  bool deviceOpen() const { return diagnostics()->IsDeviceOpen() == com::S_OK; }

  com::HRESULT lastResult = com::S_OK;

 private:
  com::ComPtr<cuffport::_Cuffport> object_;
};

inline std::vector<std::string> hexTexts(const metersim::Packet& p) {
  std::vector<std::string> out;
  char buf[3];
  for (uint8_t b : p) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out.emplace_back(buf);
  }
  return out;
}

// A test registry and a simulator on the transport given, skipped where
// the transport cannot run.
class MeterTestBase : public ::testing::Test {
 protected:
  explicit MeterTestBase(metersim::Transport transport) : sim(transport) {}
  void SetUp() override { METERSIM_SKIP_UNLESS_AVAILABLE(sim); }

  metersim::TestRegistry registry;
  metersim::MeterSimulator sim;
};

// Runs on both transports (instantiated in CuffportTest.cpp).
class MeterTest : public MeterTestBase, public ::testing::WithParamInterface<metersim::Transport> {
 protected:
  MeterTest() : MeterTestBase(GetParam()) {}
};

}  // namespace metertest
