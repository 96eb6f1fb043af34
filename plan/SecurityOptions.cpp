/*
 * Reads each name/value row of the old tOption into a std::map keyed by the ASCII-lowercased name,
 * then writes one row per renamed switch plus one combined switch into the new tOption. Names
 * already in the new table are gathered first, so each write reuses their spelling. The old
 * database is closed before the new one is opened, and the new one is never opened when the old
 * table yields no rows.
 */
#include "plan/SecurityOptions.h"

#include <map>

#include "migration/IDBMigration.h"
#include "migration/NoCase.h"
#include "sqlite/CppSQLite3DB.h"
#include "text/Encoding.h"

namespace plan {
namespace {

// Old switch name to new switch name, in ascending order of the old name.
const migration::NoCaseMap<std::string>& SecurityOptionRenames() {
    static const migration::NoCaseMap<std::string> renames = {
        {"arpproeable", "proaprattackeable"},       {"ipstopeable", "stopconnectsipeable"},
        {"netporteable", "stopdangerporteable"},    {"netproeable", "stopnetattackeable"},
        {"processsproeable", "proproesseable"},     {"undlgeable", "stopillegalwineable"},
    };
    return renames;
}

// The lowering is needed because the map of old switches compares case-sensitively, while the
// rename table's old names and the lookups below are all lowercase.
std::string AsciiLowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::uint32_t MigrateSecurityOptions(const std::pair<std::string, std::string>& dbPaths) {
    std::map<std::string, int> switches;
    {
        sqlite::CppSQLite3DB oldDb;
        migration::OpenSource(oldDb, dbPaths.first);
        auto q = oldDb.query("SELECT * FROM tOption");
        if (!q.atEnd()) {
            const int valueColumn = q.columnIndex("value");
            const int nameColumn = q.columnIndex("name");
            for (; !q.atEnd(); q.next())
                switches.emplace(AsciiLowerCase(q.textOr(nameColumn, "")), q.intOr(valueColumn, 0));
        }
    }
    if (switches.empty()) return 0;

    auto valueOf = [&](const std::string& name) {
        auto found = switches.find(name);
        return found == switches.end() ? 0 : found->second;
    };

    sqlite::CppSQLite3DB newDb;
    newDb.open(text::ToUtf8(dbPaths.second).c_str());
    // A switch the new table already holds in another letter case is replaced under that
    // spelling: the 2018 version reads its own.
    migration::NoCaseMap<std::string> spelling;
    {
        auto names = newDb.query("SELECT name FROM tOption");
        for (; !names.atEnd(); names.next()) {
            const std::string name = names.textOr(0, "");
            if (!name.empty()) spelling.emplace(name, name);
        }
    }
    std::uint32_t count = 0;
    auto write = [&](const std::string& name, int value) {
        auto statement = newDb.prepare("REPLACE INTO tOption (name,value) VALUES(?,?)");
        // The case-insensitive map returns the stored spelling when the name is already there in
        // another case; otherwise it records the name as given and uses it.
        statement.bind(1, spelling.emplace(name, name).first->second.c_str());
        statement.bind(2, value);
        count += static_cast<std::uint32_t>(statement.execute());
        statement.finish();
    };
    for (const auto& [oldName, newName] : SecurityOptionRenames()) write(newName, valueOf(oldName));
    // Bitwise or: old values 1 and 0 give 1, 2 and 1 would give 3, and absent switches count as 0.
    write("interdriveproeable", valueOf("processstopeable") | valueOf("driverstopeable"));
    return count;
}

}  // namespace plan
