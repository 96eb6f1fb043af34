// Runs the unattended mode in-process on a sample installation, capturing what it prints.
#pragma once

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/RunLog.h"
#include "app/console/UnattendedRun.h"
#include "app/progress/RunReport.h"
#include "datapaths/BackupCheck.h"
#include "platform/Profile.h"
#include "tests/support/TempDir.h"
#include "text/PathText.h"
#include "tools/sample/SampleInstallation.h"

namespace consoletest {

using testsupport::ReadFile;

// Uses getline, so a trailing newline adds no empty last line: "a\nb\n" gives {"a", "b"}, and an
// empty text gives no lines.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The size check keeps the subtraction from wrapping when tail is longer than s; an empty tail
// always matches.
inline bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Each test writes a fresh sample installation under its own temporary folder and calls
// RunUnattended in the same process. The text it prints is kept in out and err for the test's
// assertions.
class Unattended : public testing::Test {
protected:
    // One QCoreApplication serves the whole process; argc and argv are static because Qt keeps
    // referring to them for as long as the application object lives.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_console";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }

    void SetUp() override { installation = sample::WriteSampleInstallation(dir / "netbar", 1); }
    // Closes the run log, so each test's runs open a log of their own.
    void TearDown() override { app::ShutdownRunLog(); }

    // The sample holds one image whose name is invalid on purpose; a clean run goes without it.
    void RemoveInvalidImage() {
        // The whole sample is deleted before it is written again, so no file of the first sample
        // is left behind.
        std::filesystem::remove_all(dir / "netbar");
        installation = sample::WriteSampleInstallation(dir / "netbar", 1, false);
    }

    // Tests rely on this order: index 2 is -source, and the last element is the drive option.
    std::vector<std::wstring> Arguments() const {
        return {L"ferrovane", L"-unattended", L"-source=" + text::PathToWide(installation.oldDb),
                L"-services=" + text::PathToWide(installation.serviceTable), sample::DriveOption(installation)};
    }

    // The command line is set globally before the run, and fresh streams are used each time, so
    // out and err hold only this run's text.
    int Run(std::vector<std::wstring> args) {
        app::SetCommandLineArguments(std::move(args));
        std::ostringstream o, e;
        int code = app::console::RunUnattended(o, e, {dir / "ferrovane", 5});
        out = o.str();
        err = e.str();
        return code;
    }
    int Run() { return Run(Arguments()); }

    // Reads the "state" key in the service's section of the service table; gives an empty string
    // when the key is missing.
    std::wstring State(const wchar_t* service) const {
        return platform::GetProfileString(installation.serviceTable, service, L"state", L"");
    }
    void ExpectServicesRunning() const {
        for (auto s : {L"vxserver64", L"vxgamemgr64", L"vxdiskless64"}) EXPECT_EQ(State(s), L"running") << s;
    }
    // Matches a whole line exactly, not a part of one.
    bool OutHas(const std::string& line) const {
        auto lines = Lines(out);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // The last run's report, beside its log.
    std::filesystem::path ReportPath() const { return app::progress::RunReport::PathBesideLog(app::LogFilePath()); }
    // A parse error is recorded as a failed expectation and does not stop the test; the caller
    // then gets an empty object.
    QJsonObject ReadReport() const {
        QJsonParseError error{};
        auto document = QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(ReportPath())), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << ReportPath();
        return document.object();
    }
    // The archive the conversion's backup writes in this run.
    std::filesystem::path BackupArchive() const { return datapaths::BackupArchivePath(installation.configFolder); }

    // Deleted together with everything in it when the test ends.
    testsupport::TempDir dir;
    sample::SampleInstallation installation;
    // Overwritten by every Run call.
    std::string out, err;
};

// A value that is not a string gives an empty string.
inline std::string Str(const QJsonValue& value) { return value.toString().toStdString(); }

// Every file below `root` with its bytes, by path relative to `root`.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
    // Only regular files are recorded, so an empty folder leaves no trace. Keys are sorted in the
    // map, so two snapshots compare equal regardless of the order the files were visited.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[entry.path().lexically_relative(root).string()] = ReadFile(entry.path());
    return files;
}

}  // namespace consoletest
