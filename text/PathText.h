// The one pair of conversions between wide text and file-system paths.
//
// libstdc++ converts a wide std::filesystem::path through the C locale and throws on
// non-ASCII text under the default "C" locale, so no path is ever built from a wide string
// directly: it always goes through UTF-8, the narrow encoding of file names here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace text {

std::filesystem::path WideToPath(std::wstring_view wide);
std::wstring PathToWide(const std::filesystem::path& path);

// The path as UTF-8 text (its native narrow form), for SQLite file names and log lines.
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace text
