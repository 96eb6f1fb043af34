// Copies the rows of one source table into one target table, matching columns by name.
//
// Per row: each source column is renamed through fieldMap (renamed to "" = dropped),
// skipped when the target lacks it, and left out of the row's REPLACE when its value is
// missing (NULL or a zero-length blob); an empty value may be taken from the column that
// fallbackMap names. A converter registered under the supplying column's name rewrites the
// value; otherwise it is bound with its own type (64-bit integers from their text). A row
// converter does the same and reads another column of the row as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "migration/IDBMigration.h"

namespace migration {

using FieldMap = NoCaseMap<std::string>;

class DBMigrTable : public IDBMigration {
public:
    DBMigrTable(std::string name, TextPair dbPaths, TextPair tables, FieldMap fieldMap = {},
                std::string where = {}, FieldMap fallbackMap = {});

    std::uint32_t Migrate() override;
    std::vector<WrittenTable> WrittenTables() const override { return {{dbPaths.second, tables.second}}; }

    std::string where;     // source row filter without the WHERE keyword; empty for all rows
    FieldMap fieldMap;     // source column -> target column
    FieldMap fallbackMap;  // source column -> source column that supplies an empty value
    // Source column -> its row converter; a column with a converter as well takes that one.
    NoCaseMap<RowConverter> rowConverters;

protected:
    // Called with the target open and its table found, before any row is copied: a step that
    // plans what it writes from what the target holds reads it here.
    virtual void BeforeCopy(sqlite::CppSQLite3DB& target) { (void)target; }
};

}  // namespace migration
