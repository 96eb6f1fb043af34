// Steps 36 and 37: the old illegal-process list and the old driver list both land in the
// 2018 tDriverStopBlack, in full, and a second conversion adds no row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "migration/IDBMigration.h"
#include "tests/plan/PlanFixture.h"

namespace {

using plantest::Rows;

class BlockLists : public plantest::PlanFixture {
protected:
    BlockLists() : oldSecurity(oldData / "ksafe.db") {
        oldSecurity.Exec(
            "CREATE TABLE tOption(name TEXT PRIMARY KEY, value INTEGER);"
            "INSERT INTO tOption VALUES('processstopeable', 1), ('driverstopeable', 1);"
            "CREATE TABLE tIlgprocessblack(id INTEGER PRIMARY KEY, processname TEXT, md5 TEXT, fromwhere INTEGER,"
            " updatetime INTEGER);"
            "INSERT INTO tIlgprocessblack VALUES(1, 'a.exe', 'm1', 0, 100), (2, 'b.exe', NULL, 11, 200),"
            " (3, 'shipped.exe', NULL, 5, 300), (4, 'same.exe', 'p', 0, 400);"
            "CREATE TABLE tDriverStopBlack(id INTEGER PRIMARY KEY, drivername TEXT, md5 TEXT, fromwhere INTEGER,"
            " updatetime INTEGER);"
            "INSERT INTO tDriverStopBlack VALUES(1, 'x.sys', NULL, 0, 500), (2, 'y.sys', 'm2', 12, 600),"
            " (3, 'same.exe', 'd', 0, 700), (9, 'z.sys', NULL, 0, 800);");
    }

    // Runs steps 36 and 37 as the plan holds them.
    void RunBlockSteps() {
        for (size_t number : {36u, 37u}) {
            const auto& step = plan.steps().at(number - 1);
            try {
                step->Migrate();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "step " << number << ": " << e.what();
            }
        }
    }

    testsupport::DbBuilder oldSecurity;
};

TEST_F(BlockLists, BothListsLandInFullAndOnceWhateverTheTargetsKey) {
    struct Case {
        const char* label;
        const char* schema;
    } cases[] = {
        {"keyed by an integer id",
         "CREATE TABLE tDriverStopBlack(id INTEGER PRIMARY KEY, drivername TEXT, md5 TEXT, fromwhere INTEGER DEFAULT 0,"
         " updatetime INTEGER, memo TEXT);"
         "INSERT INTO tDriverStopBlack VALUES(1, 'badhook.sys', NULL, 2, 1538000000, 'shipped'),"
         " (10, 'other.sys', NULL, 3, 1538000000, 'shipped');"},
        {"keyed by the name",
         "CREATE TABLE tDriverStopBlack(drivername TEXT NOT NULL PRIMARY KEY, md5 TEXT, fromwhere INTEGER DEFAULT 0,"
         " updatetime INTEGER, memo TEXT);"
         "INSERT INTO tDriverStopBlack VALUES('badhook.sys', NULL, 2, 1538000000, 'shipped'),"
         " ('other.sys', NULL, 3, 1538000000, 'shipped');"},
    };
    // The process list first; a name both lists hold is one rule, the driver list's.
    const Rows expected = {
        "a.exe|m1|0|100|NULL",  "b.exe|NULL|11|200|NULL",  "badhook.sys|NULL|2|1538000000|shipped",
        "other.sys|NULL|3|1538000000|shipped",  "same.exe|d|0|700|NULL",  "x.sys|NULL|0|500|NULL",
        "y.sys|m2|12|600|NULL",  "z.sys|NULL|0|800|NULL",
    };
    OpenPlan();
    ASSERT_TRUE(plan.Init());
    for (const Case& c : cases) {
        newSecurity.Exec(std::string("DROP TABLE IF EXISTS tDriverStopBlack;") + c.schema);
        for (int run = 1; run <= 2; ++run) {
            RunBlockSteps();
            EXPECT_EQ(newSecurity.Select("SELECT drivername, md5, fromwhere, updatetime, memo FROM tDriverStopBlack"
                                         " ORDER BY drivername"),
                      expected)
                << c.label << ", run " << run;
        }
    }
}

TEST_F(BlockLists, OldIdsStayWhereTheyAreFree) {
    newSecurity.Exec(
        "CREATE TABLE tDriverStopBlack(id INTEGER PRIMARY KEY, drivername TEXT, md5 TEXT, fromwhere INTEGER DEFAULT 0,"
        " updatetime INTEGER, memo TEXT);"
        "INSERT INTO tDriverStopBlack VALUES(1, 'badhook.sys', NULL, 2, 1538000000, 'shipped');");
    OpenPlan();
    ASSERT_TRUE(plan.Init());
    RunBlockSteps();
    // a.exe meets the shipped id 1 and moves to 2, pushing b.exe to 3; x.sys (driver 1) and
    // y.sys (driver 2) meet ids taken by the process list; same.exe is replaced in its row;
    // z.sys keeps 9.
    EXPECT_EQ(newSecurity.Select("SELECT id, drivername FROM tDriverStopBlack ORDER BY id"),
              (Rows{"1|badhook.sys", "2|a.exe", "3|b.exe", "4|same.exe", "5|x.sys", "6|y.sys", "9|z.sys"}));
}

// The ids come out the same whether SQLite moves the rows or the step writes them one by one,
// also when a rule fails and the copy in one statement starts over row by row: the rules
// read again keep the ids they were given, and the rules before the failing one stay.
TEST_F(BlockLists, IdsAreTheSameEveryWayAndAfterAFailingRule) {
    OpenPlan();
    ASSERT_TRUE(plan.Init());
    std::vector<Rows> results;
    for (const bool sql : {true, false}) {
        migration::IDBMigration::SetSqlCopy(sql);
        newSecurity.Exec(
            "DROP TABLE IF EXISTS tDriverStopBlack;"
            "CREATE TABLE tDriverStopBlack(id INTEGER PRIMARY KEY, drivername TEXT CHECK(drivername<>'y.sys'),"
            " md5 TEXT, fromwhere INTEGER DEFAULT 0, updatetime INTEGER, memo TEXT);"
            "INSERT INTO tDriverStopBlack VALUES(1, 'badhook.sys', NULL, 2, 1538000000, 'shipped');");
        plan.steps().at(35)->Migrate();
        EXPECT_ANY_THROW(plan.steps().at(36)->Migrate()) << (sql ? "in SQL" : "row by row");
        results.push_back(newSecurity.Select("SELECT id, drivername FROM tDriverStopBlack ORDER BY id"));
    }
    migration::IDBMigration::SetSqlCopy(true);
    EXPECT_EQ(results.at(0), (Rows{"1|badhook.sys", "2|a.exe", "3|b.exe", "4|same.exe", "5|x.sys"}));
    EXPECT_EQ(results.at(1), results.at(0));
}

// A rule whose old id is no integer (possible where the old id column is not the rowid) is
// no other rule's: the step fails at its row, visibly, instead of writing it over the rule
// whose id its leading digits spell.
TEST_F(BlockLists, AnOldIdThatIsNoIntegerTakesNoOtherRulesId) {
    oldSecurity.Exec(
        "DROP TABLE tDriverStopBlack;"
        "CREATE TABLE tDriverStopBlack(id INTEGER, drivername TEXT, md5 TEXT, fromwhere INTEGER, updatetime INTEGER);"
        "INSERT INTO tDriverStopBlack VALUES(1, 'x.sys', NULL, 0, 500), (1.5, 'w.sys', NULL, 0, 600);");
    newSecurity.Exec(
        "CREATE TABLE tDriverStopBlack(id INTEGER PRIMARY KEY, drivername TEXT, md5 TEXT, fromwhere INTEGER DEFAULT 0,"
        " updatetime INTEGER, memo TEXT);");
    OpenPlan();
    ASSERT_TRUE(plan.Init());
    for (const bool sql : {true, false}) {
        migration::IDBMigration::SetSqlCopy(sql);
        newSecurity.Exec("DELETE FROM tDriverStopBlack;");
        EXPECT_ANY_THROW(plan.steps().at(36)->Migrate()) << (sql ? "in SQL" : "row by row");
        EXPECT_EQ(newSecurity.Select("SELECT id, drivername FROM tDriverStopBlack"), Rows{"1|x.sys"});
    }
    migration::IDBMigration::SetSqlCopy(true);
}

// A target that compares names ignoring case finds its rule under another spelling, as
// SQLite itself would; many old ids meeting taken ones each move to the next free id.
TEST_F(BlockLists, NamesMatchAsTheTargetComparesThemAndIdsRunOnPastTakenOnes) {
    newSecurity.Exec(
        "CREATE TABLE tDriverStopBlack(id INTEGER PRIMARY KEY, drivername TEXT COLLATE NOCASE, md5 TEXT,"
        " fromwhere INTEGER DEFAULT 0, updatetime INTEGER, memo TEXT);"
        "INSERT INTO tDriverStopBlack VALUES(1, 'X.SYS', NULL, 2, 1538000000, 'shipped'),"
        " (2, 'shipped2.sys', NULL, 2, 1538000000, 'shipped'), (3, 'shipped3.sys', NULL, 2, 1538000000, 'shipped');");
    OpenPlan();
    ASSERT_TRUE(plan.Init());
    RunBlockSteps();
    EXPECT_EQ(newSecurity.Select("SELECT id, drivername FROM tDriverStopBlack ORDER BY id"),
              (Rows{"1|x.sys", "2|shipped2.sys", "3|shipped3.sys", "4|a.exe", "5|b.exe", "6|same.exe", "7|y.sys",
                    "9|z.sys"}));
}

// Long lists are planned outside memory; the ids come out as for short ones. The driver list
// meets a target that the process list has filled past the point where that happens.
TEST_F(BlockLists, LongListsLandAsShortOnesDo) {
    oldSecurity.Exec(
        "DELETE FROM tIlgprocessblack; DELETE FROM tDriverStopBlack;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<12000)"
        " INSERT INTO tIlgprocessblack SELECT i, 'p'||i||'.exe', NULL, 0, i FROM n;"
        // Every thousandth driver rule names a process rule.
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<12000)"
        " INSERT INTO tDriverStopBlack SELECT i, CASE WHEN i%1000=0 THEN 'p'||i||'.exe' ELSE 'd'||i||'.sys' END,"
        " NULL, 0, i FROM n;");
    newSecurity.Exec(
        "CREATE TABLE tDriverStopBlack(id INTEGER PRIMARY KEY, drivername TEXT, md5 TEXT, fromwhere INTEGER DEFAULT 0,"
        " updatetime INTEGER, memo TEXT);"
        "INSERT INTO tDriverStopBlack(id, drivername) VALUES(1, 's1.sys'), (2, 's2.sys'), (3, 's3.sys');");
    OpenPlan();
    ASSERT_TRUE(plan.Init());
    RunBlockSteps();
    // Process rule i moves past the three shipped ids; a driver rule of its own takes the
    // next id after every id the process list holds; a shared name keeps the process's id.
    EXPECT_EQ(newSecurity.Select("SELECT count(*), max(id) FROM tDriverStopBlack"), Rows{"23991|23991"});
    EXPECT_EQ(newSecurity.Select("SELECT drivername, id FROM tDriverStopBlack WHERE drivername IN "
                                 "('p1.exe','p12000.exe','p5000.exe','d1.sys','d999.sys','d1001.sys','d11999.sys')"
                                 " ORDER BY id"),
              (Rows{"p1.exe|4", "p5000.exe|5003", "p12000.exe|12003", "d1.sys|12004", "d999.sys|13002",
                    "d1001.sys|13003", "d11999.sys|23991"}));
}

}  // namespace
