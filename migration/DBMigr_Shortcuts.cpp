#include "migration/DBMigr_Shortcuts.h"

#include <utility>

namespace migration {

const std::string DBMigr_Shortcuts::defaultIcon = "client\\shortcut_icon\\default\\default.ico";
const NoCaseMap<std::string> DBMigr_Shortcuts::systemIconMap = {
    {"config\\icon\\udisk.ico", "client\\gameicon\\classicon\\t3.ico"},
    {"config\\icon\\lock.ico", "client\\gameicon\\classicon\\t8.ico"},
    {"config\\icon\\mouseset.ico", "client\\gameicon\\classicon\\t10.ico"},
    {"config\\icon\\input.ico", "client\\gameicon\\classicon\\t12.ico"},
};
const std::map<int, int> DBMigr_Shortcuts::classIdMap = {
    {1111, -1},   {2006, 2025}, {2010, 2010}, {2017, 2011}, {2026, 2012},
    {2029, 2027}, {2033, 2029}, {2038, 2035}, {2039, 2024}, {2042, 2036},
};

DBMigr_Shortcuts::DBMigr_Shortcuts(std::string name, TextPair dbPaths)
    : IDBMigration(std::move(name), std::move(dbPaths), {}) {}

std::uint32_t DBMigr_Shortcuts::Migrate() { return 0; }
void DBMigr_Shortcuts::Load() {}
std::uint32_t DBMigr_Shortcuts::Save() { return 0; }
bool DBMigr_Shortcuts::RenumberClass(ShortcutInfo&) { return true; }
bool DBMigr_Shortcuts::ResolveIcon(ShortcutInfo&) const { return true; }

}  // namespace migration
