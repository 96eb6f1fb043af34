/*
 * Creates a fresh SQLite file and writes rows into it. CreateDatabase removes and reopens the
 * file, then runs the schema inside a Transaction. Inserter builds one parameterised INSERT up
 * front and executes it once for each Row.
 */
#include "tools/sample/SqlWriter.h"

#include <stdexcept>
#include <system_error>

#include "text/PathText.h"

namespace sample {

void CreateDatabase(sqlite::CppSQLite3DB& db, const std::filesystem::path& file, const char* schema) {
    std::error_code ec;
    // Removal errors, such as the file not existing, are ignored through ec.
    std::filesystem::remove(file, ec);
    db.open(text::PathToUtf8(file).c_str());
    // A sample can be written again at any time, so waiting for the disk buys nothing.
    db.exec("PRAGMA synchronous=OFF;PRAGMA journal_mode=MEMORY;");
    Transaction transaction(db);
    db.exec(schema);
    transaction.Commit();
}

Transaction::Transaction(sqlite::CppSQLite3DB& db) : db_(db) { db_.exec("BEGIN;"); }

Transaction::~Transaction() {
    // done_ is set only after COMMIT returns, so a COMMIT that throws still leads here to a
    // ROLLBACK; any error from it is swallowed because a destructor must not throw.
    if (done_) return;
    try {
        db_.exec("ROLLBACK;");
    } catch (...) {
    }
}

void Transaction::Commit() {
    db_.exec("COMMIT;");
    done_ = true;
}

Inserter::Inserter(sqlite::CppSQLite3DB& db, std::string_view table, std::initializer_list<std::string_view> columns)
    : columns_(columns.size()) {
    std::string names;
    std::string marks;
    for (std::string_view column : columns) {
        if (!names.empty()) {
            names += ',';
            marks += ',';
        }
        // Column names are double-quoted, but the table name goes into the SQL as given.
        names += '"';
        names += column;
        names += '"';
        marks += '?';
    }
    std::string sql = "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + marks + ");";
    statement_ = db.prepare(sql.c_str());
}

void Inserter::Row(std::initializer_list<Value> values) {
    if (values.size() != columns_) throw std::logic_error("sample row does not match its columns");
    // SQLite parameters are numbered from 1.
    int i = 1;
    for (const Value& value : values) {
        switch (value.kind) {
        case Value::Kind::Null: statement_.bindNull(i); break;
        case Value::Kind::Integer: statement_.bind(i, value.integer); break;
        case Value::Kind::Text: statement_.bind(i, value.bytes.c_str()); break;
        case Value::Kind::Blob:
            statement_.bind(i, reinterpret_cast<const unsigned char*>(value.bytes.data()),
                            static_cast<int>(value.bytes.size()));
            break;
        }
        ++i;
    }
    statement_.execute();
    // Counts only rows whose execute did not throw.
    ++rows_;
}

}  // namespace sample
