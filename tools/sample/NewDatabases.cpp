// The 2018 version's databases as a fresh installation leaves them.
#include <fmt/format.h>

#include "sqlite/CppSQLite3DB.h"
#include "tools/sample/SampleData.h"
#include "tools/sample/SqlWriter.h"

namespace sample {
namespace {

// Schema of vxservice.db. Every column name is lowercase where game15.db uses AID, MACHINE, TID
// and GID, and groups are keyed by groupid. tGroup, tServerDiskMng and tServerIpMng stand where
// game15.db has tPcArea, tDiskMgr and tIpMgr, and several columns are spelled differently:
// serverver, cputype and osver for softversion, cpu and os; drive and type for diskdriver and
// disktype; enable for enabled.
constexpr const char* kServiceSchema = R"sql(
CREATE TABLE tOption (name TEXT NOT NULL PRIMARY KEY, value TEXT);
CREATE TABLE tGroup (id TEXT NOT NULL PRIMARY KEY, name TEXT, memo TEXT, sortid INTEGER DEFAULT 0,
  gametype INTEGER DEFAULT 0);
CREATE TABLE tClientGroup (name TEXT NOT NULL PRIMARY KEY, groupid TEXT NOT NULL DEFAULT '');
CREATE TABLE tServer (server TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, main INTEGER DEFAULT 0, ip TEXT,
  serverver TEXT, cputype TEXT, osver TEXT, memory INTEGER, memo TEXT, role INTEGER DEFAULT 0);
CREATE TABLE tServerDiskMng (id INTEGER PRIMARY KEY, server TEXT COLLATE NOCASE, drive INTEGER, type INTEGER,
  cacheid INTEGER DEFAULT 0, size INTEGER, freesize INTEGER, memo TEXT, readonly INTEGER DEFAULT 0);
CREATE TABLE tServerIpMng (id INTEGER PRIMARY KEY, server TEXT COLLATE NOCASE, ip INTEGER, mask INTEGER,
  mac TEXT, enable INTEGER DEFAULT 1, name TEXT);
CREATE TABLE tCache (id INTEGER PRIMARY KEY, server TEXT COLLATE NOCASE, disktype INTEGER, size INTEGER,
  path TEXT, enable INTEGER DEFAULT 1, policy INTEGER DEFAULT 0);
CREATE TABLE tUserConfig (gameid INTEGER NOT NULL PRIMARY KEY, resolution TEXT, colorbits INTEGER,
  refresh INTEGER, gamma INTEGER DEFAULT 100);
CREATE TABLE tGameConfig (gameid INTEGER NOT NULL PRIMARY KEY, effectfile TEXT, effectver INTEGER,
  enable INTEGER DEFAULT 1);
CREATE TABLE tShortcut (name TEXT NOT NULL PRIMARY KEY, type INTEGER, exepath TEXT, param TEXT, iconpath TEXT,
  sortid INTEGER DEFAULT 0, runmode INTEGER DEFAULT 0);
CREATE TABLE tShortCutArea (name TEXT NOT NULL, groupid TEXT NOT NULL, PRIMARY KEY (name, groupid));
CREATE TABLE tWallPaper (id INTEGER PRIMARY KEY, name TEXT, path TEXT, mode INTEGER DEFAULT 0, starttime TEXT,
  endtime TEXT, enable INTEGER DEFAULT 1);
CREATE TABLE tWallPaperArea (id INTEGER NOT NULL, groupid TEXT NOT NULL, PRIMARY KEY (id, groupid));
CREATE TABLE tGroupConfigInfo (groupid TEXT NOT NULL PRIMARY KEY, netbar_name TEXT DEFAULT '',
  netbar_fonttype TEXT, netbar_fontsize INTEGER DEFAULT 0, netbar_fontblod INTEGER DEFAULT 0,
  netbar_fontitalics INTEGER DEFAULT 0, netbar_fontunderline INTEGER DEFAULT 0, netbar_fontcolor INTEGER,
  comname_enable INTEGER DEFAULT 0, comname_prefixname TEXT DEFAULT '', conname_suffixname TEXT DEFAULT '',
  comname_dispdigital INTEGER DEFAULT 0, comname_fonttype TEXT, comname_fontsize INTEGER DEFAULT 0,
  comname_fontblod INTEGER DEFAULT 0, comname_fontitalics INTEGER DEFAULT 0,
  comname_fontunderline INTEGER DEFAULT 0, comname_fontcolor INTEGER, comip_prefix TEXT DEFAULT '',
  comip_enable INTEGER DEFAULT 0, comip_fonttype TEXT, comip_fontsize INTEGER DEFAULT 0,
  comip_fontbold INTEGER DEFAULT 0, comip_fontitalics INTEGER DEFAULT 0, comip_fontunderline INTEGER DEFAULT 0,
  comip_fontcolor INTEGER, desktop_position INTEGER DEFAULT 0);
CREATE TABLE tBootTask (taskid INTEGER PRIMARY KEY, name TEXT, type INTEGER, imageid TEXT DEFAULT '0',
  command TEXT, param TEXT, runtime INTEGER, enable INTEGER DEFAULT 1, memo TEXT);
CREATE TABLE tTaskArea (taskid INTEGER NOT NULL, groupid TEXT NOT NULL, PRIMARY KEY (taskid, groupid));
CREATE TABLE tBreakPointPro (id INTEGER PRIMARY KEY, gid INTEGER, machine TEXT, filename TEXT,
  progress INTEGER DEFAULT 0, updatetime INTEGER);
)sql";

// Schema of vxgamemgr.db. tGameList carries downpath and downver where game15.db has gsvrpath and
// svrver. gsource defaults to 'local', so in SQLite a row inserted without that column reads as
// local.
constexpr const char* kGameMgrSchema = R"sql(
CREATE TABLE tOption (name TEXT NOT NULL PRIMARY KEY, value TEXT);
CREATE TABLE tGameList (gid INTEGER PRIMARY KEY, gname TEXT, gclass TEXT, downpath TEXT,
  downver INTEGER DEFAULT 0, gclipath TEXT, grungame TEXT DEFAULT '', grungame2 TEXT, gparameter TEXT DEFAULT '',
  gparameter2 TEXT, gprogress TEXT DEFAULT '', gprogress2 TEXT, idcver INTEGER DEFAULT 0,
  idcdelete INTEGER DEFAULT 0, gsize INTEGER DEFAULT 0, gupdatetime INTEGER, gpopularity INTEGER DEFAULT 0,
  gautoupdate INTEGER DEFAULT 1, gtype INTEGER DEFAULT 0, gsource TEXT DEFAULT 'local');
CREATE TABLE tSpeedLimit (id INTEGER PRIMARY KEY, starttime TEXT, endtime TEXT, speed INTEGER,
  enable INTEGER DEFAULT 1);
)sql";

// Schema of vxdiskless.db. Clients are keyed by a lowercase machine column and have no group
// column. cachesize, defaulting to 2048, stands where game15.db has writebacksize, and vol
// defaults to 100.
constexpr const char* kDisklessSchema = R"sql(
CREATE TABLE tOption (name TEXT NOT NULL PRIMARY KEY, value TEXT);
CREATE TABLE tPcBaseInfo (machine TEXT NOT NULL PRIMARY KEY, ip TEXT, mac TEXT, mask TEXT, gateway TEXT,
  dns TEXT, imageid0 INTEGER DEFAULT 0, imageid1 INTEGER DEFAULT 0, imageid2 INTEGER DEFAULT 0,
  imageid3 INTEGER DEFAULT 0, configid0 INTEGER DEFAULT 0, configid1 INTEGER DEFAULT 0,
  configid2 INTEGER DEFAULT 0, configid3 INTEGER DEFAULT 0, cachesize INTEGER DEFAULT 2048,
  vol INTEGER DEFAULT 100, pnpoption INTEGER DEFAULT 0, resolution TEXT, refresh INTEGER, memo TEXT,
  bootmode INTEGER DEFAULT 0);
CREATE TABLE tLocalDPnp (id INTEGER PRIMARY KEY, machine TEXT, vendorid TEXT, deviceid TEXT, name TEXT,
  driverpath TEXT, updatetime INTEGER);
)sql";

// Schema of vxpudisk.db: the same user table as game15.db's, with quota in place of oldflag.
constexpr const char* kPersonalDiskSchema = R"sql(
CREATE TABLE tOption (name TEXT NOT NULL PRIMARY KEY, value TEXT);
CREATE TABLE tUserList (username TEXT NOT NULL PRIMARY KEY, password TEXT, disksize INTEGER DEFAULT 0,
  usedsize INTEGER DEFAULT 0, createtime INTEGER, lastlogin INTEGER, status INTEGER DEFAULT 1, memo TEXT,
  quota INTEGER DEFAULT 0);
)sql";

// The process and driver block lists merge into one table, keyed by an id as the old lists.
constexpr const char* kSecuritySchema = R"sql(
CREATE TABLE tOption (name TEXT NOT NULL PRIMARY KEY, value INTEGER);
CREATE TABLE tProcprotect (id INTEGER PRIMARY KEY, processname TEXT, md5 TEXT, fromwhere INTEGER DEFAULT 0,
  updatetime INTEGER, enable INTEGER DEFAULT 1);
CREATE TABLE tNetPro (id INTEGER PRIMARY KEY, processname TEXT, maxconn INTEGER, enable INTEGER DEFAULT 1);
CREATE TABLE tArpprotect (id INTEGER PRIMARY KEY, ip TEXT, mac TEXT, enable INTEGER DEFAULT 1);
CREATE TABLE tNetPort (id INTEGER PRIMARY KEY, port INTEGER, protocol TEXT, fromwhere INTEGER DEFAULT 0,
  updatetime INTEGER, enable INTEGER DEFAULT 1);
CREATE TABLE tPopWindowStop (id INTEGER PRIMARY KEY, popwindow TEXT, classname TEXT,
  fromwhere INTEGER DEFAULT 0, updatetime INTEGER);
CREATE TABLE tIpAddressStop (id INTEGER PRIMARY KEY, ip TEXT, port INTEGER, fromwhere INTEGER DEFAULT 0,
  updatetime INTEGER);
CREATE TABLE tDriverStopBlack (id INTEGER PRIMARY KEY, drivername TEXT NOT NULL, md5 TEXT,
  fromwhere INTEGER DEFAULT 0, updatetime INTEGER, memo TEXT);
)sql";

// Writes vxservice.db with fixed rows rather than scaled ones: six options, one tGroup row, one
// tGroupConfigInfo row and one shortcut. All of them are inserted in one transaction that is
// committed after the last row; every Chinese text in this file goes through Utf8.
void WriteService(const SampleInstallation& installation) {
    sqlite::CppSQLite3DB db;
    CreateDatabase(db, installation.configFolder / "vxservice.db", kServiceSchema);
    Transaction transaction(db);
    Inserter option(db, "tOption", {"name", "value"});
    option.Row({"uusername", "admin"});
    option.Row({"uupassword", "21116c86a1014b6bfdd29734201ca434"});
    option.Row({"meablelogin", "1"});
    option.Row({"kconsoleloginpassword", "e14fcd72fc01736928c70c08a0328de5"});
    option.Row({"sclanguageid", "2052"});
    option.Row({"kcloudenable", "1"});
    Inserter group(db, "tGroup", {"id", "name", "memo", "sortid"});
    group.Row({kSecondGroup, Utf8(L"默认分组"), "", 0});
    Inserter config(db, "tGroupConfigInfo", {"groupid", "netbar_name", "netbar_fonttype", "comname_enable"});
    // Only four of tGroupConfigInfo's columns are listed. In SQLite an unlisted column takes its
    // DEFAULT (desktop_position reads 0), or NULL where none is declared (netbar_fontcolor). The
    // font value carries its own single quotes.
    config.Row({kDefaultGroup, Utf8(L"网吧"), "'Microsoft YaHei'", 0});
    Inserter shortcut(db, "tShortcut", {"name", "type", "exepath", "param", "iconpath"});
    // Type 4, with an absolute exe path, an empty param and a relative icon path.
    shortcut.Row({Utf8(L"远程协助"), 4, "C:\\Tarvolt\\remote.exe", "", "client\\shortcut_icon\\default\\default.ico"});
    transaction.Commit();
}

// Writes vxgamemgr.db: two options and two games from the cloud source. The task-count key is
// lowercase here, while game15.db stores DTaskNum.
void WriteGameMgr(const SampleInstallation& installation) {
    sqlite::CppSQLite3DB db;
    CreateDatabase(db, installation.configFolder / "vxgamemgr.db", kGameMgrSchema);
    Transaction transaction(db);
    Inserter option(db, "tOption", {"name", "value"});
    option.Row({"dtempdir", "D:\\vxtemp"});
    option.Row({"dtasknum", "3"});
    Inserter game(db, "tGameList", {"gid", "gname", "downpath", "downver", "gsource"});
    // One game that the conversion replaces and one that only the new version knows.
    game.Row({1000, Utf8(L"英雄联盟"), "D:\\vxgames\\lol", 20180101, "cloud"});
    // gid 90001 lies far above the 1000 + i ids WriteGame15 gives its games, which reach 90001
    // only at a scale above 2225 (40 · scale games).
    game.Row({90001, Utf8(L"新游戏"), "D:\\vxgames\\new", 20181001, "cloud"});
    transaction.Commit();
}

// Writes vxdiskless.db with two options and no client rows, so tPcBaseInfo and tLocalDPnp start
// empty.
void WriteDiskless(const SampleInstallation& installation) {
    sqlite::CppSQLite3DB db;
    CreateDatabase(db, installation.configFolder / "vxdiskless.db", kDisklessSchema);
    Transaction transaction(db);
    Inserter option(db, "tOption", {"name", "value"});
    option.Row({"sclanguageid", "2052"});
    // forcedshutdown is 1 here, while game15.db holds 0 for the same key.
    option.Row({"forcedshutdown", "1"});
    transaction.Commit();
}

// Writes vxpudisk.db: one option and no users. menableudisk is 0 here and 1 in game15.db.
void WritePersonalDisk(const SampleInstallation& installation) {
    sqlite::CppSQLite3DB db;
    CreateDatabase(db, installation.configFolder / "vxpudisk.db", kPersonalDiskSchema);
    Transaction transaction(db);
    Inserter option(db, "tOption", {"name", "value"});
    option.Row({"menableudisk", "0"});
    transaction.Commit();
}

// Writes the new ksafe.db. Its tOption values are given as integers to match the INTEGER value
// column, and its rule tables get one process rule and one driver rule.
void WriteSecurity(const SampleInstallation& installation) {
    sqlite::CppSQLite3DB db;
    CreateDatabase(db, installation.configFolder / "ksafe.db", kSecuritySchema);
    Transaction transaction(db);
    Inserter option(db, "tOption", {"name", "value"});
    // Neither of these two option names is among the eight that WriteOldSecurity writes to the old
    // ksafe.db.
    option.Row({"proaprattackeable", 0});
    option.Row({"stopnetattackeable", 1});
    // Rules shipped with the 2018 version (origin codes 1 to 10).
    Inserter procprotect(db, "tProcprotect", {"id", "processname", "fromwhere", "updatetime"});
    // id 9001 lies beyond the old tProcprotect ids 1 to 6 · scale for any scale up to 1500.
    // fromwhere 3 falls in the 1 to 10 range of shipped origin codes.
    procprotect.Row({9001, "vxclient.exe", 3, 1538000000});
    Inserter driver(db, "tDriverStopBlack", {"id", "drivername", "fromwhere", "updatetime", "memo"});
    // id 1 is also the first id of the old tDriverStopBlack. Here the table has a memo column,
    // which the old one lacks, and drivername is NOT NULL.
    driver.Row({1, "badhook.sys", 2, 1538000000, Utf8(L"内置")});
    transaction.Commit();
}

// Writes extrapp.db, whose one table is defined inline: an enabled app with a param, and a second
// app with a NULL param and enable 0.
void WriteExtraApps(const SampleInstallation& installation) {
    sqlite::CppSQLite3DB db;
    CreateDatabase(db, installation.configFolder / "extrapp.db",
                   "CREATE TABLE tExtraApp (id INTEGER PRIMARY KEY, name TEXT, path TEXT, param TEXT,"
                   " enable INTEGER DEFAULT 1);");
    Transaction transaction(db);
    Inserter app(db, "tExtraApp", {"id", "name", "path", "param", "enable"});
    app.Row({1, Utf8(L"计费客户端"), "C:\\Billing\\client.exe", "-silent", 1});
    app.Row({2, "Steam", "D:\\games\\steam\\steam.exe", nullptr, 0});
    transaction.Commit();
}

}  // namespace

// Writes the six new databases under installation.configFolder. Each writer opens its own
// connection and transaction and only reads the installation, so they share no state and their
// order only decides which file comes first.
void WriteNewDatabases(const SampleInstallation& installation) {
    WriteService(installation);
    WriteGameMgr(installation);
    WriteDiskless(installation);
    WritePersonalDisk(installation);
    WriteSecurity(installation);
    WriteExtraApps(installation);
}

}  // namespace sample
