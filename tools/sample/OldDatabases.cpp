// The old version's databases: game15.db, icon15.db and ksafe.db.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include <array>
#include <string>
#include <vector>

#include "sqlite/CppSQLite3DB.h"
#include "tools/sample/SampleData.h"
#include "tools/sample/SqlWriter.h"

namespace sample {
namespace {

// Column names in the letter case the old version used (AID, MACHINE, TID, GID).
constexpr const char* kGame15Schema = R"sql(
CREATE TABLE tOption (name TEXT NOT NULL PRIMARY KEY, value TEXT);
CREATE TABLE tUserList (username TEXT NOT NULL PRIMARY KEY, password TEXT, disksize INTEGER DEFAULT 0,
  usedsize INTEGER DEFAULT 0, createtime INTEGER, lastlogin INTEGER, status INTEGER DEFAULT 1, memo TEXT,
  oldflag INTEGER DEFAULT 0);
CREATE TABLE tSpeedLimit (id INTEGER PRIMARY KEY, starttime TEXT, endtime TEXT, speed INTEGER, enable INTEGER);
CREATE TABLE tGameList (gid INTEGER PRIMARY KEY, gname TEXT, gclass TEXT, gsvrpath TEXT, gclipath TEXT,
  grungame TEXT, grungame2 TEXT, gparameter TEXT, gparameter2 TEXT, gprogress TEXT, gprogress2 TEXT,
  svrver INTEGER DEFAULT 0, idcver INTEGER DEFAULT 0, idcdelete INTEGER DEFAULT 0, gsize INTEGER,
  gupdatetime INTEGER, gpopularity INTEGER, gautoupdate INTEGER DEFAULT 1, gmemo TEXT);
CREATE TABLE tPcArea (AID TEXT NOT NULL PRIMARY KEY, name TEXT, memo TEXT, sortid INTEGER DEFAULT 0);
CREATE TABLE tPcBaseInfo (MACHINE TEXT NOT NULL PRIMARY KEY, AID TEXT, ip TEXT, mac TEXT, mask TEXT,
  gateway TEXT, dns TEXT, imageid0 INTEGER DEFAULT 0, imageid1 INTEGER DEFAULT 0, imageid2 INTEGER DEFAULT 0,
  imageid3 INTEGER DEFAULT 0, configid0 INTEGER DEFAULT 0, configid1 INTEGER DEFAULT 0,
  configid2 INTEGER DEFAULT 0, configid3 INTEGER DEFAULT 0, writebacksize INTEGER, vol INTEGER,
  pnpoption INTEGER DEFAULT 0, resolution TEXT, refresh INTEGER, memo TEXT);
CREATE TABLE tServer (server TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, main INTEGER DEFAULT 0, ip TEXT,
  softversion TEXT, cpu TEXT, os TEXT, memory INTEGER, memo TEXT);
CREATE TABLE tDiskMgr (id INTEGER PRIMARY KEY, server TEXT COLLATE NOCASE, diskdriver INTEGER,
  disktype INTEGER, cacheid INTEGER DEFAULT 0, size INTEGER, freesize INTEGER, memo TEXT);
CREATE TABLE tIpMgr (id INTEGER PRIMARY KEY, server TEXT COLLATE NOCASE, ip INTEGER, mask INTEGER, mac TEXT,
  enabled INTEGER DEFAULT 1, name TEXT);
CREATE TABLE tCache (id INTEGER PRIMARY KEY, server TEXT COLLATE NOCASE, disktype INTEGER, size INTEGER,
  path TEXT, enable INTEGER DEFAULT 1);
CREATE TABLE tLocalDPnp (id INTEGER PRIMARY KEY, MACHINE TEXT, vendorid TEXT, deviceid TEXT, name TEXT,
  driverpath TEXT, updatetime INTEGER);
CREATE TABLE tUserConfig (GID INTEGER NOT NULL PRIMARY KEY, resolution TEXT, colorbits INTEGER,
  refresh INTEGER, gamma INTEGER);
CREATE TABLE tGameConfig (GID INTEGER NOT NULL PRIMARY KEY, effectfile TEXT, effectver INTEGER,
  enable INTEGER DEFAULT 1);
CREATE TABLE tShortcut (name TEXT NOT NULL PRIMARY KEY, type INTEGER, exepath TEXT, param TEXT, iconpath TEXT,
  sortid INTEGER DEFAULT 0);
CREATE TABLE tShortCutArea (name TEXT NOT NULL, aid TEXT NOT NULL, PRIMARY KEY (name, aid));
CREATE TABLE tShortcutClass (name TEXT NOT NULL PRIMARY KEY, cid INTEGER);
CREATE TABLE tWallPaper (id INTEGER PRIMARY KEY, name TEXT, path TEXT, mode INTEGER, starttime TEXT,
  endtime TEXT, enable INTEGER DEFAULT 1);
CREATE TABLE tWallPaperArea (id INTEGER NOT NULL, AID TEXT NOT NULL, PRIMARY KEY (id, AID));
CREATE TABLE tBootTask (TID INTEGER PRIMARY KEY, name TEXT, type INTEGER, imageid TEXT, command TEXT,
  param TEXT, runtime INTEGER, enable INTEGER DEFAULT 1, memo TEXT);
CREATE TABLE tTaskArea (TID INTEGER NOT NULL, AID TEXT NOT NULL, PRIMARY KEY (TID, AID));
CREATE TABLE tBreakPointPro (id INTEGER PRIMARY KEY, gid INTEGER, MACHINE TEXT, filename TEXT,
  progress INTEGER, updatetime INTEGER);
)sql";

// Game names cycle by index: game i takes entry i % 24. From i = 24 on, a space and a round number
// are added, so game 24 is the first name with " 2" and game 49 the second name with " 3".
const std::array<const wchar_t*, 24> kGameNames = {
    L"英雄联盟", L"穿越火线", L"地下城与勇士", L"魔兽世界", L"绝地求生", L"QQ飞车", L"梦幻西游", L"剑网3",
    L"DOTA2", L"守望先锋", L"炉石传说", L"反恐精英", L"天涯明月刀", L"逆水寒", L"问道", L"我的世界",
    L"植物大战僵尸", L"实况足球", L"NBA2K", L"QQ", L"微信", L"YY语音", L"网易云音乐", L"腾讯视频"};
// Indexed by i % 7 in WriteGames, so games 0, 7 and 14 share the first class.
const std::array<const wchar_t*, 7> kGameClasses = {L"网络游戏", L"休闲游戏", L"单机游戏", L"对战平台",
                                                    L"聊天工具", L"视频音乐", L"常用工具"};
// User group names, indexed by g % 6 in WriteClients. From g = 6 on, a round number is appended
// with no space, unlike game names; that first happens at scale 20, where userGroups = 3 + scale /
// 5 reaches 7.
const std::array<const wchar_t*, 6> kGroupNames = {L"普通区", L"VIP区", L"包厢", L"电竞区", L"情侣座",
                                                   L"吧台"};

// Row counts per table at one scale, filled by CountsFor in this field order.
struct Counts {
    int games, clients, userGroups, users, speedLimits, configs, typeOneShortcuts, wallpapers, bootTasks,
        breakPoints;
};

// Most counts grow linearly with scale, but userGroups, speedLimits, wallpapers and bootTasks grow
// by integer division. At scale 1 they are 3, 4, 3 and 6 beside 40 games and 25 clients; at scale
// 20 they are 7, 4, 4 and 8 beside 800 games.
Counts CountsFor(int scale) {
    return {40 * scale, 25 * scale, 3 + scale / 5, 10 * scale, 4 + scale / 25, 10 * scale, 3 * scale,
            3 + scale / 20, 6 + scale / 10, 5 * scale};
}

// Whether the game-list filter (idcdelete=0 AND svrver>0 AND gsvrpath<>'') keeps game i.
bool GameDropped(int i) { return i % 13 == 3 || i % 13 == 7 || i % 13 == 11 || i % 29 == 28; }

// Every group id that clients and areas may use: the two fixed groups at indices 0 and 1, then
// GroupId(g) for each user group, so scale 1 gives five. WriteClients, WriteShortcuts and
// WriteDesktopAndTasks all index into this vector.
std::vector<std::string> AllGroups(int userGroups) {
    std::vector<std::string> groups = {kDefaultGroup, kSecondGroup};
    for (int g = 0; g < userGroups; ++g) groups.push_back(GroupId(g));
    return groups;
}

// Writes game15.db's options as name/value pairs. Values mix plain text, empty strings, NULLs and
// text built with Gbk and with Utf8, and key case varies too (DTaskNum, SCloudSync).
void WriteOptions(sqlite::CppSQLite3DB& db) {
    Inserter option(db, "tOption", {"name", "value"});
    const std::vector<std::pair<const char*, Value>> rows = {
        // accounts
        {"uusername", "netbar"},
        {"uupassword", "p@ssw0rd"},
        // game update ("DTaskNum" as an older console wrote it)
        {"dtempdir", "D:\\TarvoltTemp"},
        {"DTaskNum", "5"},
        {"dfibermode", "0"},
        {"dspeed", "0"},
        {"dtimespeed", "08:00-18:00|2048"},
        {"dsyncspeed", "10240"},
        {"dpushspeed", "0"},
        {"dsyncmode", "1"},
        {"dp2paccelerate", "1"},
        {"dmadsloptimize", ""},
        {"autogameclear", "1"},
        {"ratespace", "20"},
        {"mdeleteindexfile", "0"},
        // diskless
        {"multisystemdisptime", "5"},
        {"dhcptftpenable", "1"},
        {"mwritebacklimit", "4096"},
        {"prereadenable", "1"},
        {"usbpnpenable", "1"},
        {"videopnpenable", "1"},
        {"displaypnpenable", "2"},
        {"hdmiforbidden", "0"},
        {"upsuperenable", "0"},
        {"mdumptureeable", "0"},
        {"sclanguageid", "2052"},
        {"mclipwd", nullptr},
        {"mmountdiskatboot", "1"},
        {"forcedshutdown", "0"},
        {"shutdownenable", "1"},
        // personal disks
        {"menableudisk", "1"},
        {"mudiskvol", "U"},
        {"mudisksize", "2048"},
        {"marchivecount", "3"},
        {"mudiskdir", Gbk(L"E:\\个人磁盘")},
        {"menableclean", "1"},
        {"mcleancycle", "30"},
        // desktop show
        {"sclouddesktop", "1"},
        {"sswcomname", "1"},
        {"scomnameprefix", Gbk(L"网吧-")},
        {"scomnamesurfix", ""},
        {"scomnamefont", Utf8(L"'微软雅黑'")},
        {"scomnamedigitonly", "0"},
        {"scomnamefontsize", "24"},
        {"scomnamefontshape", "1|0|1"},
        {"sswcomip", "1"},
        // console login
        {"meablelogin", "0"},
        {"kconsoleloginpassword", "123456"},
        // keys that no set names
        {"snetbarname", Utf8(L"星际网咖")},
        {"snetbaraddress", Gbk(L"北京市海淀区中关村大街1号")},
        {"snoticetext", ""},
        {"sbackground", nullptr},
        {"serverport", "9527"},
        {"SCloudSync", "1"},
    };
    // name is tOption's primary key, so each name may appear only once in the list above.
    for (const auto& [name, value] : rows) option.Row({name, value});
}

// Writes tGameList, tSpeedLimit, tUserConfig and tGameConfig. Game i gets gid 1000 + i and adds
// one to installation.games, and to copiedGames unless GameDropped(i); both counters add to
// whatever the installation already holds.
void WriteGames(sqlite::CppSQLite3DB& db, const Counts& n, Rng& rng, SampleInstallation& installation) {
    Inserter game(db, "tGameList",
                  {"gid", "gname", "gclass", "gsvrpath", "gclipath", "grungame", "grungame2", "gparameter",
                   "gparameter2", "gprogress", "gprogress2", "svrver", "idcver", "idcdelete", "gsize",
                   "gupdatetime", "gpopularity", "gautoupdate", "gmemo"});
    for (int i = 0; i < n.games; ++i) {
        std::wstring name = kGameNames[i % kGameNames.size()];
        if (i >= static_cast<int>(kGameNames.size())) name += fmt::format(L" {}", i / kGameNames.size() + 1);
        std::string folder = fmt::format("game{:05d}", i);
        std::string exe = fmt::format("{}.exe", folder);
        Value svrPath = fmt::format("D:\\games\\{}", folder);
        // svrPath, svrver and idcdelete are set so that exactly the games GameDropped names fail
        // the filter. i % 13 == 3 gives an empty path, i % 13 == 7 svrver 0, i % 13 == 11
        // idcdelete 1, and i % 29 == 28 a NULL path, which fails <> ''. At scale 1 this drops
        // games 3, 7, 11, 16, 20, 24, 28, 29, 33 and 37, leaving 30.
        if (i % 13 == 3) svrPath = "";
        if (i % 29 == 28) svrPath = nullptr;
        // Run command, parameter and progress come in primary/secondary pairs, and by default only
        // the primary is set. The switch on i % 7 gives the other shapes: an empty primary with a
        // secondary (1), both run commands NULL (2), NULL primaries with secondaries (4), and an
        // empty progress with a secondary (5).
        Value runGame = exe, runGame2 = nullptr, parameter = "", parameter2 = nullptr, progress = exe,
              progress2 = nullptr;
        switch (i % 7) {
        case 1: runGame = ""; runGame2 = "launcher.exe"; break;
        case 2: runGame = nullptr; runGame2 = nullptr; break;
        case 4: runGame = nullptr; runGame2 = Utf8(L"启动器.exe"); parameter = nullptr; parameter2 = "-console"; break;
        case 5: progress = ""; progress2 = "client.exe"; break;
        default: break;
        }
        std::int64_t size = 1024LL * 1024 * (50 + rng.Below(40000));
        if (i == 1) size = 9007199254740993LL;  // above 2^53: must survive as an integer
        // A braced list is evaluated left to right, so rng is drawn in a fixed order: size, then
        // svrver (skipped when i % 13 == 7), idcver, gupdatetime and gpopularity. Changing that
        // order or the skip shifts every later value, including those WriteClients draws from the
        // same rng.
        game.Row({1000 + i, Mixed(name, i), Mixed(kGameClasses[i % kGameClasses.size()], i + 1), svrPath,
                  fmt::format("E:\\games\\{}", folder), runGame, runGame2, parameter, parameter2, progress,
                  progress2, i % 13 == 7 ? 0 : 20180000 + rng.Below(10000), 20180000 + rng.Below(10000),
                  i % 13 == 11 ? 1 : 0, size, 1530000000 + rng.Below(20000000), rng.Below(100000), i % 3 == 0 ? 0 : 1,
                  i % 5 == 0 ? Value(nullptr) : Value(Mixed(L"热门", i))});
        ++installation.games;
        if (!GameDropped(i)) ++installation.copiedGames;
    }

    Inserter limit(db, "tSpeedLimit", {"id", "starttime", "endtime", "speed", "enable"});
    for (int i = 0; i < n.speedLimits; ++i) {
        // Slot i runs six hours from (6 · i) % 24. Slot 3 runs 18:00 to 00:00, its end wrapping
        // past midnight, and is also the disabled one (i % 4 == 3). Speeds step by 1024 through
        // eight values.
        limit.Row({i + 1, fmt::format("{:02d}:00", (i * 6) % 24), fmt::format("{:02d}:00", (i * 6 + 6) % 24),
                   1024 * (1 + i % 8), i % 4 == 3 ? 0 : 1});
    }

    Inserter userConfig(db, "tUserConfig", {"GID", "resolution", "colorbits", "refresh", "gamma"});
    Inserter gameConfig(db, "tGameConfig", {"GID", "effectfile", "effectver", "enable"});
    for (int i = 0; i < n.configs; ++i) {
        // gid 1000 + (4 · i) % games never repeats: configs is 10 · scale and games 40 · scale, so
        // 4 · i stays at most 40 · scale − 4 and the modulo never wraps. This keeps GID, the
        // primary key of both config tables, unique.
        int gid = 1000 + (i * 4) % n.games;
        userConfig.Row({gid, i % 3 == 0 ? "1920x1080" : "1366x768", 32, i % 2 ? 144 : 60,
                        i % 5 == 0 ? Value(nullptr) : Value(100)});
        // Every fifth effect path (i % 5 == 2) carries Chinese text through Gbk; the rest are
        // ASCII.
        const std::string effect = i % 5 == 2 ? Gbk(fmt::format(L"geffect\\{}\\特效.dat", gid))
                                              : fmt::format("geffect\\{}\\effect.dat", gid);
        gameConfig.Row({gid, effect, 1 + i % 4, i % 6 == 0 ? 0 : 1});
    }
}

// Writes tPcArea, tPcBaseInfo and tLocalDPnp. Area ids follow the order AllGroups builds: the two
// fixed areas at sortid 0 and 1, then user group g at sortid g + 2.
void WriteClients(sqlite::CppSQLite3DB& db, const Counts& n, Rng& rng, const std::vector<std::string>& groups) {
    Inserter area(db, "tPcArea", {"AID", "name", "memo", "sortid"});
    area.Row({kDefaultGroup, Utf8(L"默认分组"), nullptr, 0});
    area.Row({kSecondGroup, Gbk(L"未分组"), "", 1});
    for (int g = 0; g < n.userGroups; ++g) {
        std::wstring name = kGroupNames[g % kGroupNames.size()];
        if (g >= static_cast<int>(kGroupNames.size())) name += fmt::format(L"{}", g / kGroupNames.size() + 1);
        // Memo is NULL for odd g and text for even g.
        area.Row({GroupId(g), Mixed(name, g), g % 2 ? Value(nullptr) : Value(Mixed(L"按区计费", g)), g + 2});
    }

    Inserter client(db, "tPcBaseInfo",
                    {"MACHINE", "AID", "ip", "mac", "mask", "gateway", "dns", "imageid0", "imageid1", "imageid2",
                     "imageid3", "configid0", "configid1", "configid2", "configid3", "writebacksize", "vol",
                     "pnpoption", "resolution", "refresh", "memo"});
    Inserter pnp(db, "tLocalDPnp", {"id", "MACHINE", "vendorid", "deviceid", "name", "driverpath", "updatetime"});
    static const std::array<Value, 5> volumes = {-1, 0, 30, 80, nullptr};
    int pnpId = 1;
    for (int i = 0; i < n.clients; ++i) {
        // Client 0 has a Chinese machine name; the others are PC001 upward, the names that
        // WriteDesktopAndTasks uses for break points.
        std::string machine = i == 0 ? Utf8(L"收银台") : fmt::format("PC{:03d}", i);
        // Most clients sit in user groups; some in each fixed group.
        const std::string& group = i % 5 == 0 ? groups[0] : i % 7 == 0 ? groups[1] : groups[2 + i % n.userGroups];
        int image1 = i % 4 == 1 ? 5 : 0;
        // The last three MAC bytes are the low 24 bits of i in hex, so client 300 ends 00-01-2C.
        // writebacksize is NULL every tenth client and otherwise 2048, 4096 or 8192. pnpoption is
        // 128 · (i % 4) plus 16 when i % 3 == 0 (client 3 gets 400), and refresh is 60, 102 or
        // 144.
        client.Row({machine, group, ClientIp(i), fmt::format("00-1A-4B-{:02X}-{:02X}-{:02X}", i >> 16 & 0xFF, i >> 8 & 0xFF, i & 0xFF),
                    "255.255.255.0", "192.168.1.1", i % 9 == 0 ? Value("") : Value("114.114.114.114"),
                    1 + i % 3, image1, i % 6 == 2 ? 7 : 0, 0, i % 3 == 0 ? 0 : 1 + i % 2, i % 8 == 1 ? 0 : 1,
                    0, 0, i % 10 == 0 ? Value(nullptr) : Value(2048 << (i % 3)), volumes[i % volumes.size()],
                    (i % 4) * 128 + (i % 3 == 0 ? 16 : 0), "1920x1080", 60 + (i % 3) * 42,
                    i % 11 == 0 ? Value(Mixed(L"靠窗", i)) : Value(nullptr)});
        // Even clients each get one device row, numbered from 1 by pnpId in client order. rng
        // continues from the draws WriteGames made.
        if (i % 2 == 0) {
            pnp.Row({pnpId++, machine, "VEN_10DE", fmt::format("DEV_{:04X}", 0x1B80 + rng.Below(64)),
                     Mixed(L"显卡驱动", i / 2), "C:\\Drivers\\nvidia\\setup.inf", 1530000000 + rng.Below(1000000)});
        }
    }
}

// Writes two servers with their disks, IP settings and caches. Drive letters are stored as
// character codes ('C' is 67); disk 4 uses lowercase 'k' while its cache's path is on K:.
void WriteServers(sqlite::CppSQLite3DB& db, const SampleInstallation& installation) {
    const std::string& main = installation.serverName;
    const char* second = "BACKUP-SVR";
    Inserter server(db, "tServer", {"server", "main", "ip", "softversion", "cpu", "os", "memory", "memo"});
    server.Row({main, 1, "192.168.1.250", "1.5.2.1130", "Intel(R) Xeon(R) E3-1230 v3", "Windows Server 2008 R2",
                32768, Utf8(L"主服务器")});
    server.Row({second, 0, "192.168.1.251", "1.5.2.1130", "Intel(R) Core(TM) i7-4790", "Windows 7", 16384,
                Gbk(L"副服务器")});

    // cacheid links a disk to a tCache id: disks 2 to 4 point at caches 7 to 9, disk 5 at 10 and
    // disk 7 at 11. The value 0 matches no cache row.
    Inserter disk(db, "tDiskMgr", {"id", "server", "diskdriver", "disktype", "cacheid", "size", "freesize", "memo"});
    // Disk types: 0 system, 1 game, 2 write-back, 3 image, 4 personal disks.
    disk.Row({1, main, int{'C'}, 0, 0, 240000, 120000, nullptr});
    disk.Row({2, main, int{'D'}, 1, 7, 4000000, 1500000, Utf8(L"游戏盘")});
    disk.Row({3, main, int{'E'}, 2, 8, 1000000, 900000, Gbk(L"回写盘")});
    disk.Row({4, main, int{'k'}, 3, 9, 2000000, 800000, Utf8(L"镜像盘")});
    disk.Row({5, main, int{'F'}, 4, 10, 2000000, 1900000, ""});
    disk.Row({6, main, int{'G'}, 1, 0, 4000000, 3000000, nullptr});
    disk.Row({7, second, int{'D'}, 1, 11, 4000000, 1000000, nullptr});
    disk.Row({8, second, int{'K'}, 3, 0, 2000000, 1000000, nullptr});
    // Disks of caches whose ids collide once the caches of types 1 to 3 are renumbered.
    disk.Row({9, main, int{'H'}, 4, 2, 1000000, 600000, Gbk(L"个人盘")});
    disk.Row({10, main, int{'I'}, 1, 12, 4000000, 2000000, Gbk(L"游戏盘2")});

    Inserter ip(db, "tIpMgr", {"id", "server", "ip", "mask", "mac", "enabled", "name"});
    ip.Row({1, main, StoredIp(192, 168, 1, 250), StoredIp(255, 255, 255, 0), "00-1A-4B-00-00-FA", 1,
            Utf8(L"本地连接")});
    ip.Row({2, main, StoredIp(10, 0, 0, 1), StoredIp(255, 0, 0, 0), "00-1A-4B-00-01-FA", 0, Gbk(L"本地连接 2")});
    ip.Row({3, second, StoredIp(192, 168, 1, 251), StoredIp(255, 255, 255, 0), "00-1A-4B-00-00-FB", 1, nullptr});

    // Cache ids start at 7 here; the two rows added last (2 and 12) fall outside that run.
    Inserter cache(db, "tCache", {"id", "server", "disktype", "size", "path", "enable"});
    cache.Row({7, main, 1, 16384, "D:\\cache", 1});
    cache.Row({8, main, 2, 8192, "E:\\cache", 1});
    cache.Row({9, main, 3, 8192, "K:\\cache", 0});
    cache.Row({10, main, 4, 4096, nullptr, 1});
    cache.Row({11, second, 1, 16384, "D:\\cache", 1});
    // Real installations number their caches from 1: this type-4 cache's id is the one the
    // type-1 cache is given, and a second type-1 cache cannot take that id too. The path
    // ends in a user-defined character of code page 936 (AA A1).
    cache.Row({2, main, 4, 2048, Gbk(L"H:\\缓存") + "\xAA\xA1", 1});
    // Cache 12 is a second type-1 cache on the main server, behind disk 10. With cache 11 on the
    // second server, there are three type-1 caches in all.
    cache.Row({12, main, 1, 8192, Gbk(L"I:\\回写缓存"), 1});
}

// Writes tShortcut, tShortCutArea and tShortcutClass through add, which gives each shortcut the
// next sortid from 0 and links it to a number of groups.
void WriteShortcuts(sqlite::CppSQLite3DB& db, const Counts& n, const std::vector<std::string>& groups) {
    Inserter shortcut(db, "tShortcut", {"name", "type", "exepath", "param", "iconpath", "sortid"});
    Inserter area(db, "tShortCutArea", {"name", "aid"});
    Inserter shortcutClass(db, "tShortcutClass", {"name", "cid"});
    int sort = 0;
    // sort is bumped before the area loop, so a shortcut with sortid s takes groups[(s + 1 + a) %
    // size]; the first shortcut, sortid 0, goes to groups[1]. Consecutive indices keep a
    // shortcut's areas distinct, as the (name, aid) key needs, while areas (at most 3) stays under
    // the group count (at least 5).
    auto add = [&](const std::string& name, int type, Value exe, Value param, Value icon, int areas) {
        shortcut.Row({name, type, std::move(exe), std::move(param), std::move(icon), sort++});
        for (int a = 0; a < areas; ++a) area.Row({name, groups[(sort + a) % groups.size()]});
    };
    // Type 1: games by number; icons for the first few are in client/local_icon already.
    for (int i = 0; i < n.typeOneShortcuts; ++i) {
        // Type-1 names are game ids 1000 + (7 · i) % games. 7 · i stays below games (3 · scale
        // shortcuts against 40 · scale games), so the names are distinct and never equal "1001"
        // below, since 7 · i is never 1.
        add(fmt::format("{}", 1000 + (i * 7) % n.games), 1, "", "", nullptr, 1 + i % 2);
    }
    // Names that are not game ids: zero and a non-number.
    add("0", 1, "", "", "", 1);
    add("abc", 1, "", "", "", 1);
    add("1001", 1, "", "", "", 0);  // no area: not migrated
    // Type 2: classes.
    const std::array<std::pair<const char*, int>, 6> classes = {
        {{"2006", 2006}, {"7", 2006}, {"8", 9999}, {"1111", 1111}, {"12", 1111}, {"2039", 2039}}};
    // Each class shortcut gets two areas and one tShortcutClass row. Names 7 and 2006 share cid
    // 2006, 12 and 1111 share cid 1111, and 8 maps to 9999.
    for (const auto& [name, cid] : classes) {
        add(name, 2, "", "", nullptr, 2);
        shortcutClass.Row({name, cid});
    }
    add("2042", 2, "", "", nullptr, 1);  // no class row: not loaded
    // Type 3: system tools.
    add(Utf8(L"U盘"), 3, "udisk.exe", "", "config\\icon\\udisk.ico", 1);
    add(Gbk(L"锁屏"), 3, "lock.exe", "", "CONFIG\\ICON\\LOCK.ICO", 1);
    add(Utf8(L"鼠标设置"), 3, "mouseset.exe", "", "config\\icon\\mouseset.ico", 3);
    add(Gbk(L"输入法"), 3, "input.exe", "", "config\\icon\\input.ico", 1);
    add(Utf8(L"网吧公告"), 3, "notice.exe", "", "config\\icon\\notice.ico", 1);
    // Types 4 and 5: programs and links with custom icons.
    add(Utf8(L"记事本"), 4, "C:\\Windows\\notepad.exe", "", "icons\\a.ico", 2);
    add(Gbk(L"计算器"), 4, "C:\\Windows\\System32\\calc.exe", "", "icons\\missing.ico", 1);
    add("Paint", 4, "C:\\Windows\\System32\\mspaint.exe", "/n", "D:\\icons\\paint.ico", 1);
    add(Utf8(L"会员充值"), 5, "http://pay.example.com/", nullptr, "icons\\web.ico", 1);
    add(Gbk(L"官方网站"), 5, "http://www.example.com/", "", "", 1);
    add(Utf8(L"计费系统"), 5, "http://billing.example.com/", "", nullptr, 1);
    add("legacy", 6, "legacy.exe", "", "icons\\a.ico", 1);  // unknown type: not loaded
}

// Writes wallpapers, boot tasks and break points. Wallpaper i is linked to 1 + i % 3 consecutive
// groups starting at groups[i]; task i, whose TID is i + 12, is linked to 1 or 2 groups starting
// at groups[3 · i].
void WriteDesktopAndTasks(sqlite::CppSQLite3DB& db, const Counts& n, const std::vector<std::string>& groups) {
    Inserter wallpaper(db, "tWallPaper", {"id", "name", "path", "mode", "starttime", "endtime", "enable"});
    Inserter wallpaperArea(db, "tWallPaperArea", {"id", "AID"});
    for (int i = 0; i < n.wallpapers; ++i) {
        // Start time is NULL for odd wallpapers, mode cycles 0 to 2, and every fourth wallpaper (i
        // % 4 == 3) is disabled.
        wallpaper.Row({i + 1, Mixed(i % 2 ? L"春节壁纸" : L"电竞比赛", i), fmt::format("D:\\wallpaper\\{}.jpg", i + 1),
                       i % 3, i % 2 ? Value(nullptr) : Value("2018-01-01"), "2030-12-31", i % 4 == 3 ? 0 : 1});
        for (int a = 0; a <= i % 3; ++a) wallpaperArea.Row({i + 1, groups[(i + a) % groups.size()]});
    }

    Inserter task(db, "tBootTask", {"TID", "name", "type", "imageid", "command", "param", "runtime", "enable", "memo"});
    Inserter taskArea(db, "tTaskArea", {"TID", "AID"});
    // imageid lists cycle through a pair, a single id, an empty item between ids, an empty string,
    // NULL and a bare separator.
    static const std::array<Value, 6> imageLists = {"3|5", "3", "3||5", "", nullptr, "|"};
    for (int i = 0; i < n.bootTasks; ++i) {
        task.Row({i + 12, Mixed(i % 2 ? L"开机清理" : L"更新补丁", i), i % 3, imageLists[i % imageLists.size()],
                  fmt::format("C:\\Tools\\task{}.bat", i), i % 2 ? "" : "/silent", 30 * i, 1,
                  i % 4 == 0 ? Value(nullptr) : Value("")});
        // 3 · i + a, with a at 0 or 1, gives distinct groups, keeping (TID, AID) unique.
        for (int a = 0; a <= i % 2; ++a) taskArea.Row({i + 12, groups[(i * 3 + a) % groups.size()]});
    }

    Inserter breakPoint(db, "tBreakPointPro", {"id", "gid", "MACHINE", "filename", "progress", "updatetime"});
    for (int i = 0; i < n.breakPoints; ++i) {
        const std::string file = i % 7 == 3 ? Gbk(fmt::format(L"存档\\pak{}.dat", i % 50)) : fmt::format("data\\pak{}.dat", i % 50);
        // breakPoints (5 · scale) is below both games and clients, so i % games and i % clients
        // never wrap. Every gid is an existing game, and PC001 to PC{5 · scale} are clients that
        // WriteClients made. Progress (37 · i) % 101 lies in 0 to 100, for example 10 for i = 3.
        breakPoint.Row({i + 1, 1000 + i % n.games, fmt::format("PC{:03d}", 1 + i % n.clients), file, (i * 37) % 101,
                        1540000000 + i * 60});
    }
}

// Writes tUserList. Every tenth user from the fourth (i % 10 == 3) has a Chinese name; the rest
// are user0000 upward.
void WriteUsers(sqlite::CppSQLite3DB& db, const Counts& n) {
    Inserter user(db, "tUserList", {"username", "password", "disksize", "usedsize", "createtime", "lastlogin",
                                    "status", "memo", "oldflag"});
    for (int i = 0; i < n.users; ++i) {
        std::string name = i % 10 == 3 ? Mixed(fmt::format(L"会员{}", i), i) : fmt::format("user{:04d}", i);
        // The password is empty every seventh user (user 0 included) and otherwise pw plus (7919 ·
        // i) % 10^6 in six digits, so user 1 gets pw007919. usedsize, (97 · i) % 2048, stays below
        // the 2048 disksize. lastlogin is NULL every fourth user, status is 0 every ninth, and
        // oldflag is always 0.
        user.Row({name, i % 7 == 0 ? Value("") : Value(fmt::format("pw{:06d}", i * 7919 % 1000000)), 2048,
                  (i * 97) % 2048, 1500000000 + i * 3600, i % 4 == 0 ? Value(nullptr) : Value(1540000000 + i * 600),
                  i % 9 == 0 ? 0 : 1, i % 5 == 0 ? Value(Mixed(L"老会员", i)) : Value(nullptr), 0});
    }
}

}  // namespace

// Writes all of game15.db in one transaction. installation.userGroups and clients are set from the
// counts before writing. The one rng, built from 15, is drawn by WriteGames and then WriteClients,
// so their call order fixes the generated values.
void WriteGame15(SampleInstallation& installation) {
    Counts n = CountsFor(installation.scale);
    Rng rng(15);
    installation.userGroups = n.userGroups;
    installation.clients = n.clients;
    std::vector<std::string> groups = AllGroups(n.userGroups);

    sqlite::CppSQLite3DB db;
    CreateDatabase(db, installation.oldDb, kGame15Schema);
    Transaction transaction(db);
    WriteOptions(db);
    WriteUsers(db, n);
    WriteGames(db, n, rng, installation);
    WriteClients(db, n, rng, groups);
    WriteServers(db, installation);
    WriteShortcuts(db, n, groups);
    WriteDesktopAndTasks(db, n, groups);
    transaction.Commit();
}

// Writes icon15.db with one icon per game except every tenth (i % 10 == 9), then two extra rows: a
// later icon for gid 1000, and one with a NULL gid and time. At scale 1 that is 36 game rows plus
// 2, making 38.
void WriteIcon15(SampleInstallation& installation) {
    int games = CountsFor(installation.scale).games;
    Rng rng(1515);
    sqlite::CppSQLite3DB db;
    CreateDatabase(db, installation.oldIconDb,
                   "CREATE TABLE tIconList (id INTEGER PRIMARY KEY AUTOINCREMENT, gid INTEGER, data BLOB,"
                   " updatetime INTEGER);");
    Transaction transaction(db);
    Inserter icon(db, "tIconList", {"gid", "data", "updatetime"});
    for (int i = 0; i < games; ++i) {
        if (i % 10 == 9) continue;  // games without an icon
        Value data = Value::Blob(IconBytes(rng, 300 + rng.Below(1700)));
        // The blob is drawn before being replaced by NULL, so rng takes the same draws whether or
        // not the icon is kept.
        if (i % 23 == 6) data = nullptr;
        icon.Row({1000 + i, data, 1530000000 + i});
    }
    // A second icon for the same game: the later one wins.
    icon.Row({1000, Value::Blob(IconBytes(rng, 766)), 1540000000});
    icon.Row({nullptr, Value::Blob(IconBytes(rng, 318)), nullptr});
    // Taken after the two extra rows are inserted.
    installation.icons = icon.rows();
    transaction.Commit();
}

// Writes the old ksafe.db: eight options, one of them NULL, and 6 · scale rules in each of its
// eight rule tables. Rule i has id i + 1 in every table.
void WriteOldSecurity(const SampleInstallation& installation) {
    int rules = 6 * installation.scale;
    Rng rng(1555);
    sqlite::CppSQLite3DB db;
    CreateDatabase(db, installation.oldSecurityDb, R"sql(
CREATE TABLE tOption (name TEXT NOT NULL PRIMARY KEY, value INTEGER);
CREATE TABLE tProcprotect (id INTEGER PRIMARY KEY, processname TEXT, md5 TEXT, fromwhere INTEGER DEFAULT 0,
  updatetime INTEGER, enable INTEGER DEFAULT 1);
CREATE TABLE tNetPro (id INTEGER PRIMARY KEY, processname TEXT, maxconn INTEGER, enable INTEGER DEFAULT 1);
CREATE TABLE tArpprotect (id INTEGER PRIMARY KEY, ip TEXT, mac TEXT, enable INTEGER DEFAULT 1);
CREATE TABLE tNetPort (id INTEGER PRIMARY KEY, port INTEGER, protocol TEXT, fromwhere INTEGER DEFAULT 0,
  updatetime INTEGER, enable INTEGER DEFAULT 1);
CREATE TABLE tundlg (id INTEGER PRIMARY KEY, title TEXT, classname TEXT, fromwhere INTEGER DEFAULT 0,
  updatetime INTEGER);
CREATE TABLE tIpAddressStop (id INTEGER PRIMARY KEY, ip TEXT, port INTEGER, fromwhere INTEGER DEFAULT 0,
  updatetime INTEGER);
CREATE TABLE tIlgprocessblack (id INTEGER PRIMARY KEY, processname TEXT, md5 TEXT, fromwhere INTEGER DEFAULT 0,
  updatetime INTEGER);
CREATE TABLE tDriverStopBlack (id INTEGER PRIMARY KEY, drivername TEXT, md5 TEXT, fromwhere INTEGER DEFAULT 0,
  updatetime INTEGER);
)sql");
    Transaction transaction(db);
    Inserter option(db, "tOption", {"name", "value"});
    option.Row({"arpproeable", 1});
    option.Row({"ipstopeable", 0});
    option.Row({"netporteable", 1});
    option.Row({"netproeable", nullptr});
    option.Row({"ProcessSProeable", 1});
    option.Row({"undlgeable", 0});
    option.Row({"processstopeable", 1});
    option.Row({"driverstopeable", 1});

    // Origin codes: 0 (the operator's own), 1 to 10 (shipped lists), above 10 (cloud lists).
    static const std::array<int, 6> origins = {0, 1, 5, 10, 11, 20180601};
    Inserter procprotect(db, "tProcprotect", {"id", "processname", "md5", "fromwhere", "updatetime", "enable"});
    Inserter netPro(db, "tNetPro", {"id", "processname", "maxconn", "enable"});
    Inserter arp(db, "tArpprotect", {"id", "ip", "mac", "enable"});
    Inserter netPort(db, "tNetPort", {"id", "port", "protocol", "fromwhere", "updatetime", "enable"});
    Inserter undlg(db, "tundlg", {"id", "title", "classname", "fromwhere", "updatetime"});
    Inserter ipStop(db, "tIpAddressStop", {"id", "ip", "port", "fromwhere", "updatetime"});
    Inserter processBlack(db, "tIlgprocessblack", {"id", "processname", "md5", "fromwhere", "updatetime"});
    Inserter driverBlack(db, "tDriverStopBlack", {"id", "drivername", "md5", "fromwhere", "updatetime"});
    for (int i = 0; i < rules; ++i) {
        int from = origins[i % origins.size()];
        int updated = 1520000000 + i * 97;
        // Each of the four draws is below 2^30 and fits in eight hex digits, so the hash text is
        // 32 characters. The same value goes to tProcprotect and tIlgprocessblack for rule i.
        std::string md5 = fmt::format("{:08x}{:08x}{:08x}{:08x}", rng.Below(1 << 30), rng.Below(1 << 30),
                                      rng.Below(1 << 30), rng.Below(1 << 30));
        procprotect.Row({i + 1, i % 4 == 2 ? Gbk(fmt::format(L"保护{}.exe", i)) : fmt::format("protect{}.exe", i), md5,
                         from, updated, 1});
        netPro.Row({i + 1, i % 5 == 3 ? Gbk(fmt::format(L"流量{}.exe", i)) : fmt::format("p2p{}.exe", i), 50 + i % 200,
                    i % 5 ? 1 : 0});
        // ARP rules reuse the client addresses from ClientIp, with a MAC built from the low 16
        // bits of i.
        arp.Row({i + 1, ClientIp(i), fmt::format("00-1A-4B-00-{:02X}-{:02X}", i >> 8 & 0xFF, i & 0xFF), 1});
        netPort.Row({i + 1, 135 + i, i % 2 ? "UDP" : "TCP", from, updated, 1});
        undlg.Row({i + 1, i % 3 == 0 ? Mixed(fmt::format(L"广告弹窗{}", i), i) : fmt::format("Setup {}", i),
                   i % 4 == 0 ? Value(nullptr) : Value("#32770"), from, updated});
        // Port is 0 for every third rule (i % 3 == 0) and 80 otherwise, and the last address byte
        // runs 1 to 250.
        ipStop.Row({i + 1, fmt::format("203.0.113.{}", i % 250 + 1), i % 3 ? 80 : 0, from, updated});
        // Both block lists number their rules from 1, as the old console did.
        processBlack.Row({i + 1, i % 3 == 1 ? Gbk(fmt::format(L"外挂{}.exe", i)) : fmt::format("cheat{}.exe", i), md5,
                          from, updated});
        // Driver rules carry a NULL md5.
        driverBlack.Row({i + 1, i % 3 == 2 ? Gbk(fmt::format(L"钩子{}.sys", i)) : fmt::format("hook{}.sys", i), nullptr,
                         from, updated});
    }
    transaction.Commit();
}

}  // namespace sample
