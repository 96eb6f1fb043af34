#include "services/ServiceBackend.h"

#include "app/CommandLine.h"
#include "platform/ServiceTable.h"
#include "platform/SystemdServices.h"
#include "text/PathText.h"

namespace services {

std::shared_ptr<platform::ServiceControl> ServiceControlFromCommandLine() {
    const std::wstring table = app::GetCommandLineOption(L"-services=");
    if (!table.empty()) return std::make_shared<platform::ServiceTable>(text::WideToPath(table));
    return std::make_shared<platform::SystemdServices>();
}

}  // namespace services
