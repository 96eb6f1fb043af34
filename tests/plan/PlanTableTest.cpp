/*
 * Opens the plan on the fixture's folders and calls Init, then inspects the 46 steps Init builds
 * without running any of them. Kind, Describe and Map turn a step into short text that the tables
 * compare. That text covers the step's class, the files and tables it moves between, its row
 * filter, column renames, fallbacks, converters, fixed SQL and how the option keys are split among
 * the option steps. At fetches a step by its 1-based number as the concrete type a test expects.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "migration/DBMigrFunctor.h"
#include "migration/DBMigrOption.h"
#include "migration/DBMigrSQL.h"
#include "migration/DBMigrTable.h"
#include "migration/DBMigr_Shortcuts.h"
#include "tests/plan/OptionKeys.h"
#include "tests/plan/PlanFixture.h"

namespace {

using migration::IDBMigration;

// The casts are tried in this order and the first match wins; a step of none of these classes is
// shown as "?".
std::string Kind(const IDBMigration& step) {
    if (dynamic_cast<const migration::DBMigrOption*>(&step)) return "Option";
    if (dynamic_cast<const migration::DBMigrTable*>(&step)) return "Table";
    if (dynamic_cast<const migration::DBMigrSQL*>(&step)) return "SQL";
    if (dynamic_cast<const migration::DBMigrFunctor*>(&step)) return "Functor";
    if (dynamic_cast<const migration::DBMigr_Shortcuts*>(&step)) return "Shortcuts";
    return "?";
}

// An empty path stays empty, which gives steps without files descriptions such as "Functor > >".
std::string FileName(const std::string& path) { return path.empty() ? "" : std::filesystem::path(path).filename().string(); }

// "kind old-file>new-file old-table>new-table": the files are those of dbPaths; a file of
// the old folder is marked "old:".
std::string Describe(const IDBMigration& step, const std::string& oldFolder) {
    // rfind with position 0 is a prefix test: oldData/game15.db gives "old:game15.db", while
    // server/config/vxservice.db gives just "vxservice.db".
    auto side = [&](const std::string& path) {
        return (!path.empty() && path.rfind(oldFolder, 0) == 0 ? "old:" : "") + FileName(path);
    };
    // Example: "Table old:game15.db>vxservice.db tPcArea>tGroup"; a step without tables ends in
    // ">".
    return Kind(step) + " " + side(step.dbPaths.first) + ">" + side(step.dbPaths.second) + " " + step.tables.first +
           ">" + step.tables.second;
}

std::string Map(const migration::FieldMap& map) {
    std::string text;
    // Pairs are joined in the map's own iteration order, e.g. "gsvrpath>downpath,svrver>downver";
    // an empty map gives "".
    for (const auto& [from, to] : map) text += (text.empty() ? "" : ",") + from + ">" + to;
    return text;
}

class PlanTable : public plantest::PlanFixture {
protected:
    // Asserting the count here lets every test index steps 1 to 46 without bounds checks of its
    // own.
    void SetUp() override {
        OpenPlan();
        ASSERT_TRUE(plan.Init());
        ASSERT_EQ(plan.steps().size(), 46u);
    }
    template <typename Step>
    std::shared_ptr<Step> At(size_t number) const {
        // at() throws for a number past the list. A step of another type casts to null; that
        // failure is recorded, and callers skip the null.
        auto step = std::dynamic_pointer_cast<Step>(plan.steps().at(number - 1));
        EXPECT_TRUE(step) << "step " << number;
        return step;
    }
};

// Rows are in step order, with step 1 first; a blank name means Init gives that step none.
TEST_F(PlanTable, HoldsTheStepsInTheirOrder) {
    struct Row {
        const char* name;
        const char* description;
    } rows[] = {
        {"主服务设置", "Option old:game15.db>vxservice.db tOption>tOption"},
        {"账号信息", "Option old:game15.db>vxservice.db tOption>tOption"},
        {"游戏选项", "Option old:game15.db>vxgamemgr.db tOption>tOption"},
        {"无盘选项", "Option old:game15.db>vxdiskless.db tOption>tOption"},
        {"个人磁盘设置", "Option old:game15.db>vxpudisk.db tOption>tOption"},
        {"个人磁盘用户", "Table old:game15.db>vxpudisk.db tUserList>tUserList"},
        {"下载限速", "Table old:game15.db>vxgamemgr.db tSpeedLimit>tSpeedLimit"},
        {"游戏列表", "Table old:game15.db>vxgamemgr.db tGameList>tGameList"},
        {"客户机分组定义", "Table old:game15.db>vxservice.db tPcArea>tGroup"},
        {"客户机分组设置", "Table old:game15.db>vxservice.db tPcBaseInfo>tClientGroup"},
        {"客户机设置", "Table old:game15.db>vxdiskless.db tPcBaseInfo>tPcBaseInfo"},
        {"", "SQL >vxdiskless.db >"},
        {"客户机音量", "SQL >vxdiskless.db >"},
        {"默认分组", "SQL >vxservice.db >"},
        {"服务器列表", "Table old:game15.db>vxservice.db tServer>tServer"},
        {"服务器磁盘", "Table old:game15.db>vxservice.db tDiskMgr>tServerDiskMng"},
        {"服务器网卡", "Table old:game15.db>vxservice.db tIpMgr>tServerIpMng"},
        {"服务器缓存", "Functor > >"},
        {"显卡ＰＮＰ", "Table old:game15.db>vxdiskless.db tLocalDPnp>tLocalDPnp"},
        {"游戏效果", "Table old:game15.db>vxservice.db tUserConfig>tUserConfig"},
        {"客户机效果", "Table old:game15.db>vxservice.db tGameConfig>tGameConfig"},
        {"游戏图标", "Functor > >"},
        {"快捷方式", "Shortcuts old:game15.db>vxservice.db >"},
        {"桌面壁纸", "Table old:game15.db>vxservice.db tWallPaper>tWallPaper"},
        {"", "Table old:game15.db>vxservice.db tWallPaperArea>tWallPaperArea"},
        {"桌面秀", "Functor > >"},
        {"开机任务", "Table old:game15.db>vxservice.db tBootTask>tBootTask"},
        {"", "Table old:game15.db>vxservice.db tTaskArea>tTaskArea"},
        {"", "Functor > >"},
        {"重要进程保护", "Table old:ksafe.db>ksafe.db tProcprotect>tProcprotect"},
        {"连接数限制", "Table old:ksafe.db>ksafe.db tNetPro>tNetPro"},
        {"ＡＲＰ攻击防护", "Table old:ksafe.db>ksafe.db tArpprotect>tArpprotect"},
        {"端口防护", "Table old:ksafe.db>ksafe.db tNetPort>tNetPort"},
        {"窗口拦截", "Table old:ksafe.db>ksafe.db tundlg>tPopWindowStop"},
        {"目标ＩＰ拦截", "Table old:ksafe.db>ksafe.db tIpAddressStop>tIpAddressStop"},
        {"进程拦截", "Table old:ksafe.db>ksafe.db tIlgprocessblack>tDriverStopBlack"},
        {"驱动拦截", "Table old:ksafe.db>ksafe.db tDriverStopBlack>tDriverStopBlack"},
        {"", "SQL >ksafe.db >"},
        {"", "Table old:game15.db>vxservice.db tBreakPointPro>tBreakPointPro"},
        {"", "Functor > >"},
        {"", "Functor > >"},
        {"", "Functor > >"},
        {"", "Functor > >"},
        {"", "Functor > >"},
        {"", "Functor > >"},
        {"", "Functor > >"},
    };
    // The old folder's text is the prefix Describe uses to mark old files, including ksafe.db,
    // which also sits beside game15.db.
    const std::string oldFolder = oldData.string();
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(plan.steps()[i]->name, rows[i].name) << "step " << i + 1;
        EXPECT_EQ(Describe(*plan.steps()[i], oldFolder), rows[i].description) << "step " << i + 1;
    }
}

// Each row gives a step's WHERE text, its renames (old>new), and its fallbacks (column>column2).
// SampleRunTest shows the fallback column is used when the first is empty.
TEST_F(PlanTable, TableStepsCarryTheirFiltersRenamesAndFallbacks) {
    struct Row {
        size_t number;
        const char* where;
        const char* renames;
        const char* fallbacks;
    } rows[] = {
        {6, "", "", ""},
        {7, "", "", ""},
        {8, "idcdelete=0 AND svrver>0 AND gsvrpath<>'' ", "gsvrpath>downpath,svrver>downver",
         "gparameter>gparameter2,gprogress>gprogress2,grungame>grungame2"},
        {9, "(aid NOT IN ('{0191103D-19D8-4F13-A647-BCD04DF9DE35}','{2579245B-7E08-46e2-9A66-24D3FBCC2829}'))",
         "AID>id", ""},
        {10, "", "AID>groupid,MACHINE>name", ""},
        {11, "", "writebacksize>cachesize", ""},
        {15, "main=1", "cpu>cputype,os>osver,softversion>serverver", ""},
        {16, "server IN (SELECT server FROM tServer WHERE main=1)", "diskdriver>drive,disktype>type", ""},
        {17, "server IN (SELECT server FROM tServer WHERE main=1)", "enabled>enable", ""},
        {19, "", "", ""},
        {20, "", "GID>gameid", ""},
        {21, "", "GID>gameid", ""},
        {24, "", "", ""},
        {25, "", "AID>groupid", ""},
        {27, "", "TID>taskid", ""},
        {28, "", "AID>groupid,TID>taskid", ""},
        {30, "fromwhere=0 OR fromwhere>10", "", ""},
        {31, "", "", ""},
        {32, "", "", ""},
        {33, "fromwhere=0 OR fromwhere>10", "", ""},
        {34, "fromwhere=0 OR fromwhere>10", "title>popwindow", ""},
        {35, "fromwhere=0 OR fromwhere>10", "", ""},
        {36,
         "(0<>(SELECT COUNT(1) FROM toption WHERE name='processstopeable' AND value=1)) AND (fromwhere=0 OR "
         "fromwhere>10)",
         "processname>drivername", ""},
        {37,
         "(0<>(SELECT COUNT(1) FROM toption WHERE name='driverstopeable' AND value=1)) AND (fromwhere=0 OR "
         "fromwhere>10)",
         "", ""},
        {39, "", "", ""},
    };
    for (const auto& row : rows) {
        auto step = At<migration::DBMigrTable>(row.number);
        // A step of the wrong type was already reported by At, so the row is skipped instead of
        // dereferencing null.
        if (!step) continue;
        EXPECT_EQ(step->where, row.where) << "step " << row.number;
        EXPECT_EQ(Map(step->fieldMap), row.renames) << "step " << row.number;
        EXPECT_EQ(Map(step->fallbackMap), row.fallbacks) << "step " << row.number;
        // Only step 27 converts a value: its imageid converter turns "3|5" into "3|1;5|1", giving
        // each id "|1" and joining them with ';'.
        const bool convertsImages = row.number == 27;
        EXPECT_EQ(step->converters.size(), convertsImages ? 1u : 0u) << "step " << row.number;
        if (convertsImages) {
            EXPECT_EQ(step->converters.at("imageid")("3|5"), "3|1;5|1");
        }
    }
}

// The SQL is compared byte for byte, so even the double space in step 14's text must match.
TEST_F(PlanTable, SqlStepsRunTheirFixedTexts) {
    struct Row {
        size_t number;
        const char* sql;
    } rows[] = {
        {12, "UPDATE tPcBaseInfo SET configid0=1 WHERE configid0<1;UPDATE tPcBaseInfo SET configid1=1 WHERE "
             "imageid1>0 AND configid1<1;UPDATE tPcBaseInfo SET configid2=1 WHERE imageid2>0 AND configid2<1;UPDATE "
             "tPcBaseInfo SET configid3=1 WHERE imageid3>0 AND configid3<1;"},
        {13, "UPDATE tPcBaseInfo SET vol=100 WHERE vol<=0;"},
        {14, "UPDATE tClientGroup SET groupid='{0191103D-19D8-4F13-A647-BCD04DF9DE35}'  WHERE "
             "groupid='{2579245B-7E08-46e2-9A66-24D3FBCC2829}';"},
        {38, "UPDATE tProcprotect SET fromwhere=[updatetime] WHERE fromwhere=0;UPDATE tNetPort SET "
             "fromwhere=[updatetime] WHERE fromwhere=0;UPDATE tPopWindowStop SET fromwhere=[updatetime] WHERE "
             "fromwhere=0;UPDATE tIpAddressStop SET fromwhere=[updatetime] WHERE fromwhere=0;UPDATE tDriverStopBlack "
             "SET fromwhere=[updatetime] WHERE fromwhere=0;"},
    };
    for (const auto& row : rows) {
        auto step = At<migration::DBMigrSQL>(row.number);
        if (step) {
            EXPECT_EQ(step->sql, row.sql) << "step " << row.number;
        }
    }
}

// The handled set is the union of the four key sets, minus the two shutdown keys, plus
// mmountdiskatboot. That is 2 + 13 + 14 + 7 = 36, minus 2, plus 1 = 35.
TEST_F(PlanTable, OptionStepsSplitTheKeys) {
    using Keys = migration::NoCaseSet;
    const Keys& account = plantest::kAccountKeys;
    const Keys& game = plantest::kGameKeys;
    const Keys& diskless = plantest::kDisklessKeys;
    const Keys& personal = plantest::kPersonalDiskKeys;
    const Keys none;
    Keys handled;
    for (const Keys* keys : {&account, &game, &diskless, &personal}) handled.insert(keys->begin(), keys->end());
    handled.erase("forcedshutdown");
    handled.erase("shutdownenable");
    handled.insert("mmountdiskatboot");
    EXPECT_EQ(plan.handledOptionKeys(), handled);
    EXPECT_EQ(plan.handledOptionKeys().size(), 35u);

    struct Row {
        size_t number;
        const Keys& include;
        const Keys& exclude;
    } rows[] = {{1, none, handled}, {2, account, none}, {3, game, none}, {4, diskless, none}, {5, personal, none}};
    for (const auto& row : rows) {
        auto step = At<migration::DBMigrOption>(row.number);
        if (!step) continue;
        EXPECT_EQ(step->includeKeys, row.include) << "step " << row.number;
        EXPECT_EQ(step->excludeKeys, row.exclude) << "step " << row.number;
        // Only step 2 rewrites a value.
        EXPECT_EQ(step->converters.size(), row.number == 2 ? 1u : 0u) << "step " << row.number;
    }
    // The converter is found under the spelling "UUPASSWORD" and turns "abc" into a 32-digit
    // lowercase hex digest.
    EXPECT_EQ(At<migration::DBMigrOption>(2)->converters.at("UUPASSWORD")("abc"), "9098b617171e5464c43a69093fed6963");
}

}  // namespace
