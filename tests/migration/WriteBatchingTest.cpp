// A row that fails in the middle of a step leaves exactly the rows before it written,
// whether the step's writes are batched in one transaction or not.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "migration/DBMigrKeyValue.h"
#include "migration/DBMigrTable.h"
#include "tests/migration/StepFixture.h"

namespace migrationtest {
namespace {

using migration::DBMigrKeyValue;
using migration::DBMigrTable;

class FailingRow : public StepTest {
protected:
    FailingRow() {
        oldDb.Exec("CREATE TABLE t(id INTEGER, v TEXT);"
                   "INSERT INTO t VALUES(1,'a'),(2,'b'),(3,'c'),(4,'d'),(5,'e');");
        newDb.Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT);");
    }
    Rows Written() const { return newDb.Select("SELECT id FROM t ORDER BY id"); }
};
MIGRATION_STEP_TEST_SUITE(FailingRow);

TEST_P(FailingRow, FailingStatementKeepsTheRowsBeforeIt) {
    // ABORT undoes the statement; ROLLBACK undoes the whole transaction of a batched step,
    // which then has to put the earlier rows back.
    for (const std::string action : {"ABORT", "ROLLBACK", "FAIL"}) {
        newDb.Exec("DELETE FROM t; DROP TRIGGER IF EXISTS refuse;"
                   "CREATE TRIGGER refuse BEFORE INSERT ON t WHEN NEW.id=3 BEGIN SELECT RAISE(" + action +
                   ", 'row 3 refused'); END;");
        DBMigrTable step("t", Paths(), {"t", "t"});
        EXPECT_EQ(SqliteErrorOf([&] { step.Migrate(); }), "SQLITE_CONSTRAINT[19]: row 3 refused") << action;
        EXPECT_EQ(Written(), (Rows{"1", "2"})) << action;
    }
    // The target is free again: nothing holds a transaction open.
    newDb.Exec("INSERT INTO t VALUES(9, 'after');");
}

TEST_P(FailingRow, FailingConverterKeepsTheRowsBeforeIt) {
    DBMigrTable step("t", Paths(), {"t", "t"});
    step.SetConverter("v", [](const std::string& v) -> std::string {
        if (v == "d") throw std::runtime_error("cannot convert d");
        return v;
    });
    EXPECT_EQ(ErrorOf([&] { step.Migrate(); }), "cannot convert d");
    EXPECT_EQ(Written(), (Rows{"1", "2", "3"}));
}

TEST_P(FailingRow, KeyValueStepKeepsTheRowsBeforeTheFailingKey) {
    oldDb.Exec("CREATE TABLE tOption(name, value); INSERT INTO tOption VALUES('a','1'),('b','2'),('c','3'),('d','4');");
    newDb.Exec("CREATE TABLE tOption(name PRIMARY KEY, value);"
               "CREATE TRIGGER refuse BEFORE INSERT ON tOption WHEN NEW.name='c' "
               "BEGIN SELECT RAISE(ROLLBACK, 'key c refused'); END;");
    DBMigrKeyValue step("kv", Paths(), {"tOption", "tOption"}, {"name", "name"}, {"value", "value"}, {}, {});
    EXPECT_EQ(SqliteErrorOf([&] { step.Migrate(); }), "SQLITE_CONSTRAINT[19]: key c refused");
    EXPECT_EQ(newDb.Select("SELECT name, value FROM tOption ORDER BY name"), (Rows{"a|1", "b|2"}));
}

TEST_P(FailingRow, ChangingColumnListsAreWrittenInOrder) {
    // Rows alternate between two column lists, so a reused statement must follow the row.
    oldDb.Exec("DELETE FROM t; INSERT INTO t VALUES(1,'a'),(2,NULL),(3,'c'),(4,NULL);");
    newDb.Exec("CREATE TABLE d(id INTEGER PRIMARY KEY, v TEXT DEFAULT 'dflt');");
    DBMigrTable step("t", Paths(), {"t", "d"});
    EXPECT_EQ(step.Migrate(), 4u);
    EXPECT_EQ(newDb.Select("SELECT id, v FROM d ORDER BY id"), (Rows{"1|a", "2|dflt", "3|c", "4|dflt"}));
}

}  // namespace
}  // namespace migrationtest
