/*
 * Keeps the old options in a case-insensitive map where the first value of a name wins, and reads
 * integers from their text with LeadingInt.
 */
#include "plan/DBOptions.h"

#include <climits>
#include <cstdlib>

namespace plan {

int LeadingInt(const char* text) {
    if (!text) return 0;
    // strtol stops at the first non-digit: "12px" gives 12 and "abc" gives 0; a value beyond the
    // int range, such as "9999999999", ends as INT_MAX.
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool DBOptions::Insert(const std::string& name, const std::string& value) {
    return values_.emplace(name, value).second;
}

std::string DBOptions::GetString(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

int DBOptions::GetInt(const std::string& name, int fallback) const {
    auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    return LeadingInt(it->second.c_str());
}

}  // namespace plan
