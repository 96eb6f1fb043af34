#include "plan/BlockListCopy.h"

#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "migration/IDBMigration.h"
#include "migration/SqlText.h"
#include "sqlite/CppSQLite3DB.h"
#include "text/Ascii.h"
#include "text/Encoding.h"

namespace plan {
namespace {

// The converter under "id" lives only for one Migrate.
class IdConverter {
public:
    IdConverter(migration::ConverterMap& converters, std::map<std::int64_t, std::int64_t> ids)
        : converters_(converters) {
        converters_["id"] = [ids = std::move(ids)](const std::string& old) {
            auto found = ids.find(std::strtoll(old.c_str(), nullptr, 10));
            return found != ids.end() ? std::to_string(found->second) : old;
        };
    }
    ~IdConverter() { converters_.erase("id"); }
    IdConverter(const IdConverter&) = delete;
    IdConverter& operator=(const IdConverter&) = delete;

private:
    migration::ConverterMap& converters_;
};

// True when the table's one key column is an INTEGER column named id.
bool KeyedByIntegerId(sqlite::CppSQLite3DB& db, const std::string& table) {
    const std::string sql = "PRAGMA table_info('" + migration::EscapeLiteral(table) + "');";
    int keys = 0;
    bool idKey = false;
    for (auto q = db.query(sql.c_str()); !q.atEnd(); q.next()) {
        if (q.intOr(q.columnIndex("pk"), 0) <= 0) continue;
        ++keys;
        idKey = text::EqualsIgnoringAsciiCase(q.textOr(q.columnIndex("name"), ""), "id") &&
                text::EqualsIgnoringAsciiCase(q.textOr(q.columnIndex("type"), ""), "INTEGER");
    }
    return keys == 1 && idKey;
}

}  // namespace

BlockListCopy::BlockListCopy(std::string name, migration::TextPair dbPaths, migration::TextPair tables,
                             migration::FieldMap fieldMap, std::string where, std::string nameColumn)
    : DBMigrTable(std::move(name), std::move(dbPaths), std::move(tables), std::move(fieldMap), std::move(where)),
      nameColumn(std::move(nameColumn)) {}

std::uint32_t BlockListCopy::Migrate() {
    std::map<std::int64_t, std::int64_t> ids;
    {
        sqlite::CppSQLite3DB source;
        migration::OpenSourceWithTable(source, dbPaths.first, tables.first);
        sqlite::CppSQLite3DB target;
        migration::OpenWithTable(target, dbPaths.second, tables.second);
        if (!KeyedByIntegerId(target, tables.second)) return DBMigrTable::Migrate();

        std::set<std::int64_t> taken;
        const std::string allIds = "SELECT id FROM " + migration::QuoteIdentifier(tables.second) + ";";
        for (auto q = target.query(allIds.c_str()); !q.atEnd(); q.next()) taken.insert(q.int64Value(0));
        // The stored name may be the old bytes or their UTF-8 form.
        const std::string byName = "SELECT id FROM " + migration::QuoteIdentifier(tables.second) + " WHERE " +
                                   migration::QuoteIdentifier(nameColumn) + "=? OR " +
                                   migration::QuoteIdentifier(nameColumn) + "=? LIMIT 1;";

        const std::string select =
            "SELECT * FROM " + tables.first + (where.empty() ? std::string(" ;") : " WHERE " + where + ";");
        auto q = source.query(select.c_str());
        int idColumn = -1;
        int nameIndex = -1;
        for (int i = 0; i < q.columnCount(); ++i) {
            const std::string column = q.columnName(i);
            auto renamed = fieldMap.find(column);
            const std::string& targetName = renamed != fieldMap.end() ? renamed->second : column;
            if (text::EqualsIgnoringAsciiCase(column, "id")) idColumn = i;
            if (text::EqualsIgnoringAsciiCase(targetName, nameColumn)) nameIndex = i;
        }
        std::map<std::string, std::int64_t> idOfName;
        for (; idColumn >= 0 && !q.atEnd(); q.next()) {
            if (q.columnType(idColumn) != SQLITE_INTEGER || ids.contains(q.int64Value(idColumn))) continue;
            const std::int64_t oldId = q.int64Value(idColumn);
            const std::string raw = nameIndex >= 0 ? q.textOr(nameIndex, "") : std::string();
            std::string utf8 = text::ToUtf8(raw);
            if (utf8.empty()) utf8 = raw;

            std::optional<std::int64_t> id;
            if (auto same = idOfName.find(utf8); same != idOfName.end()) id = same->second;
            if (!id && nameIndex >= 0) {
                auto statement = target.prepare(byName.c_str());
                statement.bind(1, utf8.c_str());
                statement.bind(2, raw.c_str());
                auto found = statement.query();
                if (!found.atEnd()) id = found.int64Value(0);
            }
            if (!id) {
                std::int64_t free = oldId;
                while (taken.contains(free)) ++free;
                id = free;
            }
            taken.insert(*id);
            idOfName.emplace(utf8, *id);
            ids.emplace(oldId, *id);
        }
    }
    IdConverter converter(converters, std::move(ids));
    return DBMigrTable::Migrate();
}

}  // namespace plan
