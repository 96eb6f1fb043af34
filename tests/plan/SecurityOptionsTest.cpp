/*
 * Checks that plan::MigrateSecurityOptions reads the old ksafe.db tOption and writes seven renamed
 * switches into the new one. Each test seeds the old table, runs the migration on both paths and
 * compares the new table as name|value rows. Together they cover case-blind names, merged
 * switches, empty input and missing input.
 */
#include <gtest/gtest.h>

#include <string>

#include "plan/SecurityOptions.h"
#include "sqlite/CppSQLite3Exception.h"
#include "tests/support/DbBuilder.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::DbBuilder;
using testsupport::Rows;

class SecurityOptions : public testing::Test {
protected:
    SecurityOptions() : oldDb(dir / "old" / "ksafe.db"), newDb(dir / "new" / "ksafe.db") {
        // Tests create the old table themselves, or leave it out so that the migration fails.
        newDb.Exec("CREATE TABLE tOption(name TEXT PRIMARY KEY, value INTEGER);");
    }
    std::uint32_t Migrate() { return plan::MigrateSecurityOptions({oldDb.path(), newDb.path()}); }

    // Declared before the builders, and members initialize in declaration order, so the folder
    // exists before they place their files in it.
    testsupport::TempDir dir;
    DbBuilder oldDb;
    DbBuilder newDb;
};

TEST_F(SecurityOptions, RenamesTheSwitchesAndMergesTheBlockSwitches) {
    struct Case {
        const char* label;
        const char* oldRows;  // VALUES of the old tOption
        Rows expected;        // the new tOption, by name
    } cases[] = {
        {"spread values",
         "('processsproeable',1),('undlgeable',0),('processstopeable',0),('driverstopeable',2)",
         {"interdriveproeable|2", "proaprattackeable|0", "proproesseable|1", "stopconnectsipeable|0",
          "stopdangerporteable|0", "stopillegalwineable|0", "stopnetattackeable|0"}},
        {"mixed case, NULL and text values",
         "('ProcessSProeable',1),('ARPPROEABLE',NULL),('ipstopeable','3'),('netporteable','x'),"
         "('NetProEable',1),('processstopeable',1),('DriverStopEable',4)",
         {"interdriveproeable|5", "proaprattackeable|0", "proproesseable|1", "stopconnectsipeable|3",
          "stopdangerporteable|0", "stopillegalwineable|0", "stopnetattackeable|1"}},
        {"the first of a name read twice wins",
         "('undlgeable',1),('UNDLGEABLE',0)",
         {"interdriveproeable|0", "proaprattackeable|0", "proproesseable|0", "stopconnectsipeable|0",
          "stopdangerporteable|0", "stopillegalwineable|1", "stopnetattackeable|0"}},
    };
    for (const auto& c : cases) {
        // The old value column has no type, so NULL and text values stay exactly as written.
        oldDb.Exec(std::string("DROP TABLE IF EXISTS tOption; CREATE TABLE tOption(name TEXT, value);"
                               "INSERT INTO tOption VALUES") + c.oldRows + ";");
        newDb.Exec("DELETE FROM tOption;");
        // Seven rows are written even when the old table holds fewer switches, and the missing
        // ones come out as 0.
        EXPECT_EQ(Migrate(), 7u) << c.label;
        // The merged interdriveproeable holds the sum of the process and driver stop values: 0 + 2
        // = 2 in the first case and 1 + 4 = 5 in the second.
        EXPECT_EQ(newDb.Select("SELECT name, value FROM tOption ORDER BY name"), c.expected) << c.label;
    }
}

TEST_F(SecurityOptions, ASwitchTheNewTableSpellsOtherwiseKeepsThatSpelling) {
    oldDb.Exec("CREATE TABLE tOption(name TEXT, value); INSERT INTO tOption VALUES('processsproeable',1);");
    // Rows already in the new table keep their spelling. StopNetAttackEable drops from 1 to 0
    // because the old table has no net switch.
    newDb.Exec("INSERT INTO tOption VALUES('ProProesseAble',0),('StopNetAttackEable',1);");
    EXPECT_EQ(Migrate(), 7u);
    EXPECT_EQ(newDb.Select("SELECT name, value FROM tOption ORDER BY lower(name)"),
              (Rows{"interdriveproeable|0", "proaprattackeable|0", "ProProesseAble|1", "stopconnectsipeable|0",
                    "stopdangerporteable|0", "stopillegalwineable|0", "StopNetAttackEable|0"}));
}

TEST_F(SecurityOptions, AnEmptyOldTableWritesNothing) {
    oldDb.Exec("CREATE TABLE tOption(name TEXT, value INTEGER);");
    EXPECT_EQ(Migrate(), 0u);
    EXPECT_EQ(newDb.Select("SELECT name FROM tOption"), Rows{});
}

TEST_F(SecurityOptions, AMissingOldTableFails) {
    // Without an old tOption the SQLite read throws, and the new table stays empty.
    EXPECT_THROW(Migrate(), sqlite::CppSQLite3Exception);
    EXPECT_EQ(newDb.Select("SELECT name FROM tOption"), Rows{});
}

}  // namespace
