/*
 * Fixes a key/value copy to tOption's name and value columns on both sides, leaving only the paths
 * and key sets to choose.
 */
#include "migration/DBMigrOption.h"

#include <utility>

namespace migration {

DBMigrOption::DBMigrOption(std::string name, TextPair dbPaths, NoCaseSet includeKeys, NoCaseSet excludeKeys)
    : DBMigrKeyValue(std::move(name), std::move(dbPaths), {"tOption", "tOption"}, {"name", "name"},
                     {"value", "value"}, std::move(includeKeys), std::move(excludeKeys)) {}

}  // namespace migration
