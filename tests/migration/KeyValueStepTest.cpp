/*
 * Tests DBMigrOption, which copies tOption key/value rows from the old database to the new one,
 * and DBMigrKeyValue, which is given its own table and column names. The fixture fills the old
 * tOption with keys in mixed case, a NULL value, a NULL key and an empty key. It also gives the
 * target one row that a copied key must replace. Each test builds a step with Paths(), calls
 * Migrate, and checks the returned count, the target rows and the captured log lines.
 */
#include <gtest/gtest.h>

#include <string>

#include "migration/DBMigrKeyValue.h"
#include "migration/DBMigrOption.h"
#include "tests/migration/StepFixture.h"

namespace migrationtest {
namespace {

using migration::DBMigrKeyValue;
using migration::DBMigrOption;
using migration::NoCaseSet;

class OptionStep : public StepTest {
protected:
    OptionStep() {
        oldDb.Exec(
            "CREATE TABLE tOption(name TEXT, value TEXT);"
            "INSERT INTO tOption VALUES('UUserName','admin'),('uupassword','secret'),('dtempdir',NULL),"
            "(NULL,'no key'),('','empty key'),('mudiskdir','D:\\pu');");
        // The target's key is a NOCASE primary key, so the copied 'dtempdir' row replaces this one
        // instead of failing on a duplicate.
        newDb.Exec("CREATE TABLE tOption(name TEXT PRIMARY KEY COLLATE NOCASE, value TEXT);"
                   "INSERT INTO tOption VALUES('dtempdir','old value');");
    }
};
MIGRATION_STEP_TEST_SUITE(OptionStep);

TEST_P(OptionStep, CopiesEveryKeyWithAValueAsText) {
    DBMigrOption step("options", Paths(), {});
    // Six source rows less the NULL key and the empty key leaves 4.
    EXPECT_EQ(step.Migrate(), 4u);
    // (The target's key column sorts ignoring case.) NULL and empty keys are skipped; a NULL value becomes the empty text and replaces the
    // target's row of that key.
    EXPECT_EQ(newDb.Select("SELECT name, value FROM tOption ORDER BY name"),
              (Rows{"dtempdir|", "mudiskdir|D:\\pu", "uupassword|secret", "UUserName|admin"}));
    EXPECT_TRUE(log.Has("info|processed 4 records."));
}

TEST_P(OptionStep, IncludeAndExcludeSetsIgnoreCase) {
    // Include and exclude names match keys ignoring case. As the second case shows, a key in both
    // sets is excluded.
    struct Case {
        NoCaseSet include, exclude;
        Rows expected;
    } cases[] = {
        {{"uusername", "UUPASSWORD"}, {}, {"uupassword|secret", "UUserName|admin"}},
        {{"uusername", "uupassword"}, {"UUSERNAME"}, {"uupassword|secret"}},
        {{}, {"dtempdir", "MUDISKDIR", "uupassword"}, {"UUserName|admin"}},
    };
    for (const Case& c : cases) {
        // The target is emptied before each case so that only that case's rows are compared.
        newDb.Exec("DELETE FROM tOption;");
        DBMigrOption step("options", Paths(), c.include, c.exclude);
        EXPECT_EQ(step.Migrate(), c.expected.size()) << testing::PrintToString(c.expected);
        EXPECT_EQ(newDb.Select("SELECT name, value FROM tOption ORDER BY name"), c.expected);
    }
}

TEST_P(OptionStep, ConverterIsChosenByTheRowsKey) {
    DBMigrOption step("accounts", Paths(), {"uusername", "uupassword"});
    std::string received;
    // The converter is registered in upper case yet is applied to the 'uupassword' row. It
    // receives the source value, and its return value is what gets stored.
    step.SetConverter("UUPASSWORD", [&](const std::string& v) { received = v; return "digest(" + v + ")"; });
    EXPECT_EQ(step.Migrate(), 2u);
    EXPECT_EQ(received, "secret");
    EXPECT_EQ(newDb.Select("SELECT name, value FROM tOption WHERE name LIKE 'uu%' ORDER BY name"),
              (Rows{"uupassword|digest(secret)", "UUserName|admin"}));
}

TEST_P(OptionStep, EmptySourceReturnsZero) {
    oldDb.Exec("DELETE FROM tOption;");
    DBMigrOption step("options", Paths(), {});
    EXPECT_EQ(step.Migrate(), 0u);
    EXPECT_TRUE(log.Has("info|processed 0 records."));
}

TEST_P(OptionStep, MissingTableOrColumnFails) {
    // The arguments are, in order: a {source, target} pair of table names, of key columns and of
    // value columns, then the include set and the exclude set.
    DBMigrKeyValue noTable("kv", Paths(), {"tOption", "tNone"}, {"name", "name"}, {"value", "value"}, {}, {});
    // A missing target table is reported as a runtime error naming the table.
    EXPECT_EQ(ErrorOf([&] { noTable.Migrate(); }), "Migration error: table[tNone] not exists.");
    DBMigrKeyValue noColumn("kv", Paths(), {"tOption", "tOption"}, {"name", "name"}, {"val", "value"}, {}, {});
    // A missing source column surfaces as a SQLite error, whose message text after the code is
    // empty here.
    EXPECT_EQ(SqliteErrorOf([&] { noColumn.Migrate(); }), "SQLITE_ERROR[1]: ");
    // Both failed steps leave the target's existing row as it was.
    EXPECT_EQ(newDb.Select("SELECT name, value FROM tOption"), Rows{"dtempdir|old value"});
}

TEST_P(OptionStep, KeyValueStepUsesItsOwnTablesAndColumns) {
    oldDb.Exec("CREATE TABLE tSet(K TEXT, V); INSERT INTO tSet VALUES('a', 1), ('b', 2.5);");
    newDb.Exec("CREATE TABLE tConf(key TEXT PRIMARY KEY, val);");
    // Table and column names match ignoring case, and key 'b' is excluded.
    DBMigrKeyValue step("kv", Paths(), {"tset", "TCONF"}, {"k", "key"}, {"v", "val"}, {}, {"b"});
    EXPECT_EQ(step.Migrate(), 1u);
    // Values travel as text.
    EXPECT_EQ(newDb.Select("SELECT key, val, typeof(val) FROM tConf"), Rows{"a|1|text"});
}

}  // namespace
}  // namespace migrationtest
