/*
 * Tests the shortcut migration step: the static class renumbering rule, how the old and new
 * product roots come from the two database paths, and whole runs of Migrate over old tShortcut,
 * tShortCutArea and tShortcutClass rows. The ShortcutsStep fixture creates the tables, inserts
 * shortcuts through its Shortcut helper, and builds each step from the fixture's paths and a
 * DriveMap that a test may fill before calling Step(). The runs check the rows written to both new
 * tables and the icon files copied under the new root. They also check that area rows go in before
 * shortcut rows, so a failure partway through leaves the area rows in place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "migration/DBMigr_Shortcuts.h"
#include "platform/DriveMap.h"
#include "tests/migration/StepFixture.h"

namespace migrationtest {
namespace {

using migration::DBMigr_Shortcuts;
using Info = DBMigr_Shortcuts::ShortcutInfo;

// Each case gives type/name/cid in, whether RenumberClass keeps the shortcut, and the name and cid
// it leaves. Type 1 is left as it is, and a class whose name already equals its cid keeps both.
// Otherwise the cid may be replaced: 2006 becomes 2025, 1111 becomes -1, and "abc" with 2042
// becomes 2036. The name then takes the new cid's text, and cid 9999 drops the shortcut. " 12abc"
// with cid 12 keeps both unchanged.
TEST(ShortcutClasses, RenumberOnlyWhenTheClassDiffersFromTheName) {
    struct Case {
        int type;
        std::string name;
        int cid;
        bool stays;
        std::string newName;
        int newCid;
    } cases[] = {
        {1, "7", 2006, true, "7", 2006},        {2, "2006", 2006, true, "2006", 2006},
        {2, "7", 2006, true, "2025", 2025},     {2, "7", 1111, true, "-1", -1},
        {2, "7", 2010, true, "2010", 2010},     {2, "7", 9999, false, "7", 9999},
        {2, " 12abc", 12, true, " 12abc", 12},  {2, "abc", 2042, true, "2036", 2036},
    };
    for (const Case& c : cases) {
        Info info;
        info.type = c.type;
        info.name = c.name;
        info.cid = c.cid;
        const std::string input = std::to_string(c.type) + "/" + c.name + "/" + std::to_string(c.cid);
        EXPECT_EQ(DBMigr_Shortcuts::RenumberClass(info), c.stays) << input;
        // For a dropped shortcut the name and cid it leaves are not checked.
        if (!c.stays) continue;
        EXPECT_EQ(info.name, c.newName) << input;
        EXPECT_EQ(info.cid, c.newCid) << input;
    }
}

// Each root is the folder two levels above its database file. A Windows path with a drive letter
// is turned into /mnt/ plus the lower-case letter, with slashes in place of backslashes, so
// D:\Old\data\game15.db gives /mnt/d/Old.
TEST(ShortcutRoots, AreTwoLevelsAboveTheDatabases) {
    DBMigr_Shortcuts windows("s", {"D:\\Old\\data\\game15.db", "E:\\New\\config\\vxservice.db"});
    EXPECT_EQ(windows.oldRoot, "/mnt/d/Old");
    EXPECT_EQ(windows.newRoot, "/mnt/e/New");
    DBMigr_Shortcuts local("s", {"/srv/old/data/game15.db", "/srv/new/config/vxservice.db"});
    EXPECT_EQ(local.oldRoot, "/srv/old");
    EXPECT_EQ(local.newRoot, "/srv/new");
}

// Gives each run empty old tShortcut, tShortCutArea and tShortcutClass tables and new tShortcut
// (keyed on name) and tShortCutArea (keyed on name and groupid) tables.
class ShortcutsStep : public StepTest {
protected:
    ShortcutsStep() {
        oldDb.Exec(
            "CREATE TABLE tShortcut(name TEXT, type INTEGER, exepath TEXT, param TEXT, iconpath TEXT);"
            "CREATE TABLE tShortCutArea(name TEXT, aid TEXT);"
            "CREATE TABLE tShortcutClass(name TEXT, cid INTEGER);");
        newDb.Exec(
            "CREATE TABLE tShortcut(name TEXT PRIMARY KEY, type INTEGER, exepath TEXT, param TEXT, iconpath TEXT);"
            "CREATE TABLE tShortCutArea(name TEXT, groupid TEXT, PRIMARY KEY(name, groupid));");
    }
    // One shortcut with its areas (comma-separated) and, for a class shortcut, its class.
    void Shortcut(const std::string& name, int type, const std::string& icon, const std::string& areas,
                  const std::string& cid = "") {
        // The exe path is "run <name>.exe" and the param is "-p", so each new row shows which old
        // row it came from.
        oldDb.Exec("INSERT INTO tShortcut VALUES('" + name + "'," + std::to_string(type) + ",'run " + name +
                   ".exe','-p','" + icon + "');");
        // Splits areas at each comma into one tShortCutArea row per area; an empty string adds
        // none, which is how "noarea" gets no area rows.
        std::string rest = areas;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            oldDb.Exec("INSERT INTO tShortCutArea VALUES('" + name + "','" + rest.substr(0, comma) + "');");
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        }
        // Only a non-empty cid adds a tShortcutClass row, so a class shortcut such as "9" can be
        // given no class at all.
        if (!cid.empty()) oldDb.Exec("INSERT INTO tShortcutClass VALUES('" + name + "'," + cid + ");");
    }

    // Builds a fresh step on each call, so drive letters set before the call are passed to it.
    DBMigr_Shortcuts Step() const { return DBMigr_Shortcuts("shortcuts", Paths(), drives); }
    std::filesystem::path NewRoot() const { return dir / "new"; }

    // Empty unless a test calls Set.
    platform::DriveMap drives;
};
MIGRATION_STEP_TEST_SUITE(ShortcutsStep);

// An icon named from the root of the product's drive ("\icons\a.ico") lies under the old
// product folder, as every icon path without a drive does.
TEST_P(ShortcutsStep, AnIconPathFromTheDrivesRootIsFoundUnderTheOldProductFolder) {
    testsupport::WriteFile(dir / "old/icons/a.ico", "custom a");
    testsupport::WriteFile(dir / "old/icons/b.ico", "custom b");
    struct Case {
        const char* name;
        const char* iconpath;
        const char* stored;
    } cases[] = {
        {"root", "\\icons\\a.ico", "client\\shortcut_icon\\a.ico"},
        {"forward", "/icons/b.ico", "client\\shortcut_icon\\b.ico"},
        {"twice", "\\\\icons\\a.ico", "client\\shortcut_icon\\a.ico"},
        {"missing", "\\icons\\none.ico", "client\\shortcut_icon\\default\\default.ico"},
    };
    for (const Case& c : cases) Shortcut(c.name, 4, c.iconpath, "A1");
    // The "missing" case still counts: an icon file that does not exist writes a row with the
    // default icon path.
    EXPECT_EQ(Step().Migrate(), std::size(cases));
    for (const Case& c : cases) {
        EXPECT_EQ(newDb.Value(std::string("SELECT iconpath FROM tShortcut WHERE name='") + c.name + "'"), c.stored)
            << c.iconpath;
    }
    EXPECT_EQ(testsupport::ReadFile(NewRoot() / "client/shortcut_icon/a.ico"), "custom a");
    EXPECT_EQ(testsupport::ReadFile(NewRoot() / "client/shortcut_icon/b.ico"), "custom b");
}

TEST_P(ShortcutsStep, MigratesOneRowPerNameWithEveryAreaRow) {
    // A file already in the new client\local_icon folder named after type-1 shortcut "123" makes
    // that shortcut point there. "124" has no such file and gets a client\gameicon\Icon path.
    testsupport::WriteFile(NewRoot() / "client/local_icon/123.ico", "local");
    testsupport::WriteFile(dir / "old/icons/a.ico", "custom a");
    testsupport::WriteFile(dir / "xdrive/pics/b.ico", "custom b");
    // Maps drive letter X to dir/xdrive, so the absolute icon path X:\pics\b.ico of "abs" is read
    // from there and copied.
    drives.Set(L'X', dir / "xdrive");

    // Of the type-1 shortcuts, "0" and "abc" get no shortcut row.
    Shortcut("123", 1, "", "A1");
    Shortcut("124", 1, "", "A1");
    Shortcut("0", 1, "", "A1");
    Shortcut("abc", 1, "", "A1");
    Shortcut("2006", 2, "", "A1", "2006");
    Shortcut("7", 2, "", "A1,A2", "2006");
    // "5" has class 1111 and is stored as -1. "8" has class 9999 and is dropped with no rows at
    // all. "9" has no class row and gets neither kind of row.
    Shortcut("5", 2, "", "A1", "1111");
    Shortcut("8", 2, "", "A1", "9999");
    Shortcut("9", 2, "", "A1");
    // Type-3 icons match ignoring case: CONFIG\ICON\LOCK.ICO becomes classicon\t8.ico and
    // udisk.ico becomes t3.ico, while other.ico has no match and takes the default icon.
    Shortcut("sys", 3, "CONFIG\\ICON\\LOCK.ICO", "A1");
    Shortcut("sys2", 3, "config\\icon\\other.ico", "A1");
    // Types 4 and 5 copy a custom icon under the product folder. A missing file ("cust2") or an
    // empty path ("cust3") stores the default icon instead.
    Shortcut("cust", 4, "icons\\a.ico", "A1");
    Shortcut("cust2", 5, "icons\\missing.ico", "A1");
    Shortcut("cust3", 4, "", "A1");
    Shortcut("abs", 5, "X:\\pics\\b.ico", "A1");
    // "noarea" and "six" (type 6) get no shortcut row.
    Shortcut("noarea", 1, "", "");
    Shortcut("six", 6, "", "A1");
    Shortcut("multi", 3, "config\\icon\\udisk.ico", "A1,A2,A3");

    DBMigr_Shortcuts step = Step();
    // 18 shortcuts in, 12 rows out: 0, abc, 8, 9, noarea and six write no shortcut row.
    EXPECT_EQ(step.Migrate(), 12u);
    EXPECT_TRUE(log.Has("info|processed 12 records."));

    EXPECT_EQ(newDb.Select("SELECT name, type, exepath, param, iconpath FROM tShortcut ORDER BY name"),
              (Rows{
                  "-1|2|run 5.exe|-p|client\\gameicon\\classicon\\-1.ico",
                  "123|1|run 123.exe|-p|client\\local_icon\\123.ico",
                  "124|1|run 124.exe|-p|client\\gameicon\\Icon\\124.ico",
                  "2006|2|run 2006.exe|-p|client\\gameicon\\classicon\\2006.ico",
                  "2025|2|run 7.exe|-p|client\\gameicon\\classicon\\2025.ico",
                  "abs|5|run abs.exe|-p|client\\shortcut_icon\\b.ico",
                  "cust|4|run cust.exe|-p|client\\shortcut_icon\\a.ico",
                  "cust2|5|run cust2.exe|-p|client\\shortcut_icon\\default\\default.ico",
                  "cust3|4|run cust3.exe|-p|client\\shortcut_icon\\default\\default.ico",
                  "multi|3|run multi.exe|-p|client\\gameicon\\classicon\\t3.ico",
                  "sys|3|run sys.exe|-p|client\\gameicon\\classicon\\t8.ico",
                  "sys2|3|run sys2.exe|-p|client\\shortcut_icon\\default\\default.ico",
              }));
    // Area rows are written before the icons are worked out, so the type-1 shortcuts that
    // get no shortcut row (0, abc) still have theirs; the dropped class 9999 has none.
    EXPECT_EQ(newDb.Select("SELECT name || ':' || groupid FROM tShortCutArea ORDER BY name, groupid"),
              (Rows{"-1:A1", "0:A1", "123:A1", "124:A1", "2006:A1", "2025:A1", "2025:A2", "abc:A1", "abs:A1",
                    "cust:A1", "cust2:A1", "cust3:A1", "multi:A1", "multi:A2", "multi:A3", "sys:A1", "sys2:A1"}));

    EXPECT_EQ(testsupport::ReadFile(NewRoot() / "client/shortcut_icon/a.ico"), "custom a");
    EXPECT_EQ(testsupport::ReadFile(NewRoot() / "client/shortcut_icon/b.ico"), "custom b");
}

// An existing file of the same name in client\shortcut_icon is replaced with the old icon's bytes,
// not kept.
TEST_P(ShortcutsStep, CopiedIconOverwritesAnOlderCopy) {
    testsupport::WriteFile(dir / "old/icons/a.ico", "new bytes");
    testsupport::WriteFile(NewRoot() / "client/shortcut_icon/a.ico", "old bytes");
    Shortcut("cust", 4, "icons\\a.ico", "A1");
    EXPECT_EQ(Step().Migrate(), 1u);
    EXPECT_EQ(testsupport::ReadFile(NewRoot() / "client/shortcut_icon/a.ico"), "new bytes");
}

// a1 needs no copy and is written. b2 needs its icon copied into a folder that cannot be made, and
// the filesystem_error ends Migrate before c3, while all three area rows were already in.
TEST_P(ShortcutsStep, IconCopyFailureEndsTheStepKeepingEarlierRows) {
    testsupport::WriteFile(dir / "old/icons/a.ico", "custom a");
    // A file where the icon folder should be: the folder cannot be created.
    testsupport::WriteFile(NewRoot() / "client/shortcut_icon", "in the way");
    Shortcut("a1", 3, "config\\icon\\lock.ico", "A1");
    Shortcut("b2", 4, "icons\\a.ico", "A1");
    Shortcut("c3", 3, "config\\icon\\lock.ico", "A1");
    DBMigr_Shortcuts step = Step();
    EXPECT_THROW(step.Migrate(), std::filesystem::filesystem_error);
    EXPECT_EQ(newDb.Select("SELECT name FROM tShortcut"), Rows{"a1"});
    EXPECT_EQ(newDb.Value("SELECT count(*) FROM tShortCutArea"), "3");
}

// One shortcut row per name, written in byte order of the name: upper case before lower
// case, a prefix before its longer names, UTF-8 after ASCII.
TEST_P(ShortcutsStep, NamesAreWrittenInByteOrder) {
    // The two "b" entries share a name and give one row, so six inputs give five. The first byte
    // of the two-byte UTF-8 name is above every ASCII byte.
    for (const char* name : {"b", "\xC3\xA9", "B", "ab", "a", "b"}) Shortcut(name, 3, "", "A1");
    EXPECT_EQ(Step().Migrate(), 5u);
    // Ordering by rowid shows the order in which the rows were inserted.
    EXPECT_EQ(newDb.Select("SELECT name FROM tShortcut ORDER BY rowid"), (Rows{"B", "a", "ab", "b", "\xC3\xA9"}));
}

// A refused row ends a batched step's transaction; the rows before it are written again
// from the records as they were loaded (the class shortcut renumbered once), whether the
// refusal comes while the area rows or the shortcut rows are written.
TEST_P(ShortcutsStep, RowsBeforeARefusedRowStayWritten) {
    // Class shortcut "7" with class 2006 is written as 2025 with both of its areas.
    Shortcut("7", 2, "", "A1,A2", "2006");
    Shortcut("a1", 3, "config\\icon\\lock.ico", "A1");
    Shortcut("c3", 3, "config\\icon\\lock.ico", "A1");
    Shortcut("d4", 3, "config\\icon\\lock.ico", "A1");
    // Each case puts the refusing trigger on one table. On tShortcut, every area row stays, along
    // with the shortcut rows before c3 (2025, a1). On tShortCutArea, the area rows stop at c3 and
    // no shortcut row is written.
    struct Case {
        const char* table;
        Rows shortcuts;
        Rows areas;
    } cases[] = {
        {"tShortcut",
         {"2025|run 7.exe|client\\gameicon\\classicon\\2025.ico", "a1|run a1.exe|client\\gameicon\\classicon\\t8.ico"},
         {"2025:A1", "2025:A2", "a1:A1", "c3:A1", "d4:A1"}},
        {"tShortCutArea", {}, {"2025:A1", "2025:A2", "a1:A1"}},
    };
    // One step object serves both cases and the reruns after each trigger is dropped, and every
    // run must still name the class shortcut 2025.
    DBMigr_Shortcuts step = Step();
    for (const Case& c : cases) {
        // Empties both new tables so each case starts clean, then adds a trigger whose
        // RAISE(ROLLBACK) refuses only the c3 row in the chosen table.
        newDb.Exec(std::string("DELETE FROM tShortcut; DELETE FROM tShortCutArea;") +
                   "CREATE TRIGGER refuse BEFORE INSERT ON " + c.table +
                   " WHEN NEW.name='c3' BEGIN SELECT RAISE(ROLLBACK, 'c3 refused'); END;");
        // RAISE(ROLLBACK) surfaces as SQLITE_CONSTRAINT with code 19 and the trigger's message.
        EXPECT_EQ(SqliteErrorOf([&] { step.Migrate(); }), "SQLITE_CONSTRAINT[19]: c3 refused") << c.table;
        EXPECT_EQ(newDb.Select("SELECT name, exepath, iconpath FROM tShortcut ORDER BY name"), c.shortcuts) << c.table;
        EXPECT_EQ(newDb.Select("SELECT name || ':' || groupid FROM tShortCutArea ORDER BY name, groupid"), c.areas)
            << c.table;

        // Without the refusal, the same step object writes every row.
        newDb.Exec("DROP TRIGGER refuse;");
        // The rows left by the refused run do not stop the rerun, which counts all four shortcuts.
        EXPECT_EQ(step.Migrate(), 4u) << c.table;
        EXPECT_EQ(newDb.Select("SELECT name FROM tShortcut ORDER BY name"), (Rows{"2025", "a1", "c3", "d4"}))
            << c.table;
    }
}

TEST_P(ShortcutsStep, MissingTablesRaiseTheSqliteError) {
    // Without the old class table, Migrate fails while reading.
    oldDb.Exec("DROP TABLE tShortcutClass;");
    DBMigr_Shortcuts step = Step();
    // The message carries only the code, SQLITE_ERROR[1], with no detail after the colon.
    EXPECT_EQ(SqliteErrorOf([&] { step.Migrate(); }), "SQLITE_ERROR[1]: ");

    // With the class table back, reading succeeds, and the next failure comes from the dropped new
    // tShortcut.
    oldDb.Exec("CREATE TABLE tShortcutClass(name TEXT, cid INTEGER);");
    Shortcut("sys", 3, "", "A1");
    newDb.Exec("DROP TABLE tShortcut;");
    EXPECT_EQ(SqliteErrorOf([&] { step.Migrate(); }), "SQLITE_ERROR[1]: ");
    // The area rows went in before the shortcut table was needed.
    EXPECT_EQ(newDb.Select("SELECT name, groupid FROM tShortCutArea"), Rows{"sys|A1"});
}

}  // namespace
}  // namespace migrationtest
