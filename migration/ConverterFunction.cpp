/*
 * Convert is a static SQLite callback that gets this object back from the function's user data,
 * picks the entry named by the number argument and hands it the value's text; Register installs it
 * for two and three arguments, and Unregister removes both. Only TEXT values pass the text rule,
 * and a result goes back as text unless the entry asks for an integer and the text is a canonical
 * one.
 */
#include "migration/ConverterFunction.h"

#include <sqlite3.h>

#include <charconv>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "migration/TextRule.h"
#include "text/Ascii.h"

namespace migration {

ConverterFunction::ConverterFunction(TextRule& rule, std::vector<Entry> converters)
    : rule_(rule), converters_(std::move(converters)) {}

void ConverterFunction::Convert(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* self = static_cast<ConverterFunction*>(sqlite3_user_data(context));
    sqlite3_value* value = argv[0];
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL || (type == SQLITE_BLOB && sqlite3_value_bytes(value) == 0)) {
        sqlite3_result_null(context);
        return;
    }
    const int number = sqlite3_value_int(argv[1]);
    // A number outside 0..size-1 fails the statement; with three entries, 3 is refused.
    if (number < 0 || static_cast<std::size_t>(number) >= self->converters_.size()) {
        sqlite3_result_error(context, "fv_convert: no such converter", -1);
        return;
    }
    const Entry& entry = self->converters_[static_cast<std::size_t>(number)];
    // As the loop reads them: the value's text up to its first NUL, the other column's as stored.
    // An integer's text is written here, as SQLite writes it, rather than kept in the value.
    char digits[24];
    std::string_view text;
    if (type == SQLITE_INTEGER) {
        // 24 chars hold any int64, since the longest, -9223372036854775808, is 20, so to_chars
        // cannot run out of room.
        const auto written = std::to_chars(digits, digits + sizeof digits, sqlite3_value_int64(value));
        text = std::string_view(digits, static_cast<std::size_t>(written.ptr - digits));
    } else {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        text = bytes ? bytes : "";
    }
    try {
        std::string applied;
        // `applied` is storage the returned view may refer to, so it lives as long as `input`.
        const std::string_view input = type == SQLITE_TEXT ? self->rule_.Apply(text, entry.column, applied) : text;
        std::string converted;
        if (entry.convert) {
            converted = entry.convert(std::string(input));
        } else if (entry.convertRow && argc == 3) {
            const auto* other = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
            converted = entry.convertRow(input, other ? other : "");
        } else {
            sqlite3_result_error(context, "fv_convert: no such converter", -1);
            return;
        }
        if (entry.integerResult) {
            if (const auto integer = text::CanonicalInteger(converted)) {
                sqlite3_result_int64(context, *integer);
                return;
            }
        }
        // SQLITE_TRANSIENT makes SQLite copy the text, since `converted` dies when Convert
        // returns.
        sqlite3_result_text(context, converted.c_str(), -1, SQLITE_TRANSIENT);
    } catch (const std::exception& e) {
        // Exceptions must not leave the C callback, so they become the statement's error.
        sqlite3_result_error(context, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "converter failed", -1);
    }
}

void ConverterFunction::Register(sqlite3* db) {
    for (const int arguments : {2, 3})
        sqlite3_create_function_v2(db, "fv_convert", arguments, SQLITE_UTF8, this, &Convert, nullptr, nullptr, nullptr);
}

void ConverterFunction::Unregister(sqlite3* db) {
    for (const int arguments : {2, 3})
        sqlite3_create_function_v2(db, "fv_convert", arguments, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
}

}  // namespace migration
