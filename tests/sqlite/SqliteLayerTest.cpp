/*
 * Tests the CppSQLite3 layer: code names, how exception messages are formatted and copied, opening
 * files, reading and looking up columns, scalar conversion, exec counts, statement binding and
 * reuse, and the busy timeout. The fixture gives each test a fresh database with two rows, one
 * fully set and one holding NULLs and an empty blob. Raised turns a thrown CppSQLite3Exception
 * into a value the expectations can inspect.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"
#include "tests/support/TempDir.h"

namespace {

using sqlite::CppSQLite3DB;
using sqlite::CppSQLite3Exception;

// Runs `f` and returns the exception it raised; fails the test when it raised none.
template <typename F>
CppSQLite3Exception Raised(F f) {
    try {
        f();
    } catch (const CppSQLite3Exception& e) {
        return e;
    }
    ADD_FAILURE() << "no exception";
    // Returns a code-0 exception so the checks that follow still run after the failure is
    // recorded.
    return CppSQLite3Exception(0, "");
}

class SqliteLayer : public testing::Test {
protected:
    // Row 1 sets every column, while row 2 has a NULL name and value and a zero-length blob, so
    // tests see both kinds.
    void SetUp() override {
        db.open((dir / "t.db").c_str());
        db.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, value REAL, data BLOB);"
                "INSERT INTO t VALUES(1,'a',1.5,x'0102');INSERT INTO t VALUES(2,NULL,NULL,x'');");
    }
    testsupport::TempDir dir;
    CppSQLite3DB db;
};

// Codes outside the known set give UNKNOWN_ERROR, including 26, -1 and the extended code 261,
// which is not folded to its base name.
TEST(CodeName, NamesKnownCodesOnly) {
    struct Case {
        int code;
        const char* name;
    } cases[] = {{0, "SQLITE_OK"},       {5, "SQLITE_BUSY"},      {25, "SQLITE_RANGE"},
                 {26, "UNKNOWN_ERROR"},  {-1, "UNKNOWN_ERROR"},   {100, "SQLITE_ROW"},
                 {101, "SQLITE_DONE"},   {1000, "CPPSQLITE_ERROR"}, {261, "UNKNOWN_ERROR"}};
    for (const auto& c : cases) EXPECT_STREQ(sqlite::codeName(c.code), c.name) << c.code;
}

// A message reads "NAME[code]: text"; the copy holds its own buffer, since the pointers differ,
// and a null text leaves the detail empty.
TEST(CppSQLite3ExceptionTest, FormatsAndCopiesItsMessage) {
    CppSQLite3Exception e(1000, "Invalid field index requested");
    EXPECT_STREQ(e.message(), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    CppSQLite3Exception copy = e;
    EXPECT_STREQ(copy.message(), e.message());
    EXPECT_NE(copy.message(), e.message());
    EXPECT_STREQ(CppSQLite3Exception(1, nullptr).message(), "SQLITE_ERROR[1]: ");
}

TEST_F(SqliteLayer, OpenCreatesAMissingFile) {
    CppSQLite3DB other;
    auto path = dir / "new.db";
    other.open(path.c_str());
    EXPECT_TRUE(std::filesystem::exists(path));
    // A new connection starts with a busy timeout of 60000 ms.
    EXPECT_EQ(other.busyTimeoutMs(), 60000);
}

TEST_F(SqliteLayer, OpenExistingDoesNotCreate) {
    CppSQLite3DB other;
    auto path = dir / "missing.db";
    // openExisting fails with SQLITE_CANTOPEN (14) and leaves no file behind, unlike open.
    EXPECT_EQ(Raised([&] { other.openExisting(path.c_str(), true); }).code(), 14);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Names match regardless of case; an index past the last column, or a negative one, raises code
// 1000.
TEST_F(SqliteLayer, ColumnLookupIgnoresCaseAndChecksIndexes) {
    auto q = db.query("SELECT id, name FROM t ORDER BY id");
    EXPECT_EQ(q.columnIndex("NAME"), 1);
    EXPECT_STREQ(Raised([&] { q.columnIndex("nope"); }).message(),
                 "CPPSQLITE_ERROR[1000]: Invalid field name requested");
    EXPECT_STREQ(Raised([&] { q.text(2); }).message(), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    EXPECT_EQ(Raised([&] { q.text(-1); }).code(), 1000);
    q.next();
    // The cursor is now on row 2, whose name is NULL: text gives nullptr while textOr and intOr
    // give their fallbacks.
    EXPECT_EQ(q.text(1), nullptr);
    EXPECT_STREQ(q.textOr(1, ""), "");
    EXPECT_EQ(q.intOr(1, 0), 0);
    q.next();
    EXPECT_TRUE(q.atEnd());
    q.finish();
    // After finish the statement is gone, so any read raises the null-pointer error.
    EXPECT_STREQ(Raised([&] { q.text(0); }).message(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

TEST_F(SqliteLayer, ValuesOfEveryType) {
    auto q = db.query("SELECT id, name, value, data FROM t ORDER BY id");
    // Type numbers are SQLite's: 1 integer, 2 float, 3 text, 4 blob, 5 NULL.
    EXPECT_EQ(q.columnType(0), 1);
    EXPECT_EQ(q.columnType(2), 2);
    EXPECT_EQ(q.columnType(1), 3);
    EXPECT_EQ(q.columnType(3), 4);
    EXPECT_DOUBLE_EQ(q.doubleValue(2), 1.5);
    int length = 0;
    const unsigned char* bytes = q.blob(3, length);
    ASSERT_EQ(length, 2);
    EXPECT_EQ(bytes[1], 2);
    q.next();
    EXPECT_EQ(q.columnType(2), 5);
    // A zero-length blob reads back as nullptr with a length of 0.
    EXPECT_EQ(q.blob(3, length), nullptr);
    EXPECT_EQ(length, 0);
}

TEST_F(SqliteLayer, SyntaxErrorsRaiseCodeOneWithEmptyDetail) {
    // query and prepare leave the detail empty on a syntax error; only exec carries SQLite's text.
    EXPECT_STREQ(Raised([&] { db.query("SELEKT 1"); }).message(), "SQLITE_ERROR[1]: ");
    EXPECT_STREQ(Raised([&] { db.prepare("SELEKT 1"); }).message(), "SQLITE_ERROR[1]: ");
    auto e = Raised([&] { db.exec("SELEKT 1"); });
    EXPECT_EQ(e.code(), 1);
    EXPECT_NE(std::strstr(e.message(), "syntax error"), nullptr) << e.message();
}

TEST_F(SqliteLayer, ScalarRules) {
    db.exec("CREATE TABLE empty(x)");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM empty"), 0);
    // The text ' 42abc' reads as its leading integer, 42, and NULL reads as 0; a query that
    // returns no row raises "Invalid scalar query".
    EXPECT_EQ(db.scalar("SELECT ' 42abc'"), 42);
    EXPECT_EQ(db.scalar("SELECT NULL"), 0);
    EXPECT_STREQ(Raised([&] { db.scalar("SELECT x FROM empty"); }).message(),
                 "CPPSQLITE_ERROR[1000]: Invalid scalar query");
}

// Values beyond the 32-bit range saturate at its ends instead of wrapping.
TEST_F(SqliteLayer, ScalarSaturatesToThe32BitRange) {
    db.exec("CREATE TABLE big(v)");
    db.exec("INSERT INTO big VALUES(3000000000)");
    // 3000000000 is above INT_MAX, so it clamps to 2147483647.
    EXPECT_EQ(db.scalar("SELECT v FROM big"), 2147483647);
    struct Case {
        const char* sql;
        int expected;
    } cases[] = {
        {"SELECT 2147483647", 2147483647},
        {"SELECT 2147483648", 2147483647},
        {"SELECT 4294967296", 2147483647},           // wrapped, this would read as 0
        {"SELECT '99999999999999999999999'", 2147483647},
        {"SELECT -2147483648", -2147483648},
        {"SELECT -3000000000", -2147483648},
        {"SELECT ' -12x'", -12},
    };
    for (const Case& c : cases) EXPECT_EQ(db.scalar(c.sql), c.expected) << c.sql;
}

TEST_F(SqliteLayer, ExecReturnsTheCountOfTheLastStatement) {
    db.exec("INSERT INTO t(id) VALUES(3)");
    // Only the last statement's changes count: the first UPDATE touches all three rows, the second
    // only id 1, so the result is 1.
    EXPECT_EQ(db.exec("UPDATE t SET name='x'; UPDATE t SET name='y' WHERE id=1"), 1);
}

TEST_F(SqliteLayer, NotOpenRaises) {
    CppSQLite3DB closed;
    EXPECT_STREQ(Raised([&] { closed.exec("SELECT 1"); }).message(), "CPPSQLITE_ERROR[1000]: Database not open");
    EXPECT_EQ(Raised([&] { closed.query("SELECT 1"); }).code(), 1000);
    EXPECT_EQ(Raised([&] { closed.prepare("SELECT 1"); }).code(), 1000);
}

TEST_F(SqliteLayer, StatementBindsTypesExactlyAndIsReusable) {
    auto stmt = db.prepare("INSERT INTO t(id, name, value, data) VALUES(?, ?, ?, ?)");
    const unsigned char blob[] = {0, 1, 2};
    // 2^53+1 has no exact double, so reading back "9007199254740993" proves it was stored as a
    // 64-bit integer.
    stmt.bind(1, static_cast<std::int64_t>(9007199254740993LL));  // 2^53 + 1
    stmt.bind(2, "名字");
    stmt.bind(3, 2.25);
    stmt.bind(4, blob, 3);
    EXPECT_EQ(stmt.execute(), 1);
    // The same statement runs a second time, showing it can be reused after execute.
    stmt.bind(1, 7);
    stmt.bindNull(2);
    EXPECT_EQ(stmt.execute(), 1);
    auto q = db.query("SELECT id, name, length(data) FROM t WHERE id > 2 ORDER BY id");
    EXPECT_EQ(q.int64Value(0), 7);
    EXPECT_EQ(q.columnType(1), 5);
    q.next();
    EXPECT_STREQ(q.text(0), "9007199254740993");
    EXPECT_STREQ(q.text(1), "名字");
    EXPECT_STREQ(q.text(2), "3");

    auto failing = db.prepare("INSERT INTO t(id) VALUES(?)");
    failing.bind(1, 1);
    // SQLITE_CONSTRAINT (19), since id 1 already exists.
    EXPECT_EQ(Raised([&] { failing.execute(); }).code(), 19);  // primary key taken
    // Index 5 on a one-parameter statement is out of range: SQLITE_RANGE.
    EXPECT_EQ(Raised([&] { failing.bind(5, 1); }).message(), std::string("SQLITE_RANGE[25]: Error binding int param"));
    failing.finish();
    // Once finished, the statement raises code 1000 instead of running.
    EXPECT_EQ(Raised([&] { failing.execute(); }).code(), 1000);
}

TEST_F(SqliteLayer, StatementQueryBorrowsTheStatement) {
    auto stmt = db.prepare("SELECT name FROM t WHERE id = ?");
    stmt.bind(1, 1);
    {
        // The query runs on stmt's own statement and is dropped at the end of this block, before
        // stmt is reset.
        auto q = stmt.query();
        ASSERT_FALSE(q.atEnd());
        EXPECT_STREQ(q.text(0), "a");
    }
    // Reset comes before the rebind so that the statement can step again from the start.
    stmt.reset();
    stmt.bind(1, 99);
    EXPECT_TRUE(stmt.query().atEnd());
}

TEST_F(SqliteLayer, BusyTimeoutWaitsForALockedDatabase) {
    CppSQLite3DB locker;
    locker.open((dir / "t.db").c_str());
    locker.exec("BEGIN EXCLUSIVE");
    CppSQLite3DB waiter;
    // Set before open so the new connection uses 50 ms; while locker holds its exclusive lock, the
    // insert gives up with SQLITE_BUSY (5).
    waiter.setBusyTimeoutMs(50);
    waiter.open((dir / "t.db").c_str());
    EXPECT_EQ(Raised([&] { waiter.exec("INSERT INTO t(id) VALUES(50)"); }).code(), 5);
    locker.exec("COMMIT");
    EXPECT_EQ(waiter.exec("INSERT INTO t(id) VALUES(50)"), 1);
}

}  // namespace
