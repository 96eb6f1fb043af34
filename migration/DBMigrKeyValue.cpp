#include "migration/DBMigrKeyValue.h"

#include <utility>

namespace migration {

DBMigrKeyValue::DBMigrKeyValue(std::string name, TextPair dbPaths, TextPair tables, TextPair keyFields,
                               TextPair valueFields, NoCaseSet includeKeys, NoCaseSet excludeKeys)
    : IDBMigration(std::move(name), std::move(dbPaths), std::move(tables)),
      keyFields(std::move(keyFields)),
      valueFields(std::move(valueFields)),
      includeKeys(std::move(includeKeys)),
      excludeKeys(std::move(excludeKeys)) {}

std::uint32_t DBMigrKeyValue::Migrate() { return 0; }

}  // namespace migration
