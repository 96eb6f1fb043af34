// One step of the conversion plan: the interface the runner drives, and the table checks
// shared by the step kinds.
//
// A step is built by the plan, receives its converters with SetConverter, and is run once
// with Migrate on the conversion worker. Migrate opens its own connections and closes them
// before it returns, on success and on failure. A step object is not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "migration/NoCase.h"

namespace sqlite {
class CppSQLite3DB;
}

namespace migration {

// Takes the source value as text (empty for NULL) and returns the text to store.
using Converter = std::function<std::string(const std::string&)>;
using ConverterMap = NoCaseMap<Converter>;
// (source, target): database file paths, table names, key or value columns.
using TextPair = std::pair<std::string, std::string>;

class IDBMigration {
public:
    IDBMigration() = default;
    IDBMigration(std::string name, TextPair dbPaths, TextPair tables);
    virtual ~IDBMigration() = default;

    // Does the step's work and returns the number of records it processed. Failure is
    // raised only: MigrationError, sqlite::CppSQLite3Exception or a standard exception.
    virtual std::uint32_t Migrate() = 0;

    // Stores `converter` under `key` (ignoring case), or removes the key when it is empty.
    void SetConverter(const std::string& key, Converter converter);

    // Process-wide: when on (the default), a step writes its rows inside one transaction on
    // the target and reuses a prepared statement while its text stays the same. Results are
    // the same either way; a row that fails leaves exactly the rows before it written.
    static void SetWriteBatching(bool on);
    static bool WriteBatching();
    // Process-wide: when on (the default) and writes are batched, a table copy lets SQLite
    // move its rows in one statement where the step's rules can be said in SQL. Off, every
    // row goes through the step's own loop. Results are the same either way.
    static void SetSqlCopy(bool on);
    static bool SqlCopy();

    std::string name;      // display name; empty for a step the runner does not list
    TextPair dbPaths;      // UTF-8 or code page 936; opened through text::ToUtf8
    TextPair tables;
    ConverterMap converters;
};

// True when `table` exists in the database (name compared ignoring case); otherwise, or
// when the check itself fails, raises MigrationError "table[<table>] not exists.".
bool TableMustExist(sqlite::CppSQLite3DB& db, const std::string& table);

// Opens `db` on the database file `path` (UTF-8 or code page 936) and checks that it holds
// `table` (TableMustExist).
void OpenWithTable(sqlite::CppSQLite3DB& db, const std::string& path, const std::string& table);

// The column names of `table` (ignoring case). A failing catalogue query is logged as a
// warning and gives an empty set.
NoCaseSet TableColumns(sqlite::CppSQLite3DB& db, const std::string& table);

}  // namespace migration
