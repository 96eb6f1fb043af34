// One step of the conversion plan: the interface the runner drives, and the table checks
// shared by the step kinds.
//
// A step is built by the plan, receives its converters with SetConverter, and is run once
// with Migrate on the conversion worker. Migrate opens its own connections and closes them
// before it returns, on success and on failure. A step object is not thread-safe.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "migration/NoCase.h"

namespace sqlite {
class CppSQLite3DB;
}

namespace migration {

// Takes the source value as text (empty for NULL) and returns the text to store.
using Converter = std::function<std::string(const std::string&)>;
using ConverterMap = NoCaseMap<Converter>;
// A converter whose answer depends on another column of the row and on the rows before it:
// it gets the value as a converter does and the other column's text as stored ("" for NULL),
// row by row in the order the step reads them. A row may come again (written a second time,
// or the copy started over row by row): it must then get the same answer.
struct RowConverter {
    std::string otherColumn;
    std::function<std::string(std::string_view value, std::string_view other)> convert;
};
// (source, target): database file paths, table names, key or value columns.
using TextPair = std::pair<std::string, std::string>;

// What a row-copying step did with the source rows it selected (after its filter): rows it
// wrote, rows it left out and rows that failed, with the reasons. A step fills it during
// Migrate, afresh on every call; rows after a failing one are neither written nor counted.
struct RowCounts {
    std::uint64_t selected = 0;
    std::uint64_t written = 0;
    std::uint64_t leftOut = 0;
    std::uint64_t failed = 0;
    std::map<std::string, std::uint64_t> reasons;  // reason -> rows left out or failed for it

    void LeaveOut(const std::string& reason) {
        ++leftOut;
        ++reasons[reason];
    }
    void Fail(const std::string& reason) {
        ++failed;
        ++reasons[reason];
    }
};

// A table a step writes rows into: (database file path, table name); or, with an empty
// table name, a folder whose files the step writes (path of the folder, "").
using WrittenTable = std::pair<std::string, std::string>;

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

    // The tables whose rows this step writes (copies from old data), for a check that
    // compares them later; empty for a step that only changes rows others wrote.
    virtual std::vector<WrittenTable> WrittenTables() const { return {}; }
    // The columns that identify a row this step writes, where the target's own key is a
    // number the step assigns (so the same row may get another key in another database);
    // empty: the target's key identifies it.
    virtual std::vector<std::string> RowIdentity() const { return {}; }
    // True when the step matches the target's keys ignoring ASCII case (an option lands
    // under the spelling the target already has).
    virtual bool KeysIgnoreCase() const { return false; }

    std::string name;      // display name; empty for a step the runner does not list
    TextPair dbPaths;      // UTF-8 or code page 936; opened through text::ToUtf8
    TextPair tables;
    ConverterMap converters;
    // Filled by the step kinds that copy rows (table, key/value, shortcuts); empty otherwise.
    std::optional<RowCounts> rowCounts;
};

// The reason text a counted row failure carries: the exception's message.
std::string FailureReason(std::exception_ptr failure);

// True when `table` exists in the database (name compared ignoring case); otherwise, or
// when the check itself fails, raises MigrationError "table[<table>] not exists.".
bool TableMustExist(sqlite::CppSQLite3DB& db, const std::string& table);

// Opens the old installation's database file `path` (UTF-8 or code page 936) read-only and
// without creating it: the old installation stays as it was. A missing file raises
// MigrationError "database[<path>] not exists."; other failures CppSQLite3Exception.
void OpenSource(sqlite::CppSQLite3DB& db, const std::string& path);
// OpenSource, then TableMustExist.
void OpenSourceWithTable(sqlite::CppSQLite3DB& db, const std::string& path, const std::string& table);

// Opens `db` on the database file `path` (UTF-8 or code page 936) and checks that it holds
// `table` (TableMustExist).
void OpenWithTable(sqlite::CppSQLite3DB& db, const std::string& path, const std::string& table);

// What the catalogue says of a column: its declared type and its default as SQL text
// ("NULL" without one).
struct ColumnEntry {
    std::string type;
    std::string dflt;
};
// The columns of `table` by name (ignoring case), each with its entry. A failing catalogue
// query is logged as a warning and gives an empty map.
NoCaseMap<ColumnEntry> TableCatalogue(sqlite::CppSQLite3DB& db, const std::string& table);

}  // namespace migration
