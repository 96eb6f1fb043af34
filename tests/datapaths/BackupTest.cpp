/*
 * Tests Game18DBPath::Backup end to end against a temporary 2018 server folder. The archive is
 * read back with minizip's unzip API and checked for entry order, contents and fixed header
 * fields. The run log is captured to check which lines the backup writes. Two failure cases run
 * the backup in a forked child whose file access rights or file size limit are cut, so that a read
 * or a write fails. A backup must never overwrite an existing archive and must leave no archive
 * behind when it fails.
 */
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <minizip/unzip.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/RunLog.h"
#include "datapaths/GameDBPath.h"
#include "log/RunTimestamp.h"
#include "tests/support/TempDir.h"
#include "text/PathText.h"

namespace {

namespace fs = std::filesystem;
using datapaths::Game18DBPath;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Routes the run log into a temporary file while the object lives.
class LogCapture {
public:
    // The log goes under this object's temporary folder, and the destructor shuts it down so the
    // next test starts without an open log.
    LogCapture() { app::SetupRunLog(dir_ / "ferrovane"); }
    ~LogCapture() { app::ShutdownRunLog(); }
    std::string Text() {
        // The run log is closed before its file is read back, so Text belongs after the backup
        // under test.
        app::CloseRunLog();
        return ReadFile(text::WideToPath(app::LogFilePath()));
    }

private:
    TempDir dir_;
};

// One archive entry as read back: its name, its uncompressed bytes and the header fields minizip
// reports.
struct Entry {
    std::string name;
    std::string bytes;
    unz_file_info info{};
};

// opened stays false when unzOpen fails, which lets a test tell a missing or unreadable archive
// from one with no entries.
struct Archive {
    bool opened = false;
    uLong commentSize = 0;
    std::vector<Entry> entries;
};

// Reads every entry in the central directory's order. Return codes inside the loop are not
// checked, so a read error shows up as wrong bytes in the comparison.
Archive ReadArchive(const fs::path& file) {
    Archive archive;
    unzFile zip = unzOpen(text::PathToUtf8(file).c_str());
    if (!zip) return archive;
    archive.opened = true;
    unz_global_info global{};
    unzGetGlobalInfo(zip, &global);
    archive.commentSize = global.size_comment;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        Entry entry;
        // The zeroed buffer keeps the name terminated; 256 bytes hold every name used here.
        char name[256] = {};
        unzGetCurrentFileInfo(zip, &entry.info, name, sizeof name, nullptr, 0, nullptr, 0);
        entry.name = name;
        unzOpenCurrentFile(zip);
        char buffer[8192];
        // unzReadCurrentFile returns the count read, 0 at the end or a negative code on error;
        // either of the last two ends the loop.
        for (int got; (got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;) entry.bytes.append(buffer, got);
        unzCloseCurrentFile(zip);
        archive.entries.push_back(std::move(entry));
    }
    unzClose(zip);
    return archive;
}

// Gives the same bytes for the same size and seed: each step updates seed by a linear congruential
// rule and keeps bits 16 to 23.
std::string Noise(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// A 2018 server folder whose config folder holds the five required databases, one of
// them larger than a read chunk and one empty.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // vxgamemgr.db is exactly 102400 bytes and vxpudisk.db one byte more. The pairs are in
        // name order, which the tests compare with the archive index by index.
        contents_ = {{"ksafe.db", Noise(250000, 1)},
                     {"vxdiskless.db", ""},
                     {"vxgamemgr.db", std::string(102400, 'g')},
                     {"vxpudisk.db", Noise(102401, 2)},
                     {"vxservice.db", "SQLite format 3"}};
        for (const auto& [name, bytes] : contents_) WriteFile(config() / name, bytes);
        // Game18DBPath records client/local_icon, and AddsTheOptionalFiles checks that it never
        // goes into the archive.
        fs::create_directories(root_ / "srv/client/local_icon");
    }

    fs::path config() const { return root_ / "srv/config"; }
    // Uses the same RunTimestamp call as Backup, so both give one name within a run.
    fs::path ArchivePath() const { return config() / ("config-backup" + logging::RunTimestamp() + ".zip"); }
    std::string Show(const fs::path& path) const { return text::PathToUtf8(path); }

    std::vector<std::string> Names(const Archive& archive) const {
        std::vector<std::string> names;
        for (const Entry& entry : archive.entries) names.push_back(entry.name);
        return names;
    }

    TempDir root_;
    std::vector<std::pair<std::string, std::string>> contents_;
};

TEST_F(BackupTest, PacksTheRequiredDatabasesInKeyOrderWithZeroedInfo) {
    Game18DBPath location(root_ / "srv");
    ASSERT_TRUE(location.IsValid());

    EXPECT_TRUE(location.Backup());

    Archive archive = ReadArchive(ArchivePath());
    ASSERT_TRUE(archive.opened) << Show(ArchivePath());
    EXPECT_EQ(archive.commentSize, 0u);
    ASSERT_EQ(archive.entries.size(), contents_.size());
    for (std::size_t i = 0; i < contents_.size(); ++i) {
        const Entry& entry = archive.entries[i];
        const auto& [name, bytes] = contents_[i];
        EXPECT_EQ(entry.name, name);
        EXPECT_TRUE(entry.bytes == bytes) << name << ": " << entry.bytes.size() << " bytes read back";
        // Each entry must carry this fixed date value instead of the file's time.
        EXPECT_EQ(entry.info.dosDate, 0x00200000u) << name;
        EXPECT_EQ(entry.info.compression_method, static_cast<uLong>(Z_DEFLATED)) << name;
        EXPECT_EQ(entry.info.size_file_extra, 0u) << name;
        EXPECT_EQ(entry.info.size_file_comment, 0u) << name;
        // internal_fa is left out: the zip writer itself marks entries that look like text.
        EXPECT_EQ(entry.info.external_fa, 0u) << name;
    }
}

// config.ini and extrapp.db join the archive in name order ahead of the required databases, and
// each added file gets its own info line.
TEST_F(BackupTest, AddsTheOptionalFilesWhenPresentAndLogsEachOne) {
    WriteFile(config() / "config.ini", "[kdiskless]\r\nenableloadmode=1\r\n");
    WriteFile(config() / "extrapp.db", "extra");
    Game18DBPath location(root_ / "srv");
    LogCapture log;

    EXPECT_TRUE(location.Backup());

    std::string text = log.Text();
    Archive archive = ReadArchive(ArchivePath());
    EXPECT_EQ(Names(archive), (std::vector<std::string>{"config.ini", "extrapp.db", "ksafe.db", "vxdiskless.db",
                                                        "vxgamemgr.db", "vxpudisk.db", "vxservice.db"}));
    EXPECT_NE(text.find("[info] backup database in '" + Show(config()) + "', first."), std::string::npos) << text;
    for (const char* name : {"config.ini", "extrapp.db", "ksafe.db", "vxservice.db"}) {
        EXPECT_NE(text.find("[info] add db file '" + Show(config() / name) + "' to archive file."), std::string::npos)
            << name << "\n" << text;
    }
    EXPECT_NE(text.find("[info] archive backup file: '" + Show(ArchivePath()) + "'."), std::string::npos) << text;
    // The local_icon folder is recorded by the location but must never be added.
    EXPECT_EQ(text.find("local_icon' to archive"), std::string::npos) << text;
}

// Two backups within one run timestamp (another run started in the same second): the
// archive of that name may hold the databases as they were before the first run, and is
// never replaced; each later backup takes the next free number.
TEST_F(BackupTest, ASecondBackupNeverReplacesAnArchive) {
    // A file already at the first name stands for an earlier run's archive.
    WriteFile(ArchivePath(), "an archive of an earlier run");
    Game18DBPath location(root_ / "srv");
    LogCapture log;

    EXPECT_TRUE(location.Backup());
    // Backup still succeeds with a required database gone, and the third archive then holds only
    // the four that remain.
    fs::remove(config() / "vxservice.db");
    EXPECT_TRUE(location.Backup());

    const std::string stem = ArchivePath().stem().string();
    // The taken plain name is followed by -2, then -3.
    const fs::path second = config() / (stem + "-2.zip"), third = config() / (stem + "-3.zip");
    // The earlier file must keep its bytes.
    EXPECT_EQ(ReadFile(ArchivePath()), "an archive of an earlier run");
    EXPECT_EQ(Names(ReadArchive(second)),
              (std::vector<std::string>{"ksafe.db", "vxdiskless.db", "vxgamemgr.db", "vxpudisk.db", "vxservice.db"}));
    EXPECT_EQ(Names(ReadArchive(third)),
              (std::vector<std::string>{"ksafe.db", "vxdiskless.db", "vxgamemgr.db", "vxpudisk.db"}));
    const std::string text = log.Text();
    EXPECT_NE(text.find("[warning] archive file '" + Show(ArchivePath()) + "' exists already and is kept; this backup goes to '" +
                        Show(second) + "'."),
              std::string::npos)
        << text;
}

// A directory at the archive's path makes opening it for writing fail, so Backup must return false
// and never log the success line.
TEST_F(BackupTest, AnArchiveThatCannotBeCreatedIsReported) {
    fs::create_directories(ArchivePath());
    Game18DBPath location(root_ / "srv");
    LogCapture log;

    EXPECT_FALSE(location.Backup());

    std::string text = log.Text();
    EXPECT_NE(text.find("[error] can not open archive file: '" + Show(ArchivePath()) + "'."), std::string::npos)
        << text;
    EXPECT_EQ(text.find("archive backup file"), std::string::npos) << text;
}

// Runs `backup` in a child process after `restrict` has limited it; the exit code is 0
// when the backup reported success, 1 when it reported failure, 2 when `restrict` failed.
int RunRestricted(const std::function<bool()>& restrict, const std::function<bool()>& backup) {
    // Forking keeps the dropped rights or lowered limit in the child, while the test process keeps
    // its own.
    pid_t child = fork();
    if (child == 0) {
        if (!restrict()) _exit(2);
        // _exit ends the child without running atexit handlers or static destructors of the copied
        // process.
        _exit(backup() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1, which matches none of the expected codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without these a privileged process reads files whatever their permissions say.
bool DropFileAccessOverride() {
    // A version 3 header takes two data structs, for capabilities 0 to 31 and 32 to 63; pid 0
    // means the calling process.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    // Each capability clears bit cap % 32 of word cap / 32 in the effective set. CAP_DAC_OVERRIDE
    // is 1 and CAP_DAC_READ_SEARCH is 2, so both bits are in data[0].
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) data[cap / 32].effective &= ~(1u << (cap % 32));
    // If capset fails the child exits with 2, and the test stops without judging the backup.
    return syscall(SYS_capset, &header, data) == 0;
}

// With no permission on vxgamemgr.db the backup must stop there. vxdiskless.db, read before it, is
// logged as added, vxpudisk.db after it never appears, and the partly written archive is removed.
TEST_F(BackupTest, AnUnreadableDatabaseEndsTheBackupWithoutLeavingAPartialArchive) {
    fs::permissions(config() / "vxgamemgr.db", fs::perms::none);
    Game18DBPath location(root_ / "srv");
    LogCapture log;

    // The lambda captures location by reference, but after fork it runs on the child's own copy of
    // memory.
    int code = RunRestricted(DropFileAccessOverride, [&] { return location.Backup(); });

    std::string text = log.Text();
    // Code 2 means capset failed, not the backup.
    ASSERT_NE(code, 2) << "cannot drop the file access override";
    EXPECT_EQ(code, 1);
    EXPECT_NE(text.find("[info] add db file '" + Show(config() / "vxdiskless.db") + "' to archive file."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[error] open db file failed: '" + Show(config() / "vxgamemgr.db") + "'."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("vxpudisk.db"), std::string::npos) << text;
    EXPECT_EQ(text.find("archive backup file"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(ArchivePath())) << Show(ArchivePath());
}

TEST_F(BackupTest, AFailedWriteIsNotReportedAsABackup) {
    Game18DBPath location(root_ / "srv");
    LogCapture log;

    // A file size limit far below the archive's size makes the archive writes fail.
    int code = RunRestricted(
        [] {
            // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignored,
            // the write fails with an error instead, and Backup must report that error.
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit of 64 KiB, while the two noise databases alone hold over 350000
            // bytes.
            rlimit limit{64 * 1024, 64 * 1024};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&] { return location.Backup(); });

    std::string text = log.Text();
    ASSERT_NE(code, 2);
    EXPECT_EQ(code, 1);
    EXPECT_NE(text.find("[error]"), std::string::npos) << text;
    EXPECT_EQ(text.find("archive backup file"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(ArchivePath())) << Show(ArchivePath());
}

TEST_F(BackupTest, ATrailingSeparatorDoesNotChangeTheArchiveName) {
    // Built directly on a folder given with a separator at its end.
    Game18DBPath location(config().native() + "/");

    EXPECT_TRUE(location.Backup());

    // is_regular_file is false for a missing file or a directory at that name.
    EXPECT_TRUE(fs::is_regular_file(ArchivePath())) << Show(ArchivePath());
}

}  // namespace
