// A step whose work is a callable of the plan. Migrate returns its result unchanged (0 for
// an empty callable) and lets its exceptions through; it logs nothing of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "migration/IDBMigration.h"

namespace migration {

class DBMigrFunctor : public IDBMigration {
public:
    using Func = std::function<std::uint32_t()>;

    DBMigrFunctor(std::string name, Func func);

    std::uint32_t Migrate() override;
    std::vector<WrittenTable> WrittenTables() const override { return writes; }

    Func func;
    // The tables the callable copies rows into, when it does (the plan says which).
    std::vector<WrittenTable> writes;
};

}  // namespace migration
