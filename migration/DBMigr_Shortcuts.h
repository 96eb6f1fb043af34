// Moves the desktop shortcuts: reads tShortcut joined with its areas (tShortCutArea) and
// classes (tShortcutClass) from the old database, renumbers class shortcuts, works out an
// icon path relative to the new product folder for each (copying custom icon files there),
// and writes tShortCutArea and tShortcut of the new database. Area rows are written for
// every area of a name; each name gets one tShortcut row, which is what Migrate counts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "migration/IDBMigration.h"
#include "platform/DriveMap.h"

namespace migration {

class DBMigr_Shortcuts : public IDBMigration {
public:
    struct ShortcutInfo {
        std::string name;  // game number (type 1) or class number (type 2), in decimal
        std::int32_t type = 0;
        std::string exepath;
        std::string param;
        std::string iconpath;  // relative to the product folder, with backslashes
        std::string aid;       // the area the row was joined with
        std::int32_t cid = 0;  // class number of a type-2 shortcut
    };

    // dbPaths: (old main database, new database holding the shortcut tables); `drives`
    // places the drive letters of icon paths in old data.
    DBMigr_Shortcuts(std::string name, TextPair dbPaths, platform::DriveMap drives = {});

    std::uint32_t Migrate() override;
    std::vector<WrittenTable> WrittenTables() const override {
        // The copied custom icons: a table without a name stands for the files of a folder.
        return {{dbPaths.second, "tShortCutArea"}, {dbPaths.second, "tShortcut"}, {newRoot + "/client/shortcut_icon", ""}};
    }

    // The records wait in a database of their own, not in memory, so that the step's
    // memory stays the same however many shortcuts an installation has: a private
    // temporary database, which lives in SQLite's bounded page cache and spills to a
    // temporary file beyond it.
    static void OpenRecords(sqlite::CppSQLite3DB& records);
    // Stores the records of the source database in `records` (OpenRecords), in load order,
    // dropping rows that cannot be shown.
    void Load(sqlite::CppSQLite3DB& records);
    // Writes the area rows, then one shortcut row per name; returns the shortcut rows written.
    std::uint32_t Save(sqlite::CppSQLite3DB& records);

    // Type 2: keeps the record when cid equals its name, else maps cid through classIdMap
    // and renames it; false when the record is dropped. Other types stay unchanged.
    static bool RenumberClass(ShortcutInfo& info);
    // Sets iconpath for the record's type (copying icon files of types 4 and 5 under
    // newRoot); false when the record is dropped.
    bool ResolveIcon(ShortcutInfo& info) const;

    static const std::string defaultIcon;
    static const NoCaseMap<std::string> systemIconMap;  // old icon path -> new icon path
    static const std::map<int, int> classIdMap;          // old class number -> new

    platform::DriveMap drives;
    std::string oldRoot;  // folder above the one holding the source database
    std::string newRoot;  // folder above the one holding the target database
};

}  // namespace migration
