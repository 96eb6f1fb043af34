#include "migration/DBMigrTable.h"

#include <utility>

namespace migration {

DBMigrTable::DBMigrTable(std::string name, TextPair dbPaths, TextPair tables, FieldMap fieldMap, std::string where,
                         FieldMap fallbackMap)
    : IDBMigration(std::move(name), std::move(dbPaths), std::move(tables)),
      where(std::move(where)),
      fieldMap(std::move(fieldMap)),
      fallbackMap(std::move(fallbackMap)) {}

std::uint32_t DBMigrTable::Migrate() { return 0; }

}  // namespace migration
