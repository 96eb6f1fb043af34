// Small path helpers with the results of the shell's path functions (PathFileExists,
// PathCanonicalize) and the file-type tests every folder uses. None throws; all are
// thread-safe.
#pragma once

#include <filesystem>
#include <optional>

namespace platform {

// Longest path, in characters, that fits a MAX_PATH buffer together with its terminator.
inline constexpr std::size_t kMaxPathChars = 259;

// True when something (file, folder or other object) exists at `path`.
bool PathFileExists(const std::filesystem::path& path);

// What lies at `path`, following a symbolic link; false when nothing does or it cannot
// be read.
bool IsDirectory(const std::filesystem::path& path);
bool IsRegularFile(const std::filesystem::path& path);

// Resolves "." and ".." components textually, without touching the file system. nullopt
// when the result is longer than kMaxPathChars characters.
std::optional<std::filesystem::path> PathCanonicalize(const std::filesystem::path& path);

}  // namespace platform
