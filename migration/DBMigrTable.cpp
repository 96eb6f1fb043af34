/*
 * Copies one table into another database, renaming columns by fieldMap and dropping those the
 * target lacks. Migrate opens the target, reads its column catalogue and first tries
 * CopyTableInSql; only when that yields no count does it open the source and run a row callback
 * under WriteRows. For each row the callback builds a REPLACE over the columns that hold a value,
 * taking a fallback column for an empty one. Each value is bound through a plain converter, a row
 * converter or its SQLite type. ColumnPlan keeps per-column decisions between rows of one run, and
 * RowCounts records selected, written, left-out and failed rows.
 */
#include "migration/DBMigrTable.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "log/Log.h"
#include "migration/MigrationError.h"
#include "migration/SqlTableCopy.h"
#include "migration/SqlText.h"
#include "migration/TargetWriter.h"
#include "migration/TextRule.h"
#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"
#include "text/Ascii.h"
#include "text/Encoding.h"

namespace migration {
namespace {

// What a source column means for the target; the same on every row of the query, so it is
// worked out once per column. The fallback column is looked up on the first row that needs
// it, which is when a missing fallback column raises.
struct ColumnPlan {
    std::string sourceName;
    std::string quotedTarget;  // empty when the column is not copied
    // The query index of this column's fallbackMap column; set only once fallbackKnown is true and
    // a fallback is mapped.
    std::optional<int> fallbackIndex;
    // Marks the lookup as done, so a column without a fallback is not searched again on later
    // rows.
    bool fallbackKnown = false;
    std::optional<int> otherIndex;  // the row converter's other column; none when the source lacks it
    // Marks the search for the other column as done, so it runs at most once per column and run.
    bool otherKnown = false;
};

// True for NULL and for a blob or text whose pointer comes back null; an empty text has a pointer
// and is not missing.
bool IsMissing(const sqlite::CppSQLite3Query& query, int i) {
    switch (query.columnType(i)) {
        case SQLITE_NULL:
            return true;
        case SQLITE_BLOB: {
            int length = 0;
            return query.blob(i, length) == nullptr;
        }
        default:
            return query.text(i) == nullptr;
    }
}

// Bytes in the value: the blob's size or the text's length up to its first NUL, 0 for NULL; 0 is
// what sends a column to its fallback.
std::size_t ValueLength(const sqlite::CppSQLite3Query& query, int i) {
    switch (query.columnType(i)) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_BLOB: {
            int length = 0;
            query.blob(i, length);
            return static_cast<std::size_t>(length);
        }
        default: {
            const char* value = query.text(i);
            return value ? std::strlen(value) : 0;
        }
    }
}

}  // namespace

DBMigrTable::DBMigrTable(std::string name, TextPair dbPaths, TextPair tables, FieldMap fieldMap, std::string where,
                         FieldMap fallbackMap)
    : IDBMigration(std::move(name), std::move(dbPaths), std::move(tables)),
      where(std::move(where)),
      fieldMap(std::move(fieldMap)),
      fallbackMap(std::move(fallbackMap)) {}

std::uint32_t DBMigrTable::Migrate() {
    // The old side is checked first, as it always was. A copy in SQL reads the old database
    // through the target connection, so the old side's own connection is opened only for the
    // row loop, or to raise its error before the target's.
    sqlite::CppSQLite3DB source;
    // Opens the source at most once; each error path calls it before rethrowing, so a source that
    // fails to open throws in place of the target's error.
    auto openSource = [&] {
        if (!source.isOpen()) OpenSourceWithTable(source, dbPaths.first, tables.first);
    };
    std::error_code ec;
    // A failing exists() leaves ec set and returns false, which also opens the source here.
    if (!IDBMigration::SqlCopy() || !std::filesystem::exists(std::filesystem::path(text::ToUtf8(dbPaths.first)), ec))
        openSource();
    sqlite::CppSQLite3DB target;
    try {
        OpenWithTable(target, dbPaths.second, tables.second);
    } catch (...) {
        openSource();
        throw;
    }

    const NoCaseMap<ColumnEntry> catalogue = TableCatalogue(target, tables.second);
    // An empty catalogue means the target table has no columns to copy into.
    if (catalogue.empty()) {
        openSource();
        throw MigrationError("table[" + tables.second + "] has no fields.");
    }

    BeforeCopy(target);
    // An empty result means the SQL copy was not used, and the row loop below runs instead.
    if (const auto copied = CopyTableInSql(*this, target, catalogue)) {
        logging::info("processed {} records.", *copied);
        return *copied;
    }
    openSource();

    const std::string filter = where.empty() ? std::string() : "WHERE " + where;
    const std::string select = "SELECT * FROM " + tables.first + " " + filter + ";";

    RowCounts& counts = rowCounts.emplace();
    // Counted once with the same filter as the SELECT; the callback keeps this number across its
    // runs.
    counts.selected = static_cast<std::uint64_t>(source.scalar(("SELECT count(*) FROM " + tables.first + " " + filter + ";").c_str()));

    TextRule rule(tables.first);
    struct LogKept {
        const TextRule& rule;
        ~LogKept() { rule.LogKept(); }
    } logKept{rule};
    std::string buffer;
    const std::uint32_t total = WriteRows(target, [&](TargetWriter& writer, std::uint64_t limit, std::uint64_t& done) {
        // Each run starts with fresh counts except `selected`, which only the count above sets.
        const std::uint64_t selected = counts.selected;
        counts = RowCounts{};
        counts.selected = selected;
        std::uint32_t count = 0;
        rule.Reset();
        sqlite::CppSQLite3Query query = source.query(select.c_str());
        const int columnCount = query.columnCount();

        // Plans are rebuilt on each run, from this query's column names.
        std::vector<ColumnPlan> columns(columnCount);
        for (int i = 0; i < columnCount; ++i) {
            ColumnPlan& column = columns[i];
            column.sourceName = query.columnName(i);
            auto renamed = fieldMap.find(column.sourceName);
            const std::string& targetName = renamed != fieldMap.end() ? renamed->second : column.sourceName;
            // A column mapped to an empty name, or to one the target lacks, keeps an empty
            // quotedTarget and is never written.
            if (!targetName.empty() && catalogue.contains(targetName))
                column.quotedTarget = QuoteIdentifier(targetName);
        }

        std::string columnList, placeholders, sql;
        std::vector<int> valueIndexes;
        // A converter sees the text as it would be stored: UTF-8.
        auto converterInput = [&](int index, const char* columnName) {
            const char* value = query.text(index);
            return query.columnType(index) == SQLITE_TEXT ? rule.ApplyCopy(value ? value : "", columnName)
                                                          : std::string(value ? value : "");
        };
        for (; !query.atEnd() && done < limit; ++done, query.next()) {
            // With no columns the row is only counted in `done`.
            if (columnCount == 0) continue;
            columnList.clear();
            placeholders.clear();
            valueIndexes.clear();
            for (int i = 0; i < columnCount; ++i) {
                ColumnPlan& column = columns[i];
                if (column.quotedTarget.empty()) continue;
                int valueIndex = i;
                // An empty value tries the fallback column: with fallbackMap {nick: name} and an
                // empty nick, name's value is bound under nick's target column.
                if (ValueLength(query, i) == 0) {
                    if (!column.fallbackKnown) {
                        auto fallback = fallbackMap.find(column.sourceName);
                        if (fallback != fallbackMap.end())
                            column.fallbackIndex = query.columnIndex(fallback->second.c_str());
                        column.fallbackKnown = true;
                    }
                    if (column.fallbackIndex) valueIndex = *column.fallbackIndex;
                    // A missing value, after any fallback, leaves the column out so the target's
                    // default applies; an empty text without a fallback is still copied.
                    if (IsMissing(query, valueIndex)) continue;
                }
                valueIndexes.push_back(valueIndex);
                columnList += column.quotedTarget;
                columnList += ',';
                placeholders += "?,";
            }
            // When every column was left out, nothing is written and the row counts as left out;
            // the warning is not logged while the writer replays.
            if (valueIndexes.empty()) {
                if (!writer.replaying()) logging::warn("all fields in {} are null.", tables.first);
                counts.LeaveOut("all values missing");
                continue;
            }
            std::string converting;  // the column whose converter runs, for the failure's reason
            try {
                // Drops the trailing commas the loop above left.
                columnList.pop_back();
                placeholders.pop_back();
                sql = "REPLACE INTO " + tables.second + " (" + columnList + ") VALUES (" + placeholders + ");";
                sqlite::CppSQLite3Statement& statement = writer.Prepare(sql);

                for (std::size_t j = 0; j < valueIndexes.size(); ++j) {
                    const int param = static_cast<int>(j) + 1;
                    const int index = valueIndexes[j];
                    // The name is that of the column actually read, so a fallback value goes
                    // through the fallback column's converters, not the original's.
                    const char* columnName = query.columnName(index);
                    auto converter = converters.find(columnName);
                    if (converter != converters.end()) {
                        if (converter->second) {
                            const std::string input = converterInput(index, columnName);
                            converting = columnName;
                            const std::string converted = converter->second(input);
                            converting.clear();
                            statement.bind(param, converted.c_str());
                            continue;
                        }
                        // An empty callable is erased, and the value falls through to a row
                        // converter or plain binding.
                        converters.erase(converter);
                    }
                    if (auto rowConverter = rowConverters.find(columnName); rowConverter != rowConverters.end()) {
                        ColumnPlan& column = columns[static_cast<std::size_t>(index)];
                        // Matched case-insensitively; when the source has no such column the
                        // converter gets an empty string as the other value.
                        for (int k = 0; !column.otherKnown && !column.otherIndex && k < columnCount; ++k)
                            if (text::EqualsIgnoringAsciiCase(query.columnName(k), rowConverter->second.otherColumn))
                                column.otherIndex = k;
                        column.otherKnown = true;
                        const std::string input = converterInput(index, columnName);
                        const char* other = column.otherIndex ? query.text(*column.otherIndex) : nullptr;
                        converting = columnName;
                        const std::string converted = rowConverter->second.convert(input, other ? other : "");
                        converting.clear();
                        statement.bind(param, converted.c_str());
                        continue;
                    }
                    switch (query.columnType(index)) {
                        case SQLITE_INTEGER:
                            // From the text: a double would lose integers beyond 2^53.
                            statement.bind(param, static_cast<std::int64_t>(std::strtoll(query.text(index), nullptr, 10)));
                            break;
                        case SQLITE_FLOAT:
                            statement.bind(param, query.doubleValue(index));
                            break;
                        case SQLITE_BLOB: {
                            int length = 0;
                            const unsigned char* bytes = query.blob(index, length);
                            // A blob is bound with its byte length, so embedded NULs survive.
                            statement.bind(param, bytes, length);
                            break;
                        }
                        default: {
                            const char* value = query.text(index);
                            // TEXT and any other type pass the text rule before binding; `buffer`
                            // is reused across rows and columns.
                            statement.bind(param, rule.Apply(value ? value : "", columnName, buffer).data());
                            break;
                        }
                    }
                }
                const int changes = writer.Execute();
                count += static_cast<std::uint32_t>(changes);
                counts.written += static_cast<std::uint64_t>(changes);
            } catch (...) {
                const std::string why = FailureReason(std::current_exception());
                // `converting` is non-empty only while a converter runs, so the reason names its
                // column; the rethrow hands the failure to WriteRows.
                counts.Fail(converting.empty() ? "failing row: " + why : "converter of " + converting + ": " + why);
                throw;
            }
        }
        return count;
    });

    logging::info("processed {} records.", total);
    return total;
}

}  // namespace migration
