#include "migration/ConverterFunction.h"

#include <sqlite3.h>

#include <exception>

#include "migration/TextRule.h"

namespace migration {

ConverterFunction::ConverterFunction(TextRule& rule, std::vector<std::pair<std::string, Converter>> converters)
    : rule_(rule), converters_(std::move(converters)) {}

void ConverterFunction::Convert(sqlite3_context* context, int, sqlite3_value** argv) {
    auto* self = static_cast<ConverterFunction*>(sqlite3_user_data(context));
    sqlite3_value* value = argv[0];
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL || (type == SQLITE_BLOB && sqlite3_value_bytes(value) == 0)) {
        sqlite3_result_null(context);
        return;
    }
    const int number = sqlite3_value_int(argv[1]);
    if (number < 0 || static_cast<std::size_t>(number) >= self->converters_.size()) {
        sqlite3_result_error(context, "fv_convert: no such converter", -1);
        return;
    }
    const auto& [column, converter] = self->converters_[static_cast<std::size_t>(number)];
    // As the loop reads it: the value's text up to its first NUL.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const std::string text = bytes ? bytes : "";
    try {
        const std::string input = type == SQLITE_TEXT ? self->rule_.ApplyCopy(text, column) : text;
        const std::string converted = converter(input);
        sqlite3_result_text(context, converted.c_str(), -1, SQLITE_TRANSIENT);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "converter failed", -1);
    }
}

void ConverterFunction::Register(sqlite3* db) {
    sqlite3_create_function_v2(db, "fv_convert", 2, SQLITE_UTF8, this, &Convert, nullptr, nullptr, nullptr);
}

void ConverterFunction::Unregister(sqlite3* db) {
    sqlite3_create_function_v2(db, "fv_convert", 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace migration
