// A damaged or unusual old installation: the run never crashes or hangs, a failure ends the
// run as failed with the file and the problem named on the console and in the log, and the
// 2018 databases are in the backup archive, byte for byte, before anything changes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sqlite/CppSQLite3DB.h"
#include "tests/reliability/UnattendedFixture.h"
#include "tests/support/DbBuilder.h"
#include "tests/support/TempDir.h"
#include "text/PathText.h"

namespace reliability {
namespace {
namespace fs = std::filesystem;
using testsupport::DbBuilder;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every step line of the console ends in its result; a failed one has an error in the log.
void ExpectNoSilentFailure(const RunOutcome& run) {
    EXPECT_FALSE(Contains(run.log, "unknown error")) << run.log;
    if (run.code != 0) {
        EXPECT_TRUE(Contains(run.err, "ferrovane: error: ") || Contains(run.err, "ferrovane: warning: ")) << run.All();
    }
    if (Contains(run.out, "失败")) {
        EXPECT_NE(run.code, 0) << run.All();
    }
}

using OldDatabase = UnattendedFixture;

TEST_F(OldDatabase, SoundSampleConverts) {
    const FileBytes before = NewDatabases();
    const RunOutcome run = Run();
    EXPECT_EQ(run.code, 0) << run.All() << run.log;
    EXPECT_EQ(run.err, "") << run.All();
    ExpectBackupHolds(before);
}

TEST_F(OldDatabase, DamagedGame15DbFailsTheRunWithItsNameAndProblem) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        const char* problem;  // in the console output and the log
    } cases[] = {
        {"not a SQLite file", [](const fs::path& db) { testsupport::WriteFile(db, std::string(8192, 'x')); },
         "file is not a database"},
        {"truncated to a third",
         [](const fs::path& db) {
             std::string bytes = testsupport::ReadFile(db);
             testsupport::WriteFile(db, bytes.substr(0, bytes.size() / 3));
         },
         "database disk image is malformed"},
        {"empty file", [](const fs::path& db) { testsupport::WriteFile(db, ""); }, "not exists."},
        {"folder named game15.db",
         [](const fs::path& db) {
             fs::remove(db);
             fs::create_directories(db);
         },
         "not valid."},
    };
    for (const Case& c : cases) {
        testsupport::TempDir fresh;
        sample = sample::WriteSampleInstallation(fresh.path(), 1, false);
        c.damage(sample.oldDb);
        const FileBytes before = NewDatabases();
        const RunOutcome run = Run();
        EXPECT_EQ(run.code, 1) << c.what << "\n" << run.All() << run.log;
        EXPECT_TRUE(Contains(run.err, c.problem)) << c.what << "\n" << run.All();
        EXPECT_TRUE(Contains(run.err, text::PathToUtf8(sample.oldDb))) << c.what << "\n" << run.All();
        EXPECT_TRUE(Contains(run.log, c.problem)) << c.what << "\n" << run.log;
        ExpectNoSilentFailure(run);
        // Nothing lost: either nothing started, or the backup holds the 2018 databases.
        if (BackupArchives(sample.configFolder).empty())
            EXPECT_TRUE(NewDatabases() == before) << c.what;
        else
            ExpectBackupHolds(before);
    }
}

TEST_F(OldDatabase, MissingTablesAndColumnsAreNamed) {
    struct Case {
        const char* file;  // old database
        const char* sql;
        const char* problem;
    } cases[] = {
        {"game15.db", "DROP TABLE tGameList;", "table[tGameList] not exists."},
        {"game15.db", "DROP TABLE tCache;", "no such table: tCache"},
        {"game15.db", "ALTER TABLE tCache DROP COLUMN disktype;", "disktype"},
        {"game15.db", "DROP TABLE tImageMgr;", "no such table: tImageMgr"},
        {"game15.db", "ALTER TABLE tShortcut DROP COLUMN iconpath;", "iconpath"},
        {"icon15.db", "DROP TABLE tIconList;", "no such table: tIconList"},
        {"ksafe.db", "DROP TABLE tOption;", "tOption"},
    };
    for (const auto& c : cases) {
        testsupport::TempDir fresh;
        sample = sample::WriteSampleInstallation(fresh.path(), 1, false);
        ExecSql(sample.oldData / c.file, c.sql);
        const RunOutcome run = Run();
        EXPECT_EQ(run.code, 1) << c.sql << "\n" << run.All();
        EXPECT_TRUE(Contains(run.err, c.problem)) << c.sql << "\n" << run.All();
        ExpectNoSilentFailure(run);
    }
}

// Every column that may hold NULL does, then every one holds the empty text: the run goes
// through to its end, and each failure it reports is named.
TEST_F(OldDatabase, NullAndEmptyValuesEverywhere) {
    for (const char* value : {"NULL", "''"}) {
        testsupport::TempDir fresh;
        sample = sample::WriteSampleInstallation(fresh.path(), 1, false);
        for (const fs::path& db : {sample.oldDb, sample.oldIconDb, sample.oldSecurityDb}) {
            DbBuilder builder(db);
            for (const std::string& table : builder.Select("SELECT name FROM sqlite_master WHERE type='table' AND "
                                                           "name NOT LIKE 'sqlite%'"))
                for (const std::string& column :
                     builder.Select("SELECT name FROM pragma_table_info('" + table + "') WHERE \"notnull\"=0 AND pk=0"))
                    builder.Exec("UPDATE \"" + table + "\" SET \"" + column + "\"=" + value + ";");
        }
        const FileBytes before = NewDatabases();
        const RunOutcome run = Run();
        EXPECT_TRUE(run.code == 0 || run.code == 1) << value << "\n" << run.All();
        ExpectNoSilentFailure(run);
        ExpectBackupHolds(before);
        for (const auto& [name, bytes] : NewDatabases())
            EXPECT_EQ(DbBuilder(sample.configFolder / name).Value("PRAGMA integrity_check"), "ok") << name;
    }
}

// GBK, UTF-8 and invalid byte sequences, a text of a megabyte and a blob of eight: the
// table copy stores GBK as UTF-8, carries UTF-8 and the invalid bytes byte for byte, and the
// icon export writes the whole blob.
TEST_F(OldDatabase, TextsOfEveryEncodingAndSize) {
    const std::string gbk = "\xCD\xF8\xB0\xC9\xD3\xCE\xCF\xB7";            // 网吧游戏 in code page 936
    const std::string utf8 = "\xE7\xBD\x91\xE5\x90\xA7\xE6\xB8\xB8\xE6\x88\x8F";  // the same in UTF-8
    const std::string invalid = "\xFF\xFE\x80\xC3(";
    const std::string longText(1 << 20, 'g');
    ExecSql(sample.oldDb,
            "UPDATE tGameList SET gname=CAST(x'" + [&] {
                std::string hex;
                for (unsigned char c : gbk) hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
                return hex;
            }() + "' AS TEXT) WHERE gid=(SELECT min(gid) FROM tGameList WHERE idcdelete=0 AND svrver>0 AND gsvrpath<>'');");
    DbBuilder old(sample.oldDb);
    const std::vector<std::string> gids =
        old.Select("SELECT gid FROM tGameList WHERE idcdelete=0 AND svrver>0 AND gsvrpath<>'' ORDER BY gid LIMIT 4");
    ASSERT_EQ(gids.size(), 4u);
    old.Exec("UPDATE tGameList SET gname='" + utf8 + "' WHERE gid=" + gids[1] + ";");
    old.Exec("UPDATE tGameList SET gname=CAST(x'FFFE80C328' AS TEXT) WHERE gid=" + gids[2] + ";");
    old.Exec("UPDATE tGameList SET gname='" + longText + "' WHERE gid=" + gids[3] + ";");
    DbBuilder(sample.oldIconDb).Exec("UPDATE tIconList SET data=randomblob(8388608) WHERE gid=" + gids[0] + ";");

    const RunOutcome run = Run();
    ASSERT_EQ(run.code, 0) << run.All();
    DbBuilder converted(sample.configFolder / "vxgamemgr.db");
    const std::string query = "SELECT hex(gname) FROM tGameList WHERE gid=";
    EXPECT_EQ(converted.Value(query + gids[0]), "E7BD91E590A7E6B8B8E6888F") << "GBK arrives as UTF-8";
    EXPECT_EQ(converted.Value(query + gids[1]), old.Value(query + gids[1])) << "UTF-8";
    EXPECT_EQ(converted.Value(query + gids[2]), "FFFE80C328") << invalid;
    EXPECT_EQ(converted.Value("SELECT length(gname) FROM tGameList WHERE gid=" + gids[3]), "1048576");
    EXPECT_EQ(fs::file_size(sample.clientFolder / "local_icon" / (gids[0] + ".ico")), 8388608u);
}

// A row whose icon data is NULL or empty must not replace the icon the 2018 installation
// already has with an empty file.
TEST_F(OldDatabase, NullIconKeepsTheIconThe2018InstallationHad) {
    const fs::path icon = sample.clientFolder / "local_icon" / "1000.ico";
    const std::string before = testsupport::ReadFile(icon);
    ASSERT_FALSE(before.empty());
    ExecSql(sample.oldIconDb, "DELETE FROM tIconList WHERE gid=1000; INSERT INTO tIconList(gid, data) VALUES(1000, NULL);");
    const RunOutcome run = Run();
    EXPECT_EQ(run.code, 0) << run.All();
    const std::string after = testsupport::ReadFile(icon);
    EXPECT_TRUE(after == before) << icon << " holds " << after.size() << " bytes instead of " << before.size();
}

// A damaged database that only some steps read fails those steps, named with its problem;
// the rest of the conversion goes on. extrapp.db is never converted and fails nothing.
TEST_F(OldDatabase, ADamagedSideDatabaseFailsOnlyItsSteps) {
    struct Case {
        const char* what;
        fs::path (*file)(const sample::SampleInstallation&);
        int code;
    } cases[] = {
        {"old icon15.db", [](const sample::SampleInstallation& s) { return s.oldIconDb; }, 1},
        {"old ksafe.db", [](const sample::SampleInstallation& s) { return s.oldSecurityDb; }, 1},
        {"extrapp.db", [](const sample::SampleInstallation& s) { return s.configFolder / "extrapp.db"; }, 0},
    };
    for (const Case& c : cases) {
        testsupport::TempDir fresh;
        sample = sample::WriteSampleInstallation(fresh.path(), 1, false);
        testsupport::WriteFile(c.file(sample), std::string(8192, 'x'));
        const RunOutcome run = Run();
        EXPECT_EQ(run.code, c.code) << c.what << "\n" << run.All() << run.log;
        EXPECT_TRUE(Contains(run.log, "file is not a database")) << c.what << "\n" << run.log;
        EXPECT_TRUE(Contains(run.log, text::PathToUtf8(c.file(sample)))) << c.what << "\n" << run.log;
        ExpectNoSilentFailure(run);
        // The steps that do not read it did their work.
        EXPECT_EQ(DbBuilder(sample.configFolder / "vxgamemgr.db").Value("SELECT count(*) FROM tGameList WHERE gid<>90001"),
                  std::to_string(sample.copiedGames))
            << c.what;
        EXPECT_EQ(DbBuilder(sample.configFolder / "vxservice.db").Value("SELECT count(*) FROM tBreakPointPro"),
                  DbBuilder(sample.oldDb).Value("SELECT count(*) FROM tBreakPointPro"))
            << c.what;
    }
}

// Every file below the old product folder, by its path in the folder, with its bytes.
FileBytes TreeFiles(const fs::path& folder) {
    FileBytes files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = testsupport::ReadFile(entry.path());
    return files;
}

// The old installation is the operator's way back: a run changes no byte of it and creates
// no file in it, whichever of its optional files are missing.
TEST_F(OldDatabase, TheOldInstallationStaysAsItWas) {
    struct Case {
        const char* missing;  // "" = every file present
        const char* problem;  // in the run log; "" = none expected
    } cases[] = {
        {"", ""},
        {"icon15.db", ""},
        {"ksafe.db", "ksafe.db] not exists."},
        {"config.ini", ""},
        {"game15.db", ""},  // refused before the run starts, with the path named
    };
    for (const Case& c : cases) {
        testsupport::TempDir fresh;
        sample = sample::WriteSampleInstallation(fresh.path(), 1, false);
        if (*c.missing) fs::remove(sample.oldData / c.missing);
        const FileBytes before = TreeFiles(sample.oldProduct);
        const RunOutcome run = Run();
        EXPECT_TRUE(TreeFiles(sample.oldProduct) == before) << c.missing << "\n" << run.All();
        if (*c.missing) {
            EXPECT_FALSE(fs::exists(sample.oldData / c.missing)) << c.missing;
        }
        if (*c.problem) {
            EXPECT_TRUE(Contains(run.log, c.problem)) << c.missing << "\n" << run.log;
        }
        if (std::string(c.missing) == "game15.db")
            EXPECT_TRUE(Contains(run.All(), text::PathToUtf8(sample.oldDb))) << run.All();
        else
            ExpectNoSilentFailure(run);
    }
}

}  // namespace
}  // namespace reliability
