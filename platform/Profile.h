// Reading and writing INI ("private profile") files.
//
// Section and key names compare ignoring case; names and values are trimmed of blanks; a
// value in one pair of matching double or single quotes loses them; lines starting with ';'
// are comments. The first of duplicate sections or keys wins. A file that starts with a
// UTF-16 byte-order mark (either byte order) is UTF-16 text; in any other file each line is
// decoded as UTF-8 when it passes the UTF-8 test and as code page 936 otherwise, and a
// leading UTF-8 byte-order mark is skipped.
// Writing edits the key's line in place or appends it, in the file's own encoding, keeps
// every other byte, and keeps the file's identity (platform/FileReplace.h: owner, group and
// mode; a symbolic link is written through). Thread-safe: writes are serialised within the
// process.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The value, or nullopt when the file, the section or the key is missing.
std::optional<std::wstring> ReadProfileValue(const std::filesystem::path& file, std::wstring_view section,
                                             std::wstring_view key);

// GetPrivateProfileString: the value, or `fallback` when it is missing.
std::wstring GetProfileString(const std::filesystem::path& file, std::wstring_view section, std::wstring_view key,
                              std::wstring_view fallback);

// GetPrivateProfileInt: leading blanks, an optional sign and decimal digits; a value that
// does not start with a number reads as 0; a missing value gives `fallback`.
int GetProfileInt(const std::filesystem::path& file, std::wstring_view section, std::wstring_view key, int fallback);

// The section names in file order (first occurrence of each).
std::vector<std::wstring> GetProfileSectionNames(const std::filesystem::path& file);

// The keys and values of the first section of that name, in file order, first of duplicates.
std::vector<std::pair<std::wstring, std::wstring>> GetProfileSection(const std::filesystem::path& file,
                                                                     std::wstring_view section);

// WritePrivateProfileString: sets key=value, creating the file (UTF-8) or section when
// missing. The file is replaced atomically; false (file untouched) when it cannot be written
// or when its encoding cannot hold the text.
bool WriteProfileString(const std::filesystem::path& file, std::wstring_view section, std::wstring_view key,
                        std::wstring_view value);

}  // namespace platform
