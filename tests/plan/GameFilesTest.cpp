/*
 * Checks the plan's file steps. One exports game icons from the old icon15.db into the server's
 * client/local_icon folder; the other copies the old product's geffect folder into the server
 * folder. Each test builds old files under the fixture's folders and runs one step. It then
 * inspects the written files and the returned count and, where the step fails, the thrown error
 * and the logged warning.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/Profile.h"
#include "tests/migration/LogCapture.h"
#include "tests/plan/PlanFixture.h"
#include "tests/support/TempDir.h"
#include "text/PathText.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

class GameFiles : public plantest::PlanFixture {
protected:
    void SetUp() override { OpenPlan(); }

    fs::path IconFolder() const { return server / "client" / "local_icon"; }
    testsupport::DbBuilder IconDb() const { return testsupport::DbBuilder(oldData / "icon15.db"); }
};

TEST_F(GameFiles, NoIconDatabaseWritesNothing) {
    EXPECT_EQ(plan.ExportGameIcons(), 0u);
    // With no icon database the step creates neither the icon folder nor an icon15.db file.
    EXPECT_FALSE(fs::exists(server / "client"));
    EXPECT_FALSE(fs::exists(oldData / "icon15.db"));
}

TEST_F(GameFiles, WritesOneFilePerGame) {
    IconDb().Exec(
        "CREATE TABLE tIconList(id INTEGER PRIMARY KEY, gid INTEGER, data BLOB);"
        "INSERT INTO tIconList(gid, data) VALUES(1024, x'00010203'), (7, x'AA'), (7, x'BBCC'), (NULL, x'0D0A'),"
        " (8, NULL), (9, x'');");
    // A pre-existing 8.ico checks that a row with NULL data leaves the installed icon untouched.
    WriteFile(IconFolder() / "8.ico", "old icon");
    EXPECT_EQ(plan.ExportGameIcons(), 4u);

    struct Case {
        const char* file;
        std::string bytes;
    } cases[] = {
        {"1024.ico", std::string("\0\1\2\3", 4)},
        {"7.ico", "\xBB\xCC"},  // the later row of the same game wins
        {"0.ico", "\r\n"},      // a NULL gid reads as 0
        {"8.ico", "old icon"},  // no data: an icon the 2018 installation has stays
        {"9.ico", ""},          // no data and no icon yet: an empty file
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(fs::exists(IconFolder() / c.file)) << c.file;
        EXPECT_EQ(ReadFile(IconFolder() / c.file), c.bytes) << c.file;
    }
    // A run that exported icons also records status 0 under [config] in userdisk.ini in the icon
    // folder; the default 'missing' would show the key is absent.
    EXPECT_EQ(platform::GetProfileString(IconFolder() / "userdisk.ini", L"config", L"status", L"missing"), L"0");
}

TEST_F(GameFiles, AnIconThatCannotBeWrittenCostsOnlyThatIcon) {
    IconDb().Exec("CREATE TABLE tIconList(gid INTEGER, data BLOB); INSERT INTO tIconList VALUES(5, x'01'), (6, x'02');");
    fs::create_directories(IconFolder() / "5.ico");
    // A folder named 5.ico makes only that write fail: the step counts 1 and still writes 6.ico.
    EXPECT_EQ(plan.ExportGameIcons(), 1u);
    EXPECT_EQ(ReadFile(IconFolder() / "6.ico"), "\x02");
}

TEST_F(GameFiles, IconsWithoutDataAreNotCountedNorMarked) {
    IconDb().Exec("CREATE TABLE tIconList(gid INTEGER, data BLOB); INSERT INTO tIconList VALUES(5, NULL), (6, NULL);");
    EXPECT_EQ(plan.ExportGameIcons(), 0u);
    // A game with NULL data still gets an empty icon file, but with nothing counted userdisk.ini
    // is not written.
    EXPECT_TRUE(fs::exists(IconFolder() / "5.ico"));
    EXPECT_FALSE(fs::exists(IconFolder() / "userdisk.ini"));
}

TEST_F(GameFiles, AFileInThePlaceOfTheIconFolderFailsTheStep) {
    IconDb().Exec("CREATE TABLE tIconList(gid INTEGER, data BLOB); INSERT INTO tIconList VALUES(5, x'01');");
    WriteFile(server / "client", "not a folder");
    // Creating the icon folder where a regular file stands throws std::filesystem_error out of the
    // step, instead of being counted as one lost icon.
    EXPECT_THROW(plan.ExportGameIcons(), fs::filesystem_error);
}

TEST_F(GameFiles, CopiesTheEffectFolderIntoTheNewProductFolder) {
    // Without an old geffect folder the step returns 0 and writes nothing.
    EXPECT_EQ(plan.CopyEffectFolder(), 0u) << "no old effect folder";
    WriteFile(oldProduct / "geffect" / "1000" / "effect.dat", "new effect");
    WriteFile(oldProduct / "geffect" / "readme.txt", "readme");
    WriteFile(server / "geffect" / "1000" / "effect.dat", "stale");
    WriteFile(server / "geffect" / "only-new.txt", "kept");
    // The return is 1 for the folder, not 2 for its files; a file already in the target is
    // overwritten, and a file found only in the target stays.
    EXPECT_EQ(plan.CopyEffectFolder(), 1u);
    EXPECT_EQ(ReadFile(server / "geffect" / "1000" / "effect.dat"), "new effect");
    EXPECT_EQ(ReadFile(server / "geffect" / "readme.txt"), "readme");
    EXPECT_EQ(ReadFile(server / "geffect" / "only-new.txt"), "kept");
}

TEST_F(GameFiles, ATrailingSeparatorDoesNotMoveTheProductFolder) {
    WriteFile(oldProduct / "geffect" / "readme.txt", "readme");
    plan::vxDatabaseProc opened;
    // Paths that end in a separator still resolve to the same old effect folder and server target
    // as the fixture's paths.
    ASSERT_TRUE(opened.Open(text::PathToWide(oldData) + L"/", text::PathToWide(server) + L"/"));
    EXPECT_EQ(opened.CopyEffectFolder(), 1u);
    EXPECT_EQ(ReadFile(server / "geffect" / "readme.txt"), "readme");
}

// A dangling link in the old effect folder: everything else is copied, the link is named
// with its reason, and the step fails with the count of what was copied.
TEST_F(GameFiles, AnEntryThatCannotBeCopiedFailsTheStepAfterCopyingTheRest) {
    WriteFile(oldProduct / "geffect" / "1000" / "effect.dat", "effect");
    WriteFile(oldProduct / "geffect" / "readme.txt", "readme");
    // The link's target does not exist, so only this entry fails while both real files copy.
    fs::create_symlink("gone.dat", oldProduct / "geffect" / "1000" / "link.dat");
    migrationtest::LogCapture log;
    std::string error;
    try {
        plan.CopyEffectFolder();
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    // The message counts 2 files copied and 1 entry not copied, so the step throws only after it
    // has copied the rest.
    EXPECT_EQ(error, "copy effect folder '" + text::PathToUtf8(oldProduct / "geffect") +
                         "' failed: 2 files copied, 1 entries not copied.");
    // The failing entry is logged as a warning with its full path and the system's reason.
    EXPECT_TRUE(log.Has("warning|can't copy '" + text::PathToUtf8(oldProduct / "geffect" / "1000" / "link.dat") +
                        "': No such file or directory"));
    EXPECT_EQ(ReadFile(server / "geffect" / "1000" / "effect.dat"), "effect");
    EXPECT_EQ(ReadFile(server / "geffect" / "readme.txt"), "readme");
}

}  // namespace
