#include "tools/sample/SampleInstallation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "datapaths/GameDBPath.h"
#include "platform/NetworkInfo.h"
#include "platform/Profile.h"
#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"
#include "tests/support/TempDir.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Columns (lower case) of each table of a database file.
std::map<std::string, std::set<std::string>> Schema(const fs::path& file) {
    std::map<std::string, std::set<std::string>> schema;
    sqlite::CppSQLite3DB db;
    db.openExisting(text::PathToUtf8(file).c_str(), true);
    std::vector<std::string> tables;
    for (auto q = db.query("SELECT name FROM sqlite_master WHERE type='table';"); !q.atEnd(); q.next()) {
        tables.push_back(q.text(0));
    }
    for (const std::string& table : tables) {
        // Square brackets quote the table name as an SQLite identifier.
        std::string sql = "PRAGMA table_info([" + table + "]);";
        for (auto q = db.query(sql.c_str()); !q.atEnd(); q.next()) {
            std::string column = q.text(q.columnIndex("name"));
            // Column names are lower-cased so kExpected can list them in lower case; table names
            // keep their case and must match exactly.
            for (char& c : column) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            schema[table].insert(column);
        }
    }
    return schema;
}

// Returns the first column of the first row as an int; used for COUNT queries and one single-value
// SELECT.
int Count(const fs::path& file, const std::string& sql) {
    sqlite::CppSQLite3DB db;
    db.openExisting(text::PathToUtf8(file).c_str(), true);
    return db.scalar(sql.c_str());
}

// The tables the conversion reads or writes, with columns it names or copies.
const std::map<std::string, std::map<std::string, std::vector<std::string>>> kExpected = {
    {"tarvolt15/config/game15.db",
     {{"tOption", {"name", "value"}},
      {"tUserList", {"username"}},
      {"tSpeedLimit", {"id"}},
      {"tGameList", {"gid", "idcdelete", "svrver", "gsvrpath", "grungame", "grungame2", "gparameter",
                     "gparameter2", "gprogress", "gprogress2"}},
      {"tPcArea", {"aid"}},
      {"tPcBaseInfo", {"aid", "machine", "writebacksize", "configid0", "imageid1", "configid1", "vol",
                       "pnpoption"}},
      {"tServer", {"server", "main", "softversion", "cpu", "os"}},
      {"tDiskMgr", {"server", "diskdriver", "disktype", "cacheid"}},
      {"tIpMgr", {"server", "ip", "enabled"}},
      {"tCache", {"id", "server", "disktype"}},
      {"tLocalDPnp", {"id"}},
      {"tUserConfig", {"gid"}},
      {"tGameConfig", {"gid"}},
      {"tShortcut", {"name", "type", "exepath", "param", "iconpath"}},
      {"tShortCutArea", {"name", "aid"}},
      {"tShortcutClass", {"name", "cid"}},
      {"tWallPaper", {"id"}},
      {"tWallPaperArea", {"aid"}},
      {"tBootTask", {"tid", "imageid"}},
      {"tTaskArea", {"tid", "aid"}},
      {"tBreakPointPro", {"id"}}}},
    {"tarvolt15/config/icon15.db", {{"tIconList", {"gid", "data"}}}},
    {"tarvolt15/config/ksafe.db",
     {{"tOption", {"name", "value"}},
      {"tProcprotect", {"fromwhere", "updatetime"}},
      {"tNetPro", {"id"}},
      {"tArpprotect", {"id"}},
      {"tNetPort", {"fromwhere"}},
      {"tundlg", {"title", "fromwhere"}},
      {"tIpAddressStop", {"fromwhere"}},
      {"tIlgprocessblack", {"processname", "fromwhere"}},
      {"tDriverStopBlack", {"drivername", "fromwhere"}}}},
    {"tarvolt18/server/config/vxservice.db",
     {{"tOption", {"name", "value"}},
      {"tGroup", {"id"}},
      {"tClientGroup", {"name", "groupid"}},
      {"tServer", {"serverver", "cputype", "osver"}},
      {"tServerDiskMng", {"drive", "type", "cacheid"}},
      {"tServerIpMng", {"enable"}},
      {"tCache", {"id", "disktype"}},
      {"tUserConfig", {"gameid"}},
      {"tGameConfig", {"gameid"}},
      {"tShortcut", {"name", "type", "exepath", "param", "iconpath"}},
      {"tShortCutArea", {"name", "groupid"}},
      {"tWallPaper", {"id"}},
      {"tWallPaperArea", {"groupid"}},
      {"tGroupConfigInfo", {"groupid", "netbar_fontblod", "conname_suffixname", "comip_fontbold"}},
      {"tBootTask", {"taskid", "imageid"}},
      {"tTaskArea", {"taskid", "groupid"}},
      {"tBreakPointPro", {"id"}}}},
    {"tarvolt18/server/config/vxgamemgr.db",
     {{"tOption", {"name", "value"}},
      {"tGameList", {"gid", "downpath", "downver", "grungame", "gparameter", "gprogress"}},
      {"tSpeedLimit", {"id"}}}},
    {"tarvolt18/server/config/vxdiskless.db",
     {{"tOption", {"name", "value"}},
      {"tPcBaseInfo", {"cachesize", "configid0", "configid3", "imageid3", "vol", "pnpoption"}},
      {"tLocalDPnp", {"id"}}}},
    {"tarvolt18/server/config/vxpudisk.db", {{"tOption", {"name", "value"}}, {"tUserList", {"username"}}}},
    {"tarvolt18/server/config/ksafe.db",
     {{"tOption", {"name", "value"}},
      {"tProcprotect", {"fromwhere", "updatetime"}},
      {"tNetPro", {"id"}},
      {"tArpprotect", {"id"}},
      {"tNetPort", {"fromwhere", "updatetime"}},
      {"tPopWindowStop", {"popwindow", "fromwhere", "updatetime"}},
      {"tIpAddressStop", {"fromwhere", "updatetime"}},
      {"tDriverStopBlack", {"drivername", "fromwhere", "updatetime"}}}},
    {"tarvolt18/server/config/extrapp.db", {}},
};

TEST(SampleInstallationTest, WritesOpenableDatabasesWithTheConvertedTables) {
    TempDir dir;
    sample::SampleInstallation s;
    // An SQLite exception from the writer fails the test with its message instead of escaping the
    // test body.
    try {
        s = sample::WriteSampleInstallation(dir.path(), 1);
    } catch (const sqlite::CppSQLite3Exception& e) {
        FAIL() << e.message();
    }

    // Every expected file must open and hold at least one table. extrapp.db lists no tables, so
    // only that much is checked for it.
    for (const auto& [file, tables] : kExpected) {
        std::map<std::string, std::set<std::string>> schema;
        try {
            schema = Schema(dir / file);
        } catch (const sqlite::CppSQLite3Exception& e) {
            ADD_FAILURE() << file << ": " << e.message();
            continue;
        }
        EXPECT_FALSE(schema.empty()) << file;
        for (const auto& [table, columns] : tables) {
            // ASSERT ends the test at the first missing table, while missing columns are only
            // recorded so that all of them are listed.
            ASSERT_TRUE(schema.count(table)) << file << " lacks " << table;
            for (const std::string& column : columns) {
                EXPECT_TRUE(schema[table].count(column)) << file << " " << table << " lacks " << column;
            }
        }
    }

    // copiedGames must count exactly the games that are not deleted, have a server version above
    // zero and a server path. Being below games means at least one game is left out.
    EXPECT_EQ(Count(s.oldDb, "SELECT COUNT(*) FROM tGameList;"), s.games);
    EXPECT_EQ(Count(s.oldDb, "SELECT COUNT(*) FROM tGameList WHERE idcdelete=0 AND svrver>0 AND gsvrpath<>'';"),
              s.copiedGames);
    EXPECT_LT(s.copiedGames, s.games);
    EXPECT_EQ(Count(s.oldDb, "SELECT COUNT(*) FROM tPcBaseInfo;"), s.clients);
    // tPcArea holds two rows beyond the user groups.
    EXPECT_EQ(Count(s.oldDb, "SELECT COUNT(*) FROM tPcArea;"), s.userGroups + 2);
    EXPECT_EQ(Count(s.oldIconDb, "SELECT COUNT(*) FROM tIconList;"), s.icons);
    // Each shortcut type from 1 to 5 occurs at least once.
    EXPECT_EQ(Count(s.oldDb, "SELECT COUNT(DISTINCT type) FROM tShortcut WHERE type BETWEEN 1 AND 5;"), 5);
    // fromwhere falls into three bands, 0, 1 to 10 and above 10, and tProcprotect must hold rows
    // in all three.
    EXPECT_EQ(Count(s.oldSecurityDb,
                    "SELECT COUNT(DISTINCT CASE WHEN fromwhere=0 THEN 0 WHEN fromwhere<=10 THEN 1 ELSE 2 END)"
                    " FROM tProcprotect;"),
              3);
}

TEST(SampleInstallationTest, LocationsServiceTableAndImageDriveFitTogether) {
    TempDir dir;
    // The computer name is fixed for the writer so the main server gets a known name, then reset
    // so later code sees the real one.
    platform::SetComputerNameForTesting(L"NETBAR01");
    sample::SampleInstallation s = sample::WriteSampleInstallation(dir.path(), 2);
    platform::SetComputerNameForTesting(std::nullopt);

    // The product path must resolve to the old data folder the writer reports, and the server
    // folder to its config folder.
    datapaths::Game15DBPath old(s.oldProduct);
    EXPECT_TRUE(old.IsValid());
    EXPECT_EQ(old.Folder(), s.oldData);
    EXPECT_EQ(old.ConfigIni(), s.oldConfigIni);
    datapaths::Game18DBPath fresh(s.serverFolder);
    EXPECT_TRUE(fresh.IsValid());
    EXPECT_EQ(fresh.Folder(), s.configFolder);
    EXPECT_TRUE(fs::is_directory(s.oldEffects));
    EXPECT_TRUE(fs::is_directory(s.driveRoot));

    for (const wchar_t* service : {L"vxserver64", L"vxgamemgr64", L"vxdiskless64"}) {
        std::wstring binpath = platform::GetProfileString(s.serviceTable, service, L"binpath", L"");
        // rfind at position 0 can only match at the start, so 0 means binpath begins with a quote,
        // the server folder and a separator.
        EXPECT_EQ(binpath.rfind(L"\"" + text::PathToWide(s.serverFolder) + L"/", 0), 0u) << text::PathToUtf8(s.serviceTable);
        EXPECT_EQ(platform::GetProfileString(s.serviceTable, service, L"state", L""), L"running");
    }
    EXPECT_TRUE(fs::is_regular_file(s.serverProgram));

    // The image discovery finds the drive through the main server's image disk.
    EXPECT_EQ(s.serverName, "NETBAR01");
    EXPECT_EQ(Count(s.oldDb, "SELECT diskdriver FROM tDiskMgr WHERE disktype=3 AND server='NETBAR01';"), 'k');
    // DriveOption must pair drive K: with the drive root folder.
    EXPECT_EQ(sample::DriveOption(s), L"-drive=K:" + text::PathToWide(s.driveRoot));

    EXPECT_EQ(s.games, 80);
    EXPECT_EQ(s.clients, 50);
}

// The shapes real old data has and a tidy sample would miss: code page 936 text in every
// area that carries text (one value with a user-defined character), cache ids that collide
// once caches are renumbered by disk type, and block lists whose rule ids overlap.
TEST(SampleInstallationTest, HoldsTheShapesOfRealOldData) {
    TempDir dir;
    const sample::SampleInstallation s = sample::WriteSampleInstallation(dir.path(), 1);
    // Text that is not UTF-8 (code page 936) in each area that carries text.
    struct Area {
        const std::filesystem::path* db;
        const char* table;
        const char* column;
    } areas[] = {
        {&s.oldDb, "tOption", "value"},        {&s.oldDb, "tUserList", "username"},
        {&s.oldDb, "tGameList", "gname"},       {&s.oldDb, "tPcArea", "name"},
        {&s.oldDb, "tPcBaseInfo", "memo"},      {&s.oldDb, "tLocalDPnp", "name"},
        {&s.oldDb, "tServer", "memo"},          {&s.oldDb, "tDiskMgr", "memo"},
        {&s.oldDb, "tIpMgr", "name"},           {&s.oldDb, "tCache", "path"},
        {&s.oldDb, "tGameConfig", "effectfile"}, {&s.oldDb, "tShortcut", "name"},
        {&s.oldDb, "tWallPaper", "name"},       {&s.oldDb, "tBootTask", "name"},
        {&s.oldDb, "tBreakPointPro", "filename"}, {&s.oldSecurityDb, "tProcprotect", "processname"},
        {&s.oldSecurityDb, "tNetPro", "processname"}, {&s.oldSecurityDb, "tundlg", "title"},
        {&s.oldSecurityDb, "tIlgprocessblack", "processname"}, {&s.oldSecurityDb, "tDriverStopBlack", "drivername"},
    };
    // Each area needs at least one value with a byte of 0x80 or above that LooksLikeUtf8 rejects;
    // pure ASCII values do not count.
    for (const Area& a : areas) {
        sqlite::CppSQLite3DB db;
        db.openExisting(text::PathToUtf8(*a.db).c_str(), true);
        const std::string sql = std::string("SELECT ") + a.column + " FROM " + a.table + ";";
        int gbk = 0;
        for (auto q = db.query(sql.c_str()); !q.atEnd(); q.next()) {
            const char* value = q.text(0);
            // A NULL value is read as empty text.
            const std::string bytes = value ? value : "";
            const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
            if (!ascii && !text::LooksLikeUtf8(bytes)) ++gbk;
        }
        EXPECT_GT(gbk, 0) << a.table << "." << a.column;
    }
    // Exactly one tCache path must contain the two given bytes; the cast to BLOB makes instr
    // compare bytes rather than text.
    EXPECT_EQ(Count(s.oldDb, "SELECT COUNT(*) FROM tCache WHERE instr(CAST(path AS BLOB), x'AAA1')>0;"), 1);

    // Limits a query to rows of servers marked main=1. The leading space lets it follow WHERE
    // directly.
    const std::string main = " server IN (SELECT server FROM tServer WHERE main=1)";
    // A main-server cache outside disk types 1 to 3 whose id is one that types 1 to 3 are given.
    EXPECT_GT(Count(s.oldDb, "SELECT COUNT(*) FROM tCache WHERE" + main + " AND disktype NOT IN (1,2,3) AND id IN (1,2,3);"), 0);
    // Two main-server caches of one disk type, and disks that use them.
    EXPECT_GT(Count(s.oldDb, "SELECT COUNT(*) FROM (SELECT disktype FROM tCache WHERE" + main +
                                 " GROUP BY disktype HAVING COUNT(*)>1);"),
              0);
    // Exactly two main-server disks point at cache ids 2 and 12.
    EXPECT_EQ(Count(s.oldDb, "SELECT COUNT(*) FROM tDiskMgr WHERE" + main + " AND cacheid IN (2, 12);"), 2);
    // Both block lists move (their switches are 1) and share rule ids.
    EXPECT_EQ(Count(s.oldSecurityDb, "SELECT COUNT(*) FROM tOption WHERE name IN ('processstopeable','driverstopeable')"
                                     " AND value=1;"),
              2);
    // The join on id finds rules of the two lists that share an id, counting only rows whose
    // fromwhere is 0 or above 10 in both.
    EXPECT_GT(Count(s.oldSecurityDb, "SELECT COUNT(*) FROM tIlgprocessblack p JOIN tDriverStopBlack d ON p.id=d.id"
                                     " WHERE (p.fromwhere=0 OR p.fromwhere>10) AND (d.fromwhere=0 OR d.fromwhere>10);"),
              0);
}

}  // namespace
