#include "migration/TextRule.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

#include "log/Log.h"
#include "text/Cp936Table.h"
#include "text/Encoding.h"

namespace migration {

namespace {

// Where the first byte of 0x80 or above is; the size when there is none.
std::size_t FirstNonAscii(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t i = 0;
    // Eight bytes at a time: most old text is short ASCII.
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull) break;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(p[i]) & 0x80) return i;
    return i;
}

// ASCII or UTF-8: an ASCII start is whole characters, so UTF-8 is judged from the first
// other byte on.
bool IsAsciiOrUtf8(std::string_view bytes) {
    const std::size_t first = FirstNonAscii(bytes);
    return first == bytes.size() || text::LooksLikeUtf8(bytes.substr(first));
}

}  // namespace

bool IsAscii(std::string_view bytes) { return FirstNonAscii(bytes) == bytes.size(); }

TextRule::TextRule(std::string table) : table_(std::move(table)) {}

std::string_view TextRule::Apply(std::string_view value, std::string_view column, std::string& buffer) {
    if (IsAsciiOrUtf8(value)) return value;
    buffer = text::ToUtf8(value);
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
            return sqlite3_value_bytes(value) != 0;
        case SQLITE_TEXT: {
            const char* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
            const std::string_view text(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(value)));
            return IsAsciiOrUtf8(text);
        }
        default:
            return true;
    }
}

void TextRule::TextFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_value* value = argv[0];
    if (PassesUnchanged(value)) {
        sqlite3_result_value(context, value);
        return;
    }
    // A zero-length blob is a missing value, as NULL is.
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    const char* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
    // Neither ASCII nor UTF-8: code page 936, decoded straight into memory that SQLite then
    // owns, so the text is not copied on its way into the row.
    char* converted = static_cast<char*>(sqlite3_malloc64(text::cp936::MaxUtf8Bytes(size)));
    if (!converted) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (const auto written = text::cp936::DecodeUtf8(std::string_view(bytes ? bytes : "", size), converted);
        written && *written > 0) {
        sqlite3_result_text64(context, converted, *written, sqlite3_free, SQLITE_UTF8);
        return;
    }
    sqlite3_free(converted);
    auto* rule = static_cast<TextRule*>(sqlite3_user_data(context));
    const int column = sqlite3_value_int(argv[1]);
    if (column >= 0 && static_cast<std::size_t>(column) < rule->keptByNumber_.size())
        ++rule->keptByNumber_[static_cast<std::size_t>(column)];
    sqlite3_result_value(context, value);
}

void TextRule::PlainFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_result_int(context, PassesUnchanged(argv[0]) ? 1 : 0);
}

void TextRule::SkipFunction(sqlite3_context* context, int, sqlite3_value**) {
    ++static_cast<TextRule*>(sqlite3_user_data(context))->skippedRows_;
    sqlite3_result_int(context, 0);
}

void TextRule::Register(sqlite3* db, std::vector<std::string> columns) {
    columns_ = std::move(columns);
    keptByNumber_.assign(columns_.size(), 0);
    sqlite3_create_function_v2(db, "fv_text", 2, SQLITE_UTF8, this, &TextFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "fv_skip", 0, SQLITE_UTF8, this, &SkipFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "fv_plain", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &PlainFunction, nullptr,
                               nullptr, nullptr);
}

void TextRule::Unregister(sqlite3* db) {
    sqlite3_create_function_v2(db, "fv_text", 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "fv_skip", 0, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "fv_plain", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
}

void TextRule::Reset() {
    kept_.clear();
    keptByNumber_.assign(columns_.size(), 0);
    skippedRows_ = 0;
}

void TextRule::LogKept() const {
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
