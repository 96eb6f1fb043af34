// Opening the databases that the plan's callables work on.
#pragma once

#include <filesystem>

#include "migration/IDBMigration.h"
#include "sqlite/CppSQLite3DB.h"
#include "text/PathText.h"

namespace plan {

// Opens read-write, creating a missing file, with the layer's 60-second busy timeout.
inline void OpenDatabase(sqlite::CppSQLite3DB& db, const std::filesystem::path& path) {
    db.open(text::PathToUtf8(path).c_str());
}

// Opens a database of the old installation read-only, without creating it: the old
// installation is the operator's way back and stays as it was. A missing file raises
// MigrationError "database[<path>] not exists.".
inline void OpenOldDatabase(sqlite::CppSQLite3DB& db, const std::filesystem::path& path) {
    migration::OpenSource(db, text::PathToUtf8(path));
}

}  // namespace plan
