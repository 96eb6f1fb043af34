// The on/off switches of the client protection rules, old ksafe.db to new ksafe.db.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace plan {

// dbPaths: (old ksafe.db, new ksafe.db), narrow paths in UTF-8 or code page 936.
// Writes the six renamed switches and "interdriveproeable" (the old process and driver
// block switches or'ed together) into the new tOption; an absent old switch counts as 0.
// Returns the count of rows written, 0 without writing when the old table is empty.
// SQLite failures (a missing old tOption included) leave as sqlite::CppSQLite3Exception.
std::uint32_t MigrateSecurityOptions(const std::pair<std::string, std::string>& dbPaths);

}  // namespace plan
