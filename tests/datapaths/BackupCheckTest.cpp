/*
 * Tests the backup archive check and restore. A real backup of a 2018 config folder is read back
 * entry by entry. Damaged or incomplete zips written with minizip must be refused by ReadArchive
 * or CheckRestorable with a given error text. RestoreArchive must either put every archived file
 * back or, for a damaged archive, change nothing. The fixture gives each test its own temporary
 * directory and sends the run log into it for the test's duration. Entry contents are
 * deterministic noise, so the same bytes can be rebuilt for comparison.
 */
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/RunLog.h"
#include "datapaths/BackupCheck.h"
#include "datapaths/GameDBPath.h"
#include "datapaths/Restore.h"
#include "log/RunTimestamp.h"
#include "tests/support/TempDir.h"
#include "text/PathText.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

using Entries = std::vector<std::pair<std::string, std::string>>;

// Writes a zip of `entries`, stored (method 0) so that a byte of an entry's data can be
// found and changed, or deflated as the backup writes it.
void WriteZip(const fs::path& file, const Entries& entries, bool stored = false) {
    // APPEND_STATUS_CREATE makes a new archive rather than adding to an existing one.
    zipFile zip = zipOpen(text::PathToUtf8(file).c_str(), APPEND_STATUS_CREATE);
    // An ASSERT in a void helper only returns from the helper, so the calling test keeps running
    // and its later checks show the failure too.
    ASSERT_NE(zip, nullptr) << file;
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        // Method 0 with level 0 stores the bytes unchanged, which DamagedArchivesAreRefused needs
        // to find a data byte in the raw file. Otherwise the entry is deflated at the default
        // level.
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, stored ? 0 : Z_DEFLATED,
                                      stored ? 0 : Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        // The size is narrowed to unsigned; the largest entry here is 250000 bytes.
        ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    // A null global comment leaves the archive without a comment.
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Each byte comes from one step of a linear congruential update of seed, taking bits 16 to 23, so
// the same size and seed always give the same string.
std::string Noise(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// The five databases a backup of the 2018 config folder always holds, and config.ini.
Entries BackupEntries() {
    // The list is in name order, and the tests compare it index by index with what ReadArchive
    // returns. Index 3 (vxgamemgr.db) and index 4 (vxpudisk.db, empty) are picked out by position
    // below.
    return {{"config.ini", "[kdiskless]\r\nenableloadmode=1\r\n"},
            {"ksafe.db", Noise(5000, 1)},
            {"vxdiskless.db", Noise(250000, 2)},  // more than one read chunk
            {"vxgamemgr.db", Noise(300, 3)},
            {"vxpudisk.db", ""},
            {"vxservice.db", Noise(70000, 4)}};
}

// SetUp sends the run log into this test's own TempDir and TearDown shuts it down, so no log of
// one test reaches the next.
class BackupCheck : public testing::Test {
protected:
    void SetUp() override { app::SetupRunLog(dir / "ferrovane"); }
    void TearDown() override { app::ShutdownRunLog(); }
    TempDir dir;
};

// Backup must name the archive config-backup followed by the run timestamp and .zip, inside the
// config folder. ReadArchive must list the entries in the order they were given, with their
// uncompressed sizes.
TEST_F(BackupCheck, TheBackupReadsBackWithEveryEntry) {
    const fs::path config = dir / "srv" / "config";
    const Entries entries = BackupEntries();
    for (const auto& [name, bytes] : entries) WriteFile(config / name, bytes);
    datapaths::Game18DBPath location(dir / "srv");
    ASSERT_TRUE(location.Backup());

    const fs::path archive = datapaths::BackupArchivePath(location.Folder());
    EXPECT_EQ(archive, config / ("config-backup" + logging::RunTimestamp() + ".zip"));
    // A config path given with a trailing separator must give the same archive file name as the
    // plain path.
    EXPECT_EQ(datapaths::BackupArchivePath(text::WideToPath(text::PathToWide(config) + L"/")).filename(),
              archive.filename());
    const datapaths::ArchiveCheck check = datapaths::ReadArchive(archive);
    ASSERT_TRUE(check.ok) << check.error;
    ASSERT_EQ(check.entries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(check.entries[i].name, entries[i].first);
        EXPECT_EQ(check.entries[i].size, entries[i].second.size()) << entries[i].first;
    }
}

// Each case overwrites bad.zip, so every check reads only that case's bytes.
TEST_F(BackupCheck, DamagedArchivesAreRefused) {
    const fs::path good = dir / "good.zip";
    WriteZip(good, BackupEntries(), true);
    const std::string bytes = ReadFile(good);
    // The untouched archive must pass first, so a failure below comes from the damage and not from
    // the writer.
    ASSERT_TRUE(datapaths::ReadArchive(good).ok);

    // A byte inside the stored data of vxgamemgr.db: only its CRC can tell.
    const std::string marker = BackupEntries()[3].second.substr(100, 16);
    // The 16 bytes at offset 100 of vxgamemgr.db's noise can only be found in the raw file because
    // the entry was stored, not deflated.
    const size_t inside = bytes.find(marker);
    ASSERT_NE(inside, std::string::npos);
    std::string flipped = bytes;
    // Flipping the lowest bit leaves every zip header intact, so only the CRC can show the change.
    flipped[inside] = static_cast<char>(flipped[inside] ^ 0x01);

    // Losing only the last one or two bytes must be reported as truncated. Larger cuts, an empty
    // file or plain text must be reported as not readable. A case passes when its text appears
    // anywhere inside the error.
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"flipped data byte", flipped, "fails its CRC check"},
        {"cut in the directory", bytes.substr(0, bytes.size() - 30), "not a readable zip archive"},
        {"cut in the data", bytes.substr(0, bytes.size() / 2), "not a readable zip archive"},
        {"one byte short", bytes.substr(0, bytes.size() - 1), "truncated"},
        {"two bytes short", bytes.substr(0, bytes.size() - 2), "truncated"},
        {"empty file", "", "not a readable zip archive"},
        {"no zip at all", "SQLite format 3", "not a readable zip archive"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / "bad.zip";
        WriteFile(file, c.bytes);
        const datapaths::ArchiveCheck check = datapaths::ReadArchive(file);
        EXPECT_FALSE(check.ok) << c.what;
        EXPECT_NE(check.error.find(c.error), std::string::npos) << c.what << ": " << check.error;
    }
    // For a missing file and an archive with no entries only the refusal is checked, not the error
    // text.
    EXPECT_FALSE(datapaths::ReadArchive(dir / "missing.zip").ok);

    WriteZip(dir / "empty.zip", {});
    EXPECT_FALSE(datapaths::ReadArchive(dir / "empty.zip").ok);
}

// CheckRestorable accepts an archive only when it holds each of the five databases exactly once
// under a bare name. config.ini may be left out and extrapp.db may be added.
TEST_F(BackupCheck, OnlyACompleteBackupOfTheConfigFolderCanBeRestored) {
    Entries missing = BackupEntries();
    // Index 4 in BackupEntries' order is vxpudisk.db.
    missing.erase(missing.begin() + 4);  // vxpudisk.db
    Entries extra = BackupEntries();
    extra.push_back({"../vxserver64", "#!/bin/sh\n"});
    Entries nested = BackupEntries();
    nested.push_back({"sub/vxservice.db", "x"});
    Entries twice = BackupEntries();
    twice.push_back({"ksafe.db", "again"});
    Entries optional = BackupEntries();
    // begin() is config.ini, the first entry in name order.
    optional.erase(optional.begin());  // no config.ini
    optional.push_back({"extrapp.db", "e"});

    // The error must match exactly, and ok must be true exactly when the expected error is empty.
    struct Case {
        const char* what;
        Entries entries;
        std::string error;  // empty: restorable
    } cases[] = {
        {"complete", BackupEntries(), ""},
        {"without config.ini, with extrapp.db", optional, ""},
        {"a database missing", missing, "the archive lacks 'vxpudisk.db'"},
        {"a name leading out of the folder", extra, "entry '../vxserver64' is no file of the 2018 config folder"},
        {"a name in a subfolder", nested, "entry 'sub/vxservice.db' is no file of the 2018 config folder"},
        {"a name twice", twice, "entry 'ksafe.db' appears twice"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / "backup.zip";
        // Written deflated, as a real backup is.
        WriteZip(file, c.entries);
        const datapaths::ArchiveCheck check = datapaths::CheckRestorable(file);
        EXPECT_EQ(check.ok, c.error.empty()) << c.what;
        EXPECT_EQ(check.error, c.error) << c.what;
    }
}

// Every file is first overwritten, so a passing byte comparison proves the archive's contents came
// back.
TEST_F(BackupCheck, RestorePutsEveryFileBackAndDropsStaleJournals) {
    const fs::path config = dir / "config";
    const Entries entries = BackupEntries();
    for (const auto& [name, bytes] : entries) WriteFile(config / name, "changed by the conversion");
    WriteFile(config / "vxgamemgr.db-journal", "hot journal of the replaced file");
    WriteFile(config / "vxservice.db-wal", "wal");
    WriteFile(config / "extrapp.db", "not in the archive: stays");
    // This permission must survive the restore; it is checked again at the end of the test.
    fs::permissions(config / "ksafe.db", fs::perms::owner_read | fs::perms::owner_write);
    // The archive lies inside the folder being restored, as a real backup does.
    const fs::path archive = config / "config-backup20181105093012.zip";
    WriteZip(archive, entries);

    const datapaths::RestoreResult result = datapaths::RestoreArchive(archive, config);
    ASSERT_TRUE(result.extracted) << result.error;
    // result.files follows the archive's entry order, one item per entry.
    ASSERT_EQ(result.files.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(result.files[i].name, entries[i].first);
        EXPECT_TRUE(result.files[i].ok) << entries[i].first << ": " << result.files[i].error;
        EXPECT_EQ(ReadFile(config / entries[i].first), entries[i].second) << entries[i].first;
    }
    // Journal and WAL files beside restored databases must be gone, since they belong to the
    // replaced contents.
    EXPECT_FALSE(fs::exists(config / "vxgamemgr.db-journal"));
    EXPECT_FALSE(fs::exists(config / "vxservice.db-wal"));
    EXPECT_EQ(ReadFile(config / "extrapp.db"), "not in the archive: stays");
    EXPECT_EQ(fs::status(config / "ksafe.db").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // No temporary file with the .restoring extension may remain.
    for (const auto& entry : fs::directory_iterator(config))
        EXPECT_NE(entry.path().extension(), ".restoring") << entry.path();
}

TEST_F(BackupCheck, ADamagedArchiveRestoresNothing) {
    const fs::path config = dir / "config";
    for (const auto& [name, bytes] : BackupEntries()) WriteFile(config / name, "after " + name);
    const fs::path archive = config / "config-backup20181105093012.zip";
    WriteZip(archive, BackupEntries());
    const std::string bytes = ReadFile(archive);
    // Cutting the last 100 bytes breaks the end of the archive, so RestoreArchive must refuse
    // before it writes anything.
    WriteFile(archive, bytes.substr(0, bytes.size() - 100));

    const datapaths::RestoreResult result = datapaths::RestoreArchive(archive, config);
    EXPECT_FALSE(result.extracted);
    EXPECT_TRUE(result.files.empty());
    // Each file still holds its 'after' text.
    for (const auto& [name, unused] : BackupEntries()) EXPECT_EQ(ReadFile(config / name), "after " + name) << name;
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(config)) ++files;
    // The folder holds exactly the six files plus the archive, so no temporary file was left.
    EXPECT_EQ(files, BackupEntries().size() + 1);
}

}  // namespace
