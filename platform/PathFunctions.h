// Small path helpers with the results of the shell's path functions (PathFileExists,
// PathCanonicalize). Neither throws; both are thread-safe.
#pragma once

#include <filesystem>
#include <optional>

namespace platform {

// Longest path, in characters, that fits a MAX_PATH buffer together with its terminator.
inline constexpr std::size_t kMaxPathChars = 259;

// True when something (file, folder or other object) exists at `path`.
bool PathFileExists(const std::filesystem::path& path);

// Resolves "." and ".." components textually, without touching the file system. nullopt
// when the result is longer than kMaxPathChars characters.
std::optional<std::filesystem::path> PathCanonicalize(const std::filesystem::path& path);

}  // namespace platform
