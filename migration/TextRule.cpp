/*
 * TextRule brings old text into UTF-8 along two paths: Apply, for values read in C++, and the SQL
 * functions fv_text and fv_skip, registered on a connection with the rule as user data. Both paths
 * leave ASCII and UTF-8 as they are, convert other text, and keep the bytes when conversion fails,
 * counting the kept value. Apply counts by column name and fv_text by column number; LogKept
 * merges the two counts into one warning. Reset clears every count before a step writes its rows
 * again.
 */
#include "migration/TextRule.h"

#include <sqlite3.h>

#include <utility>

#include "log/Log.h"
#include "text/Cp936Table.h"
#include "text/Encoding.h"

namespace migration {

TextRule::TextRule(std::string table) : table_(std::move(table)) {}

std::string_view TextRule::Apply(std::string_view value, std::string_view column, std::string& buffer) {
    // Text that is already ASCII or UTF-8 is returned as the same view, and buffer is left
    // untouched.
    if (text::IsAsciiOrUtf8(value)) return value;
    buffer = text::ToUtf8(value);
    // An empty conversion result means the bytes could not be converted; the original view is
    // returned and counted under the column's name.
    if (!buffer.empty()) return buffer;
    ++kept_[std::string(column)];
    return value;
}

std::string TextRule::ApplyCopy(std::string_view value, std::string_view column) {
    std::string buffer;
    return std::string(Apply(value, column, buffer));
}

bool TextRule::PassesUnchanged(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_BLOB:
            // An empty blob fails the check because fv_text turns it into NULL.
            return sqlite3_value_bytes(value) != 0;
        case SQLITE_TEXT: {
            const char* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
            // A null pointer from sqlite3_value_text is read as empty text.
            const std::string_view text(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(value)));
            return text::IsAsciiOrUtf8(text);
        }
        default:
            return true;
    }
}

bool TextRule::AllPassUnchanged(::sqlite3_value** values, int count, const std::vector<int>& which) {
    for (const int i : which) {
        // `which` is ascending, so the first index at or past count ends the check.
        if (i >= count) break;
        if (!PassesUnchanged(values[i])) return false;
    }
    return true;
}

void TextRule::TextFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_value* value = argv[0];
    const int type = sqlite3_value_type(value);
    // A text or blob given back as it came is handed over as bytes SQLite copies into the
    // result's own memory, which it reuses from row to row; sqlite3_result_value would
    // allocate a fresh copy for every value.
    if (type == SQLITE_BLOB) {
        const int size = sqlite3_value_bytes(value);
        // A zero-length blob is a missing value, as NULL is.
        if (size == 0)
            sqlite3_result_null(context);
        else
            sqlite3_result_blob64(context, sqlite3_value_blob(value), static_cast<sqlite3_uint64>(size),
                                  SQLITE_TRANSIENT);
        return;
    }
    if (type != SQLITE_TEXT) {
        sqlite3_result_value(context, value);
        return;
    }
    const char* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const std::string_view text(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(value)));
    if (text::IsAsciiOrUtf8(text)) {
        sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    auto* rule = static_cast<TextRule*>(sqlite3_user_data(context));
    // Code page 936, decoded into the rule's own buffer and copied by SQLite as above: a
    // converted value costs no allocation either.
    std::vector<char>& converted = rule->converted_;
    // The buffer only grows, to the most bytes the input could decode to, so later values of the
    // same or a smaller size reuse it without allocating.
    if (const std::size_t most = text::cp936::MaxUtf8Bytes(text.size()); converted.size() < most)
        converted.resize(most);
    // A decoder that gives no result, or zero bytes, falls through to keeping the original text.
    if (const auto written = text::cp936::DecodeUtf8(text, converted.data()); written && *written > 0) {
        sqlite3_result_text64(context, converted.data(), *written, SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    // argv[1] is the column number written into the SQL; a number outside the registered columns
    // still returns the text, but nothing is counted.
    const int column = sqlite3_value_int(argv[1]);
    if (column >= 0 && static_cast<std::size_t>(column) < rule->keptByNumber_.size())
        ++rule->keptByNumber_[static_cast<std::size_t>(column)];
    sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void TextRule::SkipFunction(sqlite3_context* context, int, sqlite3_value**) {
    ++static_cast<TextRule*>(sqlite3_user_data(context))->skippedRows_;
    sqlite3_result_int(context, 0);
}

void TextRule::Register(sqlite3* db, std::vector<std::string> columns) {
    columns_ = std::move(columns);
    // One counter per registered column, so fv_text's column number indexes it directly.
    keptByNumber_.assign(columns_.size(), 0);
    sqlite3_create_function_v2(db, "fv_text", 2, SQLITE_UTF8, this, &TextFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "fv_skip", 0, SQLITE_UTF8, this, &SkipFunction, nullptr, nullptr, nullptr);
}

void TextRule::Unregister(sqlite3* db) {
    // Passing no function removes both, so the connection no longer holds a pointer to this rule.
    sqlite3_create_function_v2(db, "fv_text", 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "fv_skip", 0, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void TextRule::Reset() {
    kept_.clear();
    keptByNumber_.assign(columns_.size(), 0);
    skippedRows_ = 0;
}

void TextRule::LogKept() const {
    // The counts by name (from Apply) and by number (from fv_text) are summed per column name:
    // kept_ {a:1} and keptByNumber_[0]=2 with columns_[0]="a" give "column a: 3 values".
    std::map<std::string, std::uint64_t> kept = kept_;
    for (std::size_t i = 0; i < keptByNumber_.size(); ++i)
        if (keptByNumber_[i]) kept[columns_[i]] += keptByNumber_[i];
    std::string list;
    for (const auto& [column, count] : kept) {
        if (!count) continue;
        if (!list.empty()) list += ", ";
        list += "column " + column + ": " + std::to_string(count) + (count == 1 ? " value" : " values");
    }
    if (list.empty()) return;
    logging::warn("table {}: text kept as it was, neither UTF-8 nor code page 936: {}", table_, list);
}

}  // namespace migration
