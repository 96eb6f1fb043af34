// The run's timestamp, "%Y%m%d%H%M%S" of the local start time: it names the run log, the
// run report and the backup archive, so every file of one run carries the same stamp.
#pragma once

#include <string>

namespace logging {

// Made on the first call (start-up calls it first) and never changed. Thread-safe.
const std::string& RunTimestamp();

}  // namespace logging
