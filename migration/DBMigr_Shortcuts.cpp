#include "migration/DBMigr_Shortcuts.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "log/Log.h"
#include "migration/TargetWriter.h"
#include "migration/TextRule.h"
#include "platform/DriveMap.h"
#include "platform/FileReplace.h"
#include "platform/PathFunctions.h"
#include "sqlite/CppSQLite3DB.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace fs = std::filesystem;

namespace migration {
namespace {

const char* const kLoadSql =
    "SELECT ts.*,ta.aid,tc.cid FROM tShortcut ts LEFT JOIN tShortCutArea ta ON ta.name=ts.name "
    "LEFT JOIN tShortcutClass tc ON tc.name=ts.name WHERE (ta.aid IS NOT NULL) AND (ts.type<>2 OR (tc.cid IS NOT "
    "NULL));";
const char* const kAreaSql = "REPLACE INTO tShortCutArea (name,groupid) VALUES (?,?);";
const char* const kShortcutSql = "REPLACE INTO tShortcut (name,type,exepath,param,iconpath) VALUES (?,?,?,?,?);";

// The step's own database of records (DBMigr_Shortcuts::OpenRecords): every record in load
// order, then the first record of each name.
const char* const kKeepLoadedSql =
    "INSERT INTO loaded (name,type,exepath,param,iconpath,cid,aid) VALUES (?,?,?,?,?,?,?);";
const char* const kLoadedSql = "SELECT name,type,exepath,param,iconpath,cid,aid FROM loaded ORDER BY rowid;";
const char* const kKeepFirstSql =
    "INSERT OR IGNORE INTO byname (name,type,exepath,param,iconpath,cid) VALUES (?,?,?,?,?,?);";
const char* const kByNameSql = "SELECT name,type,exepath,param,iconpath,cid FROM byname ORDER BY name;";

using ShortcutInfo = DBMigr_Shortcuts::ShortcutInfo;

// Binds parameters 1 to 6 of kKeepLoadedSql or kKeepFirstSql.
void BindRecord(sqlite::CppSQLite3Statement& statement, const ShortcutInfo& info) {
    statement.bind(1, info.name.c_str());
    statement.bind(2, static_cast<int>(info.type));
    statement.bind(3, info.exepath.c_str());
    statement.bind(4, info.param.c_str());
    statement.bind(5, info.iconpath.c_str());
    statement.bind(6, static_cast<int>(info.cid));
}

// Columns 0 to 5 of kLoadedSql or kByNameSql; every text was stored as a text.
ShortcutInfo ReadRecord(const sqlite::CppSQLite3Query& row) {
    ShortcutInfo info;
    info.name = row.textOr(0, "");
    info.type = row.intOr(1, 0);
    info.exepath = row.textOr(2, "");
    info.param = row.textOr(3, "");
    info.iconpath = row.textOr(4, "");
    info.cid = row.intOr(5, 0);
    return info;
}

// The product folder for a database path: two levels above the file. Old data keeps
// Windows paths, so backslashes and drive letters are mapped first.
std::string ProductRoot(const std::string& dbPath, const platform::DriveMap& drives) {
    return text::PathToUtf8(drives.Map(std::string_view(dbPath)).parent_path().parent_path());
}

// A relative path stored with backslashes, as a file under `root`.
fs::path UnderRoot(const std::string& root, const std::string& relative, const platform::DriveMap& drives) {
    return fs::path(root) / drives.Map(std::string_view(relative));
}

// Where an icon path of a custom shortcut points. An absolute Windows path ("D:\x.ico")
// names its drive; anything else, a path from the drive's root included, is relative to the
// old product folder. A drive-relative "D:x.ico" is read as relative too, the way Windows
// reads it on the product's own drive.
fs::path IconSource(const std::string& oldRoot, const std::string& iconpath, const platform::DriveMap& drives) {
    std::wstring wide = text::ToWide(iconpath);
    if (platform::HasDriveLetter(wide)) {
        if (wide.size() > 2 && (wide[2] == L'\\' || wide[2] == L'/'))
            return drives.Map(std::wstring_view(wide));
        wide.erase(0, 2);
    }
    // "\icons\a.ico" starts at the root of the product's drive: under the product folder,
    // never at the file-system root.
    const std::size_t start = wide.find_first_not_of(L"\\/");
    wide.erase(0, start == std::wstring::npos ? wide.size() : start);
    return fs::path(oldRoot) / drives.Map(std::wstring_view(wide));
}

}  // namespace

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

DBMigr_Shortcuts::DBMigr_Shortcuts(std::string name, TextPair dbPaths, platform::DriveMap drives)
    : IDBMigration(std::move(name), std::move(dbPaths), {}),
      drives(std::move(drives)),
      oldRoot(ProductRoot(this->dbPaths.first, this->drives)),
      newRoot(ProductRoot(this->dbPaths.second, this->drives)) {}

std::uint32_t DBMigr_Shortcuts::Migrate() {
    sqlite::CppSQLite3DB records;
    OpenRecords(records);
    Load(records);
    const std::uint32_t count = Save(records);
    logging::info("processed {} records.", count);
    return count;
}

void DBMigr_Shortcuts::OpenRecords(sqlite::CppSQLite3DB& records) {
    records.openScratch();
    records.exec(
        "CREATE TABLE loaded(name TEXT,type INTEGER,exepath TEXT,param TEXT,iconpath TEXT,cid INTEGER,aid TEXT);"
        "CREATE TABLE byname(name TEXT PRIMARY KEY,type INTEGER,exepath TEXT,param TEXT,iconpath TEXT,cid INTEGER) "
        "WITHOUT ROWID;");
}

void DBMigr_Shortcuts::Load(sqlite::CppSQLite3DB& records) {
    records.exec("DELETE FROM loaded;");
    sqlite::CppSQLite3DB source;
    OpenSource(source, dbPaths.first);
    sqlite::CppSQLite3Query query = source.query(kLoadSql);
    if (query.atEnd()) return;
    const int nameColumn = query.columnIndex("name");
    const int aidColumn = query.columnIndex("aid");
    const int typeColumn = query.columnIndex("type");
    const int cidColumn = query.columnIndex("cid");
    const int exepathColumn = query.columnIndex("exepath");
    const int paramColumn = query.columnIndex("param");
    const int iconpathColumn = query.columnIndex("iconpath");
    // Texts are stored as UTF-8 in the new database; icon paths are found either way.
    TextRule rule("tShortcut");
    auto textOf = [&](int column, const char* name) {
        const char* value = query.textOr(column, "");
        return query.columnType(column) == SQLITE_TEXT ? rule.ApplyCopy(value, name) : std::string(value);
    };
    records.exec("BEGIN;");
    sqlite::CppSQLite3Statement keep = records.prepare(kKeepLoadedSql);
    for (; !query.atEnd(); query.next()) {
        ShortcutInfo info;
        info.name = textOf(nameColumn, "name");
        if (info.name.empty()) continue;
        info.aid = textOf(aidColumn, "aid");
        if (info.aid.empty()) continue;
        info.type = query.intOr(typeColumn, 0);
        if (info.type < 1 || info.type > 5) continue;
        info.cid = query.intOr(cidColumn, 0);
        if (info.type == 2 && info.cid == 0) continue;
        info.exepath = textOf(exepathColumn, "exepath");
        info.param = textOf(paramColumn, "param");
        info.iconpath = textOf(iconpathColumn, "iconpath");
        BindRecord(keep, info);
        keep.bind(7, info.aid.c_str());
        keep.execute();
    }
    records.exec("COMMIT;");
    rule.LogKept();
}

bool DBMigr_Shortcuts::RenumberClass(ShortcutInfo& info) {
    if (info.type != 2) return true;
    if (info.cid == std::strtol(info.name.c_str(), nullptr, 10)) return true;
    auto mapped = classIdMap.find(info.cid);
    if (mapped == classIdMap.end() || mapped->second == 0) return false;
    info.cid = mapped->second;
    info.name = std::to_string(mapped->second);
    return true;
}

bool DBMigr_Shortcuts::ResolveIcon(ShortcutInfo& info) const {
    switch (info.type) {
        case 1: {
            const long id = std::strtol(info.name.c_str(), nullptr, 10);
            if (id < 1) return false;
            info.iconpath = fmt::format("client\\local_icon\\{}.ico", id);
            if (!platform::IsRegularFile(UnderRoot(newRoot, info.iconpath, drives)))
                info.iconpath = fmt::format("client\\gameicon\\Icon\\{}.ico", id);
            break;
        }
        case 2:
            if (!RenumberClass(info)) return false;
            info.iconpath = fmt::format("client\\gameicon\\classicon\\{}.ico", info.cid);
            break;
        case 3: {
            auto mapped = systemIconMap.find(info.iconpath);
            info.iconpath = mapped != systemIconMap.end() ? mapped->second : std::string();
            break;
        }
        case 4:
        case 5: {
            if (info.iconpath.empty()) break;
            const fs::path file = IconSource(oldRoot, info.iconpath, drives);
            if (!platform::IsRegularFile(file)) {
                info.iconpath = defaultIcon;
                break;
            }
            const std::string relative = "client\\shortcut_icon\\" + text::PathToUtf8(file.filename());
            const fs::path copy = UnderRoot(newRoot, relative, drives);
            std::error_code ec;
            if (!fs::is_directory(copy.parent_path(), ec)) fs::create_directories(copy.parent_path());
            // Copied beside the target and renamed, so a failed copy keeps the old icon whole.
            if (!platform::CopyFileReplacing(file, copy))
                throw fs::filesystem_error("copy_file", file, copy, std::make_error_code(std::errc::io_error));
            info.iconpath = relative;
            break;
        }
        default:
            return false;
    }
    if (info.iconpath.empty()) info.iconpath = defaultIcon;
    return true;
}

std::uint32_t DBMigr_Shortcuts::Save(sqlite::CppSQLite3DB& records) {
    sqlite::CppSQLite3DB target;
    target.open(text::ToUtf8(dbPaths.second).c_str());

    // Records are rewritten while they are saved; a batched write that has to be done again
    // starts from the loaded records, which stay as they were loaded.
    RowCounts& counts = rowCounts.emplace();
    return WriteRows(target, [&](TargetWriter& writer, std::uint64_t limit, std::uint64_t& done) {
        // Selected: every shortcut name, and every record renumbering drops.
        counts = RowCounts{};

        // First record of each name (INSERT OR IGNORE), read back in byte order of the name
        // (the key's binary collation). A write that stopped part-way may have left its
        // transaction open; the next one goes on in it.
        records.exec("DELETE FROM byname;");
        if (sqlite3_get_autocommit(records.handle())) records.exec("BEGIN;");
        {
            sqlite::CppSQLite3Statement keep = records.prepare(kKeepFirstSql);
            sqlite::CppSQLite3Query loaded = records.query(kLoadedSql);
            for (; !loaded.atEnd(); loaded.next()) {
                if (done >= limit) return 0u;
                ShortcutInfo info = ReadRecord(loaded);
                info.aid = loaded.textOr(6, "");
                if (RenumberClass(info)) {
                    sqlite::CppSQLite3Statement& statement = writer.Prepare(kAreaSql);
                    statement.bind(1, info.name.c_str());
                    statement.bind(2, info.aid.c_str());
                    writer.Execute();
                    BindRecord(keep, info);
                    keep.execute();
                } else {
                    ++counts.selected;
                    counts.LeaveOut("class number without a new number");
                }
                ++done;
            }
        }
        records.exec("COMMIT;");

        std::uint32_t count = 0;
        sqlite::CppSQLite3Query byName = records.query(kByNameSql);
        for (; !byName.atEnd(); byName.next()) {
            if (done >= limit) break;
            ++counts.selected;
            ShortcutInfo info = ReadRecord(byName);
            try {
                if (ResolveIcon(info)) {
                    sqlite::CppSQLite3Statement& statement = writer.Prepare(kShortcutSql);
                    statement.bind(1, info.name.c_str());
                    statement.bind(2, static_cast<int>(info.type));
                    statement.bind(3, info.exepath.c_str());
                    statement.bind(4, info.param.c_str());
                    statement.bind(5, info.iconpath.c_str());
                    const int changes = writer.Execute();
                    count += static_cast<std::uint32_t>(changes);
                    counts.written += static_cast<std::uint64_t>(changes);
                } else {
                    counts.LeaveOut("no game number");
                }
            } catch (...) {
                counts.Fail("failing row: " + FailureReason(std::current_exception()));
                throw;
            }
            ++done;
        }
        return count;
    });
}

}  // namespace migration
