/*
 * Wraps a callable as a step that names no databases or tables of its own.
 */
#include "migration/DBMigrFunctor.h"

#include <utility>

namespace migration {

DBMigrFunctor::DBMigrFunctor(std::string name, Func func) : IDBMigration(std::move(name), {}, {}), func(std::move(func)) {}

std::uint32_t DBMigrFunctor::Migrate() { return func ? func() : 0; }

}  // namespace migration
