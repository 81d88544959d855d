#pragma once
// The meter through the registered meter library: the program's port.

#include <memory>

#include "download_core/MeterPort.h"

namespace download {

// The library object is created by its class identifier when the port
// opens, and let go when the port closes or goes.
std::unique_ptr<MeterPort> libraryPort();

}  // namespace download
