// The old option table (tOption of game15.db) in memory.
//
// Names compare ignoring ASCII letter case; when the table holds a name twice, the first
// row read wins. Values are the texts as SQLite returned them, unconverted.
#pragma once

#include <string>

#include "migration/NoCase.h"

namespace plan {

// The leading decimal integer of `text` by strtol rules (0 for null or no number), clamped
// to the 32-bit range as a 32-bit long would be.
int LeadingInt(const char* text);

class DBOptions {
public:
    // Adds the option unless the name is already present; false when it was.
    bool Insert(const std::string& name, const std::string& value);
    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    bool empty() const { return values_.empty(); }
    size_t size() const { return values_.size(); }

    // The value text, or `fallback` when the name is absent.
    std::string GetString(const std::string& name, const std::string& fallback) const;
    // `fallback` when the name is absent; otherwise the leading decimal integer of the value
    // (strtol rules: 0 when it does not start with a number), clamped to the 32-bit range.
    int GetInt(const std::string& name, int fallback) const;

private:
    migration::NoCaseMap<std::string> values_;
};

}  // namespace plan
