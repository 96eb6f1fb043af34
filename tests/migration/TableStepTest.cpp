/*
 * Tests DBMigrTable, the step that copies rows from a table in the old database into a table in
 * the new one, and the helpers around it: MigrationError messages, TableMustExist, TableCatalogue
 * and converter registration. The table steps run under StepTest in both write modes. They check
 * columns matched by name ignoring case, FieldMap renames, drops and fallback columns, and value
 * converters picked by the column that supplies the value. They also cover row converters that
 * read a second column, WHERE filters, and what each kind of failure leaves written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "migration/DBMigrTable.h"
#include "migration/MigrationError.h"
#include "sqlite/CppSQLite3DB.h"
#include "tests/migration/StepFixture.h"

namespace migrationtest {
namespace {

using migration::DBMigrTable;
using migration::FieldMap;

TEST(MigrationError, MessageCarriesTheDetail) {
    // The detail follows "Migration error: ". An empty detail leaves just "Migration error", and
    // the code is 0.
    EXPECT_STREQ(migration::MigrationError("table[t] not exists.").what(), "Migration error: table[t] not exists.");
    EXPECT_STREQ(migration::MigrationError("").what(), "Migration error");
    EXPECT_EQ(migration::MigrationError("x").code(), 0);
}

TEST(TableChecks, FindTablesAndColumnsIgnoringCase) {
    testsupport::TempDir dir;
    testsupport::DbBuilder db(dir / "t.db");
    // TUSERLIST and its columns are looked up below as tUserList, tuserlist, name and Pass, so the
    // lookups ignore case.
    db.Exec("CREATE TABLE TUSERLIST(Name TEXT, PASS TEXT); CREATE TABLE [it's](a);");
    sqlite::CppSQLite3DB conn;
    conn.open(db.path().c_str());

    EXPECT_TRUE(migration::TableMustExist(conn, "tUserList"));
    // The name is escaped inside the literal, so a quote in it neither breaks nor injects.
    EXPECT_TRUE(migration::TableMustExist(conn, "it's"));
    // An absent name, a name holding quotes and an OR clause, and the empty name all raise the
    // same MigrationError naming the table.
    for (const std::string missing : {"tNone", "x') OR ('1'='1", ""}) {
        try {
            migration::TableMustExist(conn, missing);
            ADD_FAILURE() << missing;
        } catch (const migration::MigrationError& e) {
            EXPECT_EQ(std::string(e.what()), "Migration error: table[" + missing + "] not exists.") << missing;
        }
    }

    // The column set matches names ignoring case; an absent table gives an empty set rather than
    // an error.
    const auto columns = migration::TableCatalogue(conn, "tuserlist");
    EXPECT_EQ(columns.size(), 2u);
    EXPECT_TRUE(columns.contains("name") && columns.contains("Pass"));
    EXPECT_EQ(migration::TableCatalogue(conn, "it's").size(), 1u);
    EXPECT_TRUE(migration::TableCatalogue(conn, "tNone").empty());
}

TEST(Converters, SetConverterStoresOrRemovesIgnoringCase) {
    // A converter registered as imageid is found as IMAGEID or ImageId, and setting nullptr under
    // yet another spelling removes it.
    DBMigrTable step("", {}, {});
    step.SetConverter("imageid", [](const std::string& v) { return v + "!"; });
    ASSERT_EQ(step.converters.count("IMAGEID"), 1u);
    EXPECT_EQ(step.converters.at("ImageId")("a"), "a!");
    step.SetConverter("IMAGEID", nullptr);
    EXPECT_TRUE(step.converters.empty());
}

using TableStep = StepTest;
MIGRATION_STEP_TEST_SUITE(TableStep);

TEST_P(TableStep, CopiesCommonColumnsByNameIgnoringCase) {
    oldDb.Exec("CREATE TABLE TUSERLIST(A, B, C); INSERT INTO TUSERLIST VALUES(1,'b1','c1'),(2,'b2','c2');");
    newDb.Exec("CREATE TABLE tuserlist(b PRIMARY KEY, c, d DEFAULT 'dflt');");
    // Only B and C are in both tables: A is dropped, and d takes its default.
    DBMigrTable step("users", Paths(), {"tUserList", "tUserList"});
    EXPECT_EQ(step.Migrate(), 2u);
    EXPECT_EQ(newDb.Select("SELECT b,c,d FROM tuserlist ORDER BY b"), (Rows{"b1|c1|dflt", "b2|c2|dflt"}));
    EXPECT_TRUE(log.Has("info|processed 2 records."));

    // Running again replaces the rows under the target's key; each REPLACE counts once.
    EXPECT_EQ(step.Migrate(), 2u);
    EXPECT_EQ(newDb.Value("SELECT count(*) FROM tuserlist"), "2");
}

TEST_P(TableStep, FieldMapRenamesAndDropsColumns) {
    oldDb.Exec("CREATE TABLE tBootTask(TID, name, secret); INSERT INTO tBootTask VALUES(7,'boot','pw');");
    newDb.Exec("CREATE TABLE tBootTask(taskid, name, secret DEFAULT 'kept', tid DEFAULT 'unused');");
    // TID goes to taskid ignoring case, and the empty target drops SECRET, so the new secret keeps
    // 'kept' and the new tid keeps 'unused'.
    DBMigrTable step("boot", Paths(), {"tBootTask", "tBootTask"}, FieldMap{{"tid", "taskid"}, {"SECRET", ""}});
    EXPECT_EQ(step.Migrate(), 1u);
    EXPECT_EQ(newDb.Select("SELECT taskid,name,secret,tid FROM tBootTask"), Rows{"7|boot|kept|unused"});
}

TEST_P(TableStep, MissingValuesFallBackOrKeepTheTargetDefault) {
    // Column x has fallback y; column z has none.
    oldDb.Exec(
        "CREATE TABLE t(id, x, y, z);"
        "INSERT INTO t VALUES(1, NULL, 'from y', NULL);"  // NULL x takes y; NULL z is left out
        "INSERT INTO t VALUES(2, '', 'from y', '');"      // empty x takes y; empty z is copied
        "INSERT INTO t VALUES(3, NULL, NULL, x'');"       // y missing too; a zero-length blob is missing
        "INSERT INTO t VALUES(4, '', '', 'z');"           // an empty fallback value is used as it is
        "INSERT INTO t VALUES(5, x'', 'from y', 'z');"    // a zero-length blob x takes y
        "INSERT INTO t VALUES(6, 'own', 'from y', 'z');");
    newDb.Exec("CREATE TABLE t(id PRIMARY KEY, x DEFAULT 'dx', y, z DEFAULT 'dz');");
    // The fourth argument is an empty rename map and the fifth an empty WHERE; the sixth makes Y
    // the fallback for X when X is missing.
    DBMigrTable step("t", Paths(), {"t", "t"}, {}, "", FieldMap{{"X", "Y"}});
    EXPECT_EQ(step.Migrate(), 6u);
    // Row 3 traced: x and y are NULL, so x is left out and takes the default dx; z is a
    // zero-length blob, which counts as missing, so it takes dz. Row 2's empty z is copied as
    // empty text.
    EXPECT_EQ(newDb.Select("SELECT id,x,typeof(x),z FROM t ORDER BY id"),
              (Rows{"1|from y|text|dz", "2|from y|text|", "3|dx|text|dz", "4||text|z", "5|from y|text|z",
                    "6|own|text|z"}));
}

TEST_P(TableStep, RowWithNothingToWriteIsSkippedWithAWarning) {
    // The all-NULL row is skipped with one warning naming the source table and is left out of the
    // count; row (1, NULL) is written with b NULL.
    oldDb.Exec("CREATE TABLE tSrc(a, b); INSERT INTO tSrc VALUES(NULL, NULL), (1, NULL);");
    newDb.Exec("CREATE TABLE tDst(a, b);");
    DBMigrTable step("t", Paths(), {"tSrc", "tDst"});
    EXPECT_EQ(step.Migrate(), 1u);
    EXPECT_EQ(newDb.Select("SELECT a,b FROM tDst"), Rows{"1|NULL"});
    EXPECT_EQ(log.Count("warning|all fields in tSrc are null."), 1);
    EXPECT_TRUE(log.Has("info|processed 1 records."));
}

TEST_P(TableStep, EmptySourceReturnsZero) {
    oldDb.Exec("CREATE TABLE t(a);");
    newDb.Exec("CREATE TABLE t(a);");
    DBMigrTable step("t", Paths(), {"t", "t"});
    EXPECT_EQ(step.Migrate(), 0u);
    EXPECT_TRUE(log.Has("info|processed 0 records."));
}

// 2^53+1, both 64-bit integer extremes, a real, a blob with a zero byte, text with leading zeros
// and non-ASCII text all keep their storage class and exact value.
TEST_P(TableStep, ValuesKeepTheirTypeAndEveryBit) {
    oldDb.Exec(
        "CREATE TABLE t(id, v);"
        "INSERT INTO t VALUES(1, 9007199254740993), (2, -9223372036854775808), (3, 9223372036854775807),"
        "(4, 1.5), (5, x'00ff10'), (6, '0042'), (7, 'ÄÖ中文');");
    newDb.Exec("CREATE TABLE t(id, v);");
    DBMigrTable step("t", Paths(), {"t", "t"});
    EXPECT_EQ(step.Migrate(), 7u);
    EXPECT_EQ(newDb.Select("SELECT v, typeof(v) FROM t ORDER BY id"),
              (Rows{"9007199254740993|integer", "-9223372036854775808|integer", "9223372036854775807|integer",
                    "1.5|real", "x'00ff10'|blob", "0042|text", "ÄÖ中文|text"}));
}

TEST_P(TableStep, ConverterIsChosenByTheColumnThatSuppliesTheValue) {
    oldDb.Exec(
        "CREATE TABLE t(id, imageid, a, b);"
        "INSERT INTO t VALUES(1, 5, NULL, 'b1'), (2, '', 'a2', 'b2'), (3, 7, NULL, NULL);");
    newDb.Exec("CREATE TABLE t(id, imageid, a);");
    std::vector<std::string> seen;
    // a falls back to b, and converters are set for imageid, b and a.
    DBMigrTable step("t", Paths(), {"t", "t"}, {}, "", FieldMap{{"a", "b"}});
    step.SetConverter("IMAGEID", [&](const std::string& v) { seen.push_back(v); return "img" + v; });
    step.SetConverter("b", [](const std::string& v) { return "via b:" + v; });
    step.SetConverter("a", [](const std::string& v) { return "via a:" + v; });
    // Row 1: a is NULL, so b supplies 'b1' through b's converter. Row 2: a supplies 'a2' through
    // a's. Row 3: both are NULL, so a stays NULL with no converter. The imageid converter still
    // receives row 2's empty value.
    EXPECT_EQ(step.Migrate(), 3u);
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "", "7"}));
    // Converted values are stored as text.
    EXPECT_EQ(newDb.Select("SELECT imageid, typeof(imageid), a FROM t ORDER BY id"),
              (Rows{"img5|text|via b:b1", "img|text|via a:a2", "img7|text|NULL"}));
}

// A row converter gets the other column's text as stored, row by row in order. A result that
// is an integer's text lands as an integer where the column stores integers, and as text
// where the column keeps what it gets.
TEST_P(TableStep, RowConverterReadsAnotherColumnOfTheRow) {
    oldDb.Exec(
        "CREATE TABLE t(id, name, v);"
        "INSERT INTO t VALUES(1, 'a', 'x'), (2, NULL, 'y'), (3, 'c', NULL), (4, 'a', 'z');");
    newDb.Exec("CREATE TABLE t(id INTEGER, name, v);");
    DBMigrTable step("t", Paths(), {"t", "t"});
    std::vector<std::string> seen;
    // Keyed on ID, this reads NAME from the same row ignoring case. Row 2's NULL name reaches the
    // callable as empty text.
    step.rowConverters["ID"] = {"NAME", [&](std::string_view id, std::string_view name) {
                                    seen.push_back(std::string(id) + ":" + std::string(name));
                                    return std::to_string(std::stoi(std::string(id)) * 10);
                                }};
    // v is built from the source id's text plus "0", not from the converted id: row 1 gives 10,
    // not 100. Row 3's NULL v skips the converter and stays NULL.
    step.rowConverters["v"] = {"id", [](std::string_view, std::string_view id) { return std::string(id) + "0"; }};
    EXPECT_EQ(step.Migrate(), 4u);
    EXPECT_EQ(seen, (std::vector<std::string>{"1:a", "2:", "3:c", "4:a"}));
    EXPECT_EQ(newDb.Select("SELECT id, typeof(id), name, v, typeof(v) FROM t ORDER BY id"),
              (Rows{"10|integer|a|10|text", "20|integer|NULL|20|text", "30|integer|c|NULL|null",
                    "40|integer|a|40|text"}));
}

TEST_P(TableStep, WhereFiltersTheSourceRows) {
    oldDb.Exec(
        "CREATE TABLE tServer(server, main); INSERT INTO tServer VALUES('s1',1),('s2',0);"
        "CREATE TABLE tDiskMgr(server, diskdriver);"
        "INSERT INTO tDiskMgr VALUES('s1','C'),('s2','D'),('s1','E');");
    newDb.Exec("CREATE TABLE tServerDiskMng(server, drive);");
    // diskdriver lands in drive, and the WHERE text keeps only the disks of the main server s1.
    DBMigrTable step("disks", Paths(), {"tDiskMgr", "tServerDiskMng"}, FieldMap{{"diskdriver", "drive"}},
                     "server IN (SELECT server FROM tServer WHERE main=1)");
    EXPECT_EQ(step.Migrate(), 2u);
    EXPECT_EQ(newDb.Select("SELECT server,drive FROM tServerDiskMng ORDER BY drive"), (Rows{"s1|C", "s1|E"}));

    // The WHERE names a column the source does not have, so the query fails to compile.
    DBMigrTable broken("disks", Paths(), {"tDiskMgr", "tServerDiskMng"}, {}, "nosuchcolumn=1");
    // A compile failure carries no detail text.
    EXPECT_EQ(SqliteErrorOf([&] { broken.Migrate(); }), "SQLITE_ERROR[1]: ");
}

TEST_P(TableStep, MissingTablesRaiseBeforeAnythingIsWritten) {
    oldDb.Exec("CREATE TABLE t(a); INSERT INTO t VALUES(1);");
    newDb.Exec("CREATE TABLE t(a);");
    // This path sits in the old data folder but does not exist.
    const std::string missingFile = (dir / "old/data/absent.db").string();
    struct Case {
        migration::TextPair paths, tables;
        std::string message;
    } cases[] = {
        {Paths(), {"tNone", "t"}, "Migration error: table[tNone] not exists."},
        {Paths(), {"t", "tNone"}, "Migration error: table[tNone] not exists."},
        // The old installation is never changed: a missing source is named, not created.
        {{missingFile, newDb.path()}, {"t", "t"}, "Migration error: database[" + missingFile + "] not exists."},
    };
    // Each step fails with the MigrationError text. Afterwards the target holds no rows and the
    // missing source file has not been created.
    for (const Case& c : cases) {
        DBMigrTable step("t", c.paths, c.tables);
        EXPECT_EQ(ErrorOf([&] { step.Migrate(); }), c.message) << c.tables.first << " " << c.tables.second;
    }
    EXPECT_EQ(newDb.Value("SELECT count(*) FROM t"), "0");
    EXPECT_FALSE(std::filesystem::exists(missingFile));
}

TEST_P(TableStep, FallbackColumnMissingFromTheSourceFailsOnTheFirstEmptyValue) {
    // The fallback column nosuch is read only when x is missing. Row 1 is written, row 2 raises
    // the field-name error, and row 3 is never reached.
    oldDb.Exec("CREATE TABLE t(id, x); INSERT INTO t VALUES(1,'a'),(2,NULL),(3,'c');");
    newDb.Exec("CREATE TABLE t(id, x);");
    DBMigrTable step("t", Paths(), {"t", "t"}, {}, "", FieldMap{{"x", "nosuch"}});
    EXPECT_EQ(SqliteErrorOf([&] { step.Migrate(); }), "CPPSQLITE_ERROR[1000]: Invalid field name requested");
    EXPECT_EQ(newDb.Select("SELECT id,x FROM t"), Rows{"1|a"});
}

TEST_P(TableStep, ColumnNamesFromTheCatalogueStayIdentifiers) {
    // The names hold a doubled quote and text that would close a VALUES list and comment out the
    // rest. They still match the target's names ignoring case, and the row copies intact.
    oldDb.Exec("CREATE TABLE t(\"we\"\"ird\", \"a) VALUES(1);--\"); INSERT INTO t VALUES('w', 'x');");
    newDb.Exec("CREATE TABLE t(\"WE\"\"IRD\", \"a) values(1);--\");");
    DBMigrTable step("t", Paths(), {"t", "t"});
    EXPECT_EQ(step.Migrate(), 1u);
    EXPECT_EQ(newDb.Select("SELECT * FROM t"), Rows{"w|x"});
}

}  // namespace
}  // namespace migrationtest
