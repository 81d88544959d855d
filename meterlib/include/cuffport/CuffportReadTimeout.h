#pragma once
// A further interface of the Cuffport object: a caller that has a time
// limit of its own shortens the wait of Readdevice to what is left of it.
// Not part of _Cuffport; an object without it waits as long as ever.

#include "com/Guid.h"
#include "com/HResult.h"
#include "com/Unknown.h"

namespace cuffport {

// {BCD0DF7E-C249-488F-8038-0830690D38D5}
constexpr com::IID IID_ICuffportReadTimeout{0xBCD0DF7E, 0xC249, 0x488F, {0x80, 0x38, 0x08, 0x30, 0x69, 0x0D, 0x38, 0xD5}};

class ICuffportReadTimeout : public com::IUnknown {
 public:
  // The following Readdevice calls wait at most this long for a report,
  // never longer than the library's own wait (five seconds), and fail with
  // error 57 when none came.
  virtual com::HRESULT SetReadTimeout(uint32_t milliseconds) = 0;

 protected:
  ~ICuffportReadTimeout() = default;
};

}  // namespace cuffport
