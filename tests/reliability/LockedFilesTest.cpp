// Locked and read-only 2018 data: a lock held for a while is waited for, a read-only config
// folder makes the backup and the steps fail cleanly, and the run ends as failed with the
// files named and their bytes unchanged.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"
#include "tests/reliability/ChildProcess.h"
#include "tests/reliability/UnattendedFixture.h"
#include "text/PathText.h"

namespace reliability {
namespace {
namespace fs = std::filesystem;

// Another process holding an exclusive lock on `db` from construction for `holdMs`.
class LockHolder {
public:
    LockHolder(const fs::path& db, int holdMs) {
        int ready[2];
        if (pipe(ready) != 0) return;
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            sqlite::CppSQLite3DB connection;
            connection.open(text::PathToUtf8(db).c_str());
            connection.exec("BEGIN EXCLUSIVE;");
            (void)!write(ready[1], "x", 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            connection.exec("COMMIT;");
            _exit(0);
        }
        close(ready[1]);
        char c;
        locked_ = read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~LockHolder() {
        int status;
        if (pid_ > 0) waitpid(pid_, &status, 0);
    }
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

using LockedFiles = UnattendedFixture;

TEST_F(LockedFiles, LockHeldForAWhileIsWaitedFor) {
    LockHolder holder(sample.configFolder / "vxgamemgr.db", 1500);
    ASSERT_TRUE(holder.locked());
    const auto start = std::chrono::steady_clock::now();
    const RunOutcome run = Run();
    EXPECT_EQ(run.code, 0) << run.All() << run.log;
    EXPECT_EQ(run.log.find("database is locked"), std::string::npos) << run.log;
    // The steps on the locked file had to wait for it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST_F(LockedFiles, LockHeldLongerThanTheBusyTimeoutFailsWithTheReason) {
    const fs::path db = sample.configFolder / "vxgamemgr.db";
    LockHolder holder(db, 1500);
    ASSERT_TRUE(holder.locked());
    sqlite::CppSQLite3DB connection;
    connection.setBusyTimeoutMs(100);
    connection.open(text::PathToUtf8(db).c_str());
    try {
        connection.exec("REPLACE INTO tOption(name, value) VALUES('x', '1');");
        FAIL() << "a write under another process's lock succeeded: " << db;
    } catch (const sqlite::CppSQLite3Exception& e) {
        EXPECT_STREQ(e.message(), "SQLITE_BUSY[5]: database is locked") << db;
    }
}

// The config folder (not its files) made read-only, as on a share mounted read-only for the
// folder or a folder whose rights were changed: SQLite cannot create its journal there,
// and the backup cannot create its archive.
TEST_F(LockedFiles, ReadOnlyConfigFolderFailsTheRunAndChangesNothing) {
    const FileBytes before = NewDatabases();
    const std::string iniBefore = testsupport::ReadFile(sample.configFolder / "config.ini");
    fs::permissions(sample.configFolder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    const ChildResult child = RunInChild([&](std::string& report) {
        if (!DropFileOverrides()) {
            report = "capabilities could not be dropped";
            return 77;
        }
        // Proof that the folder is now read-only to this process.
        const fs::path probe = sample.configFolder / "probe";
        if (std::ofstream(probe)) {
            report = "the read-only folder is still writable";
            return 77;
        }
        const RunOutcome run = Run();
        report = "code=" + std::to_string(run.code) + "\n" + run.All() + "\n--- log\n" + run.log;
        return run.code;
    });
    fs::permissions(sample.configFolder, fs::perms::owner_write, fs::perm_options::add);
    if (child.exitCode == 77) GTEST_SKIP() << child.report;

    ASSERT_EQ(child.exitCode, 1) << child.report;
    // The backup names its archive, each step its error, and the console shows them.
    EXPECT_NE(child.report.find("can not open archive file: '" + text::PathToUtf8(sample.configFolder)),
              std::string::npos)
        << child.report;
    EXPECT_NE(child.report.find("SQLITE_READONLY[8]: attempt to write a readonly database"), std::string::npos) << child.report;
    EXPECT_NE(child.report.find(text::PathToUtf8(sample.configFolder / "vxgamemgr.db")), std::string::npos)
        << child.report;
    EXPECT_TRUE(BackupArchives(sample.configFolder).empty());
    EXPECT_TRUE(NewDatabases() == before) << "a database in the read-only folder changed";
    EXPECT_EQ(testsupport::ReadFile(sample.configFolder / "config.ini"), iniBefore);
}

}  // namespace
}  // namespace reliability
