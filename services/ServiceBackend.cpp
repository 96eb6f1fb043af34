/*
 * An empty path selects systemd; any other path selects the table file, whose existence is checked
 * only when a manager is opened.
 */
#include "services/ServiceBackend.h"

#include "platform/ServiceTable.h"
#include "platform/SystemdServices.h"

namespace services {

std::shared_ptr<platform::ServiceControl> MakeServiceControl(const std::filesystem::path& serviceTable) {
    if (!serviceTable.empty()) return std::make_shared<platform::ServiceTable>(serviceTable);
    return std::make_shared<platform::SystemdServices>();
}

}  // namespace services
