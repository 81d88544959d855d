#pragma once
// A run-time error of any layer: a number and a text, as the windows report
// them. Event handlers are guarded, so one of these ends the operation that
// raised it with a message box, never the program.

#include <stdexcept>
#include <string>

namespace com {

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(long number, const std::string& description)
      : std::runtime_error(description), number_(number), description_(description) {}
  long number() const { return number_; }
  const std::string& description() const { return description_; }

 private:
  long number_;
  std::string description_;
};

// Numbers used across the layers.
namespace err {
constexpr long SubscriptOutOfRange = 9;
constexpr long TypeMismatch = 13;
constexpr long NoCurrentRecord = 3021;     // BOF or EOF is true
constexpr long DatabaseError = 3709;       // the engine refused the command
constexpr long ObjectNotOpen = 91;         // no record set or no device
constexpr long DeviceTimeout = 57;         // device I/O error: no report came
constexpr long DeviceIo = 68;              // device unavailable
}  // namespace err

[[noreturn]] inline void raise(long number, const std::string& description) {
  throw RuntimeError(number, description);
}

// The platform's standard text of a run-time error number ("Type mismatch"
// for 13), in the language the program shows; "Automation error" for a
// number without a text of its own.
std::string standardDescription(long number);

// Raises the error with its standard text.
[[noreturn]] void raise(long number);

}  // namespace com
