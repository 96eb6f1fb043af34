/*
 * These helpers run the unattended conversion in-process and take snapshots of what it leaves
 * behind: the files of a folder, the entries of a zip backup and the new databases. RunWith sets
 * the process-wide command line, runs with the log placed in the test's temp dir, closes that log
 * and reads it back together with the captured console streams. Run builds the standard arguments
 * from the sample. SetUpTestSuite makes one QCoreApplication per process, SetUp writes a fresh
 * sample for each test, and TearDown shuts the run log down.
 */
#include "tests/reliability/UnattendedFixture.h"

#include <minizip/unzip.h>

#include <sstream>
#include <system_error>

#include "app/CommandLine.h"
#include "app/RunLog.h"
#include "app/console/UnattendedRun.h"
#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"
#include "text/PathText.h"

namespace reliability {
namespace fs = std::filesystem;

// Not recursive; the error_code overloads make a missing or unreadable folder give an empty or
// partial map instead of throwing.
FileBytes FolderFiles(const fs::path& folder) {
    FileBytes files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) files[entry.path().filename().string()] = testsupport::ReadFile(entry.path());
    return files;
}

// Reads every entry fully. Failing to get an entry's info or to open it stops the walk and keeps
// the entries already read.
FileBytes ArchiveEntries(const fs::path& archive) {
    FileBytes entries;
    unzFile zip = unzOpen(archive.string().c_str());
    if (!zip) return entries;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        if (unzOpenCurrentFile(zip) != UNZ_OK) break;
        std::string bytes;
        char buffer[65536];
        int got;
        while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
        // A CRC mismatch is reported by the close: such an entry is not a copy.
        const bool intact = got == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
        // A short read or a failed close empties the whole result, so a damaged archive shows as
        // missing entries in ExpectBackupHolds instead of a partial match.
        if (!intact) {
            entries.clear();
            break;
        }
        entries[name] = std::move(bytes);
    }
    unzClose(zip);
    return entries;
}

// Matches by name and extension: "a-backup-1.zip" counts, "backup.zip" and "a-backup.txt" do not.
std::vector<fs::path> BackupArchives(const fs::path& folder) {
    std::vector<fs::path> archives;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find("-backup") != std::string::npos && entry.path().extension() == ".zip") archives.push_back(entry.path());
    }
    return archives;
}

void ExecSql(const fs::path& db, const std::string& sql) {
    try {
        sqlite::CppSQLite3DB connection;
        connection.open(text::PathToUtf8(db).c_str());
        connection.exec(sql.c_str());
    } catch (const sqlite::CppSQLite3Exception& e) {
        // FAIL records a fatal failure and returns from this helper only; the calling test keeps
        // running.
        FAIL() << text::PathToUtf8(db) << ": " << e.message() << "\n" << sql;
    }
}

// argc and argv are static because QCoreApplication keeps references to them; the instance check
// creates the application only once across suites.
void UnattendedFixture::SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_reliability";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

void UnattendedFixture::SetUp() { sample = sample::WriteSampleInstallation(dir.path(), 1, false); }

void UnattendedFixture::TearDown() { app::ShutdownRunLog(); }

// An empty `source` stands for the sample's game15.db, so an empty -source value can only be
// passed through RunWith. `extra` goes after the drive option.
RunOutcome UnattendedFixture::Run(const std::wstring& source, const std::vector<std::wstring>& extra) {
    std::vector<std::wstring> arguments = {
        L"-unattended",
        L"-source=" + (source.empty() ? text::PathToWide(sample.oldDb) : source),
        L"-services=" + text::PathToWide(sample.serviceTable),
        sample::DriveOption(sample),
    };
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunWith(arguments);
}

RunOutcome UnattendedFixture::RunWith(const std::vector<std::wstring>& arguments) {
    // The program name comes first, as argv[0] would.
    std::vector<std::wstring> args = {L"ferrovane"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    app::SetCommandLineArguments(args);

    std::ostringstream out, err;
    app::console::UnattendedOptions options;
    options.logBeside = dir.path() / "ferrovane";
    options.tickMs = 2;
    RunOutcome outcome;
    outcome.code = app::console::RunUnattended(out, err, options);
    // The log is closed before its file is read back below.
    app::CloseRunLog();
    outcome.out = out.str();
    outcome.err = err.str();
    outcome.log = testsupport::ReadFile(text::WideToPath(app::LogFilePath()));
    return outcome;
}

// Only *.db files of the config folder, so backup archives and INI files stay out of the
// comparison.
FileBytes UnattendedFixture::NewDatabases() const {
    FileBytes databases;
    for (auto& [name, bytes] : FolderFiles(sample.configFolder))
        if (fs::path(name).extension() == ".db") databases[name] = std::move(bytes);
    return databases;
}

// Exactly one archive must exist. Every file in `before` must be an entry of it with the same
// bytes; extra entries are allowed.
void UnattendedFixture::ExpectBackupHolds(const FileBytes& before) const {
    const auto archives = BackupArchives(sample.configFolder);
    ASSERT_EQ(archives.size(), 1u) << "backup archives in " << sample.configFolder;
    const FileBytes entries = ArchiveEntries(archives.front());
    for (const auto& [name, bytes] : before) {
        auto it = entries.find(name);
        ASSERT_NE(it, entries.end()) << name << " missing from " << archives.front();
        EXPECT_TRUE(it->second == bytes) << name << " differs in " << archives.front();
    }
}

}  // namespace reliability
