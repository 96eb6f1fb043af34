// One database row as the image conversion sees it: lower-case column name to column text,
// a NULL value being empty text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace images {

using RowMap = std::map<std::wstring, std::wstring>;
using RowMaps = std::vector<RowMap>;

// The value of `key` (looked up lower-cased), or `fallback` when the row lacks it.
std::wstring RowString(const RowMap& row, std::wstring_view key, std::wstring_view fallback = L"");

// The decimal number at the start of the value (leading blanks and a sign allowed, no
// digits reads as 0, out-of-range values clamp), or `fallback` when the row lacks the key.
std::int32_t RowInt(const RowMap& row, std::wstring_view key, std::int32_t fallback);

}  // namespace images
