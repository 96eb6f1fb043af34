// The options of one run, read once from the command line. What lower layers need of them
// (the drive map, the service table) is handed down from here; nothing below app/ reads
// the command line.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/DriveMap.h"
#include "platform/ServiceControl.h"

namespace app {

struct RunOptions {
    std::wstring logLevel;                  // "-log=": trace, debug, anything else is info
    std::filesystem::path serviceTable;     // "-services=FILE"; empty: systemd
    platform::DriveMap drives;              // "-drive=X:DIR", repeatable, the first per letter wins
    bool unattended = false;                // "-unattended"
    bool dryRun = false;                    // "-dryrun"
    bool verify = false;                    // "-verify"
    bool summary = false;                   // "-summary"
    std::filesystem::path logDir;           // "-logdir=DIR": where the run log and report go; empty: the rule
};

// The options of `arguments` (argv[0] first), by the option reader's rules.
RunOptions ParseRunOptions(const std::vector<std::wstring>& arguments);

// The options of the arguments stored at start-up (app::SetCommandLineArguments), parsed
// when they were stored. Thread-safe.
RunOptions CurrentRunOptions();

// The service control the options choose: their service table, else systemd.
std::shared_ptr<platform::ServiceControl> ServiceControlFor(const RunOptions& options);

}  // namespace app
