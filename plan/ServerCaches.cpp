// The main server's caches: carried over with new ids that depend on the disk type, and the
// server disks relinked to those ids.
#include <fmt/format.h>

#include <map>
#include <string>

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

std::uint32_t vxDatabaseProc::MigrateServerCache() const {
    sqlite::CppSQLite3DB oldDb;
    OpenDatabase(oldDb, oldLocation_->Game15Db());
    auto q = oldDb.query("SELECT * FROM tCache WHERE server IN (SELECT server FROM tServer WHERE main=1);");
    if (q.atEnd()) return 0;

    // Column names come from the old database: quoted as identifiers, values all bound.
    std::string columns;
    std::string placeholders;
    for (int i = 0; i < q.columnCount(); ++i) {
        columns.append(i ? "," : "").append(QuotedIdentifier(q.columnName(i)));
        placeholders.append(i ? ",?" : "?");
    }
    const std::string sql = fmt::format("REPLACE INTO tCache ({}) VALUES ({});", columns, placeholders);

    sqlite::CppSQLite3DB newDb;
    OpenDatabase(newDb, newLocation_->VxServiceDb());
    std::uint32_t count = 0;
    migration::TextRule rule("tCache");
    for (; !q.atEnd(); q.next()) {
        auto statement = newDb.prepare(sql.c_str());
        for (int i = 0; i < q.columnCount(); ++i) {
            const int parameter = i + 1;
            if (q.columnType(i) != SQLITE_NULL && text::EqualsIgnoringAsciiCase(q.columnName(i), "id")) {
                const int diskType = q.intOr(q.columnIndex("disktype"), 0);
                auto mapped = CacheIdByDiskType().find(diskType);
                if (mapped != CacheIdByDiskType().end()) {
                    statement.bind(parameter, mapped->second);
                    continue;
                }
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

std::uint32_t vxDatabaseProc::RelinkDiskCaches() const {
    std::string sql;
    for (const auto& [diskType, cacheId] : CacheIdByDiskType())
        sql += fmt::format("UPDATE tServerDiskMng SET cacheid={1:d} WHERE cacheid<>0 AND type={0:d};\r\n", diskType,
                           cacheId);
    sqlite::CppSQLite3DB db;
    OpenDatabase(db, newLocation_->VxServiceDb());
    return static_cast<std::uint32_t>(db.exec(sql.c_str()));
}

}  // namespace plan
