/*
 * Builds RunOptions from an argument list with the option reader of CommandLine.h, and picks the
 * service control its service table names. An absent value option reads as an empty string or an
 * empty path.
 */
#include "app/RunOptions.h"

#include "app/CommandLine.h"
#include "services/ServiceBackend.h"
#include "text/PathText.h"

namespace app {

RunOptions ParseRunOptions(const std::vector<std::wstring>& arguments) {
    RunOptions options;
    options.logLevel = FirstOptionValue(arguments, L"-log=");
    options.serviceTable = text::WideToPath(FirstOptionValue(arguments, L"-services="));
    // Every "-drive=" value goes to the DriveMap in command-line order.
    options.drives = platform::DriveMap::FromOptions(OptionValues(arguments, L"-drive="));
    options.unattended = HasFlag(arguments, L"-unattended");
    options.dryRun = HasFlag(arguments, L"-dryrun");
    options.verify = HasFlag(arguments, L"-verify");
    options.summary = HasFlag(arguments, L"-summary");
    // An empty path here means RunLogFolders falls back to its own rule.
    options.logDir = text::WideToPath(FirstOptionValue(arguments, L"-logdir="));
    return options;
}

std::shared_ptr<platform::ServiceControl> ServiceControlFor(const RunOptions& options) {
    return services::MakeServiceControl(options.serviceTable);
}

}  // namespace app
