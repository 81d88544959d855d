// The meter library called by name: created by its ProgID and driven
// through IDispatch, as a late-bound caller does, with the same results as
// the early-bound interface.

#include <functional>

#include "MeterFixture.h"
#include "com/Dispatch.h"
#include "com/Err.h"

namespace metertest {
namespace {

using com::formatHResult;

// Builds a by-reference variant that points at the caller's storage and owns nothing, so it is
// never cleared and the storage must outlive the call.
com::VARIANT byRef(com::VARTYPE vt, void* value) {
  com::VARIANT v;
  com::VariantInit(&v);
  v.vt = com::VT_BYREF | vt;
  v.byref = value;
  return v;
}

// An owned byte array as a by-value argument.
struct ByteArgument {
  // The ScopedVariant owns the array from `makeByteArray` and frees it when the ByteArgument is
  // destroyed.
  explicit ByteArgument(std::vector<uint8_t> bytes) {
    value.get()->vt = com::VT_ARRAY | com::VT_UI1;
    value.get()->parray = com::makeByteArray(bytes);
  }
  com::VARIANT* get() { return value.get(); }
  com::ScopedVariant value;
};

// Runs a full status exchange by name, with the names in mixed case: open with the meter's ids,
// write 0x09, read four 8-text packets, then close. Open must return a VT_BOOL true, and write and
// close must return VT_EMPTY.
std::vector<std::string> statusByLateBinding(com::LateBound& meter) {
  com::VARIANT vendor = shortVariant(cuffport::kMeterVendorId), product = shortVariant(cuffport::kMeterProductId);
  com::ScopedVariant opened;
  meter.call("opendevice", {&vendor, &product}, opened.get());
  EXPECT_EQ(opened->vt, com::VT_BOOL);
  EXPECT_EQ(opened->boolVal, com::VARIANT_TRUE);
  ByteArgument status({0x09});
  com::ScopedVariant written;
  meter.call("Writedevice", {status.get()}, written.get());
  EXPECT_EQ(written->vt, com::VT_EMPTY);
  std::vector<std::string> texts;
  for (int p = 0; p < 4; ++p) {
    com::ScopedVariant packet;
    meter.call("readdevice", {}, packet.get());
    const auto got = com::textsOf(*packet);
    texts.insert(texts.end(), got.begin(), got.end());
  }
  com::ScopedVariant closed;
  meter.call("CloseDevice", {}, closed.get());
  EXPECT_EQ(closed->vt, com::VT_EMPTY);
  return texts;
}

// The same exchange through the early-bound wrapper, for comparison.
std::vector<std::string> statusByEarlyBinding() {
  Meter meter;
  EXPECT_EQ(meter.open(), true);
  EXPECT_EQ(meter.write({0x09}), com::S_OK);
  const std::vector<std::string> texts = meter.readTexts(4);
  meter.close();
  return texts;
}

TEST_P(MeterTest, AStatusExchangeByNameGivesWhatTheEarlyBoundOneGives) {
  // Memory type 7, six readings in zone 2 and full mask 4, so the status answer shows "07", "06"
  // and "04".
  metersim::MeterImage image(7);
  for (int i = 0; i < 6; ++i) image.addReading(2, {3, 5 + i, 14, 30, 125, 80, 72});
  image.setFullMask(4);
  sim.addKeyboard();
  sim.addMeter(image);
  sim.start();

  // Both runs use the one simulated meter in turn; the late-bound one closes its device before the
  // early-bound one opens.
  com::LateBound meter = com::LateBound::create("Cuffkit.Cuffport");
  const std::vector<std::string> late = statusByLateBinding(meter);
  const std::vector<std::string> early = statusByEarlyBinding();
  ASSERT_EQ(late.size(), 32u);
  EXPECT_EQ(late, early);
  EXPECT_EQ(std::vector<std::string>(late.begin(), late.begin() + 8), hexTexts(metersim::kStartMarker));
  EXPECT_EQ(late[12], "06");  // zone 2 count
  EXPECT_EQ(late[14], "04");  // full mask
  EXPECT_EQ(late[22], "07");  // memory type
  // Each run sends one status command, so exactly two 0x09 commands reach the meter.
  EXPECT_EQ(sim.commands(), (std::vector<uint8_t>{0x09, 0x09}));
}

TEST_P(MeterTest, NamesEveryOperationWithoutRegardToCase) {
  Meter meter;
  uint32_t count = 0;
  // There is one type description, at index 0, and it describes `_Cuffport`; asking for index 1
  // gives DISP_E_BADINDEX and clears the seeded out pointer.
  EXPECT_EQ(meter->GetTypeInfoCount(&count), com::S_OK);
  EXPECT_EQ(count, 1u);
  com::ComPtr<com::ITypeInfo> info;
  ASSERT_EQ(meter->GetTypeInfo(0, 0, info.putVoid()), com::S_OK);
  com::TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), com::S_OK);
  EXPECT_EQ(attr->guid, cuffport::IID__Cuffport);
  info->ReleaseTypeAttr(attr);
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(meter->GetTypeInfo(1, 0, &none), com::DISP_E_BADINDEX);
  EXPECT_EQ(none, nullptr);

  const struct {
    const char* name;
    com::DISPID id;
  } names[] = {
      {"opendevice", 1}, {"OpenDevice", 1}, {"Readdevice", 2}, {"READDEVICE", 2},
      {"Writedevice", 3}, {"writeDevice", 3}, {"closedevice", 4}, {"CloseDevice", 4},
  };
  for (const auto& n : names) {
    std::string name = n.name;
    char* list[] = {name.data()};
    com::DISPID id = 0;
    EXPECT_EQ(meter->GetIDsOfNames(com::GUID_NULL, list, 1, 0, &id), com::S_OK) << n.name;
    EXPECT_EQ(id, n.id) << n.name;
  }
  // A name that only starts with a known one is refused, and the id is set to DISPID_UNKNOWN.
  std::string unknown = "opendevices";
  char* list[] = {unknown.data()};
  com::DISPID id = 0;
  EXPECT_EQ(meter->GetIDsOfNames(com::GUID_NULL, list, 1, 0, &id), com::DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, com::DISPID_UNKNOWN);
  // The interface argument must be GUID_NULL; any other id is refused before the name is looked
  // at.
  EXPECT_EQ(meter->GetIDsOfNames(cuffport::IID__Cuffport, list, 1, 0, &id), com::DISP_E_UNKNOWNINTERFACE);
}

TEST_P(MeterTest, RefusesCallsItCannotMakeAndReportsFailuresAsExceptions) {
  sim.addMeter();
  sim.start();
  Meter meter;
  ByteArgument bytes({0x09});
  com::VARIANT number = shortVariant(9);
  com::VARIANT text;
  com::VariantInit(&text);
  text.vt = com::VT_BSTR;
  text.bstrVal = com::SysAllocString("09");
  com::ScopedVariant heldNumber;
  com::VariantCopy(heldNumber.get(), &number);
  // A variant by reference that holds a number, so the type check must look through the reference.
  com::VARIANT variantRefToNumber = byRef(com::VT_VARIANT, heldNumber.get());
  com::DISPID named = 0;

  const struct {
    const char* name;
    com::DISPID id;
    uint16_t flags;
    std::vector<com::VARIANT> args;  // last first, as Invoke takes them
    bool namedArgument;
    com::HRESULT hr;
  } cases[] = {
      {"no such id", 99, com::DISPATCH_METHOD, {}, false, com::DISP_E_MEMBERNOTFOUND},
      {"as a property", 2, com::DISPATCH_PROPERTYGET, {}, false, com::DISP_E_MEMBERNOTFOUND},
      {"assigned to", 4, com::DISPATCH_PROPERTYPUT, {}, false, com::DISP_E_MEMBERNOTFOUND},
      {"open with one argument", 1, com::DISPATCH_METHOD, {number}, false, com::DISP_E_BADPARAMCOUNT},
      {"open with three", 1, com::DISPATCH_METHOD, {number, number, number}, false, com::DISP_E_BADPARAMCOUNT},
      {"read with one", 2, com::DISPATCH_METHOD, {number}, false, com::DISP_E_BADPARAMCOUNT},
      {"write without", 3, com::DISPATCH_METHOD, {}, false, com::DISP_E_BADPARAMCOUNT},
      {"write a number", 3, com::DISPATCH_METHOD, {number}, false, com::DISP_E_TYPEMISMATCH},
      {"write a text", 3, com::DISPATCH_METHOD, {text}, false, com::DISP_E_TYPEMISMATCH},
      {"write a variant holding a number", 3, com::DISPATCH_METHOD, {variantRefToNumber}, false,
       com::DISP_E_TYPEMISMATCH},
      {"named argument", 3, com::DISPATCH_METHOD, {*bytes.get()}, true, com::DISP_E_NONAMEDARGS},
  };
  // Copies share the BSTR with the array, so the text is freed once, after the loop.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    // DISPPARAMS order is arguments, named-argument ids, argument count, named count; only the
    // last case passes one named id.
    com::DISPPARAMS params{c.args.data(), c.namedArgument ? &named : nullptr, static_cast<uint32_t>(c.args.size()),
                           c.namedArgument ? 1u : 0u};
    com::ScopedVariant result;
    // Seeded with 77 so that the test sees the type-mismatch cases set it to 0, the position of
    // the one argument.
    uint32_t argError = 77;
    EXPECT_EQ(formatHResult(meter->Invoke(c.id, com::GUID_NULL, 0, c.flags, &params, result.get(), nullptr, &argError)),
              formatHResult(c.hr));
    if (c.hr == com::DISP_E_TYPEMISMATCH) {
      EXPECT_EQ(argError, 0u);  // the one argument
    }
    // A refused call leaves the result empty.
    EXPECT_EQ(result->vt, com::VT_EMPTY);
  }
  com::VariantClear(&text);

  // Nothing is open: the operations fail with error 9, its number and text
  // in the exception information.
  for (com::DISPID id : {2, 3}) {
    // Read (id 2) takes no argument and write (id 3) one, so the count is 1 only for write even
    // though an array pointer is always given.
    SCOPED_TRACE(id);
    com::DISPPARAMS params{bytes.get(), nullptr, id == 3 ? 1u : 0u, 0};
    com::EXCEPINFO exception{};
    com::ScopedVariant result;
    EXPECT_EQ(meter->Invoke(id, com::GUID_NULL, 0, com::DISPATCH_METHOD, &params, result.get(), &exception, nullptr),
              com::DISP_E_EXCEPTION);
    // The exception carries error 9 as its scode, its description, and the ProgID as its source.
    EXPECT_EQ(formatHResult(exception.scode), "0x800A0009");
    EXPECT_EQ(com::bstrView(exception.bstrDescription), "Subscript out of range");
    EXPECT_EQ(com::bstrView(exception.bstrSource), "Cuffkit.Cuffport");
    // Frees the BSTRs in the exception before the next pass reuses nothing.
    com::ClearExcepInfo(&exception);
  }
  EXPECT_TRUE(sim.outputReports().empty());
}

TEST_P(MeterTest, TakesArgumentsByValueOrByReference) {
  sim.addMeter();
  sim.start();
  Meter meter;
  int16_t vendor = cuffport::kMeterVendorId;
  com::ScopedVariant product;
  com::VARIANT productValue = shortVariant(cuffport::kMeterProductId);
  com::VariantCopy(product.get(), &productValue);
  // Last first: ProductID as a variant by reference, VendorID as an integer
  // variable by reference.
  com::VARIANT openArgs[] = {byRef(com::VT_VARIANT, product.get()), byRef(com::VT_I2, &vendor)};
  // Open is accepted with METHOD and PROPERTYGET combined, and with both ids passed by reference.
  com::DISPPARAMS open{openArgs, nullptr, 2, 0};
  com::ScopedVariant opened;
  ASSERT_EQ(meter->Invoke(1, com::GUID_NULL, 0, com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET, &open,
                          opened.get(), nullptr, nullptr),
            com::S_OK);
  EXPECT_EQ(opened->vt, com::VT_BOOL);
  EXPECT_EQ(opened->boolVal, com::VARIANT_TRUE);

  // The byte array by value, by reference, and inside a variant by
  // reference; no place for the result.
  ByteArgument byValue({0x09});
  // Owns the array that the second write's reference points at.
  com::ScopedSafeArray held(com::makeByteArray(std::vector<uint8_t>{0x00}));
  com::SAFEARRAY* array = held.get();
  com::ScopedVariant holder;
  holder.get()->vt = com::VT_ARRAY | com::VT_UI1;
  holder.get()->parray = com::makeByteArray(std::vector<uint8_t>{0x01});
  // One write for each form the argument can take: the array by value, by reference, and inside a
  // variant by reference, each with no place for a result.
  com::VARIANT writes[] = {*byValue.get(), byRef(com::VT_ARRAY | com::VT_UI1, &array), byRef(com::VT_VARIANT, holder.get())};
  for (com::VARIANT& arg : writes) {
    com::DISPPARAMS params{&arg, nullptr, 1, 0};
    EXPECT_EQ(meter->Invoke(3, com::GUID_NULL, 0, com::DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), com::S_OK);
  }
  ASSERT_TRUE(sim.waitForOutputReports(3));
  // Each write sends the first byte of its array, in call order.
  EXPECT_EQ(sim.commands(), (std::vector<uint8_t>{0x09, 0x00, 0x01}));
  // A by-reference argument that open only reads keeps its value.
  EXPECT_EQ(vendor, cuffport::kMeterVendorId);
}

TEST_P(MeterTest, ALateBoundCallerRaisesTheErrorsTheCallsReport) {
  // The ProgID is given in lower case and still resolves.
  com::LateBound meter = com::LateBound::create("cuffkit.cuffport");
  ByteArgument bytes({0x09});
  com::VARIANT number = shortVariant(1);
  const struct {
    const char* name;
    std::function<void()> call;
    long number;
    std::string text;
  } cases[] = {
      {"read while closed", [&] { meter.call("Readdevice", {}); }, 9, "Subscript out of range"},
      {"write while closed", [&] { meter.call("Writedevice", {bytes.get()}); }, 9, "Subscript out of range"},
      {"unknown name", [&] { meter.call("Resetdevice", {}); }, 438, ""},
      {"too many arguments", [&] { meter.call("closedevice", {&number}); }, 450, ""},
      {"wrong type", [&] { meter.call("Writedevice", {&number}); }, 13, ""},
      {"no such class", [&] { com::LateBound::create("Cuffkit.Nothing"); }, 429, ""},
  };
  // Each call must raise a RuntimeError carrying the run-time number: 9 with its text, 438 for an
  // unknown name, 450 for a wrong argument count, 13 for a wrong type, and 429 when the class
  // cannot be created; the description is checked only where a case gives one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no error raised";
    } catch (const com::RuntimeError& e) {
      EXPECT_EQ(e.number(), c.number);
      if (!c.text.empty()) {
        EXPECT_EQ(e.description(), c.text);
      }
    }
  }
  // The object stays usable after the raised errors, and closing with nothing open returns
  // VT_EMPTY.
  com::ScopedVariant closed;
  meter.call("closedevice", {}, closed.get());
  EXPECT_EQ(closed->vt, com::VT_EMPTY);
}

}  // namespace
}  // namespace metertest
