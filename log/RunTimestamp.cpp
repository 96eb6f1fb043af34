/*
 * Formats the local start time once into a function-local static and returns that same string on
 * every later call.
 */
#include "log/RunTimestamp.h"

#include <ctime>

namespace logging {

const std::string& RunTimestamp() {
    static const std::string stamp = [] {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // Room for the 14 digits and the terminating NUL.
        char buffer[32];
        std::strftime(buffer, sizeof buffer, "%Y%m%d%H%M%S", &local);
        return std::string(buffer);
    }();
    return stamp;
}

}  // namespace logging
