/*
 * Checks the plan's option fix-up calls one at a time on small hand-built databases and config.ini
 * files, without running the step list. SetUp fills the old tOption and creates the new client
 * table before OpenPlan. Each table-driven test resets the rows or files it reads before every
 * case, so no case sees another's leftovers. The database calls are judged by the count they
 * return and the rows they leave; ConvertLoadMode is judged by its count and the bytes of the new
 * config.ini.
 */
#include <gtest/gtest.h>

#include <string>

#include "images/IniFile.h"
#include "sqlite/CppSQLite3Exception.h"
#include "tests/plan/PlanFixture.h"
#include "tests/support/TempDir.h"

namespace {

using plantest::Rows;

class OptionFixups : public plantest::PlanFixture {
protected:
    void SetUp() override {
        // The keys are spelled in mixed case, one value is NULL, and one key holds a quote
        // (written as '' in SQL), so each edge of ReadOldOption has a row.
        game15.Exec(
             "INSERT INTO tOption VALUES('hdmiforbidden','1'),('DisplayPnpEnable','2'),('usbpnpenable',NULL),"
             "('o''brien','5');");
        vxdiskless.Exec("CREATE TABLE tPcBaseInfo(name TEXT PRIMARY KEY, pnpoption INTEGER);");
        OpenPlan();
    }
};

// A key stored as DisplayPnpEnable is found by "displaypnpenable", and a NULL value reads as 0; a
// key with no row throws instead of returning a default.
TEST_F(OptionFixups, ReadOldOptionFindsTheKeyIgnoringCase) {
    EXPECT_EQ(plan.ReadOldOption("hdmiforbidden"), 1);
    EXPECT_EQ(plan.ReadOldOption("displaypnpenable"), 2);
    EXPECT_EQ(plan.ReadOldOption("usbpnpenable"), 0);
    // The key is bound, so a quote in it is just a character.
    EXPECT_EQ(plan.ReadOldOption("o'brien"), 5);
    try {
        plan.ReadOldOption("absent");
        ADD_FAILURE() << "no exception";
    } catch (const sqlite::CppSQLite3Exception& e) {
        EXPECT_STREQ(e.message(), "CPPSQLITE_ERROR[1000]: Invalid scalar query");
    }
}

// Every case recreates both clients with the same starting pnpoption, and SELECT DISTINCT must
// give one value, so both rows changed alike. Worked case: 0xFFF is 4095; clearing 128 gives 3967,
// which is 0xF7F. On -1 every bit is set, so clearing 256 gives -257 and setting 16 leaves -1.
TEST_F(OptionFixups, SetPnpOptionBitChangesEveryClient) {
    struct Case {
        std::uint32_t bit;
        bool set;
        int before;
        int after;
    } cases[] = {
        {128, true, 0, 128},   {128, true, 128, 128},  {128, false, 0xFFF, 0xF7F}, {128, false, 1, 1},
        {256, true, 16, 272},  {16, false, 272, 256},  {16, true, -1, -1},         {256, false, -1, -257},
    };
    for (const auto& c : cases) {
        vxdiskless.Exec("DELETE FROM tPcBaseInfo; INSERT INTO tPcBaseInfo VALUES('pc1'," + std::to_string(c.before) +
                        "),('pc2'," + std::to_string(c.before) + ");");
        // The result is 2 even where the value does not change (setting 128 on 128), so it counts
        // the rows updated, not the rows whose value differed.
        EXPECT_EQ(plan.SetPnpOptionBit(c.bit, c.set), 2u) << c.bit << " " << c.set << " " << c.before;
        EXPECT_EQ(vxdiskless.Select("SELECT DISTINCT pnpoption FROM tPcBaseInfo"), Rows{std::to_string(c.after)})
            << c.bit << " " << c.set << " " << c.before;
    }
}

// The password is cleared, with a count of 1, only when a MeAbleLogin row exists and its value is
// integer 0, NULL or the text '0'. It is kept when the row is missing, or holds 1 or '7'.
TEST_F(OptionFixups, ClearConsolePasswordUnlessConsoleLoginIsOn) {
    struct Case {
        // Each loginRow is pasted into the INSERT as SQL, so "1" is an integer and "'7'" is text.
        const char* loginRow;  // SQL value of meablelogin; null: no row
        std::uint32_t count;
        const char* password;
    } cases[] = {
        {nullptr, 0, "secret"}, {"1", 0, "secret"}, {"'7'", 0, "secret"}, {"0", 1, ""},
        {"NULL", 1, ""},        {"'0'", 1, ""},
    };
    for (const auto& c : cases) {
        std::string sql = "DELETE FROM tOption; INSERT INTO tOption VALUES('kconsoleloginpassword','secret');";
        if (c.loginRow) sql += std::string("INSERT INTO tOption VALUES('MeAbleLogin',") + c.loginRow + ");";
        vxservice.Exec(sql);
        const char* label = c.loginRow ? c.loginRow : "(no row)";
        EXPECT_EQ(plan.ClearConsolePassword(), c.count) << label;
        EXPECT_EQ(vxservice.Select("SELECT value FROM tOption WHERE name='kconsoleloginpassword'"), Rows{c.password})
            << label;
    }
}

// The old [vdisk] enableloadmode is read ignoring the case of section and key and with spaces
// around '=' trimmed. It is copied only when present and not -1, and only from that section. When
// nothing is copied the result is 0 and no new file appears.
TEST_F(OptionFixups, ConvertLoadModeCarriesTheIniValue) {
    struct Case {
        const char* oldIni;  // null: no old config.ini
        std::uint32_t result;
        int newValue;  // [kdiskless] enableloadmode of the new config.ini; -1: no new file
    } cases[] = {
        {"[vdisk]\r\nenableloadmode=2\r\n", 1, 2},
        {"[VDISK]\r\nEnableLoadMode = 0\r\n", 1, 0},
        {"[vdisk]\r\nother=2\r\n", 0, -1},
        {"[vdisk]\r\nenableloadmode=-1\r\n", 0, -1},
        {"[kdiskless]\r\nenableloadmode=2\r\n", 0, -1},
        {nullptr, 0, -1},
    };
    for (const auto& c : cases) {
        // Both files are removed first, so a new config.ini existing afterwards shows that this
        // case wrote one.
        std::filesystem::remove(oldData / "config.ini");
        std::filesystem::remove(newData / "config.ini");
        if (c.oldIni) testsupport::WriteFile(oldData / "config.ini", c.oldIni);
        const char* label = c.oldIni ? c.oldIni : "(no file)";
        EXPECT_EQ(plan.ConvertLoadMode(), c.result) << label;
        EXPECT_EQ(std::filesystem::exists(newData / "config.ini"), c.newValue != -1) << label;
        // When the new file is absent, the test relies on IniFile still giving a section whose
        // ReadInt returns the -1 default.
        EXPECT_EQ(images::IniFile(newData / "config.ini").GetSection(L"kdiskless")->ReadInt(L"enableloadmode", -1),
                  c.newValue)
            << label;
    }
}

TEST_F(OptionFixups, ConvertLoadModeKeepsTheRestOfTheNewIni) {
    // Here the new file exists: the key is rewritten in place, and the comment line, the other key
    // and the LF line ends are left as they were.
    testsupport::WriteFile(oldData / "config.ini", "[vdisk]\nenableloadmode=3\n");
    testsupport::WriteFile(newData / "config.ini", "; kept\n[kdiskless]\nenableloadmode=1\nport=9\n");
    EXPECT_EQ(plan.ConvertLoadMode(), 1u);
    EXPECT_EQ(testsupport::ReadFile(newData / "config.ini"), "; kept\n[kdiskless]\nenableloadmode=3\nport=9\n");
}

// config.ini files that Windows saved as Unicode: the old one is read, and the key is
// appended to the new one as UTF-16, the file's own encoding.
TEST_F(OptionFixups, ConvertLoadModeReadsAndWritesUtf16ConfigIni) {
    // Builds UTF-16LE bytes: the FF FE byte order mark, then each code unit low byte first, so '['
    // (0x5B) becomes 5B 00.
    auto utf16 = [](const std::u16string& text) {
        std::string bytes = "\xFF\xFE";
        for (char16_t u : text) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        return bytes;
    };
    testsupport::WriteFile(oldData / "config.ini", utf16(u"[vdisk]\r\nenableloadmode='2'\r\n"));
    testsupport::WriteFile(newData / "config.ini", utf16(u"; \u670D\u52A1\r\n[kdiskless]\r\nport=9\r\n"));
    // The old value '2' carries quotes yet reads as 2. The new [kdiskless] has no enableloadmode,
    // so the key is added after port=9 with a CRLF end.
    EXPECT_EQ(plan.ConvertLoadMode(), 1u);
    EXPECT_EQ(testsupport::ReadFile(newData / "config.ini"),
              utf16(u"; \u670D\u52A1\r\n[kdiskless]\r\nport=9\r\nenableloadmode=2\r\n"));
}

}  // namespace
