#pragma once
// The loosely typed value that window members, record-set fields and control
// properties carry: empty, Null, a Boolean, a whole number, a floating
// number, a date (with time of day) or a text (UTF-8).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace com {

struct NullValue {
  bool operator==(const NullValue&) const = default;
};

// A calendar date with time of day, kept as days since 30 Dec 1899 with the
// time as the fraction, so dates compare and subtract as plain numbers.
struct DateValue {
  double serial = 0;
  bool operator==(const DateValue&) const = default;
};

struct DateParts {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

DateValue makeDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
DateParts splitDate(DateValue d);
bool isValidCalendarDate(int year, int month, int day);
// "mm/dd/yyyy", the text a date shows in lists and the form date literals use.
std::string dateText(DateValue d);
// Parses "m/d/yyyy" or "yyyy-mm-dd" (an optional time of day after a blank
// is accepted by the first form only as "h:mm[:ss] [AM|PM]").
std::optional<DateValue> parseDate(const std::string& text);
// "h:mm AM": minutes after midnight, or nothing when the text is no time.
std::optional<int> parseTimeOfDay(const std::string& text);

class Variant {
 public:
  enum class Type { Empty, Null, Bool, Integer, Double, Date, String };

  Variant() = default;
  Variant(NullValue) : v_(NullValue{}) {}
  Variant(bool b) : v_(b) {}
  Variant(int i) : v_(static_cast<int64_t>(i)) {}
  Variant(long i) : v_(static_cast<int64_t>(i)) {}
  Variant(long long i) : v_(static_cast<int64_t>(i)) {}
  Variant(unsigned i) : v_(static_cast<int64_t>(i)) {}
  Variant(double d) : v_(d) {}
  Variant(DateValue d) : v_(d) {}
  Variant(const char* s) : v_(std::string(s)) {}
  Variant(std::string s) : v_(std::move(s)) {}

  static Variant null() { return Variant(NullValue{}); }

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isEmpty() const { return type() == Type::Empty; }
  bool isNull() const { return type() == Type::Null; }
  bool isNumeric() const;  // a number, or a text that reads as one

  // Conversions as the windows use them; a value that cannot convert raises
  // a run-time error 13 (type mismatch).
  std::string toString() const;  // Empty and Null give ""
  int64_t toInteger() const;      // rounds half to even, like CInt
  double toDouble() const;

  // Raw access for code that must tell the kinds apart.
  const std::string* stringIf() const { return std::get_if<std::string>(&v_); }
  const int64_t* integerIf() const { return std::get_if<int64_t>(&v_); }
  const double* doubleIf() const { return std::get_if<double>(&v_); }
  const DateValue* dateIf() const { return std::get_if<DateValue>(&v_); }
  const bool* boolIf() const { return std::get_if<bool>(&v_); }

  // Same kind and value; a number and a text are not equal here.
  bool operator==(const Variant& o) const { return v_ == o.v_; }

 private:
  std::variant<std::monostate, NullValue, bool, int64_t, double, DateValue, std::string> v_;
};

// Loose comparison as the windows write it: a member that holds nothing
// counts as 0 and as the empty text; a number and a numeric text compare as
// numbers ("1" equals 1); texts compare exactly.
bool looseEquals(const Variant& a, const Variant& b);

// Number of characters (not bytes) of a UTF-8 text.
size_t characterCount(const std::string& utf8);

}  // namespace com
