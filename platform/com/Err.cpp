/*
 * Turns a runtime error number into the platform's standard description and throws it as a
 * RuntimeError with that number.
 */
#include "com/Err.h"

#include "strings/PlatformTexts.h"

namespace com {

std::string standardDescription(long number) {
  using strings::PlatformText;
  // The switch runs in an immediately called lambda so that text can be const and every case
  // returns.
  const PlatformText text = [number] {
    switch (number) {
      case 5: return PlatformText::InvalidProcedureCall;
      case 6: return PlatformText::Overflow;
      case 7: return PlatformText::OutOfMemory;
      case err::SubscriptOutOfRange: return PlatformText::SubscriptOutOfRange;
      case err::TypeMismatch: return PlatformText::TypeMismatch;
      case 61: return PlatformText::DiskFull;
      case 70: return PlatformText::PermissionDenied;
      case 75: return PlatformText::PathFileAccessError;
      case err::DeviceTimeout: return PlatformText::DeviceIoError;
      case err::DeviceIo: return PlatformText::DeviceUnavailable;
      case err::ObjectNotOpen: return PlatformText::ObjectNotSet;
      case 380: return PlatformText::InvalidPropertyValue;
      case 381: return PlatformText::InvalidPropertyArrayIndex;
      case 383: return PlatformText::TextPropertyReadOnly;
      case 429: return PlatformText::CannotCreateObject;
      case 438: return PlatformText::NoSuchMember;
      case 450: return PlatformText::WrongArgumentCount;
      case 481: return PlatformText::InvalidPicture;
      // Any number without a case here gets the general automation error text.
      default: return PlatformText::AutomationError;
    }
  }();
  return strings::platformText(text);
}

// Never returns: every raise throws, carrying the number together with its standard description.
void raise(long number) { throw RuntimeError(number, standardDescription(number)); }

}  // namespace com
