/*
 * Crashes the process on purpose for crash tests, when the environment names a kill point. The
 * target is read from the environment once, on the first call, and one atomic counter counts
 * passes of that point across all threads.
 */
#include "platform/KillPoint.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

struct Target {
    std::string point;
    long count = 1;
};

// Splits "name:n" at its first colon: "step:3" gives point "step" and count 3. A count that parses
// as 0 or below is never reached, so that point never kills.
Target ReadTarget() {
    Target target;
    const char* value = std::getenv("FERROVANE_KILL_AT");
    if (!value) return target;
    std::string text = value;
    if (const auto colon = text.find(':'); colon != std::string::npos) {
        target.count = std::strtol(text.c_str() + colon + 1, nullptr, 10);
        text.resize(colon);
    }
    target.point = text;
    return target;
}

}  // namespace

void KillPoint(std::string_view point) {
    static const Target target = ReadTarget();
    static std::atomic<long> passed{0};
    if (target.point.empty() || point != target.point) return;
    // The kill happens only when the counter equals the count exactly, so later passes never kill
    // again.
    if (++passed == target.count) ::kill(::getpid(), SIGKILL);
}

}  // namespace platform
