// What the copying steps count: rows selected after their filter, written, left out and
// failed, with the reasons, in both write modes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "migration/DBMigrKeyValue.h"
#include "migration/DBMigrOption.h"
#include "migration/DBMigrSQL.h"
#include "migration/DBMigrTable.h"
#include "migration/DBMigr_Shortcuts.h"
#include "tests/migration/StepFixture.h"

namespace migrationtest {
namespace {

using migration::DBMigrTable;
using migration::RowCounts;

// Reasons are joined in the container's iteration order, so the expected strings list them in that
// order.
std::string Reasons(const RowCounts& counts) {
    std::string text;
    for (const auto& [reason, rows] : counts.reasons) text += reason + "=" + std::to_string(rows) + ";";
    return text;
}

class RowCountsTest : public StepTest {};

// The filter keeps ids 1, 2, 5 and the NULL row. The NULL row has no value in any copied column,
// so it is left out with its reason.
TEST_P(RowCountsTest, TableStepCountsTheFilteredRows) {
    oldDb.Exec("CREATE TABLE t(id INTEGER, a TEXT, keep INTEGER);"
               "INSERT INTO t VALUES(1,'x',1),(2,'y',1),(NULL,NULL,1),(4,'z',0),(5,'w',1);");
    newDb.Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT);");
    // keep is not a target column, so the NULL row writes nothing.
    DBMigrTable step("t", Paths(), {"t", "t"}, {}, "keep=1");
    EXPECT_EQ(step.Migrate(), 3u);
    ASSERT_TRUE(step.rowCounts);
    EXPECT_EQ(step.rowCounts->selected, 4u);
    EXPECT_EQ(step.rowCounts->written, 3u);
    EXPECT_EQ(step.rowCounts->leftOut, 1u);
    EXPECT_EQ(step.rowCounts->failed, 0u);
    EXPECT_EQ(Reasons(*step.rowCounts), "all values missing=1;");
}

// The CHECK rejects 'bad', and Migrate throws. Row 3 is selected but never tried, and the counts
// can still be read after the throw.
TEST_P(RowCountsTest, FailingRowAndFailingConverterCarryTheirReason) {
    oldDb.Exec("CREATE TABLE t(id INTEGER, a TEXT); INSERT INTO t VALUES(1,'ok'),(2,'bad'),(3,'never');");
    newDb.Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT CHECK (a<>'bad'));");
    {
        DBMigrTable step("t", Paths(), {"t", "t"});
        EXPECT_ANY_THROW(step.Migrate());
        ASSERT_TRUE(step.rowCounts);
        EXPECT_EQ(step.rowCounts->selected, 3u);
        EXPECT_EQ(step.rowCounts->written, 1u);
        EXPECT_EQ(step.rowCounts->failed, 1u);
        EXPECT_EQ(step.rowCounts->reasons.size(), 1u);
        // The reason is the prefix followed by SQLite's own error message.
        EXPECT_TRUE(step.rowCounts->reasons.begin()->first.starts_with("failing row: ")) << Reasons(*step.rowCounts);
        EXPECT_NE(step.rowCounts->reasons.begin()->first.find("CHECK constraint failed"), std::string::npos);
    }
    newDb.Exec("DELETE FROM t;");
    {
        DBMigrTable step("t", Paths(), {"t", "t"});
        // The converter is registered as "A" and still applies to column a; the reason names the
        // column in lower case.
        step.SetConverter("A", [](const std::string& v) -> std::string {
            if (v == "bad") throw std::runtime_error("cannot convert");
            return v;
        });
        EXPECT_ANY_THROW(step.Migrate());
        EXPECT_EQ(step.rowCounts->written, 1u);
        EXPECT_EQ(step.rowCounts->failed, 1u);
        EXPECT_EQ(Reasons(*step.rowCounts), "converter of a: cannot convert=1;");
    }
    // The row written before the converter failed stays in the target.
    EXPECT_EQ(newDb.Select("SELECT id,a FROM t"), Rows{"1|ok"});
}

// The cases show that include limits what is selected, and that a key both included and excluded
// selects nothing. The NULL key and the empty key are both left out under the reason "empty key".
TEST_P(RowCountsTest, OptionStepSelectsOnlyItsKeys) {
    oldDb.Exec("CREATE TABLE tOption(name TEXT, value TEXT);"
               "INSERT INTO tOption VALUES('uusername','a'),('uupassword','b'),('other','c'),('',''),(NULL,'x');");
    newDb.Exec("CREATE TABLE tOption(name TEXT PRIMARY KEY, value TEXT);");
    struct Case {
        migration::NoCaseSet include, exclude;
        std::uint64_t selected, written, leftOut;
    } cases[] = {
        {{"UUSERNAME", "uupassword"}, {}, 2, 2, 0},
        {{}, {"other"}, 4, 2, 2},  // the two keyless rows are left out
        {{"uusername"}, {"uusername"}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        migration::DBMigrOption step("o", Paths(), c.include, c.exclude);
        EXPECT_EQ(step.Migrate(), c.written);
        EXPECT_EQ(step.rowCounts->selected, c.selected);
        EXPECT_EQ(step.rowCounts->written, c.written);
        EXPECT_EQ(step.rowCounts->leftOut, c.leftOut);
        // Reasons are compared only when something was left out.
        EXPECT_EQ(step.rowCounts->leftOut ? Reasons(*step.rowCounts) : "", c.leftOut ? "empty key=2;" : "");
    }
    // A throwing converter counts its row as failed and records its message under the column's
    // name.
    migration::DBMigrOption failing("o", Paths(), {"uupassword"});
    failing.SetConverter("uupassword", [](const std::string&) -> std::string { throw std::runtime_error("no digest"); });
    EXPECT_ANY_THROW(failing.Migrate());
    EXPECT_EQ(failing.rowCounts->failed, 1u);
    EXPECT_EQ(Reasons(*failing.rowCounts), "converter of uupassword: no digest=1;");
}

// Of the four shortcuts, 'abc' and the one with class 9999 are each left out with their own
// reason, and the other two are written. The area rows do not add to the selected count.
TEST_P(RowCountsTest, ShortcutStepCountsNamesAndDroppedRecords) {
    oldDb.Exec("CREATE TABLE tShortcut(name TEXT, type INTEGER, exepath TEXT, param TEXT, iconpath TEXT);"
               "CREATE TABLE tShortCutArea(name TEXT, aid TEXT); CREATE TABLE tShortcutClass(name TEXT, cid INTEGER);"
               "INSERT INTO tShortcut VALUES('12',1,'a','',''),('abc',1,'b','',''),('7',2,'c','',''),('8',2,'d','','');"
               "INSERT INTO tShortCutArea VALUES('12','g1'),('12','g2'),('abc','g1'),('7','g1'),('8','g1');"
               "INSERT INTO tShortcutClass VALUES('7',2006),('8',9999);");
    newDb.Exec("CREATE TABLE tShortcut(name TEXT PRIMARY KEY, type INTEGER, exepath TEXT, param TEXT, iconpath TEXT);"
               "CREATE TABLE tShortCutArea(name TEXT, groupid TEXT, PRIMARY KEY(name, groupid));");
    migration::DBMigr_Shortcuts step("s", Paths());
    EXPECT_EQ(step.Migrate(), 2u);  // 12 and 2025
    ASSERT_TRUE(step.rowCounts);
    EXPECT_EQ(step.rowCounts->selected, 4u);  // 12, abc, 2025 and the dropped class 9999
    EXPECT_EQ(step.rowCounts->written, 2u);
    EXPECT_EQ(step.rowCounts->leftOut, 2u);
    EXPECT_EQ(Reasons(*step.rowCounts), "class number without a new number=1;no game number=1;");
}

TEST_P(RowCountsTest, StepsThatCopyNothingCountNothing) {
    newDb.Exec("CREATE TABLE t(a);");
    // DBMigrSQL runs a single statement against the given database instead of copying rows.
    migration::DBMigrSQL step(newDb.path(), "UPDATE t SET a=1;");
    step.Migrate();
    // A step that copies no rows has no counts at all, not zeroed counts.
    EXPECT_FALSE(step.rowCounts);
    EXPECT_TRUE(step.WrittenTables().empty());
}

// The suite is run once for each write mode, as with the other step tests.
MIGRATION_STEP_TEST_SUITE(RowCountsTest);

}  // namespace
}  // namespace migrationtest
