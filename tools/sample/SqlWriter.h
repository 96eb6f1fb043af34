// Small helpers for writing the sample databases: a transaction guard and a row inserter
// that reuses one prepared statement. Not thread-safe; one connection per thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "sqlite/CppSQLite3DB.h"

namespace sample {

// One column value of a sample row: NULL, an integer, text (bytes as given: UTF-8 or
// GBK) or a blob.
struct Value {
    enum class Kind { Null, Integer, Text, Blob };

    Value(std::nullptr_t) : kind(Kind::Null) {}
    Value(int v) : kind(Kind::Integer), integer(v) {}
    Value(std::int64_t v) : kind(Kind::Integer), integer(v) {}
    Value(const char* v) : kind(Kind::Text), bytes(v) {}
    Value(std::string v) : kind(Kind::Text), bytes(std::move(v)) {}
    static Value Blob(std::string data) {
        Value v(std::move(data));
        v.kind = Kind::Blob;
        return v;
    }

    Kind kind;
    std::int64_t integer = 0;
    std::string bytes;
};

// Opens `file` afresh (an existing file is removed first) and runs `schema` on it.
void CreateDatabase(sqlite::CppSQLite3DB& db, const std::filesystem::path& file, const char* schema);

// Runs BEGIN now and COMMIT in Commit(); rolls back when destroyed uncommitted.
class Transaction {
public:
    explicit Transaction(sqlite::CppSQLite3DB& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    sqlite::CppSQLite3DB& db_;
    bool done_ = false;
};

// "INSERT INTO table (columns) VALUES (...)", prepared once, run once per Row.
class Inserter {
public:
    Inserter(sqlite::CppSQLite3DB& db, std::string_view table, std::initializer_list<std::string_view> columns);
    // The values in column order; raises CppSQLite3Exception on a constraint failure.
    void Row(std::initializer_list<Value> values);
    int rows() const { return rows_; }

private:
    sqlite::CppSQLite3Statement statement_;
    std::size_t columns_;
    int rows_ = 0;
};

}  // namespace sample
