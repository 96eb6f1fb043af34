/*
 * Implements the step base shared by every step kind: the constructor, the converter registry, the
 * two process-wide write switches, and the helpers that open old and new databases, check that a
 * table exists and read a table's column catalogue. Each helper either finishes or raises, so a
 * step can call them in turn before copying rows.
 */
#include "migration/IDBMigration.h"

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "log/Log.h"
#include "migration/MigrationError.h"
#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"
#include "text/Encoding.h"

namespace migration {
namespace {

// Atomic because the switches are process-wide and may be read from the conversion worker while
// set elsewhere.
std::atomic<bool> writeBatching{true};
std::atomic<bool> sqlCopy{true};

}  // namespace

IDBMigration::IDBMigration(std::string name, TextPair dbPaths, TextPair tables)
    : name(std::move(name)), dbPaths(std::move(dbPaths)), tables(std::move(tables)) {}

void IDBMigration::SetConverter(const std::string& key, Converter converter) {
    // An empty std::function counts as "no converter", so passing one erases the key instead of
    // storing a callable that would throw when called.
    if (converter)
        converters[key] = std::move(converter);
    else
        converters.erase(key);
}

void IDBMigration::SetWriteBatching(bool on) { writeBatching = on; }
bool IDBMigration::WriteBatching() { return writeBatching; }
void IDBMigration::SetSqlCopy(bool on) { sqlCopy = on; }
// SQL copy is reported on only while batching is also on; turning batching off disables it
// whatever sqlCopy holds.
bool IDBMigration::SqlCopy() { return sqlCopy && writeBatching; }

namespace {

// sqlite3_mprintf text, released when the holder goes away.
struct SqlText {
    // Null when sqlite3_mprintf cannot allocate; sqlite3_free accepts null.
    char* text;
    ~SqlText() { sqlite3_free(text); }
};

}  // namespace

bool TableMustExist(sqlite::CppSQLite3DB& db, const std::string& table) {
    // %q keeps a quote in the name from ending the literal.
    SqlText sql{sqlite3_mprintf(
        "select count(*) from sqlite_master where type='table' and upper(name)=upper('%q')", table.c_str())};
    int count = 0;
    try {
        // With no SQL text the count stays 0, so an allocation failure raises the same "not
        // exists" error.
        if (sql.text) count = db.scalar(sql.text);
    } catch (const sqlite::CppSQLite3Exception&) {
        // A failing catalogue query is treated as a missing table.
        count = 0;
    }
    if (count <= 0) throw MigrationError("table[" + table + "] not exists.");
    return true;
}

void OpenSource(sqlite::CppSQLite3DB& db, const std::string& path) {
    const std::string utf8 = text::ToUtf8(path);
    std::error_code ec;
    // The error_code form keeps an unreadable path from throwing here; it is reported as a missing
    // database.
    if (!std::filesystem::exists(std::filesystem::path(utf8), ec))
        throw MigrationError("database[" + utf8 + "] not exists.");
    db.openExisting(utf8.c_str(), true);
}

void OpenSourceWithTable(sqlite::CppSQLite3DB& db, const std::string& path, const std::string& table) {
    OpenSource(db, path);
    TableMustExist(db, table);
}

void OpenWithTable(sqlite::CppSQLite3DB& db, const std::string& path, const std::string& table) {
    db.open(text::ToUtf8(path).c_str());
    TableMustExist(db, table);
}

std::string FailureReason(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const sqlite::CppSQLite3Exception& e) {
        return e.message();
    } catch (...) {
        return "unknown error";
    }
}

NoCaseMap<ColumnEntry> TableCatalogue(sqlite::CppSQLite3DB& db, const std::string& table) {
    // The name goes in as a quoted literal: a bracketed name cannot hold a ']'.
    SqlText sql{sqlite3_mprintf("PRAGMA table_info('%q')", table.c_str())};
    NoCaseMap<ColumnEntry> columns;
    if (!sql.text) return columns;
    try {
        sqlite::CppSQLite3Query query = db.query(sql.text);
        if (query.atEnd()) return columns;
        const int nameColumn = query.columnIndex("name");
        const int typeColumn = query.columnIndex("type");
        const int defaultColumn = query.columnIndex("dflt_value");
        for (; !query.atEnd(); query.next())
            columns.emplace(query.textOr(nameColumn, ""),
                            ColumnEntry{query.textOr(typeColumn, ""), query.textOr(defaultColumn, "NULL")});
    } catch (const sqlite::CppSQLite3Exception& e) {
        logging::warn("{}", e.message());
        // Cleared so a failure part-way never returns a partial column list.
        columns.clear();
    }
    return columns;
}

}  // namespace migration
