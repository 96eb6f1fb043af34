/*
 * Checks how the plan turns the old desktop options in game15's tOption into a single
 * tGroupConfigInfo row in vxservice for the default group. The fixture creates the target table
 * and then opens the plan. Each test fills tOption, calls WriteDesktopShow, and compares the
 * returned row count and the stored columns. The column names, spelling included, are the ones the
 * writer fills.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "plan/GroupIds.h"
#include "tests/plan/PlanFixture.h"

namespace {

using plantest::Rows;

class DesktopShow : public plantest::PlanFixture {
protected:
    void SetUp() override {
        vxservice.Exec(
             "CREATE TABLE tGroupConfigInfo(groupid TEXT PRIMARY KEY, netbar_name, netbar_fonttype, netbar_fontsize,"
             " netbar_fontblod, netbar_fontitalics, netbar_fontunderline, netbar_fontcolor, comname_enable,"
             " comname_prefixname, conname_suffixname, comname_dispdigital, comname_fonttype, comname_fontsize,"
             " comname_fontblod, comname_fontitalics, comname_fontunderline, comname_fontcolor, comip_prefix,"
             " comip_enable, comip_fonttype, comip_fontsize, comip_fontbold, comip_fontitalics, comip_fontunderline,"
             " comip_fontcolor);");
        OpenPlan();
    }
    // Names and values are spliced into the SQL text, so neither may contain a single quote.
    void SetOptions(const std::map<std::string, std::string>& options) {
        for (const auto& [name, value] : options)
            game15.Exec("INSERT INTO tOption VALUES('" + name + "','" + value + "');");
    }
};

TEST_F(DesktopShow, WritesTheRowOfTheDefaultGroup) {
    SetOptions({{"sclouddesktop", "1"}, {"sswcomname", "1"}, {"scomnameprefix", "PC"}, {"scomnamefontshape", "1|0|1"}});
    EXPECT_EQ(plan.WriteDesktopShow(), 1u);
    // The font part shared by the three column groups: a separator, then the font name stored with
    // its quotes, size 0, the shape 1|0|1 read as bold, italic and underline, and the colour
    // 0xFFFFFFFF stored as the signed int -1.
    const std::string font = "|'Microsoft YaHei'|0|1|0|1|" + std::to_string(int(0xFFFFFFFF));
    // The row in table order: group id, empty netbar name, font; comname enabled 1, prefix PC,
    // empty suffix, digit-only 0, font; empty ip prefix, ip display 0, font; 26 columns in all.
    EXPECT_EQ(vxservice.Select("SELECT * FROM tGroupConfigInfo"),
              Rows{std::string(plan::kDefaultGroupId) + "|" + font + "|1|PC||0" + font + "||0" + font});
}

TEST_F(DesktopShow, FollowsTheOldOptions) {
    struct Case {
        const char* label;
        std::map<std::string, std::string> options;
        std::string select;  // columns of the expected row; empty: no row is written
        std::string expected;
    } cases[] = {
        {"no options", {}, "", ""},
        {"name display off", {{"sclouddesktop", "1"}, {"sswcomname", "0"}, {"scomnameprefix", "PC"}}, "", ""},
        {"cloud desktop off", {{"sclouddesktop", "0"}, {"sswcomname", "1"}}, "", ""},
        {"cloud desktop absent", {{"sswcomname", "1"}}, "", ""},
        {"two shape numbers",
         {{"sclouddesktop", "1"}, {"sswcomname", "1"}, {"scomnamefontshape", "1|1"}},
         "netbar_fontblod, comname_fontitalics, comip_fontunderline",
         "0|0|0"},
        {"shape with an empty piece",
         {{"SCloudDesktop", "2"}, {"SSWCOMNAME", "1"}, {"scomnamefontshape", "1||1"}},
         "comname_fontblod, comname_fontitalics, comname_fontunderline",
         "1|0|1"},
        {"texts, sizes and switches",
         {{"sclouddesktop", "1"}, {"sswcomname", "1"}, {"scomnamesurfix", "-x"}, {"scomnamefont", "SimSun"},
          {"scomnamedigitonly", "1"}, {"scomnamefontsize", "14"}, {"sswcomip", "1"}},
         "conname_suffixname, comip_fonttype, comname_fontsize, comname_dispdigital, comip_enable, comname_fontcolor",
         "-x|SimSun|14|1|1|" + std::to_string(int(0xFFFFFFFF))},
        {"colour made opaque",
         {{"sclouddesktop", "1"}, {"sswcomname", "1"}, {"scomnamefontcolor", "255"}},
         "netbar_fontcolor, comname_fontcolor, comip_fontcolor",
         std::to_string(int(0xFF0000FF)) + "|" + std::to_string(int(0xFF0000FF)) + "|" +
             std::to_string(int(0xFF0000FF))},
    };
    // Worked cases: the two-piece shape '1|1' leaves all three flags 0, while '1||1' reads its
    // empty piece as 0 to give 1|0|1. Colour 255 is 0x000000FF and gains the alpha byte to become
    // 0xFF0000FF in all three colour columns. The comname font name also fills comip_fonttype.
    for (const auto& c : cases) {
        // Both tables are emptied for each case, so one case's options or row cannot carry into
        // the next.
        game15.Exec("DELETE FROM tOption;");
        vxservice.Exec("DELETE FROM tGroupConfigInfo;");
        SetOptions(c.options);
        // A row is written, and 1 returned, only when sclouddesktop is present and not 0 ('2'
        // counts) and sswcomname is 1. Option names match without regard to case, as the
        // capitalised case shows.
        EXPECT_EQ(plan.WriteDesktopShow(), c.select.empty() ? 0u : 1u) << c.label;
        if (c.select.empty()) {
            EXPECT_EQ(vxservice.Select("SELECT * FROM tGroupConfigInfo"), Rows{}) << c.label;
        } else {
            EXPECT_EQ(vxservice.Select("SELECT " + c.select + " FROM tGroupConfigInfo"), Rows{c.expected})
                << c.label;
        }
    }
}

TEST_F(DesktopShow, ReplacesAnExistingRow) {
    SetOptions({{"sclouddesktop", "1"}, {"sswcomname", "1"}});
    vxservice.Exec(std::string("INSERT INTO tGroupConfigInfo(groupid, comname_prefixname) VALUES('") +
                   plan::kDefaultGroupId + "','old');");
    EXPECT_EQ(plan.WriteDesktopShow(), 1u);
    // One row remains and its prefix is now empty, so the old row is replaced whole rather than
    // merged with the new values.
    EXPECT_EQ(vxservice.Select("SELECT comname_prefixname FROM tGroupConfigInfo"), Rows{""});
}

TEST_F(DesktopShow, ReplacesTheGroupRowUnderTheSpellingTheTableHolds) {
    SetOptions({{"sclouddesktop", "1"}, {"sswcomname", "1"}});
    const std::string lower = "{2579245b-7e08-46e2-9a66-24d3fbcc2829}";
    vxservice.Exec("INSERT INTO tGroupConfigInfo(groupid, comname_prefixname) VALUES('" + lower + "','old');");
    EXPECT_EQ(plan.WriteDesktopShow(), 1u);
    // The existing row keeps its lowercase id and no second row appears, so the default group's
    // row is found whatever case the table spells its id in.
    EXPECT_EQ(vxservice.Select("SELECT groupid, comname_prefixname FROM tGroupConfigInfo"), Rows{lower + "|"});
}

TEST_F(DesktopShow, OldTextsAreStoredAsUtf8) {
    // 传奇 in code page 936 as the prefix, 81 20 (neither encoding) as the suffix.
    game15.Exec("INSERT INTO tOption VALUES('sclouddesktop','1'),('sswcomname','1'),"
                "('scomnameprefix',CAST(X'B4ABC6E6' AS TEXT)),('scomnamesurfix',CAST(X'8120' AS TEXT));");
    EXPECT_EQ(plan.WriteDesktopShow(), 1u);
    // The prefix comes out converted to UTF-8, while the suffix, valid in neither encoding, is
    // stored byte for byte.
    EXPECT_EQ(vxservice.Select("SELECT hex(comname_prefixname), hex(conname_suffixname) FROM tGroupConfigInfo"),
              Rows{"E4BCA0E5A587|8120"});
}

}  // namespace
