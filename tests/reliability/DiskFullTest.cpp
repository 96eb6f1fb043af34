// Writes that fail part-way, as on a full disk: the file-size limit of a forked child
// (RLIMIT_FSIZE, EFBIG) stands for the full disk (ENOSPC); both reach the program as a failed
// write. Whatever was being written is either complete or absent afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "app/RunLog.h"
#include "datapaths/GameDBPath.h"
#include "images/ImageTransition.h"
#include "migration/IDBMigration.h"
#include "plan/vxDatabaseProc.h"
#include "platform/Profile.h"
#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"
#include "tests/reliability/ChildProcess.h"
#include "tests/reliability/UnattendedFixture.h"
#include "tests/support/DbBuilder.h"
#include "tests/support/TempDir.h"
#include "text/PathText.h"

namespace reliability {
namespace {
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

std::string RandomBytes(std::size_t n) {
    std::mt19937 random(42);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

std::string IntegrityOf(const fs::path& db) {
    return testsupport::DbBuilder(db).Value("PRAGMA integrity_check;");
}

std::vector<fs::path> LeftOvers(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp") != std::string::npos || name.ends_with("-journal") || name.ends_with("-wal"))
            found.push_back(entry.path());
    }
    return found;
}

using DiskFull = UnattendedFixture;

// The whole run with too little room: a 2018 database bigger than the room left makes the
// backup archive and the writes that grow that database fail.
TEST_F(DiskFull, RunFailsCleanlyWithTheFilesNamed) {
    const std::size_t room = 1 << 20;
    ExecSql(sample.configFolder / "vxgamemgr.db",
            "CREATE TABLE tPadding(data BLOB); INSERT INTO tPadding VALUES(x'" +
                [] {
                    static const char digits[] = "0123456789abcdef";
                    std::string hex;
                    for (unsigned char c : RandomBytes(3 << 19)) hex += {digits[c >> 4], digits[c & 15]};
                    return hex;
                }() +
                "');");
    const FileBytes before = NewDatabases();

    const ChildResult child = RunInChild([&](std::string& report) {
        if (!LimitFileSize(room)) return 77;
        const RunOutcome run = Run();
        report = run.All() + "\n--- log\n" + run.log;
        return run.code;
    });
    ASSERT_NE(child.exitCode, 77) << "setrlimit failed";
    EXPECT_EQ(child.exitCode, 1) << child.report;
    EXPECT_NE(child.report.find("incomplete archive file removed: '" + text::PathToUtf8(sample.configFolder)),
              std::string::npos)
        << child.report;
    // SQLite reports the refused write (EFBIG) as an I/O error, a full disk (ENOSPC) as full.
    EXPECT_NE(child.report.find("SQLITE_IOERR[10]: disk I/O error"), std::string::npos) << child.report;
    EXPECT_NE(child.report.find(text::PathToUtf8(sample.configFolder / "vxgamemgr.db")), std::string::npos)
        << child.report;

    EXPECT_TRUE(BackupArchives(sample.configFolder).empty()) << "a partial archive was left";
    for (const auto& [name, bytes] : before) EXPECT_EQ(IntegrityOf(sample.configFolder / name), "ok") << name;
    EXPECT_TRUE(LeftOvers(dir.path()).empty()) << LeftOvers(dir.path()).front();
}

// The same room again with a smaller database: the archive fits and holds every database
// byte for byte, so the way back exists whatever the steps then do.
TEST_F(DiskFull, ArchiveThatFitsIsComplete) {
    const FileBytes before = NewDatabases();
    const ChildResult child = RunInChild([&](std::string& report) {
        if (!LimitFileSize(4 << 20)) return 77;
        const RunOutcome run = Run();
        report = run.All();
        return run.code;
    });
    EXPECT_EQ(child.exitCode, 0) << child.report;
    ExpectBackupHolds(before);
}

TEST(DiskFullWrites, ImageXmlIsCompleteOrAbsent) {
    TempDir dir;
    app::SetupRunLog(dir / "ferrovane");
    const fs::path folder = dir / "kimage" / "win7";
    WriteFile(folder / "win7.ini", "[image]\r\nimageid=1\r\nrespointnum=0\r\n");
    images::ImageTransition image(folder);
    ASSERT_TRUE(image.Load({{L"id", L"1"}, {L"name", L"win7"}, {L"filename", L"win7"}, {L"userestorepointid", L"0"},
                            {L"memo", std::wstring(2000, L'm')}},
                           {}));
    app::CloseRunLog();

    const ChildResult child = RunInChild([&](std::string& report) {
        if (!LimitFileSize(512)) return 77;
        try {
            image.Convert();
        } catch (const std::runtime_error& e) {
            report = e.what();
            return 1;
        }
        return 0;
    });
    app::ShutdownRunLog();
    EXPECT_EQ(child.exitCode, 1) << child.report;
    EXPECT_EQ(child.report, "save '" + text::PathToUtf8(folder / "image.xml") + "' failed.");
    EXPECT_FALSE(fs::exists(folder / "image.xml"));
    EXPECT_TRUE(LeftOvers(folder).empty());
    EXPECT_TRUE(fs::exists(folder / "win7.ini")) << "the INI file is kept for a second try";
}

TEST(DiskFullWrites, ConfigIniKeepsItsBytes) {
    TempDir dir;
    const fs::path ini = dir / "config.ini";
    const std::string original = "[kdiskless]\r\nenableloadmode=0\r\n[other]\r\n" + std::string(4000, 'k') + "=1\r\n";
    WriteFile(ini, original);
    const ChildResult child = RunInChild([&](std::string&) {
        if (!LimitFileSize(1024)) return 77;
        return platform::WriteProfileString(ini, L"kdiskless", L"enableloadmode", L"1") ? 0 : 1;
    });
    EXPECT_EQ(child.exitCode, 1) << "the write was reported as done";
    EXPECT_EQ(ReadFile(ini), original);
    EXPECT_TRUE(LeftOvers(dir.path()).empty());
}

TEST(DiskFullWrites, BackupLeavesNoPartialArchive) {
    TempDir dir;
    app::SetupRunLog(dir / "ferrovane");
    const fs::path config = dir / "server" / "config";
    for (const char* name : {"vxservice.db", "vxgamemgr.db", "vxdiskless.db", "vxpudisk.db", "ksafe.db"})
        testsupport::DbBuilder(config / name).Exec("CREATE TABLE t(x); INSERT INTO t VALUES(randomblob(200000));");
    datapaths::Game18DBPath location(dir / "server");
    ASSERT_TRUE(location.IsValid());
    const ChildResult child = RunInChild([&](std::string&) {
        if (!LimitFileSize(300000)) return 77;
        return location.Backup() ? 0 : 1;
    });
    app::CloseRunLog();
    const std::string log = ReadFile(text::WideToPath(app::LogFilePath()));
    app::ShutdownRunLog();
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_TRUE(BackupArchives(config).empty());
    EXPECT_NE(log.find("to archive file failed."), std::string::npos) << log;
    EXPECT_NE(log.find("incomplete archive file removed: '" + text::PathToUtf8(config)), std::string::npos) << log;
}

// An icon written straight over "<gid>.ico" would leave a cut icon when the write fails
// part-way, and the icon the 2018 installation had would be gone: it is written beside and
// renamed into place.
TEST_F(DiskFull, GameIconIsCompleteOrKeptAsItWas) {
    const std::string gid = testsupport::DbBuilder(sample.oldIconDb).Value("SELECT min(gid) FROM tIconList");
    ExecSql(sample.oldIconDb, "UPDATE tIconList SET data=randomblob(2097152) WHERE gid=" + gid + ";");
    const fs::path icon = sample.clientFolder / "local_icon" / (gid + ".ico");
    WriteFile(icon, "the icon the 2018 installation had");
    // A new icon, written in place, must not stay behind cut either.
    const std::string newGid = testsupport::DbBuilder(sample.oldIconDb).Value("SELECT max(gid) FROM tIconList");
    ExecSql(sample.oldIconDb, "UPDATE tIconList SET data=randomblob(2097152) WHERE gid=" + newGid + ";");
    const fs::path newIcon = sample.clientFolder / "local_icon" / (newGid + ".ico");
    fs::remove(newIcon);

    plan::vxDatabaseProc plan;
    ASSERT_TRUE(plan.Open(text::PathToWide(sample.oldDb), text::PathToWide(sample.serverFolder)));
    const ChildResult child = RunInChild([&](std::string&) {
        if (!LimitFileSize(1 << 20)) return 77;
        plan.ExportGameIcons();
        return 0;
    });
    EXPECT_EQ(child.exitCode, 0);
    const std::string bytes = ReadFile(icon);
    EXPECT_TRUE(bytes == "the icon the 2018 installation had" || bytes.size() == 2097152u)
        << "a cut icon of " << bytes.size() << " bytes was left: " << icon;
    EXPECT_TRUE(!fs::exists(newIcon) || fs::file_size(newIcon) == 2097152u)
        << "a cut new icon of " << fs::file_size(newIcon) << " bytes was left: " << newIcon;
    EXPECT_TRUE(LeftOvers(icon.parent_path()).empty());
}

// A custom shortcut icon copied straight onto client/shortcut_icon/<name> would leave a cut
// icon when the copy fails part-way: it is copied beside and renamed into place.
TEST_F(DiskFull, ShortcutIconIsCompleteOrKeptAsItWas) {
    WriteFile(sample.oldProduct / "icons" / "a.ico", RandomBytes(2 << 20));
    const fs::path copy = sample.clientFolder / "shortcut_icon" / "a.ico";
    WriteFile(copy, "the icon the 2018 installation had");

    plan::vxDatabaseProc plan;
    ASSERT_TRUE(plan.Open(text::PathToWide(sample.oldDb), text::PathToWide(sample.serverFolder)));
    ASSERT_TRUE(plan.Init());
    std::shared_ptr<migration::IDBMigration> shortcuts;
    for (const auto& step : plan.steps())
        if (step->name == "快捷方式") shortcuts = step;
    ASSERT_TRUE(shortcuts);
    const ChildResult child = RunInChild([&](std::string& report) {
        if (!LimitFileSize(1 << 20)) return 77;
        try {
            shortcuts->Migrate();
        } catch (const std::exception& e) {
            report = e.what();
            return 1;
        }
        return 0;
    });
    EXPECT_EQ(child.exitCode, 1) << "a failed copy was reported as done";
    const std::string bytes = ReadFile(copy);
    EXPECT_TRUE(bytes == "the icon the 2018 installation had" || bytes.size() == (2u << 20))
        << "a cut icon of " << bytes.size() << " bytes was left: " << copy;
    EXPECT_TRUE(LeftOvers(copy.parent_path()).empty());
}

}  // namespace
}  // namespace reliability
