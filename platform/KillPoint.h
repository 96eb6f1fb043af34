// A test hook for crash tests: with FERROVANE_KILL_AT=<point>[:<n>] in the environment,
// the process kills itself with SIGKILL the n-th time (default 1) it passes KillPoint(point),
// exactly as a crash or a power loss would end it there: no destructor, no flush, no
// service started again. Without the variable (every real run) KillPoint does nothing.
//
// The points a run passes: "stop" (a service stopped, others perhaps still stopping),
// "backup" (an entry written into the backup archive), "step" (a database step done),
// "image" (an image converted), "restore" (a restored file put in place).
// Thread-safe.
#pragma once

#include <string_view>

namespace platform {

void KillPoint(std::string_view point);

}  // namespace platform
