/*
 * Wraps std::filesystem queries in their error_code overloads, so a failed query reads as false
 * instead of throwing.
 */
#include "platform/PathFunctions.h"

#include <system_error>

#include "text/PathText.h"

namespace platform {

bool PathFileExists(const std::filesystem::path& path) {
    // An empty path is rejected before any file system call.
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool IsDirectory(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::filesystem::path> PathCanonicalize(const std::filesystem::path& path) {
    std::filesystem::path canonical = path.lexically_normal();
    // The length is counted in wide characters, as a MAX_PATH buffer would count it. Nothing on
    // disk is checked.
    if (text::PathToWide(canonical).size() > kMaxPathChars) return std::nullopt;
    return canonical;
}

}  // namespace platform
