/*
 * Tests GUID text parsing and formatting, the HRESULT helpers for run-time error numbers, the
 * run-time error that `raiseIfFailed` raises for a failed code, and the standard error texts in
 * each platform language. The language test changes global state and sets English again when it
 * ends.
 */
#include <gtest/gtest.h>

#include "com/Err.h"
#include "com/Guid.h"
#include "com/HResult.h"
#include "com/Unknown.h"
#include "strings/PlatformTexts.h"

namespace {

using namespace com;

constexpr GUID kSample{0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// Both braced and bare forms are accepted, and hex digits in either case.
TEST(Guid, ParsesBracedAndBareFormsInEitherCase) {
  for (const char* text : {"{4D1E55B2-F16F-11CF-88CB-001111000030}", "{4d1e55b2-f16f-11cf-88cb-001111000030}",
                           "4D1E55B2-F16F-11CF-88CB-001111000030"}) {
    SCOPED_TRACE(text);
    const auto g = parseGuid(text);
    ASSERT_TRUE(g);
    EXPECT_EQ(*g, kSample);
  }
}

// Each text differs from a valid GUID in one way, named beside it; the first two are empty and
// braces only.
TEST(Guid, RejectsMalformedTexts) {
  for (const char* text : {"", "{}", "{4D1E55B2-F16F-11CF-88CB-00111100003}",   // one digit short
                           "{4D1E55B2-F16F-11CF-88CB-0011110000300}",           // one too many
                           "(4D1E55B2-F16F-11CF-88CB-001111000030)",            // wrong brackets
                           "{4D1E55B2-F16F-11CF-88CB-001111000030",             // unclosed
                           "{4D1E55B2+F16F-11CF-88CB-001111000030}",            // no dash
                           "{4D1E55B2-F16F-11CF-88CB-00111100003G}"}) {        // no hex digit
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseGuid(text));
  }
}

TEST(Guid, FormatsBracedUpperCaseAndRoundTrips) {
  // Output is always braced with upper-case hex digits, whatever the case of the input.
  EXPECT_EQ(formatGuid(kSample), "{4D1E55B2-F16F-11CF-88CB-001111000030}");
  EXPECT_EQ(formatGuid(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
  // Formatting, then parsing, gives back the same GUID.
  EXPECT_EQ(parseGuid(formatGuid(IID_IClassFactory)), IID_IClassFactory);
  EXPECT_FALSE(IID_IUnknown == IID_IDispatch);
}

TEST(HResult, CarriesRunTimeErrorNumbers) {
  // The error number goes in the low 16 bits of a fixed failure prefix; for example, 57 is 0x39,
  // giving 0x800A0039.
  EXPECT_EQ(static_cast<uint32_t>(fromErrorNumber(9)), 0x800A0009u);
  EXPECT_EQ(static_cast<uint32_t>(fromErrorNumber(57)), 0x800A0039u);
  EXPECT_TRUE(failed(fromErrorNumber(9)));
  EXPECT_EQ(errorNumberOf(fromErrorNumber(68)), 68);
  // Only codes built from an error number yield one; others, including `S_OK`, give nullopt.
  EXPECT_EQ(errorNumberOf(E_NOINTERFACE), std::nullopt);
  EXPECT_EQ(errorNumberOf(S_OK), std::nullopt);
  // `S_FALSE` counts as success, not failure.
  EXPECT_TRUE(succeeded(S_FALSE));
  // `formatHResult` writes "0x" followed by eight upper-case hex digits.
  EXPECT_EQ(formatHResult(REGDB_E_CLASSNOTREG), "0x80040154");
}

// Codes made from an error number keep that number. Both class-not-registered and DLL-not-found
// become `CannotCreateObjectError`, and out-of-memory becomes 7. Any other failure uses the
// HRESULT itself as the number (negative as a long). Every raised error carries a description.
TEST(HResult, RaisesTheErrorAFailedCallStandsFor) {
  const struct {
    HRESULT hr;
    long number;
  } cases[] = {
      {fromErrorNumber(9), 9},
      {fromErrorNumber(57), 57},
      {REGDB_E_CLASSNOTREG, CannotCreateObjectError},
      {CO_E_DLLNOTFOUND, CannotCreateObjectError},
      {E_OUTOFMEMORY, 7},
      {E_NOINTERFACE, static_cast<long>(E_NOINTERFACE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(formatHResult(c.hr));
    try {
      raiseIfFailed(c.hr);
      // Reached only if `raiseIfFailed` did not throw.
      ADD_FAILURE() << "no error raised";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), c.number);
      EXPECT_FALSE(e.description().empty());
    }
  }
  // Success codes never raise, including `S_FALSE`.
  EXPECT_NO_THROW(raiseIfFailed(S_OK));
  EXPECT_NO_THROW(raiseIfFailed(S_FALSE));
}

// The standard texts of run-time error numbers, in the language the
// program shows; a number without a text of its own is an automation error.
TEST(RuntimeError, StandardTextsFollowTheLanguageShown) {
  const struct {
    long number;
    const char* english;
    const char* simplified;
  } cases[] = {
      {6, "Overflow", "溢出"},
      {9, "Subscript out of range", "下标越界"},
      {13, "Type mismatch", "类型不匹配"},
      {57, "Device I/O error", "设备 I/O 错误"},
      {68, "Device unavailable", "设备不可用"},
      {380, "Invalid property value", "无效的属性值"},
      {481, "Invalid picture", "图片无效"},
      {12345, "Automation error", "自动化错误"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    for (const auto& [language, text] : {std::pair{strings::Language::English, c.english},
                                         std::pair{strings::Language::SimplifiedChinese, c.simplified}}) {
      // The language is global, so it is set before each raise; the description is chosen when the
      // error is raised.
      strings::setPlatformLanguage(language);
      try {
        raise(c.number);
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), c.number);
        EXPECT_EQ(e.description(), text);
      }
    }
  }
  // Sets English again so later tests see English texts.
  strings::setPlatformLanguage(strings::Language::English);
}

}  // namespace
