#include "migration/DBMigrKeyValue.h"

#include <utility>

#include "log/Log.h"
#include "migration/TargetWriter.h"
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

    RowCounts& counts = rowCounts.emplace();
    const std::uint32_t total = WriteRows(target, [&](TargetWriter& writer, std::uint64_t limit, std::uint64_t& done) {
        counts = RowCounts{};
        std::uint32_t count = 0;
        sqlite::CppSQLite3Query query = source.query(select.c_str());
        for (; !query.atEnd() && done < limit; ++done, query.next()) {
            std::string key = query.textOr(query.columnIndex(keyFields.first.c_str()), "");
            if (key.empty()) {
                // Only a step that takes every key selects the keyless rows.
                if (includeKeys.empty()) {
                    ++counts.selected;
                    counts.LeaveOut("empty key");
                }
                continue;
            }
            if (excludeKeys.contains(key)) continue;
            if (!includeKeys.empty() && !includeKeys.contains(key)) continue;
            ++counts.selected;
            bool converting = false;
            try {
                std::string value = query.textOr(query.columnIndex(valueFields.first.c_str()), "");
                auto converter = converters.find(key);
                if (converter != converters.end()) {
                    if (converter->second) {
                        converting = true;
                        value = converter->second(value);
                        converting = false;
                    } else {
                        converters.erase(converter);
                    }
                }
                sqlite::CppSQLite3Statement& statement = writer.Prepare(replace);
                statement.bind(1, key.c_str());
                statement.bind(2, value.c_str());
                const int changes = writer.Execute();
                count += static_cast<std::uint32_t>(changes);
                counts.written += static_cast<std::uint64_t>(changes);
            } catch (...) {
                const std::string why = FailureReason(std::current_exception());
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
