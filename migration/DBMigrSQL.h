// Runs a fixed SQL text (one or more statements) on one database; returns the changed-row
// count of the last INSERT, UPDATE or DELETE that ran. Statements before a failing one stay
// applied. A step without a name is hidden from the task list.
#pragma once

#include <cstdint>
#include <string>

#include "migration/IDBMigration.h"

namespace migration {

class DBMigrSQL : public IDBMigration {
public:
    // `dbPath` is UTF-8 and used unchanged; it becomes dbPaths.second.
    DBMigrSQL(std::string name, std::string dbPath, std::string sql);
    DBMigrSQL(std::string dbPath, std::string sql);

    std::uint32_t Migrate() override;

    std::string sql;
};

}  // namespace migration
