// A 2018 database left in WAL mode by a service that was killed: committed rows lie in its
// -wal file only. The backup must hold them, and a restore must give them back.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/RunLog.h"
#include "datapaths/BackupCheck.h"
#include "datapaths/GameDBPath.h"
#include "datapaths/Restore.h"
#include "tests/support/DbBuilder.h"
#include "tests/support/TempDir.h"
#include "text/PathText.h"

namespace {

namespace fs = std::filesystem;
using testsupport::DbBuilder;
using testsupport::Rows;
using testsupport::TempDir;

// Writes `sql` into `db` in WAL mode from a child that then dies without closing the
// database, as a killed service leaves it: the rows are committed, and only in the -wal file.
void CommitInWalAndDie(const fs::path& db, const std::string& sql) {
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* connection = nullptr;
        if (sqlite3_open(db.c_str(), &connection) != SQLITE_OK) _exit(1);
        if (sqlite3_exec(connection, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;", nullptr, nullptr,
                         nullptr) != SQLITE_OK)
            _exit(2);
        if (sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
        _exit(0);  // no sqlite3_close: no checkpoint
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    ASSERT_GT(fs::file_size(fs::path(db) += "-wal"), 0u) << "no committed frames in the -wal file";
}

class WalBackup : public testing::Test {
protected:
    void SetUp() override {
        app::SetupRunLog(dir / "ferrovane");
        for (const char* name : {"ksafe.db", "vxdiskless.db", "vxgamemgr.db", "vxpudisk.db"})
            DbBuilder(config / name).Exec("CREATE TABLE t(a);");
        DbBuilder(config / "vxservice.db").Exec("CREATE TABLE tOption(name PRIMARY KEY, value); INSERT INTO tOption VALUES('a','1');");
    }
    void TearDown() override { app::ShutdownRunLog(); }

    // The vxservice.db entry of `archive`, extracted into its own folder and read.
    Rows ArchivedOptions(const fs::path& archive) {
        struct ToFile final : datapaths::ArchiveSink {
            fs::path folder;
            std::FILE* out = nullptr;
            bool BeginEntry(const datapaths::ArchiveEntry& e) override {
                out = std::fopen((folder / e.name).c_str(), "wb");
                return out != nullptr;
            }
            bool Write(const char* bytes, std::size_t count) override { return std::fwrite(bytes, 1, count, out) == count; }
            bool EndEntry() override { return std::fclose(out) == 0; }
        } sink;
        sink.folder = dir / "extracted";
        fs::create_directories(sink.folder);
        EXPECT_TRUE(datapaths::ReadArchive(archive, &sink).ok);
        return DbBuilder(sink.folder / "vxservice.db").Select("SELECT name, value FROM tOption ORDER BY name");
    }

    TempDir dir;
    fs::path config = dir / "srv" / "config";
};

TEST_F(WalBackup, CommittedRowsInTheWalFileAreBackedUpAndRestored) {
    const fs::path db = config / "vxservice.db";
    CommitInWalAndDie(db, "INSERT INTO tOption VALUES('b','2'); INSERT INTO tOption VALUES('c','3');");
    const Rows committed = {"a|1", "b|2", "c|3"};

    datapaths::Game18DBPath location(dir / "srv");
    ASSERT_TRUE(location.Backup());
    const fs::path archive = datapaths::BackupArchivePath(location.Folder());
    EXPECT_EQ(ArchivedOptions(archive), committed);

    // The conversion changes the database, and is killed with rows in the -wal file again.
    CommitInWalAndDie(db, "DELETE FROM tOption WHERE name='a'; INSERT INTO tOption VALUES('z','9');");
    const datapaths::RestoreResult restored = datapaths::RestoreArchive(archive, config);
    ASSERT_TRUE(restored.extracted) << restored.error;
    for (const auto& file : restored.files) EXPECT_TRUE(file.ok) << file.name << ": " << file.error;

    EXPECT_FALSE(fs::exists(fs::path(db) += "-wal"));
    EXPECT_FALSE(fs::exists(fs::path(db) += "-shm"));
    EXPECT_EQ(DbBuilder(db).Select("SELECT name, value FROM tOption ORDER BY name"), committed);
    EXPECT_EQ(DbBuilder(db).Value("PRAGMA integrity_check"), "ok");
}

// A database that another connection still reads cannot be checkpointed to its end; the
// backup then fails rather than keep an archive without those rows.
TEST_F(WalBackup, ADatabaseThatCannotBeCheckpointedFailsTheBackup) {
    const fs::path db = config / "vxservice.db";
    CommitInWalAndDie(db, "INSERT INTO tOption VALUES('b','2');");
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM tOption;", nullptr, nullptr, nullptr), SQLITE_OK);
    // A reader pinning the old snapshot while the -wal has frames a checkpoint must wait for.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint=0; INSERT INTO tOption VALUES('c','3');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);

    datapaths::Game18DBPath location(dir / "srv");
    EXPECT_FALSE(location.Backup());
    EXPECT_FALSE(fs::exists(datapaths::BackupArchivePath(location.Folder())));

    sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    sqlite3_close(writer);
}

}  // namespace
