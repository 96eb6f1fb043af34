// A custom shortcut icon named from the root of the product's drive ("\icons\a.ico") lies
// under the old product folder, as every icon path without a drive does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "migration/DBMigr_Shortcuts.h"
#include "platform/DriveMap.h"
#include "tests/migration/StepFixture.h"

namespace migrationtest {
namespace {

using migration::DBMigr_Shortcuts;

class ShortcutIconRoot : public StepTest {
protected:
    ShortcutIconRoot() {
        oldDb.Exec(
            "CREATE TABLE tShortcut(name TEXT, type INTEGER, exepath TEXT, param TEXT, iconpath TEXT);"
            "CREATE TABLE tShortCutArea(name TEXT, aid TEXT);"
            "CREATE TABLE tShortcutClass(name TEXT, cid INTEGER);");
        newDb.Exec(
            "CREATE TABLE tShortcut(name TEXT PRIMARY KEY, type INTEGER, exepath TEXT, param TEXT, iconpath TEXT);"
            "CREATE TABLE tShortCutArea(name TEXT, groupid TEXT, PRIMARY KEY(name, groupid));");
    }
};

TEST_P(ShortcutIconRoot, APathFromTheDrivesRootIsFoundUnderTheOldProductFolder) {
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
    for (const Case& c : cases) {
        oldDb.Exec(std::string("INSERT INTO tShortcut VALUES('") + c.name + "',4,'x.exe','','" + c.iconpath + "');" +
                   "INSERT INTO tShortCutArea VALUES('" + c.name + "','A1');");
    }
    DBMigr_Shortcuts step("shortcuts", Paths(), platform::DriveMap{});
    EXPECT_EQ(step.Migrate(), std::size(cases));
    for (const Case& c : cases) {
        EXPECT_EQ(newDb.Value(std::string("SELECT iconpath FROM tShortcut WHERE name='") + c.name + "'"), c.stored)
            << c.iconpath;
    }
    EXPECT_EQ(testsupport::ReadFile(dir / "new/client/shortcut_icon/a.ico"), "custom a");
    EXPECT_EQ(testsupport::ReadFile(dir / "new/client/shortcut_icon/b.ico"), "custom b");
}

MIGRATION_STEP_TEST_SUITE(ShortcutIconRoot);

}  // namespace
}  // namespace migrationtest
