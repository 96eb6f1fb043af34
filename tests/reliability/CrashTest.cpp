// The real program, killed with SIGKILL at the points where a crash or a power loss hurts
// most, and what the operator does afterwards; two programs started together; a conversion
// run a second time on a converted installation.
//
// Each run is the `ferrovane` binary itself in unattended mode, on the sample installation
// and its service table. The point of death is chosen with FERROVANE_KILL_AT (see
// platform/KillPoint.h), so that each case dies at the same place every time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "datapaths/Restore.h"
#include "platform/ExecutablePath.h"
#include "platform/Profile.h"
#include "tests/support/DbBuilder.h"
#include "tests/reliability/UnattendedFixture.h"
#include "tests/support/TempDir.h"
#include "text/Encoding.h"
#include "text/PathText.h"
#include "tools/sample/SampleInstallation.h"

extern char** environ;

namespace reliability {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

struct Finished {
    int code = -1;    // exit code; -1 when a signal ended it
    int signal = 0;
    std::string out, err;
    std::string All() const { return "--- out\n" + out + "--- err\n" + err; }
};

class Program {
public:
    // Starts `program` with `args`; its standard output and error go to files beside it.
    Program(const fs::path& program, const std::vector<std::string>& args, const std::string& killAt, int n) {
        out_ = program.parent_path() / ("out" + std::to_string(n));
        err_ = program.parent_path() / ("err" + std::to_string(n));
        std::vector<std::string> all = {program.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("FERROVANE_KILL_AT=", 0) != 0) env.push_back(*e);
        if (!killAt.empty()) env.push_back("FERROVANE_KILL_AT=" + killAt);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    Finished Wait() {
        Finished done;
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
            if (WIFEXITED(status)) done.code = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) done.signal = WTERMSIG(status);
        }
        done.out = testsupport::ReadFile(out_);
        done.err = testsupport::ReadFile(err_);
        return done;
    }

private:
    pid_t pid_ = -1;
    fs::path out_, err_;
};

class Crash : public testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the sanitizer build does not build the program; a dozen runs of it would be slow there";
#endif
        const fs::path built = platform::ExecutablePath().parent_path() / "ferrovane";
        ASSERT_TRUE(fs::is_regular_file(built)) << built << " is not built";
        // A copy of its own: the run log and the report go beside the program.
        fs::create_directories(dir / "bin");
        program = dir / "bin" / "ferrovane";
        fs::copy_file(built, program);
        sample = sample::WriteSampleInstallation(dir / "netbar", 1, false);
        fs::copy(dir / "netbar", dir / "pristine", fs::copy_options::recursive);
        pristine = Databases();
    }

    // The installation as the sample wrote it: databases, images, service table.
    void Reset() {
        fs::remove_all(dir / "netbar");
        fs::copy(dir / "pristine", dir / "netbar", fs::copy_options::recursive);
    }

    std::vector<std::string> ConvertArgs() const {
        return {"-unattended", "-source=" + sample.oldDb.string(), "-services=" + sample.serviceTable.string(),
                text::WideToUtf8(sample::DriveOption(sample))};
    }
    std::vector<std::string> RestoreArgs(const fs::path& archive) const {
        return {"-unattended", "-restore=" + archive.string(), "-services=" + sample.serviceTable.string()};
    }
    Finished Run(const std::vector<std::string>& args, const std::string& killAt = {}) {
        return Program(program, args, killAt, ++runs).Wait();
    }

    FileBytes Databases() const {
        FileBytes databases;
        for (auto& [name, bytes] : FolderFiles(sample.configFolder))
            if (fs::path(name).extension() == ".db") databases[name] = std::move(bytes);
        return databases;
    }
    // What the databases hold as SQLite shows it: each schema entry and each table's rows
    // (sorted). Two conversions write the same rows into files whose bytes may still differ
    // (SQLite's change counter and free pages).
    std::map<std::string, std::vector<std::string>> Contents() const {
        std::map<std::string, std::vector<std::string>> contents;
        for (const auto& [name, unused] : Databases()) {
            const testsupport::DbBuilder db(sample.configFolder / name);
            contents[name] = db.Select("SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master ORDER BY name");
            for (const std::string& table : db.Select("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
                std::vector<std::string> rows = db.Select("SELECT * FROM \"" + table + "\"");
                std::sort(rows.begin(), rows.end());
                contents[name + " " + table] = std::move(rows);
            }
        }
        return contents;
    }
    std::string State(const wchar_t* service) const {
        return text::WideToUtf8(platform::GetProfileString(sample.serviceTable, service, L"state", L""));
    }
    std::vector<std::string> States() const {
        return {State(L"vxserver64"), State(L"vxgamemgr64"), State(L"vxdiskless64")};
    }

    testsupport::TempDir dir;
    fs::path program;
    sample::SampleInstallation sample;
    FileBytes pristine;
    int runs = 0;
};

const std::vector<std::string> kRunning = {"running", "running", "running"};

// After a crash the operator runs one command: -restore with the crashed run's archive,
// or, when it died before its archive was complete, the conversion again. Either way the
// databases end as one conversion that was never interrupted leaves them.
TEST_F(Crash, KilledAtEachPointNothingIsLost) {
    const Finished reference = Run(ConvertArgs());
    ASSERT_EQ(reference.code, 0) << reference.All();
    const auto converted = Contents();
    ASSERT_FALSE(Databases() == pristine);

    struct Case {
        const char* killAt;
        bool databasesUntouched;  // the run died before its first step
    };
    const Case cases[] = {
        {"stop:2", true},     // one or two services stopped, the third perhaps still running
        {"backup:3", true},   // three databases in the archive, which is not complete
        {"step:6", false},    // six steps done
        {"image:1", false},   // the database stage done, one image converted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.killAt);
        Reset();
        const Finished killed = Run(ConvertArgs(), c.killAt);
        ASSERT_EQ(killed.signal, SIGKILL) << killed.All();

        const std::vector<fs::path> archives = BackupArchives(sample.configFolder);
        const bool restorable = archives.size() == 1 && datapaths::CheckRestorable(archives.front()).ok;
        if (c.databasesUntouched) {
            EXPECT_TRUE(Databases() == pristine) << "a database changed before the first step";
            EXPECT_FALSE(restorable) << "an archive of a backup that never ended passes its check";
        } else {
            ASSERT_TRUE(restorable) << "no complete archive after a step ran";
            EXPECT_FALSE(Databases() == pristine);
            const Finished restore = Run(RestoreArgs(archives.front()));
            ASSERT_EQ(restore.code, 0) << restore.All();
            EXPECT_TRUE(Databases() == pristine) << "the restore did not give every byte back";
            EXPECT_EQ(States(), kRunning);
        }

        const Finished again = Run(ConvertArgs());
        // Images converted before the crash are left as they are; the run still succeeds.
        EXPECT_EQ(again.code, 0) << again.All();
        EXPECT_NE(again.out.find("转换日志"), std::string::npos) << again.All();
        EXPECT_TRUE(Contents() == converted) << "the conversion after the crash differs from one never interrupted";
        EXPECT_EQ(States(), kRunning);
    }
}

// Two programs started at the same moment on one installation: one converts, the other is
// refused at once, names the installation, and touches nothing (not even the run log both
// would name after the same second).
TEST_F(Crash, TwoRunsStartedTogetherOneConvertsTheOtherIsRefused) {
    Program first(program, ConvertArgs(), {}, ++runs);
    Program second(program, ConvertArgs(), {}, ++runs);
    const Finished a = first.Wait(), b = second.Wait();
    const Finished& winner = a.code == 0 ? a : b;
    const Finished& refused = a.code == 0 ? b : a;
    ASSERT_EQ(winner.code, 0) << a.All() << b.All();
    ASSERT_EQ(refused.code, 2) << a.All() << b.All();
    EXPECT_NE(refused.err.find("另一个转换程序正在使用此Tarvolt2018版安装"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(sample.configFolder.string()), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("本次运行未做任何改动"), std::string::npos) << refused.err;
    EXPECT_TRUE(refused.out.empty()) << refused.out;

    EXPECT_EQ(BackupArchives(sample.configFolder).size(), 1u);
    EXPECT_EQ(States(), kRunning);
    // The winner's log is whole: its first and its last lines are there.
    for (const auto& entry : fs::directory_iterator(dir / "bin")) {
        if (entry.path().extension() != ".log") continue;
        const std::string log = testsupport::ReadFile(entry.path());
        EXPECT_NE(log.find("locked for this run"), std::string::npos) << log;
        EXPECT_NE(log.find("convert images:"), std::string::npos) << log;
        EXPECT_EQ(log.find('\0'), std::string::npos) << "the log was emptied while it was written";
    }
}

// The operator clicks again, an installer retries: a conversion of an installation that was
// converted already. Every step runs again and writes the same rows over themselves (REPLACE
// on the keys, or a table emptied and refilled); the images, whose image.xml exists, are
// left alone and said so; the outcome is success.
TEST_F(Crash, ASecondConversionDuplicatesAndLosesNothing) {
    const Finished first = Run(ConvertArgs());
    ASSERT_EQ(first.code, 0) << first.All();
    const auto once = Contents();
    const FileBytes images = FolderFiles(sample.driveRoot / "kimage" / "win7");

    const Finished second = Run(ConvertArgs());
    ASSERT_EQ(second.code, 0) << second.All();
    EXPECT_TRUE(Contents() == once) << "a second conversion changed what the databases hold";
    EXPECT_TRUE(FolderFiles(sample.driveRoot / "kimage" / "win7") == images);
    EXPECT_EQ(States(), kRunning);

    // The same step lines with the same row counts; the image lines tell what happened.
    const std::vector<std::string> a = Lines(first.out), b = Lines(second.out);
    ASSERT_GE(a.size(), 3u + 33u);
    for (size_t i = 3; i < a.size() && a[i].rfind("转换 ", 0) == 0; ++i) EXPECT_EQ(b.at(i), a[i]);
    EXPECT_NE(first.out.find("\n成功转换3个镜像\n转换成功\n"), std::string::npos) << first.out;
    EXPECT_NE(second.out.find("\n成功转换0个镜像\n3个镜像此前已转换，未改动\n转换成功\n"), std::string::npos) << second.out;
    EXPECT_NE(second.err.find("image.xml' already exists."), std::string::npos) << second.err;

    // Each run kept its own way back: the first archive still holds the databases as the
    // sample wrote them.
    std::vector<fs::path> archives = BackupArchives(sample.configFolder);
    ASSERT_EQ(archives.size(), 2u);
    std::sort(archives.begin(), archives.end());
    const FileBytes entries = ArchiveEntries(archives.front());
    for (const auto& [name, bytes] : pristine) EXPECT_TRUE(entries.count(name) && entries.at(name) == bytes) << name;
}

}  // namespace
}  // namespace reliability
