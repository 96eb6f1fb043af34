// Windows drive letters found in old data ("D:\icons\a.ico", "{}:\kimage") and the
// directories that stand for them here.
//
// Drive X is /mnt/x (lower-case letter) unless the command line maps it with
// "-drive=X:DIR" (repeatable; the first option for a letter wins) or a mapping was set
// with SetDriveMapping, which wins over both. Thread-safe.
//
// The functions taking `arguments` read the options from that list (argv[0] first); the
// short forms read the process's list from app::CommandLineArguments. They are inline so
// that this layer itself needs nothing from app/: only their callers do.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"

namespace platform {

// The directory standing for drive `letter` (either case). A character that is not an
// ASCII letter has no drive and gives an empty path.
std::filesystem::path DriveDirectory(wchar_t letter, const std::vector<std::wstring>& arguments);

// A Windows path as a file-system path: a leading "X:" becomes DriveDirectory(X), the rest
// is joined under it, and every backslash becomes a separator. Text without a drive part is
// returned with its backslashes turned into separators and nothing else changed.
// "D:\icons\a.ico" gives /mnt/d/icons/a.ico.
std::filesystem::path MapWindowsPath(std::wstring_view windowsPath, const std::vector<std::wstring>& arguments);
// The same for narrow text, UTF-8 or code page 936.
std::filesystem::path MapWindowsPath(std::string_view narrowWindowsPath, const std::vector<std::wstring>& arguments);

inline std::filesystem::path DriveDirectory(wchar_t letter) {
    return DriveDirectory(letter, app::CommandLineArguments());
}
inline std::filesystem::path MapWindowsPath(std::wstring_view windowsPath) {
    return MapWindowsPath(windowsPath, app::CommandLineArguments());
}
inline std::filesystem::path MapWindowsPath(std::string_view narrowWindowsPath) {
    return MapWindowsPath(narrowWindowsPath, app::CommandLineArguments());
}

// True when the text begins with a drive part: an ASCII letter and a colon.
bool HasDriveLetter(std::wstring_view windowsPath);

// Mappings set here win over the command line; for tests and callers that know better.
void SetDriveMapping(wchar_t letter, const std::filesystem::path& directory);
// Forgets every mapping set with SetDriveMapping.
void ClearDriveMappings();

}  // namespace platform
