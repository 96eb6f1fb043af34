/*
 * Reads the /proc/self/exe link, and falls back to "ferrovane" in the working directory when the
 * link cannot be read.
 */
#include "platform/ExecutablePath.h"

#include <system_error>

namespace platform {

std::filesystem::path ExecutablePath() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() / "ferrovane" : exe;
}

}  // namespace platform
