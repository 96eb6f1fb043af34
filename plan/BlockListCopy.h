// A table copy into a block list that more than one old list fills.
//
// The process and the driver block lists of the old version both land in the 2018 table
// tDriverStopBlack. Where that table is keyed by an integer id, the old ids of the two
// lists (both numbered from 1) would overwrite each other. A rule is one name: a row whose
// name the target already holds takes that row's id (a second run replaces, never
// duplicates); any other row keeps its old id where that is free in the target, and takes
// the next free id above it otherwise. A target keyed otherwise (by the name) is copied as
// a plain table copy. Not thread-safe, like every step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "migration/DBMigrTable.h"

namespace plan {

class BlockListCopy : public migration::DBMigrTable {
public:
    // `nameColumn`: the target column that names a rule.
    BlockListCopy(std::string name, migration::TextPair dbPaths, migration::TextPair tables,
                  migration::FieldMap fieldMap, std::string where, std::string nameColumn);

    std::uint32_t Migrate() override;
    // A rule is its name: the id it lands under depends on what the target already held.
    std::vector<std::string> RowIdentity() const override { return {nameColumn}; }

    std::string nameColumn;

protected:
    void BeforeCopy(sqlite::CppSQLite3DB& target) override;
};

}  // namespace plan
