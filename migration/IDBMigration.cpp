#include "migration/IDBMigration.h"

#include <atomic>

#include "app/Log.h"
#include "migration/MigrationError.h"
#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"

namespace migration {
namespace {

std::atomic<bool> writeBatching{true};

}  // namespace

IDBMigration::IDBMigration(std::string name, TextPair dbPaths, TextPair tables)
    : name(std::move(name)), dbPaths(std::move(dbPaths)), tables(std::move(tables)) {}

void IDBMigration::SetConverter(const std::string& key, Converter converter) {
    if (converter)
        converters[key] = std::move(converter);
    else
        converters.erase(key);
}

void IDBMigration::SetWriteBatching(bool on) { writeBatching = on; }
bool IDBMigration::WriteBatching() { return writeBatching; }

bool TableMustExist(sqlite::CppSQLite3DB& db, const std::string& table) {
    return true;
}

NoCaseSet TableColumns(sqlite::CppSQLite3DB& db, const std::string& table) {
    return {};
}

}  // namespace migration
