/*
 * Adapts the MeterPort interface to the registered meter library through COM. open creates the
 * library object, takes its optional read-timeout interface and opens the meter by vendor and
 * product identifier. write and read then talk to that object, and close closes the device and
 * lets both interfaces go. Each library call is first reported to the test call log when one is
 * set. write and read use the object unchecked, so open must have succeeded first.
 */
#include "LibraryPort.h"

#include <algorithm>
#include <cstdint>

#include "com/Automation.h"
#include "com/ComPtr.h"
#include "com/Creation.h"
#include "com/VariantBridge.h"
#include "cuffport/Cuffport.h"
#include "cuffport/CuffportReadTimeout.h"
#include "download/Download.h"
#include "strings/PlatformTexts.h"

namespace download {
namespace {

using strings::PlatformText;

void logCall(std::string_view call) {
  if (const auto& log = testing::meterCallLog()) log(call);
}

class LibraryPort final : public MeterPort {
 public:
  ~LibraryPort() override { close(); }

  // A library that is not registered or not loadable fails like any call
  // of it.
  bool open() override {
    const com::HRESULT hr = com::CoCreateInstance(cuffport::CLSID_Cuffport, cuffport::IID__Cuffport, port_.putVoid());
    logCall("create");
    // A failed creation and a success that leaves no object both count as the library being
    // unavailable.
    if (com::failed(hr) || !port_) throw PortFailure(strings::platformText(PlatformText::MeterLibraryNotCreated));
    // A library without the interface waits its own time for each report.
    if (com::failed(port_->QueryInterface(cuffport::IID_ICuffportReadTimeout, readTimeout_.putVoid())))
      readTimeout_.reset();

    com::ScopedVariant vendor, product;
    com::toVARIANT(com::Variant(static_cast<int>(cuffport::kMeterVendorId)), vendor.get());
    com::toVARIANT(com::Variant(static_cast<int>(cuffport::kMeterProductId)), product.get());
    com::VARIANT_BOOL opened = com::VARIANT_FALSE;
    logCall("opendevice");
    if (com::failed(port_->opendevice(vendor.get(), product.get(), &opened)))
      throw PortFailure(strings::platformText(PlatformText::MeterNotSearched));
    // A meter that is not found gives false rather than throwing; only a failing call throws.
    return opened != com::VARIANT_FALSE;
  }

  void write(std::uint8_t command) override {
    const std::uint8_t bytes[1] = {command};
    com::ScopedSafeArray senddata(com::makeByteArray(bytes));
    com::SAFEARRAY* array = senddata.get();
    com::ScopedVariant result;
    logCall("Writedevice");
    if (com::failed(port_->Writedevice(&array, result.get())))
      throw PortFailure(strings::platformText(PlatformText::MeterCommandNotSent));
  }

  // A read that fails or times out means the meter stopped answering.
  std::optional<Packet> read(std::chrono::milliseconds within) override {
    if (readTimeout_)
      readTimeout_->SetReadTimeout(static_cast<std::uint32_t>(std::clamp<std::int64_t>(within.count(), 0, UINT32_MAX)));
    com::ScopedVariant result;
    logCall("Readdevice");
    if (com::failed(port_->Readdevice(result.get()))) return std::nullopt;
    // makePacket keeps as many texts as a packet has cells, so a longer answer is cut and a
    // shorter one leaves cells at their default.
    return makePacket(com::textsOf(*result));
  }

  void close() override {
    // Closing twice, or destroying after an explicit close, does nothing further because the
    // pointer is already empty.
    if (!port_) return;
    com::ScopedVariant result;
    logCall("closedevice");
    // The close call's result is not checked; the interfaces are released either way.
    port_->closedevice(result.get());
    logCall("release");
    readTimeout_.reset();
    port_.reset();
  }

 private:
  com::ComPtr<cuffport::_Cuffport> port_;
  com::ComPtr<cuffport::ICuffportReadTimeout> readTimeout_;
};

}  // namespace

std::unique_ptr<MeterPort> libraryPort() { return std::make_unique<LibraryPort>(); }

}  // namespace download
