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

    const std::uint32_t total = WriteRows(target, [&](TargetWriter& writer, std::uint64_t limit, std::uint64_t& done) {
        std::uint32_t count = 0;
        sqlite::CppSQLite3Query query = source.query(select.c_str());
        for (; !query.atEnd() && done < limit; ++done, query.next()) {
            std::string key = query.textOr(query.columnIndex(keyFields.first.c_str()), "");
            if (key.empty()) continue;
            if (excludeKeys.contains(key)) continue;
            if (!includeKeys.empty() && !includeKeys.contains(key)) continue;
            std::string value = query.textOr(query.columnIndex(valueFields.first.c_str()), "");
            auto converter = converters.find(key);
            if (converter != converters.end()) {
                if (converter->second)
                    value = converter->second(value);
                else
                    converters.erase(converter);
            }
            sqlite::CppSQLite3Statement& statement = writer.Prepare(replace);
            statement.bind(1, key.c_str());
            statement.bind(2, value.c_str());
            count += static_cast<std::uint32_t>(writer.Execute());
        }
        return count;
    });

    logging::info("processed {} records.", total);
    return total;
}

}  // namespace migration
