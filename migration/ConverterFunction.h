// A step's converters as the SQL function fv_convert(value, number), for a table copy in SQL;
// a row converter as fv_convert(value, number, other column).
//
// It gives what the row loop binds for a value that has a converter: NULL for a missing value
// (NULL or a zero-length blob, which the copy replaces by the column's default), otherwise
// the converter's result as text, from the value's text in UTF-8 (the text rule applied, and
// counted, as in the loop). A converter that throws fails the statement with its message; the
// step then writes its rows one by one and fails on the same row.
#pragma once

#include <string>
#include <vector>

#include "migration/IDBMigration.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace migration {

class TextRule;

class ConverterFunction {
public:
    // A source column's converter: `convert`, or else `convertRow`. With `integerResult`, a
    // result that is an integer as SQLite writes one is given as that integer (for columns
    // that would store it so).
    struct Entry {
        std::string column;
        Converter convert;
        decltype(RowConverter::convert) convertRow;
        bool integerResult = false;
    };

    // `rule` (borrowed) applies and counts the text rule; `converters` by number.
    ConverterFunction(TextRule& rule, std::vector<Entry> converters);
    ConverterFunction(const ConverterFunction&) = delete;
    ConverterFunction& operator=(const ConverterFunction&) = delete;

    // Registers fv_convert on `db`; the function object must outlive the registration.
    void Register(sqlite3* db);
    static void Unregister(sqlite3* db);

private:
    static void Convert(::sqlite3_context* context, int argc, ::sqlite3_value** argv);

    TextRule& rule_;
    std::vector<Entry> converters_;
};

}  // namespace migration
