// Runs the unattended conversion in-process on a sample installation that a test has
// damaged first, and keeps everything the operator would see: the exit code, the console
// output and the run log.
#pragma once

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tools/sample/SampleInstallation.h"

namespace reliability {

struct RunOutcome {
    int code = -1;
    std::string out;  // standard output: the list lines, the outcome, the log path
    std::string err;  // standard error: problems, warnings and errors of the run
    std::string log;  // the run log
    std::string All() const { return out + err; }
};

// The files of one folder by plain name, with their bytes.
using FileBytes = std::map<std::string, std::string>;
FileBytes FolderFiles(const std::filesystem::path& folder);
// The entries of a zip archive with their bytes; empty when it cannot be read.
FileBytes ArchiveEntries(const std::filesystem::path& archive);
// The backup archives ("*-backup*.zip") in a folder.
std::vector<std::filesystem::path> BackupArchives(const std::filesystem::path& folder);

class UnattendedFixture : public testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Runs `ferrovane -unattended -source=<source> -services=<table> -drive=K:<drive>`
    // followed by `extra`. Empty `source`: the sample's game15.db.
    RunOutcome Run(const std::wstring& source = {}, const std::vector<std::wstring>& extra = {});
    // Runs with exactly these arguments after the program name.
    RunOutcome RunWith(const std::vector<std::wstring>& arguments);

    // The databases of the 2018 config folder as they are now (no archives, no INI).
    FileBytes NewDatabases() const;
    // Checks that the run left one complete backup archive holding `before` byte for byte.
    void ExpectBackupHolds(const FileBytes& before) const;

    testsupport::TempDir dir;
    sample::SampleInstallation sample;
};

// Runs SQL on a database file (errors fail the test).
void ExecSql(const std::filesystem::path& db, const std::string& sql);

}  // namespace reliability
