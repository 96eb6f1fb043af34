// Which service control the program uses, as the command line chooses it.
#pragma once

#include <memory>

#include "platform/ServiceControl.h"

namespace services {

// The service table file of "-services=FILE" when the option is given, else systemd.
// Read on every call, so it follows the command line set at start-up.
std::shared_ptr<platform::ServiceControl> ServiceControlFromCommandLine();

}  // namespace services
