/*
 * Tests the two steps that run code rather than copy a table. DBMigrSQL runs a text of SQL
 * statements against one database file and returns the changed-row count of the last statement.
 * DBMigrFunctor returns whatever its callable returns. SqlStep gives each test a four-row
 * tPcBaseInfo in a temporary vxdiskless.db and captures the log. The failure tests check what
 * stays applied: statements before a failing one remain, even when a trigger rolls back the step's
 * transaction.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "migration/DBMigrFunctor.h"
#include "migration/DBMigrSQL.h"
#include "tests/migration/LogCapture.h"
#include "tests/migration/StepFixture.h"
#include "tests/support/DbBuilder.h"
#include "tests/support/TempDir.h"

namespace migrationtest {
namespace {

using migration::DBMigrFunctor;
using migration::DBMigrSQL;

class SqlStep : public testing::Test {
protected:
    SqlStep() {
        // Rows a and d have vol 0 and b has -5, so three rows match vol<=0; c at 40 does not.
        db.Exec("CREATE TABLE tPcBaseInfo(name, vol, configid1);"
                "INSERT INTO tPcBaseInfo VALUES('a',0,0),('b',-5,0),('c',40,0),('d',0,0);");
    }
    testsupport::TempDir dir;
    testsupport::DbBuilder db{dir / "vxdiskless.db"};
    LogCapture log;
};

TEST_F(SqlStep, ReturnsTheChangedRowsOfTheLastStatement) {
    DBMigrSQL volume("volume", db.path(), "UPDATE tPcBaseInfo SET vol=100 WHERE vol<=0;");
    EXPECT_EQ(volume.Migrate(), 3u);
    EXPECT_TRUE(log.Has("info|processed 3 records."));

    // The statements run in order, and only the last one's count is returned. The final UPDATE
    // touches only d, so Migrate returns 1, and the table ends 4, 4, 4, 5.
    DBMigrSQL five(db.path(),
                   "UPDATE tPcBaseInfo SET configid1=1;UPDATE tPcBaseInfo SET configid1=2 WHERE name<>'a';"
                   "UPDATE tPcBaseInfo SET configid1=3 WHERE name IN ('c','d');"
                   "UPDATE tPcBaseInfo SET configid1=4;UPDATE tPcBaseInfo SET configid1=5 WHERE name='d';");
    EXPECT_EQ(five.Migrate(), 1u);
    EXPECT_EQ(db.Select("SELECT configid1 FROM tPcBaseInfo ORDER BY name"), (Rows{"4", "4", "4", "5"}));
}

TEST_F(SqlStep, StatementsBeforeAFailureStayApplied) {
    // The second statement names a missing table. By then the first has set every vol to 1, and
    // the third never runs.
    DBMigrSQL step("fix", db.path(),
                   "UPDATE tPcBaseInfo SET vol=1;UPDATE tMissing SET x=1;UPDATE tPcBaseInfo SET vol=2;");
    try {
        step.Migrate();
        ADD_FAILURE() << "no exception";
    } catch (const sqlite::CppSQLite3Exception& e) {
        EXPECT_EQ(e.code(), 1);
        EXPECT_STREQ(e.message(), "SQLITE_ERROR[1]: no such table: tMissing");
    }
    EXPECT_EQ(db.Select("SELECT DISTINCT vol FROM tPcBaseInfo"), Rows{"1"});
}

TEST_F(SqlStep, StatementsBeforeAFailureStayWhenTheFailureRollsEverythingBack) {
    // RAISE(ROLLBACK) ends the step's own transaction: the text runs again statement by
    // statement, so the first update stays as it would have without a transaction.
    db.Exec("CREATE TABLE tLog(x); CREATE TRIGGER refuse BEFORE INSERT ON tLog BEGIN SELECT RAISE(ROLLBACK, 'no'); END;");
    DBMigrSQL step("fix", db.path(), "UPDATE tPcBaseInfo SET vol=7;INSERT INTO tLog VALUES(1);UPDATE tPcBaseInfo SET vol=8;");
    EXPECT_THROW(step.Migrate(), sqlite::CppSQLite3Exception);
    // vol stays 7, not 8, because the refused insert stops the text; tLog stays empty.
    EXPECT_EQ(db.Select("SELECT DISTINCT vol FROM tPcBaseInfo"), Rows{"7"});
    EXPECT_EQ(db.Select("SELECT count(*) FROM tLog"), Rows{"0"});
}

TEST_F(SqlStep, UnnamedStepIsHiddenAndUsesOnlyTheTarget) {
    // Without a name, the step keeps only the target path, leaving the name, the source path and
    // both table names empty. All four rows count as changed by the no-op UPDATE.
    DBMigrSQL hidden(db.path(), "UPDATE tPcBaseInfo SET vol=vol;");
    EXPECT_TRUE(hidden.name.empty());
    EXPECT_TRUE(hidden.dbPaths.first.empty());
    EXPECT_EQ(hidden.dbPaths.second, db.path());
    EXPECT_TRUE(hidden.tables.first.empty() && hidden.tables.second.empty());
    EXPECT_EQ(hidden.Migrate(), 4u);
}

TEST(FunctorStep, RunsTheCallableAsItIs) {
    LogCapture log;
    // A null callable yields 0 and logs nothing.
    EXPECT_EQ(DBMigrFunctor("empty", nullptr).Migrate(), 0u);
    int calls = 0;
    DBMigrFunctor counted("cache", [&] { ++calls; return 17u; });
    EXPECT_EQ(counted.Migrate(), 17u);
    EXPECT_EQ(calls, 1);
    // The callable's exception reaches the caller with its own message, and no step run here
    // writes a log line.
    DBMigrFunctor failing("bad", []() -> std::uint32_t { throw std::runtime_error("callable failed"); });
    EXPECT_EQ(ErrorOf([&] { failing.Migrate(); }), "callable failed");
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
}  // namespace migrationtest
