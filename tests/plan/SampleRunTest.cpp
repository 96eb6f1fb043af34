// The whole plan on the sample installation, checked table by table against the old data.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "images/IniFile.h"
#include "migration/IDBMigration.h"
#include "plan/GroupIds.h"
#include "plan/vxDatabaseProc.h"
#include "platform/Profile.h"
#include "tests/plan/OptionKeys.h"
#include "tests/plan/StepRunner.h"
#include "tests/support/DbBuilder.h"
#include "tests/support/TempDir.h"
#include "text/Ascii.h"
#include "text/Encoding.h"
#include "text/PathText.h"
#include "tools/sample/SampleInstallation.h"

namespace {

namespace fs = std::filesystem;
using testsupport::DbBuilder;
using testsupport::Rows;

// Takes a copy and sorts it, for tables read without ORDER BY on one or both sides.
Rows Sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Two uppercase digits per byte, high nibble first, as SQLite's hex() prints them; byte 0x1F
// becomes "1F".
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

// Each value of each row as the conversion stores old text: code page 936 becomes UTF-8,
// ASCII and UTF-8 stay, anything else keeps its bytes.
Rows Utf8(Rows rows) {
    // Each row is split at every '|' and each value is converted on its own. "a|b" gives two
    // values, and a row without '|' is one value.
    for (std::string& row : rows) {
        std::string converted;
        std::size_t start = 0;
        for (;;) {
            const std::size_t bar = row.find('|', start);
            const std::string value = row.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            const std::string utf8 = text::ToUtf8(value);
            // An empty result from ToUtf8 means the value was not converted, so the original bytes
            // are kept. An empty value therefore also stays empty.
            converted += utf8.empty() ? value : utf8;
            if (bar == std::string::npos) break;
            converted += '|';
            start = bar + 1;
        }
        row = converted;
    }
    return rows;
}

// Reads an old database with every text value as the conversion binds it (Utf8 above).
class AsStored {
public:
    explicit AsStored(const fs::path& file) : db_(file) {}
    Rows Select(const std::string& select) const { return Utf8(db_.Select(select)); }
    // The first row of the result, or an empty string when the query returns no row.
    std::string Value(const std::string& select) const {
        const Rows rows = Select(select);
        return rows.empty() ? std::string() : rows.front();
    }

private:
    DbBuilder db_;
};

// The four new databases whose tOption the option test checks; ksafe.db is checked apart in the
// security test.
const char* const kNewDatabases[] = {"vxservice.db", "vxgamemgr.db", "vxdiskless.db", "vxpudisk.db"};

// Written once, converted once; every test below reads the outcome.
class SampleRun : public testing::Test {
protected:
    // Runs once for the whole suite. The new tOption rows are recorded before Open, so later tests
    // can tell a value the plan wrote from one the database already had.
    static void SetUpTestSuite() {
        dir = std::make_unique<testsupport::TempDir>();
        sample = std::make_unique<sample::SampleInstallation>(sample::WriteSampleInstallation(dir->path(), 1));
        for (const char* name : kNewDatabases)
            optionsBefore[name] = DbBuilder(sample->configFolder / name).Select("SELECT name, value FROM tOption");
        plan = std::make_unique<plan::vxDatabaseProc>();
        ASSERT_TRUE(plan->Open(text::PathToWide(sample->oldDb), text::PathToWide(sample->serverFolder)));
        ASSERT_TRUE(plan->Init());
        results = plantest::RunSteps(*plan);
    }
    // The plan is released before the sample data and the temporary folder it works on.
    static void TearDownTestSuite() {
        plan.reset();
        sample.reset();
        dir.reset();
    }

    // The old databases, read as the conversion stores their texts: UTF-8.
    static AsStored Old() { return AsStored(sample->oldDb); }
    static AsStored OldSecurity() { return AsStored(sample->oldSecurityDb); }
    // Opens a fresh DbBuilder on each call, so each read sees what is on disk.
    static DbBuilder New(const std::string& name) { return DbBuilder(sample->configFolder / name); }

    // Static members shared by every test of the suite, filled by SetUpTestSuite.
    static inline std::unique_ptr<testsupport::TempDir> dir;
    static inline std::unique_ptr<sample::SampleInstallation> sample;
    static inline std::unique_ptr<plan::vxDatabaseProc> plan;
    static inline std::vector<plantest::StepResult> results;
    static inline std::map<std::string, Rows> optionsBefore;
};

// results is indexed from 0, so step n is results[n - 1]; the counts check the steps whose work
// can be measured.
TEST_F(SampleRun, EveryStepSucceeds) {
    ASSERT_EQ(results.size(), 46u);
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_TRUE(results[i].ok) << "step " << i + 1 << " " << plan->steps()[i]->name << ": " << results[i].error;
    struct Count {
        size_t step;
        std::uint32_t count;
    } counts[] = {{2, 2},  {8, static_cast<std::uint32_t>(sample->copiedGames)},
                  {9, static_cast<std::uint32_t>(sample->userGroups)}, {18, 6}, {26, 1}, {29, 7}, {45, 1}, {46, 1}};
    for (const auto& c : counts) EXPECT_EQ(results[c.step - 1].count, c.count) << "step " << c.step;
}

TEST_F(SampleRun, OptionsLandInTheDatabasesOfTheirKeys) {
    // Order matters: the two shutdown keys are also in the diskless set, so they are checked
    // before it. mmountdiskatboot is handled but copied nowhere, so it gets no database.
    auto targets = [](const std::string& name) -> std::vector<std::string> {
        if (plantest::kAccountKeys.count(name)) return {"vxservice.db"};
        if (plantest::kGameKeys.count(name)) return {"vxgamemgr.db"};
        if (plantest::kPersonalDiskKeys.count(name)) return {"vxpudisk.db"};
        // Copied by the diskless step and, not being a handled key, by the catch-all step.
        if (text::EqualsIgnoringAsciiCase(name, "forcedshutdown") || text::EqualsIgnoringAsciiCase(name, "shutdownenable"))
            return {"vxdiskless.db", "vxservice.db"};
        if (plantest::kDisklessKeys.count(name)) return {"vxdiskless.db"};
        if (text::EqualsIgnoringAsciiCase(name, "mmountdiskatboot")) return {};
        return {"vxservice.db"};
    };
    // Values the plan rewrites on the way; every other key must keep its old value.
    const std::map<std::string, std::string> changed = {
        {"uupassword", "0f7f934f0a32294e1e8aaa06632af438"},  // MD5 of p@ssw0rd
        {"kconsoleloginpassword", ""},                       // console login is off in the old options
    };
    // ifnull turns a NULL value into '', and the name ends at the first '|'.
    for (const std::string& row : Old().Select("SELECT name || '|' || ifnull(value, '') FROM tOption")) {
        const std::string name = row.substr(0, row.find('|'));
        const std::string value = changed.count(name) ? changed.at(name) : row.substr(row.find('|') + 1);
        const auto into = targets(name);
        for (const char* db : kNewDatabases) {
            // Keys meet ignoring case: an old key lands under the spelling the 2018 table has.
            const Rows now = New(db).Select("SELECT value FROM tOption WHERE lower(name)=lower('" + name + "')");
            // A target database must hold the old value. Any other database must hold exactly the
            // values it had before the run under that name, ignoring case.
            if (std::find(into.begin(), into.end(), db) != into.end()) {
                EXPECT_EQ(now, Rows{value}) << name << " in " << db;
            } else {
                Rows before;
                for (const std::string& old : optionsBefore[db])
                    if (text::EqualsIgnoringAsciiCase(old.substr(0, old.find('|')), name))
                        before.push_back(old.substr(old.find('|') + 1));
                EXPECT_EQ(now, before) << name << " must not reach " << db;
            }
        }
    }
}

TEST_F(SampleRun, TheDesktopShowRowFollowsTheOldOptions) {
    // Each font appears as type, size, bold, italics, underline and colour, in the column order of
    // the SELECT below.
    const std::string font = text::WideToUtf8(L"'微软雅黑'") + "|24|1|0|1|-1";
    EXPECT_EQ(New("vxservice.db")
                  .Select(std::string("SELECT netbar_name, netbar_fonttype, netbar_fontsize, netbar_fontblod,"
                                      " netbar_fontitalics, netbar_fontunderline, netbar_fontcolor, comname_enable,"
                                      " comname_prefixname, conname_suffixname, comname_dispdigital, comname_fonttype,"
                                      " comname_fontsize, comname_fontblod, comname_fontitalics, comname_fontunderline,"
                                      " comname_fontcolor, comip_prefix, comip_enable, comip_fonttype, comip_fontsize,"
                                      " comip_fontbold, comip_fontitalics, comip_fontunderline, comip_fontcolor,"
                                      " desktop_position FROM tGroupConfigInfo WHERE groupid='") +
                          plan::kDefaultGroupId + "'"),
              Rows{"|" + font + "|1|" + text::WideToUtf8(L"网吧-") + "||0|" + font + "||1|" + font + "|0"});
}

// The expected side repeats, in SQL, the fixes of steps 11 to 13. A NULL writebacksize becomes
// 2048, and 400 = 128 | 256 | 16, the three pnpoption bits the old options call for.
TEST_F(SampleRun, ClientsAreRepairedAndRegrouped) {
    // pnpoption: hdmiforbidden 0 sets 128, displaypnpenable 2 sets 256, usbpnpenable 1 sets 16.
    EXPECT_EQ(New("vxdiskless.db")
                  .Select("SELECT machine, ip, imageid1, configid0, configid1, configid2, configid3, cachesize, vol,"
                          " pnpoption, memo FROM tPcBaseInfo ORDER BY machine"),
              Old().Select("SELECT MACHINE, ip, imageid1, CASE WHEN configid0<1 THEN 1 ELSE configid0 END,"
                           " CASE WHEN imageid1>0 AND configid1<1 THEN 1 ELSE configid1 END,"
                           " CASE WHEN imageid2>0 AND configid2<1 THEN 1 ELSE configid2 END,"
                           " CASE WHEN imageid3>0 AND configid3<1 THEN 1 ELSE configid3 END, ifnull(writebacksize, 2048),"
                           " CASE WHEN vol IS NULL OR vol<=0 THEN 100 ELSE vol END, pnpoption | 400, memo"
                           " FROM tPcBaseInfo ORDER BY MACHINE"));
    // Clients of the old default group move to the client group; every other group id is copied as
    // it is.
    EXPECT_EQ(New("vxservice.db").Select("SELECT name, groupid FROM tClientGroup ORDER BY name"),
              Old().Select(std::string("SELECT MACHINE, CASE AID WHEN '") + plan::kDefaultGroupId + "' THEN '" +
                           plan::kClientGroupId + "' ELSE AID END FROM tPcBaseInfo ORDER BY MACHINE"));
    // No client is left in the default group.
    EXPECT_EQ(New("vxservice.db").Select(std::string("SELECT count(*) FROM tClientGroup WHERE groupid='") +
                                         plan::kDefaultGroupId + "'"),
              Rows{"0"});
    // The fixed groups are not copied; the new installation's own row of the second one stays.
    Rows groups = Old().Select(std::string("SELECT AID, name, memo, sortid FROM tPcArea WHERE AID NOT IN ('") +
                               plan::kDefaultGroupId + "','" + plan::kClientGroupId + "')");
    // The expected row has an empty memo and sortid 0.
    groups.push_back(std::string(plan::kClientGroupId) + "|" + text::WideToUtf8(L"默认分组") + "||0");
    // Both sides are sorted because neither query orders its rows.
    EXPECT_EQ(Sorted(New("vxservice.db").Select("SELECT id, name, memo, sortid FROM tGroup")), Sorted(groups));
    // Both sides go through Utf8, so texts compare in the form the conversion stores.
    EXPECT_EQ(Utf8(New("vxdiskless.db").Select("SELECT * FROM tLocalDPnp ORDER BY id")),
              Utf8(Old().Select("SELECT * FROM tLocalDPnp ORDER BY id")));
}

TEST_F(SampleRun, OnlyTheMainServerMovesWithRenumberedCaches) {
    // Subquery text shared by the disk and network card checks, so only rows of the main server
    // are expected.
    const std::string main = "(SELECT server FROM tServer WHERE main=1)";
    // Only the main server's row moves, with cpu, os and softversion under their new names.
    EXPECT_EQ(New("vxservice.db").Select("SELECT server, main, ip, serverver, cputype, osver, memory, memo FROM tServer"),
              Old().Select("SELECT server, main, ip, softversion, cpu, os, memory, memo FROM tServer WHERE main=1"));
    EXPECT_EQ(New("vxservice.db").Select("SELECT id, server, drive, type, size FROM tServerDiskMng ORDER BY id"),
              Old().Select("SELECT id, server, diskdriver, disktype, size FROM tDiskMgr WHERE server IN " + main +
                           " ORDER BY id"));
    // Cache ids by disk type: 1 -> 2, 2 -> 3, 3 -> 1, others keep theirs; disks without a cache keep 0.
    // The type-4 cache with id 2 meets the type-1 cache's new id and moves to 4; the second
    // type-1 cache keeps its 12; each disk follows the cache it used.
    EXPECT_EQ(New("vxservice.db").Select("SELECT id, type, cacheid FROM tServerDiskMng ORDER BY id"),
              (Rows{"1|0|0", "2|1|2", "3|2|3", "4|3|1", "5|4|10", "6|1|0", "9|4|4", "10|1|12"}));
    // Paths are compared as stored, through Utf8; id 4's path is read from the old row, and a NULL
    // path reads back as the text NULL.
    EXPECT_EQ(Utf8(New("vxservice.db").Select("SELECT id, server, disktype, size, path, enable, policy FROM tCache ORDER BY id")),
              Utf8(Rows{"1|" + sample->serverName + "|3|8192|K:\\cache|0|0", "2|" + sample->serverName + "|1|16384|D:\\cache|1|0",
                        "3|" + sample->serverName + "|2|8192|E:\\cache|1|0",
                        "4|" + sample->serverName + "|4|2048|" + Old().Value("SELECT path FROM tCache WHERE id=2") + "|1|0",
                        "10|" + sample->serverName + "|4|4096|NULL|1|0",
                        "12|" + sample->serverName + "|1|8192|" + text::WideToAnsi(L"I:\\回写缓存") + "|1|0"}));
    // The user-defined character at the end of that path is kept, not lost with its text.
    const std::string userDefined = New("vxservice.db").Value("SELECT hex(path) FROM tCache WHERE id=4");
    EXPECT_TRUE(userDefined.ends_with("AAA1") || userDefined.ends_with("EE8080")) << userDefined;
    // Network cards of the main server only, with enabled renamed to enable.
    EXPECT_EQ(New("vxservice.db").Select("SELECT id, server, ip, mask, mac, enable, name FROM tServerIpMng ORDER BY id"),
              Old().Select("SELECT id, server, ip, mask, mac, enabled, name FROM tIpMgr WHERE server IN " + main +
                           " ORDER BY id"));
}

TEST_F(SampleRun, GamesPassTheFilterAndTakeTheirFallbacks) {
    // Builds SQL that keeps the column when it is non-empty and otherwise takes column2, or ''
    // when that is NULL. Example: an empty grungame with grungame2 'launcher.exe' gives
    // 'launcher.exe'.
    auto fallback = [](const std::string& column) {
        return "CASE WHEN length(" + column + ")>0 THEN " + column + " ELSE ifnull(" + column + "2, '') END";
    };
    // gid 90001 is left out of the comparison. The new rows add gtype 0 and gsource 'local',
    // written as constants on the old side.
    EXPECT_EQ(New("vxgamemgr.db")
                  .Select("SELECT gid, gname, gclass, downpath, downver, gclipath, grungame, grungame2, gparameter,"
                          " gparameter2, gprogress, gprogress2, idcver, idcdelete, gsize, gupdatetime, gpopularity,"
                          " gautoupdate, gtype, gsource FROM tGameList WHERE gid<>90001 ORDER BY gid"),
              Old().Select("SELECT gid, gname, gclass, gsvrpath, svrver, gclipath, " + fallback("grungame") +
                           ", grungame2, " + fallback("gparameter") + ", gparameter2, " + fallback("gprogress") +
                           ", gprogress2, idcver, idcdelete, gsize, gupdatetime, gpopularity, gautoupdate, 0, 'local'"
                           " FROM tGameList WHERE idcdelete=0 AND svrver>0 AND gsvrpath<>'' ORDER BY gid"));
    auto games = New("vxgamemgr.db");
    EXPECT_EQ(games.Value("SELECT count(*) FROM tGameList WHERE gid<>90001"), std::to_string(sample->copiedGames));
    // A null expected value only demands a non-empty result.
    struct Case {
        const char* select;
        const char* expected;
    } cases[] = {
        {"SELECT count(*) FROM tGameList WHERE gid IN (1003, 1007, 1011, 1028)", "0"},  // filtered out
        {"SELECT grungame FROM tGameList WHERE gid=1001", "launcher.exe"},             // empty: taken from grungame2
        {"SELECT grungame FROM tGameList WHERE gid=1002", ""},                         // NULL and NULL: the default
        {"SELECT gsize FROM tGameList WHERE gid=1001", "9007199254740993"},
        {"SELECT downpath || '|' || downver FROM tGameList WHERE gid=1000", nullptr},
        {"SELECT gname FROM tGameList WHERE gid=90001", nullptr},
    };
    for (const auto& c : cases) {
        if (c.expected) {
            EXPECT_EQ(games.Value(c.select), c.expected) << c.select;
        } else {
            EXPECT_NE(games.Value(c.select), "") << c.select;
        }
    }
    EXPECT_EQ(games.Value("SELECT downpath FROM tGameList WHERE gid=1000"), "D:\\games\\game00000");
    EXPECT_EQ(New("vxgamemgr.db").Select("SELECT * FROM tSpeedLimit ORDER BY id"),
              Old().Select("SELECT * FROM tSpeedLimit ORDER BY id"));
    // A NULL gamma in the old table is expected to arrive as 100.
    EXPECT_EQ(New("vxservice.db").Select("SELECT * FROM tUserConfig ORDER BY gameid"),
              Old().Select("SELECT GID, resolution, colorbits, refresh, ifnull(gamma, 100) FROM tUserConfig ORDER BY GID"));
    EXPECT_EQ(Utf8(New("vxservice.db").Select("SELECT * FROM tGameConfig ORDER BY gameid")),
              Utf8(Old().Select("SELECT * FROM tGameConfig ORDER BY GID")));
    // The new tUserList has one more column, expected to be 0 for every user.
    EXPECT_EQ(New("vxpudisk.db").Select("SELECT * FROM tUserList ORDER BY username"),
              Old().Select("SELECT username, password, disksize, usedsize, createtime, lastlogin, status, memo, 0"
                           " FROM tUserList ORDER BY username"));
}

// Step 22 writes one icon file per game. Effect files are copied into geffect with their relative
// paths kept.
TEST_F(SampleRun, IconsAndEffectsAreFiles) {
    const fs::path icons = sample->clientFolder / "local_icon";
    DbBuilder iconDb(sample->oldIconDb);
    // The last row of a game wins; a row without data leaves an empty file.
    const Rows last = iconDb.Select(
        "SELECT ifnull(gid, 0) || '|' || ifnull(hex(data), '') FROM tIconList t"
        " WHERE id=(SELECT max(id) FROM tIconList u WHERE u.gid IS t.gid) ORDER BY 1");
    ASSERT_FALSE(last.empty());
    for (const std::string& row : last) {
        const std::string gid = row.substr(0, row.find('|'));
        EXPECT_EQ(Hex(testsupport::ReadFile(icons / (gid + ".ico"))), row.substr(row.find('|') + 1)) << gid;
    }
    // Game 1006's last row has no data, so its file exists but is empty.
    EXPECT_TRUE(fs::exists(icons / "1006.ico"));
    EXPECT_EQ(fs::file_size(icons / "1006.ico"), 0u);
    // results[21] is step 22, whose count equals the number of rows with data, duplicate rows of a
    // game included.
    EXPECT_EQ(std::to_string(results[21].count), iconDb.Value("SELECT count(*) FROM tIconList WHERE length(data)>0"));
    EXPECT_EQ(platform::GetProfileString(icons / "userdisk.ini", L"config", L"status", L""), L"0");

    const fs::path effects = sample->serverFolder / "geffect";
    int files = 0;
    // Every regular file under the old effects folder must have a byte-identical copy at the same
    // relative path; folders are not counted.
    for (const auto& entry : fs::recursive_directory_iterator(sample->oldEffects)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const fs::path copy = effects / fs::relative(entry.path(), sample->oldEffects);
        EXPECT_EQ(testsupport::ReadFile(copy), testsupport::ReadFile(entry.path())) << copy;
    }
    EXPECT_EQ(files, 5);
}

TEST_F(SampleRun, TheLoadModeMovesToTheNewIni) {
    const auto section = images::IniFile(sample->configFolder / "config.ini").GetSection(L"kdiskless");
    // The old load mode is carried over, while another key of the same section keeps its value.
    EXPECT_EQ(section->ReadInt(L"enableloadmode", -1), 2);
    EXPECT_EQ(section->ReadInt(L"bootport", -1), 69);
}

TEST_F(SampleRun, SecurityRulesKeepTheOperatorsAndCloudRules) {
    auto security = New("ksafe.db");
    // The new security options must be exactly these seven rows, ordered by name.
    EXPECT_EQ(security.Select("SELECT name, value FROM tOption ORDER BY name"),
              (Rows{"interdriveproeable|1", "proaprattackeable|1", "proproesseable|1", "stopconnectsipeable|0",
                    "stopdangerporteable|1", "stopillegalwineable|0", "stopnetattackeable|0"}));

    // Mirrors step 38: a fromwhere of 0 takes the row's updatetime.
    const std::string origin = "CASE WHEN fromwhere=0 THEN updatetime ELSE fromwhere END";
    // Mirrors the filter of the security table steps.
    const std::string kept = " WHERE fromwhere=0 OR fromwhere>10";
    Rows procprotect = OldSecurity().Select("SELECT id, processname, md5, " + origin + ", updatetime, enable FROM tProcprotect" + kept);
    // This row is already in the new database, so it is added to the expected rows.
    procprotect.push_back("9001|vxclient.exe|NULL|3|1538000000|1");  // shipped with the new version
    EXPECT_EQ(Sorted(Utf8(security.Select("SELECT id, processname, md5, fromwhere, updatetime, enable FROM tProcprotect"))),
              Sorted(Utf8(procprotect)));
    EXPECT_EQ(security.Select("SELECT * FROM tNetPort ORDER BY id"),
              OldSecurity().Select("SELECT id, port, protocol, " + origin + ", updatetime, enable FROM tNetPort" + kept + " ORDER BY id"));
    EXPECT_EQ(security.Select("SELECT id, popwindow, classname, fromwhere, updatetime FROM tPopWindowStop ORDER BY id"),
              OldSecurity().Select("SELECT id, title, classname, " + origin + ", updatetime FROM tundlg" + kept + " ORDER BY id"));
    EXPECT_EQ(security.Select("SELECT * FROM tIpAddressStop ORDER BY id"),
              OldSecurity().Select("SELECT id, ip, port, " + origin + ", updatetime FROM tIpAddressStop" + kept + " ORDER BY id"));
    EXPECT_EQ(Utf8(security.Select("SELECT * FROM tNetPro ORDER BY id")),
              Utf8(OldSecurity().Select("SELECT * FROM tNetPro ORDER BY id")));
    EXPECT_EQ(security.Select("SELECT * FROM tArpprotect ORDER BY id"),
              OldSecurity().Select("SELECT * FROM tArpprotect ORDER BY id"));
    // Both block lists move (both switches are 1), each in full although both number their
    // rules from 1; the rule the new version ships keeps its row.
    Rows blocked = OldSecurity().Select("SELECT processname, md5, " + origin + ", updatetime, NULL FROM tIlgprocessblack" + kept);
    // Both old lists go into tDriverStopBlack. The id column is left out because both lists number
    // their rules from 1, and the ids cannot be kept.
    for (const std::string& row :
         OldSecurity().Select("SELECT drivername, md5, " + origin + ", updatetime, NULL FROM tDriverStopBlack" + kept))
        blocked.push_back(row);
    blocked.push_back("badhook.sys|NULL|2|1538000000|" + text::WideToUtf8(L"内置"));
    EXPECT_EQ(Sorted(Utf8(security.Select("SELECT drivername, md5, fromwhere, updatetime, memo FROM tDriverStopBlack"))),
              Sorted(Utf8(blocked)));
    // The built-in rule keeps id 1, so the copied rules receive other ids.
    EXPECT_EQ(security.Value("SELECT id FROM tDriverStopBlack WHERE drivername='badhook.sys'"), "1");
}

TEST_F(SampleRun, DesktopTasksAndBreakPointsMove) {
    auto service = New("vxservice.db");
    // imageid passes through step 27's converter: "3|5" is stored as "3|1;5|1", and a task without
    // images is expected to hold 0.
    EXPECT_EQ(service.Select("SELECT taskid, imageid FROM tBootTask ORDER BY taskid"),
              (Rows{"12|3|1;5|1", "13|3|1", "14|3|1;5|1", "15|0", "16|0", "17|0"}));
    EXPECT_EQ(service.Select("SELECT taskid, name, type, command, param, runtime, enable, memo FROM tBootTask ORDER BY taskid"),
              Old().Select("SELECT TID, name, type, command, param, runtime, enable, memo FROM tBootTask ORDER BY TID"));
    EXPECT_EQ(service.Select("SELECT taskid, groupid FROM tTaskArea ORDER BY 1, 2"),
              Old().Select("SELECT TID, AID FROM tTaskArea ORDER BY 1, 2"));
    EXPECT_EQ(service.Select("SELECT * FROM tWallPaper ORDER BY id"), Old().Select("SELECT * FROM tWallPaper ORDER BY id"));
    EXPECT_EQ(service.Select("SELECT id, groupid FROM tWallPaperArea ORDER BY 1, 2"),
              Old().Select("SELECT id, AID FROM tWallPaperArea ORDER BY 1, 2"));
    EXPECT_EQ(Utf8(service.Select("SELECT * FROM tBreakPointPro ORDER BY id")),
              Utf8(Old().Select("SELECT * FROM tBreakPointPro ORDER BY id")));
    // results[22] is step 23, the shortcuts step; it must have copied at least one shortcut.
    EXPECT_GT(results[22].count, 0u);
    EXPECT_GT(std::stoi(service.Value("SELECT count(*) FROM tShortCutArea")), 0);
}

// Dropping tLocalDPnp fails step 19, and removing the old ksafe.db fails steps 29 to 37. RunSteps
// must still run all 46 steps.
TEST(SampleRunFailures, AFailedStepLeavesTheOthersToRun) {
    testsupport::TempDir dir;
    const auto sample = sample::WriteSampleInstallation(dir.path(), 1);
    DbBuilder(sample.oldDb).Exec("DROP TABLE tLocalDPnp;");
    fs::remove(sample.oldSecurityDb);

    plan::vxDatabaseProc plan;
    ASSERT_TRUE(plan.Open(text::PathToWide(sample.oldDb), text::PathToWide(sample.serverFolder)));
    ASSERT_TRUE(plan.Init());
    const auto results = plantest::RunSteps(plan);
    ASSERT_EQ(results.size(), 46u);

    // The missing old security file fails each of its steps with its name.
    const std::string missing = "Migration error: database[" + text::PathToUtf8(sample.oldSecurityDb) + "] not exists.";
    const std::map<size_t, std::string> failures = {
        {19, "Migration error: table[tLocalDPnp] not exists."},
        {29, missing}, {30, missing}, {31, missing}, {32, missing}, {33, missing},
        {34, missing}, {35, missing}, {36, missing}, {37, missing},
    };
    for (size_t i = 0; i < results.size(); ++i) {
        auto failure = failures.find(i + 1);
        // Every step not listed must succeed; a listed step must fail with exactly its message.
        EXPECT_EQ(results[i].ok, failure == failures.end()) << "step " << i + 1 << ": " << results[i].error;
        if (failure != failures.end()) {
            EXPECT_EQ(results[i].error, failure->second) << "step " << i + 1;
        }
    }
    // The old installation is never changed: the missing file stays missing.
    EXPECT_FALSE(fs::exists(sample.oldSecurityDb));
    // Steps after the failures did their work.
    EXPECT_EQ(DbBuilder(sample.configFolder / "vxservice.db").Value("SELECT count(*) FROM tUserConfig"),
              DbBuilder(sample.oldDb).Value("SELECT count(*) FROM tUserConfig"));
    // Every client has all three bits of 400 set, so the client fixes ran despite the failed
    // steps.
    EXPECT_EQ(DbBuilder(sample.configFolder / "vxdiskless.db").Value("SELECT count(*) FROM tPcBaseInfo WHERE pnpoption & 400 <> 400"), "0");
    EXPECT_TRUE(fs::exists(sample.serverFolder / "geffect" / "readme.txt"));
}

// The folder name includes Hangul, which code page 936 cannot encode. The run only succeeds if the
// paths reach the steps in UTF-8, and a game count confirms that step 8 read the old database.
TEST(SampleRunPaths, FolderNamesOutsideCodePage936Convert) {
    testsupport::TempDir dir;
    // Hangul has no code page 936 form: the steps must get the paths in UTF-8.
    const auto sample = sample::WriteSampleInstallation(dir.path() / text::WideToPath(L"\uB370\uC774\uD130 网吧"), 1);
    plan::vxDatabaseProc plan;
    ASSERT_TRUE(plan.Open(text::PathToWide(sample.oldDb), text::PathToWide(sample.serverFolder)));
    ASSERT_TRUE(plan.Init());
    const auto results = plantest::RunSteps(plan);
    for (size_t i = 0; i < results.size(); ++i) EXPECT_TRUE(results[i].ok) << "step " << i + 1 << ": " << results[i].error;
    EXPECT_EQ(DbBuilder(sample.configFolder / "vxgamemgr.db").Value("SELECT count(*) FROM tGameList WHERE gid<>90001"),
              std::to_string(sample.copiedGames));
}

}  // namespace
