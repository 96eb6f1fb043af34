/*
 * Migrate opens both tables, builds the SELECT, the REPLACE and the target-key query, and hands a
 * row callback to WriteRows together with the target. The callback starts each run by clearing the
 * counts, the text rule and the key spellings. It then reads source rows until `limit`, filters
 * keys by the exclude and include sets, applies a converter chosen by key and writes the pair
 * under the target's spelling. A failing row is counted as failed and its exception rethrown.
 */
#include "migration/DBMigrKeyValue.h"

#include <sqlite3.h>

#include <utility>

#include "log/Log.h"
#include "migration/SqlText.h"
#include "migration/TargetWriter.h"
#include "migration/TextRule.h"
#include "sqlite/CppSQLite3DB.h"
#include "text/Encoding.h"

namespace migration {

DBMigrKeyValue::DBMigrKeyValue(std::string name, TextPair dbPaths, TextPair tables, TextPair keyFields,
                               TextPair valueFields, NoCaseSet includeKeys, NoCaseSet excludeKeys)
    : IDBMigration(std::move(name), std::move(dbPaths), std::move(tables)),
      keyFields(std::move(keyFields)),
      valueFields(std::move(valueFields)),
      includeKeys(std::move(includeKeys)),
      excludeKeys(std::move(excludeKeys)) {}

std::uint32_t DBMigrKeyValue::Migrate() {
    sqlite::CppSQLite3DB source;
    OpenSourceWithTable(source, dbPaths.first, tables.first);
    sqlite::CppSQLite3DB target;
    OpenWithTable(target, dbPaths.second, tables.second);

    const std::string select = "SELECT " + keyFields.first + "," + valueFields.first + " FROM " + tables.first + ";";
    const std::string replace =
        "REPLACE INTO " + tables.second + "(" + keyFields.second + "," + valueFields.second + ") VALUES(?,?);";

    // The target's keys as it spells them: a key it already holds in another letter case is
    // replaced under that spelling, so the 2018 version reads the old value under its own name.
    const std::string targetKeys =
        "SELECT " + QuoteIdentifier(keyFields.second) + " FROM " + QuoteIdentifier(tables.second) + ";";

    TextRule rule(tables.first);
    // The destructor logs what the rule kept even when WriteRows throws.
    struct LogKept {
        const TextRule& rule;
        ~LogKept() { rule.LogKept(); }
    } logKept{rule};
    RowCounts& counts = rowCounts.emplace();
    const std::uint32_t total = WriteRows(target, [&](TargetWriter& writer, std::uint64_t limit, std::uint64_t& done) {
        counts = RowCounts{};
        std::uint32_t count = 0;
        rule.Reset();
        // Rebuilt on every run from the target as it stands then.
        NoCaseMap<std::string> spelling;
        {
            sqlite::CppSQLite3Query keys = target.query(targetKeys.c_str());
            for (; !keys.atEnd(); keys.next()) {
                const std::string key = keys.textOr(0, "");
                if (!key.empty()) spelling.emplace(key, key);
            }
        }
        sqlite::CppSQLite3Query query = source.query(select.c_str());
        // `done` advances for every row read, skipped ones included, and the loop stops when it
        // reaches `limit`.
        for (; !query.atEnd() && done < limit; ++done, query.next()) {
            // TEXT values as UTF-8; numbers and blobs as their text, as they always were.
            auto textOf = [&](const std::string& column) {
                const int i = query.columnIndex(column.c_str());
                const char* value = query.textOr(i, "");
                return query.columnType(i) == SQLITE_TEXT ? rule.ApplyCopy(value, column) : std::string(value);
            };
            std::string key = textOf(keyFields.first);
            // A NULL key reads as empty through textOr, so it lands here too.
            if (key.empty()) {
                // Only a step that takes every key selects the keyless rows.
                if (includeKeys.empty()) {
                    ++counts.selected;
                    counts.LeaveOut("empty key");
                }
                continue;
            }
            // The exclude set is checked first, so a key in both sets is skipped; a skipped key is
            // not counted as selected.
            if (excludeKeys.contains(key)) continue;
            if (!includeKeys.empty() && !includeKeys.contains(key)) continue;
            ++counts.selected;
            bool converting = false;
            try {
                std::string value = textOf(valueFields.first);
                auto converter = converters.find(key);
                if (converter != converters.end()) {
                    if (converter->second) {
                        converting = true;
                        value = converter->second(value);
                        converting = false;
                    } else {
                        // An entry holding an empty callable is erased, so this and later rows of
                        // that key copy the value unchanged.
                        converters.erase(converter);
                    }
                }
                // The first spelling seen stays: the target's own, else the first old row's.
                key = spelling.emplace(key, key).first->second;
                sqlite::CppSQLite3Statement& statement = writer.Prepare(replace);
                statement.bind(1, key.c_str());
                statement.bind(2, value.c_str());
                const int changes = writer.Execute();
                count += static_cast<std::uint32_t>(changes);
                counts.written += static_cast<std::uint64_t>(changes);
            } catch (...) {
                const std::string why = FailureReason(std::current_exception());
                // `converting` tells whether the exception came from the key's converter or from
                // reading, binding or writing the row; the rethrow lets WriteRows see the failure.
                counts.Fail(converting ? "converter of " + key + ": " + why : "failing row: " + why);
                throw;
            }
        }
        return count;
    });

    logging::info("processed {} records.", total);
    return total;
}

}  // namespace migration
