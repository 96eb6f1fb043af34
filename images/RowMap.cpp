#include "images/RowMap.h"

#include <climits>
#include <cwchar>

namespace images {

std::wstring LowerAscii(std::wstring_view text) {
    std::wstring lower(text);
    for (wchar_t& c : lower)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return lower;
}

std::wstring RowString(const RowMap& row, std::wstring_view key, std::wstring_view fallback) {
    auto found = row.find(LowerAscii(key));
    return found == row.end() ? std::wstring(fallback) : found->second;
}

std::int32_t RowInt(const RowMap& row, std::wstring_view key, std::int32_t fallback) {
    auto found = row.find(LowerAscii(key));
    if (found == row.end()) return fallback;
    long long value = std::wcstoll(found->second.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace images
