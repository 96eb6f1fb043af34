#include "plan/BlockListCopy.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "migration/IDBMigration.h"
#include "migration/MigrationError.h"
#include "migration/SqlText.h"
#include "sqlite/CppSQLite3DB.h"
#include "text/Ascii.h"
#include "text/Encoding.h"

namespace plan {
namespace {

// The converter under "id" lives only for one Migrate.
class IdConverter {
public:
    IdConverter(migration::ConverterMap& converters, std::unordered_map<std::int64_t, std::int64_t> ids)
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

// Ids taken in the target. Both old lists number from 1, so a whole list may meet taken
// ids: each search jumps over a run of taken ids it has walked before instead of walking it
// again, which keeps a list of thousands from costing millions of lookups.
class IdSpace {
public:
    void Take(std::int64_t id) { next_.emplace(id, id); }

    std::int64_t FirstFreeFrom(std::int64_t id) {
        std::vector<std::int64_t>& walked = walked_;
        walked.clear();
        for (auto taken = next_.find(id); taken != next_.end(); taken = next_.find(id)) {
            const std::int64_t last = std::max(taken->second, id);
            if (last == std::numeric_limits<std::int64_t>::max())
                throw migration::MigrationError("no free id at or above " + std::to_string(walked.empty() ? id : walked.front()));
            walked.push_back(id);
            id = last + 1;
        }
        for (std::int64_t seen : walked) next_[seen] = id - 1;
        return id;
    }

private:
    // A taken id -> the highest id known to be taken in the run that starts there.
    std::unordered_map<std::int64_t, std::int64_t> next_;
    std::vector<std::int64_t> walked_;
};

// The target's rules by name, read once. A name is matched as SQLite compares the column:
// byte for byte under the BINARY collation; another collation asks SQLite each time.
class TargetNames {
public:
    TargetNames(sqlite::CppSQLite3DB& target, const std::string& table, const std::string& column)
        : target_(target),
          byName_("SELECT min(id) FROM " + migration::QuoteIdentifier(table) + " WHERE " +
                  migration::QuoteIdentifier(column) + "=? OR " + migration::QuoteIdentifier(column) + "=?;") {
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(target.handle(), "main", table.c_str(), column.c_str(), nullptr, &collation,
                                          nullptr, nullptr, nullptr) != SQLITE_OK ||
            !collation || !text::EqualsIgnoringAsciiCase(collation, "BINARY"))
            return;
        binary_ = true;
        const std::string all = "SELECT id, " + migration::QuoteIdentifier(column) + " FROM " +
                                migration::QuoteIdentifier(table) + " WHERE " + migration::QuoteIdentifier(column) +
                                " IS NOT NULL;";
        for (auto q = target.query(all.c_str()); !q.atEnd(); q.next()) {
            const std::int64_t id = q.int64Value(0);
            auto [at, added] = ids_.emplace(q.textOr(1, ""), id);
            if (!added && id < at->second) at->second = id;
        }
    }

    // The lowest id whose name is either form, as a scan of the table would meet it first.
    std::optional<std::int64_t> Find(const std::string& utf8, const std::string& raw) {
        if (!binary_) {
            auto statement = target_.prepare(byName_.c_str());
            statement.bind(1, utf8.c_str());
            statement.bind(2, raw.c_str());
            auto found = statement.query();
            if (found.atEnd() || found.columnType(0) == SQLITE_NULL) return std::nullopt;
            return found.int64Value(0);
        }
        std::optional<std::int64_t> id;
        for (const std::string* name : {&utf8, &raw})
            if (auto at = ids_.find(*name); at != ids_.end() && (!id || at->second < *id)) id = at->second;
        return id;
    }

private:
    sqlite::CppSQLite3DB& target_;
    std::string byName_;
    bool binary_ = false;
    std::unordered_map<std::string, std::int64_t> ids_;
};

}  // namespace

BlockListCopy::BlockListCopy(std::string name, migration::TextPair dbPaths, migration::TextPair tables,
                             migration::FieldMap fieldMap, std::string where, std::string nameColumn)
    : DBMigrTable(std::move(name), std::move(dbPaths), std::move(tables), std::move(fieldMap), std::move(where)),
      nameColumn(std::move(nameColumn)) {}

std::uint32_t BlockListCopy::Migrate() {
    std::unordered_map<std::int64_t, std::int64_t> ids;
    {
        sqlite::CppSQLite3DB source;
        migration::OpenSourceWithTable(source, dbPaths.first, tables.first);
        sqlite::CppSQLite3DB target;
        migration::OpenWithTable(target, dbPaths.second, tables.second);
        if (!KeyedByIntegerId(target, tables.second)) return DBMigrTable::Migrate();

        IdSpace space;
        TargetNames names(target, tables.second, nameColumn);
        const std::string allIds = "SELECT id FROM " + migration::QuoteIdentifier(tables.second) + ";";
        for (auto q = target.query(allIds.c_str()); !q.atEnd(); q.next()) space.Take(q.int64Value(0));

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
        std::unordered_map<std::string, std::int64_t> idOfName;
        for (; idColumn >= 0 && !q.atEnd(); q.next()) {
            if (q.columnType(idColumn) != SQLITE_INTEGER || ids.contains(q.int64Value(idColumn))) continue;
            const std::int64_t oldId = q.int64Value(idColumn);
            const std::string raw = nameIndex >= 0 ? q.textOr(nameIndex, "") : std::string();
            std::string utf8 = text::ToUtf8(raw);
            if (utf8.empty()) utf8 = raw;

            std::optional<std::int64_t> id;
            if (auto same = idOfName.find(utf8); same != idOfName.end()) id = same->second;
            // The stored name may be the old bytes or their UTF-8 form.
            if (!id && nameIndex >= 0) id = names.Find(utf8, raw);
            if (!id) id = space.FirstFreeFrom(oldId);
            space.Take(*id);
            idOfName.emplace(utf8, *id);
            ids.emplace(oldId, *id);
        }
    }
    IdConverter converter(converters, std::move(ids));
    return DBMigrTable::Migrate();
}

}  // namespace plan
