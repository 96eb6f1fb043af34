// Which service control the program uses: a service table file, or systemd.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/ServiceControl.h"

namespace services {

// The service table in `serviceTable` when one is named, else systemd.
std::shared_ptr<platform::ServiceControl> MakeServiceControl(const std::filesystem::path& serviceTable);

}  // namespace services
