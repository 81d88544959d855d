/*
 * Places the Cuffkit type library, encoded at compile time, in the typelib section.
 */
#include "TypeLibrary.h"

namespace cuffport::typelib {

[[gnu::used, gnu::section(COM_TYPELIB_SECTION)]] constexpr std::array<uint8_t, com::typelib::encodedSize(kCuffkit)>
    kResource = com::typelib::encode<com::typelib::encodedSize(kCuffkit)>(kCuffkit);

}  // namespace cuffport::typelib
