#include "migration/DBMigrSQL.h"

#include <sqlite3.h>

#include <utility>

#include "log/Log.h"
#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"

namespace migration {

DBMigrSQL::DBMigrSQL(std::string name, std::string dbPath, std::string sql)
    : IDBMigration(std::move(name), {std::string(), std::move(dbPath)}, {}), sql(std::move(sql)) {}

DBMigrSQL::DBMigrSQL(std::string dbPath, std::string sql) : DBMigrSQL(std::string(), std::move(dbPath), std::move(sql)) {}

namespace {

// A text that manages transactions itself runs as it is.
bool ManagesTransactions(const std::string& sql) {
    std::string lower = sql;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* word : {"begin", "commit", "rollback", "savepoint", "release", "end transaction"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace

std::uint32_t DBMigrSQL::Migrate() {
    sqlite::CppSQLite3DB db;
    db.open(dbPaths.second.c_str());
    int count = 0;
    if (!IDBMigration::WriteBatching() || ManagesTransactions(sql)) {
        count = db.exec(sql.c_str());
    } else {
        // One commit for the whole text. A failing statement is undone by SQLite alone; the
        // ones before it are committed, as they would have been one by one. When SQLite
        // rolled the whole transaction back, the text runs again statement by statement.
        db.exec("BEGIN");
        try {
            count = db.exec(sql.c_str());
        } catch (...) {
            sqlite3* handle = db.handle();
            bool kept = !sqlite3_get_autocommit(handle) && sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            if (!kept) {
                if (!sqlite3_get_autocommit(handle)) sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
                db.exec(sql.c_str());
            }
            throw;
        }
        try {
            db.exec("COMMIT");
        } catch (const sqlite::CppSQLite3Exception&) {
            if (!sqlite3_get_autocommit(db.handle())) sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            count = db.exec(sql.c_str());
        }
    }
    logging::info("processed {} records.", count);
    return static_cast<std::uint32_t>(count);
}

}  // namespace migration
