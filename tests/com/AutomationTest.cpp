/*
 * Exercises the automation layer: length-counted texts (BSTR), safe arrays with their bounds and
 * locks, VARIANT copying and clearing, conversion in both directions between VARIANT and the
 * library's own Variant, and ComPtr's reference counting. Each test builds its values by hand with
 * the same calls the layer uses, then checks return codes, lengths, element types and counts.
 * Ownership runs through every test: whatever a test allocates it frees, or hands to a scoped
 * wrapper. Counted is a bare IUnknown that only counts, so ComPtr's AddRef and Release calls can
 * be read back as plain numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/Automation.h"
#include "com/ComPtr.h"
#include "com/Err.h"
#include "com/VariantBridge.h"

namespace {

using namespace com;

// SysAllocStringLen keeps all three characters, the zero inside as well, and ends the text with
// another zero; SysAllocString counts bytes, so one UTF-8 character of three bytes has length 3.
TEST(Bstr, KeepsLengthAndEmbeddedZeros) {
  BSTR s = SysAllocStringLen("a\0b", 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(bstrView(s), std::string_view("a\0b", 3));
  EXPECT_EQ(s[3], '\0');
  SysFreeString(s);

  BSTR utf8 = SysAllocString("\xE5\x8D\x80");  // one character, three bytes
  EXPECT_EQ(SysStringLen(utf8), 3u);
  SysFreeString(utf8);

  // A null BSTR has length 0 and an empty view, and freeing it is accepted.
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(bstrView(nullptr), "");
  SysFreeString(nullptr);
}

TEST(SafeArray, HoldsBoundsAndCopiesTextsInAndOut) {
  // A lower bound of 1 with 3 elements gives bounds 1 to 3, so 0 and 4 fall outside.
  ScopedSafeArray a(SafeArrayCreateVector(VT_BSTR, 1, 3));
  ASSERT_TRUE(a.get());
  int32_t lower = 0, upper = 0;
  EXPECT_EQ(SafeArrayGetLBound(a.get(), 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 1, &upper), S_OK);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 3);
  // The array has one dimension; asking for dimension 2 is refused.
  EXPECT_EQ(SafeArrayGetLBound(a.get(), 2, &lower), DISP_E_BADINDEX);

  BSTR text = SysAllocString("FA");
  int32_t at = 2;
  EXPECT_EQ(SafeArrayPutElement(a.get(), &at, text), S_OK);
  SysFreeString(text);  // the array keeps its own copy
  BSTR got = nullptr;
  EXPECT_EQ(SafeArrayGetElement(a.get(), &at, &got), S_OK);
  EXPECT_EQ(bstrView(got), "FA");
  SysFreeString(got);

  for (int32_t outside : {0, 4}) EXPECT_EQ(SafeArrayGetElement(a.get(), &outside, &got), DISP_E_BADINDEX);
}

TEST(SafeArray, RefusesToDestroyALockedArray) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 2);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  // While the data is accessed the array is locked and cannot be destroyed; after UnaccessData the
  // same call succeeds.
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  EXPECT_EQ(SafeArrayCreateVector(0x77, 0, 1), nullptr);  // no such element type
}

TEST(Variant, CopiesDeeplyAndClearsWhatItOwns) {
  const std::vector<std::string> texts{"00", "0A", "FF"};
  ScopedVariant original;
  original.get()->vt = VT_ARRAY | VT_BSTR;
  original.get()->parray = makeTextArray(texts);

  ScopedVariant copy;
  ASSERT_EQ(VariantCopy(copy.get(), original.get()), S_OK);
  // VariantCopy makes an array of its own, so clearing the original leaves the copy's texts in
  // place.
  EXPECT_NE(copy->parray, original->parray);
  VariantClear(original.get());
  EXPECT_EQ(original->vt, VT_EMPTY);
  EXPECT_EQ(textsOf(*copy), texts);

  // A by-reference variant owns nothing: clearing it leaves the target.
  SAFEARRAY* target = copy->parray;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_ARRAY | VT_BSTR;
  ref.pparray = &target;
  EXPECT_EQ(textsOf(ref), texts);
  VariantClear(&ref);
  EXPECT_EQ(textsOf(*copy), texts);
}

TEST(Variant, TextsOfRefusesOtherShapes) {
  ScopedVariant v;
  v.get()->vt = VT_I2;
  // textsOf takes only arrays of BSTR: a scalar and an array of bytes both throw.
  EXPECT_THROW(textsOf(*v), RuntimeError);
  VariantClear(v.get());
  v.get()->vt = VT_ARRAY | VT_UI1;
  const uint8_t bytes[] = {1, 2};
  v.get()->parray = makeByteArray(bytes);
  EXPECT_THROW(textsOf(*v), RuntimeError);
}

TEST(VariantBridge, ReadsEveryScalarKindAndFollowsReferences) {
  int16_t shortValue = 336;
  VARIANT inner;
  VariantInit(&inner);
  inner.vt = VT_I4;
  inner.lVal = 4673;
  BSTR text = SysAllocString("4673");

  struct Case {
    const char* name;
    VARIANT v;
    Variant expected;
  };
  // Starts from VariantInit, then sets the type and lets the setter fill in the matching member.
  auto make = [](VARTYPE vt, auto setter) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    setter(v);
    return v;
  };
  const Case cases[] = {
      {"empty", make(VT_EMPTY, [](VARIANT&) {}), Variant()},
      {"null", make(VT_NULL, [](VARIANT&) {}), Variant::null()},
      {"i2", make(VT_I2, [](VARIANT& v) { v.iVal = -32768; }), Variant(-32768)},
      {"i4", make(VT_I4, [](VARIANT& v) { v.lVal = 70000; }), Variant(70000)},
      {"ui1", make(VT_UI1, [](VARIANT& v) { v.bVal = 255; }), Variant(255)},
      {"r8", make(VT_R8, [](VARIANT& v) { v.dblVal = 1.5; }), Variant(1.5)},
      {"bool", make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), Variant(true)},
      {"bstr", make(VT_BSTR, [&](VARIANT& v) { v.bstrVal = text; }), Variant("4673")},
      {"byref i2", make(VT_BYREF | VT_I2, [&](VARIANT& v) { v.piVal = &shortValue; }), Variant(336)},
      {"byref variant", make(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = &inner; }), Variant(4673)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fromVARIANT(c.v), c.expected);
  }
  // The bstr case only borrows text, and no VARIANT in cases is cleared, so the text is freed here
  // once, after the loop.
  SysFreeString(text);

  VARIANT array = make(VT_ARRAY | VT_UI1, [](VARIANT& v) { v.parray = SafeArrayCreateVector(VT_UI1, 0, 1); });
  // A safe array cannot become a scalar Variant, so the conversion throws.
  EXPECT_THROW(fromVARIANT(array), RuntimeError);
  VariantClear(&array);
}

TEST(VariantBridge, WritesTheNarrowestIntegerAndOwnsTexts) {
  const struct {
    Variant value;
    VARTYPE vt;
  } cases[] = {
      {Variant(), VT_EMPTY},        {Variant::null(), VT_NULL}, {Variant(true), VT_BOOL},
      {Variant(4673), VT_I2},       {Variant(-32768), VT_I2},   {Variant(32768), VT_I4},
      {Variant(5000000000LL), VT_R8}, {Variant(2.5), VT_R8},    {Variant("0A"), VT_BSTR},
      {Variant(makeDate(2011, 3, 10)), VT_DATE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.toString());
    ScopedVariant v;
    toVARIANT(c.value, v.get());
    EXPECT_EQ(v->vt, c.vt);
    // A whole number too wide for 32 bits comes back as a floating number.
    if (c.vt != VT_R8 || c.value.doubleIf()) {
      EXPECT_EQ(fromVARIANT(*v), c.value);
    }
  }
}

// Counts its references, to see what ComPtr does with them.
class Counted final : public IUnknown {
 public:
  // Answers only IID_IUnknown, adding a reference on success; Release never deletes, because the
  // object lives on the stack.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!(iid == IID_IUnknown)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = this;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override { return --references; }
  uint32_t references = 1;  // the creator's
};

// Trace: wrapping adds one (2), a copy adds one (3), a move hands over without a change, assigning
// the same object leaves 3, reset gives back one (2), a successful queryInterface adds one (3) and
// put() gives it back (2).
TEST(ComPtr, BalancesReferences) {
  Counted object;
  {
    ComPtr<Counted> a(&object);
    EXPECT_EQ(object.references, 2u);
    ComPtr<Counted> b = a;
    EXPECT_EQ(object.references, 3u);
    ComPtr<Counted> c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(object.references, 3u);
    c = a;
    EXPECT_EQ(object.references, 3u);
    c.reset();
    EXPECT_EQ(object.references, 2u);

    ComPtr<IUnknown> asUnknown;
    EXPECT_EQ(a.queryInterface(IID_IUnknown, &asUnknown), S_OK);
    EXPECT_EQ(object.references, 3u);
    ComPtr<IUnknown> none;
    EXPECT_EQ(a.queryInterface(IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_FALSE(none);
    *asUnknown.put() = nullptr;  // put() lets go of what it held
    EXPECT_EQ(object.references, 2u);

    ComPtr<Counted> adopted;
    object.AddRef();
    // attach adopts the reference taken just above without adding another, and detach gives it up
    // without releasing, so it is released by hand.
    adopted.attach(&object);
    EXPECT_EQ(object.references, 3u);
    Counted* raw = adopted.detach();
    EXPECT_EQ(raw, &object);
    raw->Release();
  }
  // Leaving the scope releases a's reference, back to the creator's single one.
  EXPECT_EQ(object.references, 1u);
}

}  // namespace
