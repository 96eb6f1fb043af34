// The main server's caches: carried over with new ids that depend on the disk type, and the
// server disks relinked to those ids.
#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "datapaths/GameDBPath.h"
#include "log/Log.h"
#include "migration/TextRule.h"
#include "plan/Database.h"
#include "plan/vxDatabaseProc.h"
#include "sqlite/CppSQLite3Exception.h"
#include "text/Ascii.h"

#include <sqlite3.h>

namespace plan {
namespace {

// Old disk type to the id of the cache of that type in the 2018 version.
const std::map<std::int32_t, std::int32_t>& CacheIdByDiskType() {
    static const std::map<std::int32_t, std::int32_t> ids = {{1, 2}, {2, 3}, {3, 1}};
    return ids;
}

std::string QuotedIdentifier(const char* name) {
    std::string quoted = "\"";
    for (const char* p = name; *p; ++p) quoted += (*p == '"') ? std::string("\"\"") : std::string(1, *p);
    return quoted + "\"";
}

// Binds the value with its own type, so that numbers stay numbers and blobs stay whole.
// Text is bound as UTF-8 (old text may be code page 936).
void BindAsStored(sqlite::CppSQLite3Statement& statement, int parameter, const sqlite::CppSQLite3Query& q, int column,
                  migration::TextRule& rule) {
    switch (q.columnType(column)) {
    case SQLITE_NULL: statement.bindNull(parameter); break;
    case SQLITE_INTEGER: statement.bind(parameter, static_cast<std::int64_t>(q.int64Value(column))); break;
    case SQLITE_FLOAT: statement.bind(parameter, q.doubleValue(column)); break;
    case SQLITE_BLOB: {
        static const unsigned char empty = 0;
        int length = 0;
        const unsigned char* bytes = q.blob(column, length);
        statement.bind(parameter, bytes ? bytes : &empty, length);
        break;
    }
    default: {
        std::string buffer;
        statement.bind(parameter, rule.Apply(q.text(column), q.columnName(column), buffer).data());
        break;
    }
    }
}

}  // namespace

namespace {

const char* const kMainServerCaches = "SELECT * FROM tCache WHERE server IN (SELECT server FROM tServer WHERE main=1);";

// Old cache id to new cache id. Caches of disk types 1, 2 and 3 take the id the 2018 version
// gives that type (the first cache of a type in query order; a second one of the same type
// is treated like any other cache). Every other cache keeps its own id where that is free;
// an id already taken moves to the next free id above it, so that no cache overwrites
// another. `rows` holds (old id, disk type) in query order; a cache without an integer id
// gets the next free id above 0.
std::vector<std::int32_t> NewCacheIds(const std::vector<std::pair<std::optional<std::int64_t>, std::int32_t>>& rows) {
    std::vector<std::int32_t> ids(rows.size(), 0);
    std::vector<bool> placed(rows.size(), false);
    std::set<std::int64_t> taken;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto mapped = CacheIdByDiskType().find(rows[i].second);
        if (mapped == CacheIdByDiskType().end() || taken.contains(mapped->second)) continue;
        ids[i] = mapped->second;
        placed[i] = true;
        taken.insert(mapped->second);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (placed[i] || !rows[i].first || taken.contains(*rows[i].first)) continue;
        ids[i] = static_cast<std::int32_t>(*rows[i].first);
        placed[i] = true;
        taken.insert(*rows[i].first);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (placed[i]) continue;
        std::int64_t id = rows[i].first ? *rows[i].first + 1 : 1;
        while (taken.contains(id)) ++id;
        ids[i] = static_cast<std::int32_t>(id);
        taken.insert(id);
    }
    return ids;
}

std::optional<std::int64_t> IntegerId(const sqlite::CppSQLite3Query& q, int column) {
    if (column < 0 || q.columnType(column) != SQLITE_INTEGER) return std::nullopt;
    const std::int64_t id = q.int64Value(column);
    if (id < INT32_MIN || id > INT32_MAX) return std::nullopt;
    return id;
}

int IdColumn(const sqlite::CppSQLite3Query& q) {
    for (int i = 0; i < q.columnCount(); ++i)
        if (text::EqualsIgnoringAsciiCase(q.columnName(i), "id")) return i;
    return -1;
}

// The main server's caches of the old database: old id to new id, in query order.
std::map<std::int64_t, std::int32_t> CacheIdMap(sqlite::CppSQLite3DB& oldDb) {
    std::vector<std::pair<std::optional<std::int64_t>, std::int32_t>> rows;
    auto q = oldDb.query(kMainServerCaches);
    if (q.atEnd()) return {};
    const int idColumn = IdColumn(q);
    const int typeColumn = q.columnIndex("disktype");
    for (; !q.atEnd(); q.next()) rows.emplace_back(IntegerId(q, idColumn), q.intOr(typeColumn, 0));
    const std::vector<std::int32_t> ids = NewCacheIds(rows);
    std::map<std::int64_t, std::int32_t> map;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first) map.emplace(*rows[i].first, ids[i]);
    return map;
}

}  // namespace

std::uint32_t vxDatabaseProc::MigrateServerCache() const {
    sqlite::CppSQLite3DB oldDb;
    OpenOldDatabase(oldDb, oldLocation_->Game15Db());
    auto q = oldDb.query(kMainServerCaches);
    if (q.atEnd()) return 0;

    // Column names come from the old database: quoted as identifiers, values all bound.
    std::string columns;
    std::string placeholders;
    for (int i = 0; i < q.columnCount(); ++i) {
        columns.append(i ? "," : "").append(QuotedIdentifier(q.columnName(i)));
        placeholders.append(i ? ",?" : "?");
    }
    const std::string sql = fmt::format("REPLACE INTO tCache ({}) VALUES ({});", columns, placeholders);

    // Every new id is known before the first row is written: a kept id must not land on a
    // cache that is renumbered later.
    const int idColumn = IdColumn(q);
    const int typeColumn = q.columnIndex("disktype");
    std::vector<std::pair<std::optional<std::int64_t>, std::int32_t>> keys;
    for (auto scan = oldDb.query(kMainServerCaches); !scan.atEnd(); scan.next())
        keys.emplace_back(IntegerId(scan, idColumn), scan.intOr(typeColumn, 0));
    const std::vector<std::int32_t> newIds = NewCacheIds(keys);

    sqlite::CppSQLite3DB newDb;
    OpenDatabase(newDb, newLocation_->VxServiceDb());
    std::uint32_t count = 0;
    migration::TextRule rule("tCache");
    for (std::size_t row = 0; !q.atEnd() && row < newIds.size(); q.next(), ++row) {
        auto statement = newDb.prepare(sql.c_str());
        for (int i = 0; i < q.columnCount(); ++i) {
            const int parameter = i + 1;
            if (i == idColumn) {
                statement.bind(parameter, newIds[row]);
                continue;
            }
            BindAsStored(statement, parameter, q, i, rule);
        }
        count += static_cast<std::uint32_t>(statement.execute());
        statement.finish();
    }
    rule.LogKept();
    logging::info("processed {} records.", count);
    return count;
}

// A disk points at the new id of the cache it used. A cache id that names no cache of the
// main server keeps the rule of the disk's type, as before; other disks keep their cacheid.
std::uint32_t vxDatabaseProc::RelinkDiskCaches() const {
    std::map<std::int64_t, std::int32_t> ids;
    {
        sqlite::CppSQLite3DB oldDb;
        OpenOldDatabase(oldDb, oldLocation_->Game15Db());
        ids = CacheIdMap(oldDb);
    }
    std::string byOldId;
    std::string oldIds;
    for (const auto& [oldId, newId] : ids) {
        byOldId += fmt::format(" WHEN {} THEN {}", oldId, newId);
        oldIds += fmt::format("{}{}", oldIds.empty() ? "" : ",", oldId);
    }
    std::string byType;
    std::string types;
    for (const auto& [diskType, cacheId] : CacheIdByDiskType()) {
        byType += fmt::format(" WHEN {} THEN {}", diskType, cacheId);
        types += fmt::format("{}{}", types.empty() ? "" : ",", diskType);
    }
    // One statement, so that a cache id set here is never taken for an old one again.
    const std::string known = oldIds.empty() ? std::string("0") : "cacheid IN (" + oldIds + ")";
    const std::string mapped = byOldId.empty() ? std::string("cacheid") : "CASE cacheid" + byOldId + " END";
    const std::string sql = fmt::format(
        "UPDATE tServerDiskMng SET cacheid=CASE WHEN {0} THEN {1} ELSE CASE type{2} END END"
        " WHERE cacheid<>0 AND ({0} OR type IN ({3}));",
        known, mapped, byType, types);
    sqlite::CppSQLite3DB db;
    OpenDatabase(db, newLocation_->VxServiceDb());
    return static_cast<std::uint32_t>(db.exec(sql.c_str()));
}

}  // namespace plan
