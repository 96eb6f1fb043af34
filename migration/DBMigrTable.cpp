#include "migration/DBMigrTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "log/Log.h"
#include "migration/ConverterFunction.h"
#include "migration/MigrationError.h"
#include "migration/RowRule.h"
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
    std::optional<int> fallbackIndex;
    bool fallbackKnown = false;
};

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

// The schema name the old database is attached under for a copy in SQL.
constexpr const char* kOldSchema = "fv_old";

// A read-only URI for ATTACH: the file must exist and is never written.
std::string ReadOnlyUri(std::string_view utf8Path) {
    std::string uri = "file:";
    for (unsigned char c : utf8Path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '.' || c == '_' || c == '~' || c == '-';
        if (plain)
            uri += static_cast<char>(c);
        else
            uri += fmt::format("%{:02X}", c);
    }
    return uri + "?mode=ro";
}

// Target column -> its default as SQL text ("NULL" without one), from the catalogue.
NoCaseMap<std::string> ColumnDefaults(sqlite3* db, const std::string& table) {
    NoCaseMap<std::string> defaults;
    const std::string sql = "PRAGMA main.table_info('" + EscapeLiteral(table) + "')";
    sqlite3_stmt* info = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &info, nullptr) != SQLITE_OK) {
        sqlite3_finalize(info);
        return defaults;
    }
    while (sqlite3_step(info) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(info, 4));
        if (name) defaults.emplace(name, value ? value : "NULL");
    }
    sqlite3_finalize(info);
    return defaults;
}

// The result column names of `sql`, or nothing when it does not compile.
std::optional<std::vector<std::string>> ResultColumns(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const char* name = sqlite3_column_name(statement, i);
        names.emplace_back(name ? name : "");
    }
    sqlite3_finalize(statement);
    return names;
}

// Every table and view name of the attached old database: a row filter that names one of
// them must read the old table, as it does on the source connection.
std::vector<std::string> OldTableNames(sqlite3* db) {
    std::vector<std::string> names;
    const std::string sql = std::string("SELECT name FROM ") + kOldSchema +
                            ".sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
    sqlite3_stmt* list = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &list, nullptr) == SQLITE_OK)
        while (sqlite3_step(list) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
            if (name) names.emplace_back(name);
        }
    sqlite3_finalize(list);
    return names;
}

// For each of `columns` of `from`: true when more than one value in eight of its first rows
// needs the text rule, which then costs less on every value than a second statement for
// most rows. Too many columns for one fv_row call: all true.
std::vector<bool> ColumnsNeedingTheRule(sqlite3* db, const std::string& from, const std::vector<std::string>& columns) {
    constexpr int kSampleRows = 256;
    constexpr std::size_t kMostValues = 100;  // below SQLite's smallest limit on function arguments
    if (columns.size() > kMostValues) return std::vector<bool>(columns.size(), true);
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? "," : "") + QuoteIdentifier(columns[i]);
    sql += " FROM " + from + " LIMIT " + std::to_string(kSampleRows);
    std::vector<int> needing(columns.size(), 0);
    int rows = 0;
    sqlite3_stmt* sample = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &sample, nullptr) == SQLITE_OK)
        for (; sqlite3_step(sample) == SQLITE_ROW; ++rows)
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (!TextRule::PassesUnchanged(sqlite3_column_value(sample, static_cast<int>(i)))) ++needing[i];
    sqlite3_finalize(sample);
    std::vector<bool> perValue(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) perValue[i] = needing[i] * 8 > rows;
    return perValue;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), ec);
}

}  // namespace

DBMigrTable::DBMigrTable(std::string name, TextPair dbPaths, TextPair tables, FieldMap fieldMap, std::string where,
                         FieldMap fallbackMap)
    : IDBMigration(std::move(name), std::move(dbPaths), std::move(tables)),
      where(std::move(where)),
      fieldMap(std::move(fieldMap)),
      fallbackMap(std::move(fallbackMap)) {}

std::optional<std::uint32_t> DBMigrTable::CopyInSql(sqlite::CppSQLite3DB& target, const NoCaseSet& targetColumns) {
    if (!IDBMigration::SqlCopy() || !sqlite3_compileoption_used("USE_URI")) return std::nullopt;
    const std::string sourcePath = text::ToUtf8(dbPaths.first);
    // One file on both sides would be locked against itself through two attachments.
    if (SameFile(sourcePath, text::ToUtf8(dbPaths.second))) return std::nullopt;
    sqlite3* db = target.handle();

    try {
        sqlite::CppSQLite3Statement attach = target.prepare((std::string("ATTACH DATABASE ? AS ") + kOldSchema).c_str());
        attach.bind(1, ReadOnlyUri(sourcePath).c_str());
        attach.execute();
    } catch (const sqlite::CppSQLite3Exception&) {
        return std::nullopt;
    }
    TextRule rule(tables.first);
    struct Detach {
        sqlite3* db;
        ~Detach() {
            TextRule::Unregister(db);
            RowRule::Unregister(db);
            ConverterFunction::Unregister(db);
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_exec(db, (std::string("DETACH DATABASE ") + kOldSchema).c_str(), nullptr, nullptr, nullptr);
        }
    } detach{db};

    const std::string from = std::string(kOldSchema) + "." + QuoteIdentifier(tables.first);
    const auto sourceColumns = ResultColumns(db, "SELECT * FROM " + from);
    if (!sourceColumns) return std::nullopt;
    const NoCaseSet sourceNames(sourceColumns->begin(), sourceColumns->end());
    const NoCaseMap<std::string> defaults = ColumnDefaults(db, tables.second);

    // Each target column gets the row's value, or what the row loop would have left out of
    // its REPLACE said as the column's default: NULL and a zero-length blob are missing; an
    // empty value takes its fallback column's value.
    struct Target {
        std::string quoted;
        std::string dflt;
        std::size_t value;                    // index into `used`
        std::optional<std::size_t> fallback;  // index into `used`
        std::string number, fallbackNumber;   // fv_text's column numbers
    };
    std::vector<Target> targets;
    std::vector<std::string> used;        // source columns the copy reads, each once: fv_row's values
    std::vector<std::string> ruleColumns;  // fv_text's column numbers, for the warning
    auto use = [&used](const std::string& column) {
        for (std::size_t i = 0; i < used.size(); ++i)
            if (text::EqualsIgnoringAsciiCase(used[i], column)) return i;
        used.push_back(column);
        return used.size() - 1;
    };
    NoCaseSet usedTargets;
    for (const std::string& source : *sourceColumns) {
        auto renamed = fieldMap.find(source);
        const std::string& targetName = renamed != fieldMap.end() ? renamed->second : source;
        if (targetName.empty() || !targetColumns.contains(targetName)) continue;
        if (!usedTargets.insert(targetName).second) return std::nullopt;
        auto byDefault = defaults.find(targetName);
        if (byDefault == defaults.end()) return std::nullopt;
        Target target{QuoteIdentifier(targetName), "(" + byDefault->second + ")", use(source), std::nullopt,
                      std::to_string(ruleColumns.size()), {}};
        ruleColumns.push_back(source);
        if (auto fallback = fallbackMap.find(source); fallback != fallbackMap.end()) {
            // The row loop raises on a fallback column the source lacks.
            if (!sourceNames.contains(fallback->second)) return std::nullopt;
            target.fallback = use(fallback->second);
            target.fallbackNumber = std::to_string(ruleColumns.size());
            ruleColumns.push_back(fallback->second);
        }
        targets.push_back(std::move(target));
    }
    if (targets.empty()) return std::nullopt;

    // A column whose first rows often need the text rule gets it on every value; the other
    // columns are checked once per row by fv_row (rows that need it are written by `writer`).
    std::vector<bool> perValue = ColumnsNeedingTheRule(db, from, used);
    // A column with a converter always goes through it (fv_convert).
    std::vector<std::pair<std::string, Converter>> columnConverters;
    std::vector<std::string> converterNumber(used.size());
    for (std::size_t i = 0; i < used.size(); ++i) {
        auto converter = converters.find(used[i]);
        if (converter == converters.end()) continue;
        if (!converter->second) return std::nullopt;
        converterNumber[i] = std::to_string(columnConverters.size());
        columnConverters.emplace_back(used[i], converter->second);
        perValue[i] = true;
    }
    const bool byRow = std::find(perValue.begin(), perValue.end(), false) != perValue.end();
    // `ref(i)` is how the statement reads value i; `ruled(i)` whether it applies the rule.
    auto values = [&](auto ref, auto ruled) {
        auto value = [&](std::size_t i, const std::string& number) {
            if (!converterNumber[i].empty()) return "fv_convert(" + ref(i) + "," + converterNumber[i] + ")";
            return ruled(i) ? "fv_text(" + ref(i) + "," + number + ")" : ref(i);
        };
        std::string list;
        for (const Target& t : targets) {
            std::string v = t.fallback ? "CASE WHEN length(" + ref(t.value) + ")>0 THEN " + value(t.value, t.number) +
                                             " ELSE coalesce(" + value(*t.fallback, t.fallbackNumber) + "," + t.dflt +
                                             ") END"
                                       : "coalesce(" + value(t.value, t.number) + "," + t.dflt + ")";
            list += (list.empty() ? "" : ",") + v;
        }
        return list;
    };
    auto column = [&](std::size_t i) { return QuoteIdentifier(used[i]); };
    std::string targetList, present;
    for (const Target& t : targets) {
        targetList += (targetList.empty() ? "" : ",") + t.quoted;
        const std::string c = column(t.value);
        std::string isPresent = "(" + c + " IS NOT NULL AND " + c + "<>x'')";
        if (t.fallback) {
            const std::string other = column(*t.fallback);
            isPresent = "(length(" + c + ")>0 OR (" + other + " IS NOT NULL AND " + other + "<>x''))";
        }
        present += (present.empty() ? "" : " OR ") + isPresent;
    }

    rule.Register(db, std::move(ruleColumns));
    ConverterFunction convert(rule, std::move(columnConverters));
    convert.Register(db);
    using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;
    Statement writer(nullptr, &sqlite3_finalize);
    std::string write = "1";
    if (byRow) {
        const std::string sql = "REPLACE INTO main." + QuoteIdentifier(tables.second) + " (" + targetList +
                                ") VALUES (" +
                                values([](std::size_t i) { return "?" + std::to_string(i + 1); },
                                       [](std::size_t) { return true; }) +
                                ");";
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK || !prepared) {
            sqlite3_finalize(prepared);
            return std::nullopt;
        }
        writer.reset(prepared);
        write = "fv_row(";
        for (std::size_t i = 0; i < used.size(); ++i) write += (i ? "," : "") + column(i);
        write += ")";
    }
    std::vector<bool> checked(perValue.size());
    for (std::size_t i = 0; i < perValue.size(); ++i) checked[i] = !perValue[i];
    RowRule rowRule(writer.get(), std::move(checked));

    // A row whose every value is missing is left out and counted, as the loop warns of it.
    // CASE keeps the order: the filter first, so only selected rows are counted or written.
    std::string keep = "CASE WHEN " + present + " THEN " + write + " ELSE fv_skip() END";
    std::string with;
    if (!where.empty()) {
        keep = "CASE WHEN (" + where + ") THEN " + keep + " ELSE 0 END";
        // The filter's own table names mean the old database's tables.
        for (const std::string& name : OldTableNames(db))
            with += (with.empty() ? "WITH " : ",") + QuoteIdentifier(name) + " AS (SELECT * FROM " + kOldSchema + "." +
                    QuoteIdentifier(name) + ")";
        with += " ";
    }
    const std::string sql = with + "REPLACE INTO main." + QuoteIdentifier(tables.second) + " (" + targetList +
                            ") SELECT " + values(column, [&](std::size_t i) { return perValue[i]; }) + " FROM " + from +
                            " WHERE " + keep + ";";

    if (byRow) rowRule.Register(db);
    int written = 0;
    try {
        target.exec("BEGIN");
        written = target.exec(sql.c_str());
        target.exec("COMMIT");
        written += static_cast<int>(rowRule.rowsWritten());
        logging::debug("{}: {} rows in one statement, {} of them written after the row check", tables.first, written,
                       rowRule.rowsWritten());
    } catch (const sqlite::CppSQLite3Exception& e) {
        logging::debug("{}: copying in one statement failed ({}); copying row by row", tables.first, e.message());
        return std::nullopt;
    }
    // Rows the filter selected: written plus left out.
    RowCounts& counts = rowCounts.emplace();
    counts.written = static_cast<std::uint64_t>(written);
    for (std::uint64_t i = 0; i < rule.skippedRows(); ++i) {
        logging::warn("all fields in {} are null.", tables.first);
        counts.LeaveOut("all values missing");
    }
    counts.selected = counts.written + counts.leftOut;
    rule.LogKept();
    return static_cast<std::uint32_t>(written);
}

std::uint32_t DBMigrTable::Migrate() {
    sqlite::CppSQLite3DB source;
    OpenSourceWithTable(source, dbPaths.first, tables.first);
    sqlite::CppSQLite3DB target;
    OpenWithTable(target, dbPaths.second, tables.second);

    const NoCaseSet targetColumns = TableColumns(target, tables.second);
    if (targetColumns.empty()) throw MigrationError("table[" + tables.second + "] has no fields.");

    if (const auto copied = CopyInSql(target, targetColumns)) {
        logging::info("processed {} records.", *copied);
        return *copied;
    }

    const std::string filter = where.empty() ? std::string() : "WHERE " + where;
    const std::string select = "SELECT * FROM " + tables.first + " " + filter + ";";

    RowCounts& counts = rowCounts.emplace();
    counts.selected = static_cast<std::uint64_t>(source.scalar(("SELECT count(*) FROM " + tables.first + " " + filter + ";").c_str()));

    TextRule rule(tables.first);
    struct LogKept {
        const TextRule& rule;
        ~LogKept() { rule.LogKept(); }
    } logKept{rule};
    std::string buffer;
    const std::uint32_t total = WriteRows(target, [&](TargetWriter& writer, std::uint64_t limit, std::uint64_t& done) {
        const std::uint64_t selected = counts.selected;
        counts = RowCounts{};
        counts.selected = selected;
        std::uint32_t count = 0;
        rule.Reset();
        sqlite::CppSQLite3Query query = source.query(select.c_str());
        const int columnCount = query.columnCount();

        std::vector<ColumnPlan> columns(columnCount);
        for (int i = 0; i < columnCount; ++i) {
            ColumnPlan& column = columns[i];
            column.sourceName = query.columnName(i);
            auto renamed = fieldMap.find(column.sourceName);
            const std::string& targetName = renamed != fieldMap.end() ? renamed->second : column.sourceName;
            if (!targetName.empty() && targetColumns.contains(targetName))
                column.quotedTarget = QuoteIdentifier(targetName);
        }

        std::string columnList, placeholders, sql;
        std::vector<int> valueIndexes;
        for (; !query.atEnd() && done < limit; ++done, query.next()) {
            if (columnCount == 0) continue;
            columnList.clear();
            placeholders.clear();
            valueIndexes.clear();
            for (int i = 0; i < columnCount; ++i) {
                ColumnPlan& column = columns[i];
                if (column.quotedTarget.empty()) continue;
                int valueIndex = i;
                if (ValueLength(query, i) == 0) {
                    if (!column.fallbackKnown) {
                        auto fallback = fallbackMap.find(column.sourceName);
                        if (fallback != fallbackMap.end())
                            column.fallbackIndex = query.columnIndex(fallback->second.c_str());
                        column.fallbackKnown = true;
                    }
                    if (column.fallbackIndex) valueIndex = *column.fallbackIndex;
                    if (IsMissing(query, valueIndex)) continue;
                }
                valueIndexes.push_back(valueIndex);
                columnList += column.quotedTarget;
                columnList += ',';
                placeholders += "?,";
            }
            if (valueIndexes.empty()) {
                if (!writer.replaying()) logging::warn("all fields in {} are null.", tables.first);
                counts.LeaveOut("all values missing");
                continue;
            }
            std::string converting;  // the column whose converter runs, for the failure's reason
            try {
                columnList.pop_back();
                placeholders.pop_back();
                sql = "REPLACE INTO " + tables.second + " (" + columnList + ") VALUES (" + placeholders + ");";
                sqlite::CppSQLite3Statement& statement = writer.Prepare(sql);

                for (std::size_t j = 0; j < valueIndexes.size(); ++j) {
                    const int param = static_cast<int>(j) + 1;
                    const int index = valueIndexes[j];
                    const char* columnName = query.columnName(index);
                    auto converter = converters.find(columnName);
                    if (converter != converters.end()) {
                        if (converter->second) {
                            // A converter sees the text as it would be stored: UTF-8.
                            const char* value = query.text(index);
                            const std::string input =
                                query.columnType(index) == SQLITE_TEXT ? rule.ApplyCopy(value ? value : "", columnName)
                                                                       : std::string(value ? value : "");
                            converting = columnName;
                            const std::string converted = converter->second(input);
                            converting.clear();
                            statement.bind(param, converted.c_str());
                            continue;
                        }
                        converters.erase(converter);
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
                            statement.bind(param, bytes, length);
                            break;
                        }
                        default: {
                            const char* value = query.text(index);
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
