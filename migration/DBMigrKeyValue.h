// Copies a two-column key/value table key by key. converters are keyed by the row's key
// (an option name), not by a column name. Rows with an empty key are skipped; a NULL value
// is copied as the empty text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "migration/IDBMigration.h"

namespace migration {

class DBMigrKeyValue : public IDBMigration {
public:
    DBMigrKeyValue(std::string name, TextPair dbPaths, TextPair tables, TextPair keyFields, TextPair valueFields,
                   NoCaseSet includeKeys, NoCaseSet excludeKeys);

    std::uint32_t Migrate() override;
    std::vector<WrittenTable> WrittenTables() const override { return {{dbPaths.second, tables.second}}; }
    bool KeysIgnoreCase() const override { return true; }

    TextPair keyFields;     // (source key column, target key column)
    TextPair valueFields;   // (source value column, target value column)
    NoCaseSet includeKeys;  // when not empty, only these keys are copied
    NoCaseSet excludeKeys;  // never copied; wins over includeKeys
};

}  // namespace migration
