/*
 * Tests the run log: where its file goes, how its lines look, which levels reach it, and how it
 * behaves when closed under load or when no folder can be written. The fixture installs arguments
 * with a program name in front, sets the log up beside a pretend executable in a temporary folder,
 * and shuts it down after each test. RunLogFolders is also tested on its own, as a mapping from
 * the executable and -logdir= to the folders tried in order.
 */
#include "app/RunLog.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "app/CommandLine.h"
#include "log/Log.h"
#include "log/RunTimestamp.h"
#include "tests/support/TempDir.h"
#include "text/PathText.h"

namespace {

using testsupport::ReadFile;

class RunLog : public testing::Test {
protected:
    // Sets up the log beside a stand-in executable with the given arguments and returns its path.
    std::filesystem::path Setup(std::vector<std::wstring> args) {
        // The first argument is taken as the program and skipped, so a name is put in front.
        args.insert(args.begin(), L"ferrovane");
        app::SetCommandLineArguments(args);
        app::SetupRunLog(dir / "ferrovane.bin");
        // SetupRunLog is given the executable's path, and the chosen log file comes back as wide
        // text.
        return text::WideToPath(app::LogFilePath());
    }
    // Shutting down after each test lets the next one set the log up again.
    void TearDown() override { app::ShutdownRunLog(); }
    testsupport::TempDir dir;
};

TEST_F(RunLog, FileNameAndLineFormat) {
    auto file = Setup({});
    // The file is named after the executable plus the run timestamp, fourteen digits beginning
    // with 20, and sits in the executable's folder.
    EXPECT_EQ(file, dir.path() / ("ferrovane-" + logging::RunTimestamp() + ".log"));
    EXPECT_TRUE(std::regex_match(logging::RunTimestamp(), std::regex("20[0-9]{12}")));
    logging::info("convert images: {} images succeed.", 3);
    logging::warn(L"镜像 {}", L"名");
    app::CloseRunLog();
    std::string content = ReadFile(file);
    // Each line holds a bracketed millisecond timestamp, the level in brackets (warn writes
    // "warning"), the formatted text and CRLF; the wide-string message arrives as UTF-8.
    std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[info\] convert images: 3 images succeed\.\r\n)"
                    R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[warning\] 镜像 名\r\n)");
    EXPECT_TRUE(std::regex_match(content, line)) << content;
}

TEST_F(RunLog, LevelRules) {
    struct Case {
        std::vector<std::wstring> args;
        bool debugWritten;
    } cases[] = {
        {{}, false},
        {{L"-log=debug"}, true},
        {{L"-log=trace"}, true},
        {{L"-log=Debug"}, false},   // level names are case-sensitive
        {{L"-LOG=debug"}, true},    // the prefix is not
        {{L"-log=warning"}, false},
        {{L"-log=off"}, false},
        {{L"-log="}, false},
        {{L" -log=trace "}, true},
    };
    // Debug lines appear only at debug or trace. The level value is compared exactly, while the
    // prefix ignores case and the argument is trimmed. At those levels the log is also framed by
    // "logging begin {" and "} logging end;" lines.
    for (const auto& c : cases) {
        auto file = Setup(c.args);
        logging::debug("a debug line");
        logging::error("an error line");
        app::CloseRunLog();
        std::string content = ReadFile(file);
        EXPECT_EQ(content.find("[debug] logging begin {\r\n") != std::string::npos, c.debugWritten)
            << testing::PrintToString(c.args);
        EXPECT_EQ(content.find("a debug line") != std::string::npos, c.debugWritten) << testing::PrintToString(c.args);
        EXPECT_EQ(content.find("} logging end;") != std::string::npos, c.debugWritten);
        EXPECT_NE(content.find("[error] an error line"), std::string::npos);
        if (c.debugWritten) {
            // Offset 26 falls just past "[YYYY-MM-DD HH:MM:SS.mmm] ", which is 25 characters of
            // bracketed timestamp plus a space, so the begin line is the file's first line.
            EXPECT_EQ(content.find("[debug] logging begin {"), 26u) << "first line";
        }
    }
}

// Four threads log without pause while the log closes; after the close the file must not grow and
// must end on a whole line.
TEST_F(RunLog, CloseIsSafeWhileOtherThreadsLog) {
    auto file = Setup({});
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] {
            while (!stop) logging::info("worker line");
        });
    // This pause lets the workers write before the close; the second pause gives them time to try
    // writing after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    app::CloseRunLog();
    std::string atClose = ReadFile(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (auto& t : workers) t.join();
    // Nothing reaches the file once it is closed, and no line is torn.
    std::string after = ReadFile(file);
    EXPECT_EQ(after.size(), atClose.size());
    EXPECT_EQ(after.back(), '\n');
}

TEST_F(RunLog, UnopenableFileIsReportedAndTheRunGoesOn) {
    // A regular file where the log's folder would be makes opening fail. The failure goes to
    // stderr, the run keeps no file, and logging calls still return.
    testsupport::WriteFile(dir / "afile", "x");  // a file where the log's folder should be
    app::SetCommandLineArguments({L"ferrovane"});
    testing::internal::CaptureStderr();
    app::SetupRunLog(dir / "afile" / "ferrovane");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot open the run log"), std::string::npos) << err;
    EXPECT_FALSE(app::RunLogHasFile());
    logging::info("still fine");
    app::CloseRunLog();
}

// Lists the folders tried for the log, in order: the -logdir= folder when given, then the
// executable's folder, or /var/log/ferrovane when the executable lies directly in /usr/bin,
// /usr/local/bin or /bin. The /usr2 case shows that the folder is compared whole, not as a text
// prefix.
TEST(RunLogFolders, ByTheLogDirTheExecutablesFolderAndWhereItIsInstalled) {
    using Folders = std::vector<std::filesystem::path>;
    struct Case {
        const char* executable;
        const char* logDir;
        Folders folders;
    } cases[] = {
        {"/home/op/ferrovane/build/release/ferrovane", "", {"/home/op/ferrovane/build/release"}},
        {"/opt/ferrovane/bin/ferrovane", "", {"/opt/ferrovane/bin"}},
        {"/usr/bin/ferrovane", "", {"/var/log/ferrovane"}},
        {"/usr/local/bin/ferrovane", "", {"/var/log/ferrovane"}},
        {"/bin/ferrovane", "", {"/var/log/ferrovane"}},
        {"/usr2/ferrovane", "", {"/usr2"}},  // only the system's folders themselves
        {"/opt/ferrovane/bin/ferrovane", "/srv/logs", {"/srv/logs", "/opt/ferrovane/bin"}},
        {"/usr/bin/ferrovane", "/srv/logs", {"/srv/logs", "/var/log/ferrovane"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::RunLogFolders(c.executable, c.logDir), c.folders) << c.executable << " " << c.logDir;
    // A relative -logdir= means the folder below the working directory.
    EXPECT_EQ(app::RunLogFolders("/opt/f/ferrovane", "logs").front(), std::filesystem::current_path() / "logs");
}

TEST_F(RunLog, TheLogDirFolderIsMadeAndTakesTheLog) {
    // Missing folders along the -logdir= path are created, and the file then goes only there.
    auto file = Setup({L"-logdir=" + text::PathToWide(dir / "logs" / "today")});
    EXPECT_EQ(file, dir.path() / "logs" / "today" / ("ferrovane-" + logging::RunTimestamp() + ".log"));
    logging::info("in the log folder");
    app::CloseRunLog();
    EXPECT_NE(ReadFile(file).find("in the log folder"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / ("ferrovane-" + logging::RunTimestamp() + ".log")));
}

TEST_F(RunLog, ALogDirThatCannotBeWrittenIsReportedAndTheLogGoesBesideTheProgram) {
    testsupport::WriteFile(dir / "afile", "x");
    testing::internal::CaptureStderr();
    // With -logdir= below a file, the failure is reported with that folder and the log falls back
    // to the executable's folder; no "without a log file" message appears because the fallback
    // works.
    auto file = Setup({L"-logdir=" + text::PathToWide(dir / "afile" / "logs")});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot open the run log " + (dir / "afile" / "logs").string()), std::string::npos) << err;
    EXPECT_EQ(err.find("without a log file"), std::string::npos) << err;
    EXPECT_EQ(file, dir.path() / ("ferrovane-" + logging::RunTimestamp() + ".log"));
    EXPECT_TRUE(app::RunLogHasFile());
    logging::info("beside the program");
    app::CloseRunLog();
    EXPECT_NE(ReadFile(file).find("beside the program"), std::string::npos);
}

TEST_F(RunLog, WhenNeitherFolderCanBeWrittenTheRunGoesOnWithoutAFile) {
    testsupport::WriteFile(dir / "afile", "x");
    testsupport::WriteFile(dir / "bfile", "x");
    // Here both the -logdir= folder and the executable's folder lie below regular files, so both
    // failures are reported and the run goes on without a file.
    app::SetCommandLineArguments({L"ferrovane", L"-logdir=" + text::PathToWide(dir / "bfile" / "logs")});
    testing::internal::CaptureStderr();
    app::SetupRunLog(dir / "afile" / "ferrovane");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot open the run log " + (dir / "bfile" / "logs").string()), std::string::npos) << err;
    EXPECT_NE(err.find("cannot open the run log " + (dir / "afile").string()), std::string::npos) << err;
    EXPECT_NE(err.find("the run goes on without a log file"), std::string::npos) << err;
    EXPECT_FALSE(app::RunLogHasFile());
    logging::error("still fine");
    app::CloseRunLog();
}

}  // namespace
