#include "migration/DBMigrSQL.h"

#include <utility>

#include "log/Log.h"
#include "sqlite/CppSQLite3DB.h"

namespace migration {

DBMigrSQL::DBMigrSQL(std::string name, std::string dbPath, std::string sql)
    : IDBMigration(std::move(name), {std::string(), std::move(dbPath)}, {}), sql(std::move(sql)) {}

DBMigrSQL::DBMigrSQL(std::string dbPath, std::string sql) : DBMigrSQL(std::string(), std::move(dbPath), std::move(sql)) {}

std::uint32_t DBMigrSQL::Migrate() {
    sqlite::CppSQLite3DB db;
    db.open(dbPaths.second.c_str());
    const int count = db.exec(sql.c_str());
    logging::info("processed {} records.", count);
    return static_cast<std::uint32_t>(count);
}

}  // namespace migration
