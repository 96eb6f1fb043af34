#include <gtest/gtest.h>

#include <map>
#include <string>

#include "plan/GroupIds.h"
#include "tests/plan/PlanFixture.h"

namespace {

using plantest::Exec;
using plantest::Query;

class DesktopShow : public plantest::PlanFixture {
protected:
    void SetUp() override {
        Exec(NewDb("vxservice.db"),
             "CREATE TABLE tGroupConfigInfo(groupid TEXT PRIMARY KEY, netbar_name, netbar_fonttype, netbar_fontsize,"
             " netbar_fontblod, netbar_fontitalics, netbar_fontunderline, netbar_fontcolor, comname_enable,"
             " comname_prefixname, conname_suffixname, comname_dispdigital, comname_fonttype, comname_fontsize,"
             " comname_fontblod, comname_fontitalics, comname_fontunderline, comname_fontcolor, comip_prefix,"
             " comip_enable, comip_fonttype, comip_fontsize, comip_fontbold, comip_fontitalics, comip_fontunderline,"
             " comip_fontcolor);");
        OpenPlan();
    }
    void SetOptions(const std::map<std::string, std::string>& options) {
        for (const auto& [name, value] : options)
            Exec(OldDb("game15.db"), "INSERT INTO tOption VALUES('" + name + "','" + value + "');");
    }
};

TEST_F(DesktopShow, WritesTheRowOfTheDefaultGroup) {
    SetOptions({{"sclouddesktop", "1"}, {"sswcomname", "1"}, {"scomnameprefix", "PC"}, {"scomnamefontshape", "1|0|1"}});
    EXPECT_EQ(plan.WriteDesktopShow(), 1u);
    auto rows = Query(NewDb("vxservice.db"), "SELECT * FROM tGroupConfigInfo");
    ASSERT_EQ(rows.size(), 1u);
    const std::string yahei = "'Microsoft YaHei'", white = std::to_string(int(0xFFFFFFFF));
    const plantest::Rows expected = {{plan::kDefaultGroupId, "", yahei, "0", "1", "0", "1", white, "1", "PC", "", "0",
                                      yahei, "0", "1", "0", "1", white, "", "0", yahei, "0", "1", "0", "1", white}};
    EXPECT_EQ(rows, expected);
}

TEST_F(DesktopShow, FollowsTheOldOptions) {
    struct Case {
        const char* label;
        std::map<std::string, std::string> options;
        std::string select;  // columns of the expected row; empty: no row is written
        std::vector<std::string> expected;
    } cases[] = {
        {"no options", {}, "", {}},
        {"name display off", {{"sclouddesktop", "1"}, {"sswcomname", "0"}, {"scomnameprefix", "PC"}}, "", {}},
        {"cloud desktop off", {{"sclouddesktop", "0"}, {"sswcomname", "1"}}, "", {}},
        {"cloud desktop absent", {{"sswcomname", "1"}}, "", {}},
        {"two shape numbers",
         {{"sclouddesktop", "1"}, {"sswcomname", "1"}, {"scomnamefontshape", "1|1"}},
         "netbar_fontblod, comname_fontitalics, comip_fontunderline",
         {"0", "0", "0"}},
        {"shape with an empty piece",
         {{"SCloudDesktop", "2"}, {"SSWCOMNAME", "1"}, {"scomnamefontshape", "1||1"}},
         "comname_fontblod, comname_fontitalics, comname_fontunderline",
         {"1", "0", "1"}},
        {"texts, sizes and switches",
         {{"sclouddesktop", "1"}, {"sswcomname", "1"}, {"scomnamesurfix", "-x"}, {"scomnamefont", "SimSun"},
          {"scomnamedigitonly", "1"}, {"scomnamefontsize", "14"}, {"sswcomip", "1"}},
         "conname_suffixname, comip_fonttype, comname_fontsize, comname_dispdigital, comip_enable, comname_fontcolor",
         {"-x", "SimSun", "14", "1", "1", std::to_string(int(0xFFFFFFFF))}},
        {"colour made opaque",
         {{"sclouddesktop", "1"}, {"sswcomname", "1"}, {"scomnamefontcolor", "255"}},
         "netbar_fontcolor, comname_fontcolor, comip_fontcolor",
         {std::to_string(int(0xFF0000FF)), std::to_string(int(0xFF0000FF)), std::to_string(int(0xFF0000FF))}},
    };
    for (const auto& c : cases) {
        Exec(OldDb("game15.db"), "DELETE FROM tOption;");
        Exec(NewDb("vxservice.db"), "DELETE FROM tGroupConfigInfo;");
        SetOptions(c.options);
        EXPECT_EQ(plan.WriteDesktopShow(), c.select.empty() ? 0u : 1u) << c.label;
        if (c.select.empty()) {
            EXPECT_TRUE(Query(NewDb("vxservice.db"), "SELECT * FROM tGroupConfigInfo").empty()) << c.label;
        } else {
            EXPECT_EQ(Query(NewDb("vxservice.db"), "SELECT " + c.select + " FROM tGroupConfigInfo"),
                      plantest::Rows{c.expected})
                << c.label;
        }
    }
}

TEST_F(DesktopShow, ReplacesAnExistingRow) {
    SetOptions({{"sclouddesktop", "1"}, {"sswcomname", "1"}});
    Exec(NewDb("vxservice.db"), std::string("INSERT INTO tGroupConfigInfo(groupid, comname_prefixname) VALUES('") +
                                    plan::kDefaultGroupId + "','old');");
    EXPECT_EQ(plan.WriteDesktopShow(), 1u);
    EXPECT_EQ(Query(NewDb("vxservice.db"), "SELECT comname_prefixname FROM tGroupConfigInfo"), plantest::Rows{{""}});
}

}  // namespace
