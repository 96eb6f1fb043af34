/*
 * Reads typed values out of a row map, using the caller's fallback only when the column is absent.
 */
#include "images/RowMap.h"
#include "text/Ascii.h"

#include <climits>
#include <cwchar>

namespace images {

std::wstring RowString(const RowMap& row, std::wstring_view key, std::wstring_view fallback) {
    auto found = row.find(text::LowerAscii(key));
    return found == row.end() ? std::wstring(fallback) : found->second;
}

std::int32_t RowInt(const RowMap& row, std::wstring_view key, std::int32_t fallback) {
    auto found = row.find(text::LowerAscii(key));
    if (found == row.end()) return fallback;
    // Example: "99999999999" clamps to INT32_MAX, while "abc" or empty text reads as 0, not as the
    // fallback.
    long long value = std::wcstoll(found->second.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace images
