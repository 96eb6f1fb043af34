// Old text arrives as UTF-8: code page 936 is converted, ASCII and UTF-8 stay, blobs stay
// bytes, and a value that is neither keeps its bytes with one warning for the step.
#include <gtest/gtest.h>

#include <string>

#include "migration/DBMigrOption.h"
#include "migration/DBMigrTable.h"
#include "migration/DBMigr_Shortcuts.h"
#include "migration/TextRule.h"
#include "tests/migration/StepFixture.h"

namespace migrationtest {
namespace {

using migration::DBMigrOption;
using migration::DBMigrTable;

// 传奇 in code page 936 and in UTF-8; 81 20 is neither (a GBK lead byte before a blank).
const char* const kGbk = "X'B4ABC6E6'";
const char* const kUtf8Hex = "E4BCA0E5A587";
const char* const kUtf8 = "X'E4BCA0E5A587'";
const char* const kBroken = "X'8120'";

std::string Text(const std::string& hex) { return "CAST(" + hex + " AS TEXT)"; }

TEST(TextRule, ConvertsOnlyWhatIsNeitherAsciiNorUtf8) {
    migration::TextRule rule("t");
    std::string buffer;
    EXPECT_EQ(rule.Apply("abc", "c", buffer), "abc");
    EXPECT_EQ(rule.Apply("", "c", buffer), "");
    EXPECT_EQ(rule.Apply("\xE4\xBC\xA0\xE5\xA5\x87", "c", buffer), "\xE4\xBC\xA0\xE5\xA5\x87");
    EXPECT_EQ(rule.Apply("x\xB4\xAB\xC6\xE6", "c", buffer), "x\xE4\xBC\xA0\xE5\xA5\x87");
    EXPECT_EQ(rule.Apply("\x81 ", "c", buffer), "\x81 ");
}

using TextStep = StepTest;
MIGRATION_STEP_TEST_SUITE(TextStep);

TEST_P(TextStep, TableCopyBindsOldTextAsUtf8) {
    oldDb.Exec("CREATE TABLE tGameList(gid INTEGER, gname TEXT, gclass TEXT, icon BLOB);"
               "INSERT INTO tGameList VALUES(1," + Text(kGbk) + ",'ascii'," + kGbk + ");"
               "INSERT INTO tGameList VALUES(2," + Text(kUtf8) + "," + Text(kGbk) + ",NULL);"
               "INSERT INTO tGameList VALUES(3," + Text(kBroken) + "," + Text(kBroken) + ",X'');"
               "INSERT INTO tGameList VALUES(4," + Text(kBroken) + ",'',NULL);");
    newDb.Exec("CREATE TABLE tGameList(gid INTEGER PRIMARY KEY, gname TEXT, gclass TEXT DEFAULT 'd', icon BLOB);");
    DBMigrTable step("games", Paths(), {"tGameList", "tGameList"});
    EXPECT_EQ(step.Migrate(), 4u);
    EXPECT_EQ(newDb.Select("SELECT gid, hex(gname), typeof(gname), hex(gclass), hex(icon), typeof(icon) "
                           "FROM tGameList ORDER BY gid"),
              (Rows{std::string("1|") + kUtf8Hex + "|text|6173636969|B4ABC6E6|blob",
                    std::string("2|") + kUtf8Hex + "|text|" + kUtf8Hex + "||null",
                    // Neither encoding: the bytes stay; a zero-length blob is missing.
                    "3|8120|text|8120||null", "4|8120|text|||null"}));
    EXPECT_TRUE(log.Has("warning|table tGameList: text kept as it was, neither UTF-8 nor code page 936: "
                        "column gclass: 1 value, column gname: 2 values"));
}

TEST_P(TextStep, OptionStepBindsKeysAndValuesAsUtf8) {
    oldDb.Exec("CREATE TABLE tOption(name TEXT, value TEXT);"
               "INSERT INTO tOption VALUES('gbk'," + Text(kGbk) + "),('utf8'," + Text(kUtf8) + "),"
               "('mixed'," + Text("X'41B4AB42'") + "),('broken'," + Text(kBroken) + "),"
               "(" + Text(kGbk) + ",'key'),('number',5);");
    newDb.Exec("CREATE TABLE tOption(name TEXT PRIMARY KEY, value TEXT);");
    DBMigrOption step("options", Paths(), {});
    EXPECT_EQ(step.Migrate(), 6u);
    EXPECT_EQ(newDb.Select("SELECT hex(name), hex(value), typeof(value) FROM tOption ORDER BY name"),
              (Rows{"62726F6B656E|8120|text", std::string("67626B|") + kUtf8Hex + "|text", "6D69786564|41E4BCA042|text",
                    "6E756D626572|35|text", std::string("75746638|") + kUtf8Hex + "|text",
                    std::string(kUtf8Hex) + "|6B6579|text"}));
    EXPECT_TRUE(log.Has("warning|table tOption: text kept as it was, neither UTF-8 nor code page 936: "
                        "column value: 1 value"));
}

TEST_P(TextStep, OptionKeysMeetTheTargetsSpellingIgnoringCase) {
    oldDb.Exec("CREATE TABLE tOption(name TEXT, value TEXT);"
               "INSERT INTO tOption VALUES('SomeLimit','5'),('NewKey','n'),('Twice','1'),('TWICE','2');");
    newDb.Exec("CREATE TABLE tOption(name TEXT PRIMARY KEY, value TEXT);"
               "INSERT INTO tOption VALUES('somelimit','1'),('other','o');");
    DBMigrOption step("options", Paths(), {});
    EXPECT_EQ(step.Migrate(), 4u);
    // The target's spelling wins; a new key keeps the old spelling, its first one.
    EXPECT_EQ(newDb.Select("SELECT name, value FROM tOption ORDER BY name"),
              (Rows{"NewKey|n", "Twice|2", "other|o", "somelimit|5"}));
}

TEST_P(TextStep, ShortcutStepStoresUtf8) {
    oldDb.Exec("CREATE TABLE tShortcut(name TEXT, type INTEGER, exepath TEXT, param TEXT, iconpath TEXT);"
               "CREATE TABLE tShortCutArea(name TEXT, aid TEXT);"
               "CREATE TABLE tShortcutClass(name TEXT, cid INTEGER);"
               "INSERT INTO tShortcut VALUES(" + Text(kGbk) + ",5," + Text("X'433A5CB4ABC6E62E657865'") + "," +
               Text(kUtf8) + "," + Text(kBroken) + ");"
               "INSERT INTO tShortCutArea VALUES(" + Text(kGbk) + "," + Text(kGbk) + ");");
    newDb.Exec("CREATE TABLE tShortcut(name TEXT PRIMARY KEY, type INTEGER, exepath TEXT, param TEXT, iconpath TEXT);"
               "CREATE TABLE tShortCutArea(name TEXT, groupid TEXT, PRIMARY KEY(name, groupid));");
    migration::DBMigr_Shortcuts step("shortcuts", Paths());
    EXPECT_EQ(step.Migrate(), 1u);
    EXPECT_EQ(newDb.Select("SELECT hex(name), hex(exepath), hex(param), iconpath FROM tShortcut"),
              (Rows{std::string(kUtf8Hex) + "|433A5C" + kUtf8Hex + "2E657865|" + kUtf8Hex +
                    "|client\\shortcut_icon\\default\\default.ico"}));
    EXPECT_EQ(newDb.Select("SELECT hex(name), hex(groupid) FROM tShortCutArea"),
              (Rows{std::string(kUtf8Hex) + "|" + kUtf8Hex}));
    EXPECT_TRUE(log.Has("warning|table tShortcut: text kept as it was, neither UTF-8 nor code page 936: "
                        "column iconpath: 1 value"));
}

// Text that needs the rule only after many plain rows is converted as well, each row in its
// place: where two rows share a key the later one stays, whichever of them needed the rule.
// A row refused there leaves exactly the rows before it. The same whatever the old table's
// rowid is: a column of its own, its INTEGER PRIMARY KEY, none (WITHOUT ROWID), or not
// reachable by name (columns take all three names).
TEST_P(TextStep, RowsNeedingTheRuleAfterManyPlainOnesKeepTheirPlace) {
    // g and h are code page 936 in every row, so they go value by value and the row check
    // reads fewer values than the row has.
    for (const std::string table :
         {"CREATE TABLE t(id INTEGER, k TEXT, v TEXT, b BLOB, g TEXT, h TEXT);",
          "CREATE TABLE t(id INTEGER PRIMARY KEY, k TEXT, v TEXT, b BLOB, g TEXT, h TEXT);",
          "CREATE TABLE t(id INTEGER PRIMARY KEY DESC, k TEXT, v TEXT, b BLOB, g TEXT, h TEXT);",
          "CREATE TABLE t(id INTEGER PRIMARY KEY, k TEXT, v TEXT, b BLOB, g TEXT, h TEXT) WITHOUT ROWID;",
          "CREATE TABLE t(id INTEGER, k TEXT, v TEXT, b BLOB, g TEXT, h TEXT, rowid, _rowid_, oid);"}) {
        SCOPED_TRACE(table);
        oldDb.Exec("DROP TABLE IF EXISTS t;" + table +
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300)"
                   " INSERT INTO t(id, k, v, b, g, h) SELECT i, 'k'||i, 'plain', X'01', " + Text(kGbk) + ", " + Text(kGbk) +
                   " FROM n;"
                   // 261 shares a key with a plain row after it, 262 with one before it.
                   "UPDATE t SET v=" + Text(kGbk) + " WHERE id IN (261,262,270);"
                   "UPDATE t SET v=" + Text(kBroken) + " WHERE id=280;"
                   "UPDATE t SET b=X'' WHERE id=285;"
                   "UPDATE t SET k='k1' WHERE id IN (261, 290);"
                   "UPDATE t SET k='k2' WHERE id IN (2, 262);"
                   "UPDATE t SET v='later', k='k261' WHERE id=291;");
        newDb.Exec("DROP TABLE IF EXISTS t;"
                   "CREATE TABLE t(id INTEGER, k TEXT PRIMARY KEY, v TEXT, b BLOB DEFAULT X'FF', g TEXT, h TEXT);");
        DBMigrTable step("t", Paths(), {"t", "t"});
        EXPECT_EQ(step.Migrate(), 300u);
        EXPECT_EQ(newDb.Select("SELECT k, id, hex(v), hex(b) FROM t WHERE k IN ('k1','k2','k261','k270','k280','k285')"
                               " ORDER BY k"),
                  (Rows{"k1|290|706C61696E|01", std::string("k2|262|") + kUtf8Hex + "|01",
                        "k261|291|6C61746572|01", std::string("k270|270|") + kUtf8Hex + "|01", "k280|280|8120|01",
                        "k285|285|706C61696E|FF"}));
        EXPECT_EQ(newDb.Select("SELECT count(*), count(DISTINCT hex(g)||hex(h)), hex(g), hex(h) FROM t"),
                  Rows{std::string("297|1|") + kUtf8Hex + "|" + kUtf8Hex});
        EXPECT_TRUE(
            log.Has("warning|table t: text kept as it was, neither UTF-8 nor code page 936: column v: 1 value"));

        newDb.Exec("DELETE FROM t;"
                   "CREATE TRIGGER refuse BEFORE INSERT ON t WHEN NEW.id=270 BEGIN SELECT RAISE(ROLLBACK, 'row 270 refused'); END;");
        DBMigrTable refused("t", Paths(), {"t", "t"});
        EXPECT_EQ(SqliteErrorOf([&] { refused.Migrate(); }), "SQLITE_CONSTRAINT[19]: row 270 refused");
        EXPECT_EQ(newDb.Select("SELECT count(*), max(id) FROM t"), Rows{"267|269"});
    }
}

}  // namespace
}  // namespace migrationtest
