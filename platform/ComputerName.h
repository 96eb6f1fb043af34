// The name of this computer, as the old version recorded its servers.
#pragma once

#include <string>

namespace platform {

// The host name cut to 15 characters (the length of a NetBIOS computer name); empty when
// it cannot be read. Thread-safe.
std::wstring ComputerName();

}  // namespace platform
