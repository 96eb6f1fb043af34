// One run at a time per installation: while another run holds the installation's lock,
// the unattended, dry-run and restore modes are refused at once, say why on standard
// error, exit 2 and change nothing.
#include <unistd.h>

#include "platform/InstallationLock.h"
#include "text/Encoding.h"
#include "tests/console/UnattendedFixture.h"

namespace consoletest {
namespace {

namespace fs = std::filesystem;
using platform::InstallationLock;

class Lock : public Unattended {
protected:
    std::vector<std::wstring> RestoreArguments(const fs::path& archive) const {
        return {L"ferrovane", L"-unattended", L"-restore=" + text::PathToWide(archive),
                L"-services=" + text::PathToWide(installation.serviceTable)};
    }
    size_t Logs() const {
        size_t logs = 0;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().extension() == ".log") ++logs;
        return logs;
    }
    void ExpectRefused(int code) const {
        EXPECT_EQ(code, 2) << out << err;
        EXPECT_EQ(err, "另一个转换程序正在使用此Tarvolt2018版安装：\n    " + installation.configFolder.string() +
                           "\n（进程 " + std::to_string(getpid()) + "）\n请等它结束后再试。本次运行未做任何改动。\n");
        EXPECT_TRUE(out.empty()) << out;
    }
};

TEST_F(Lock, EveryModeIsRefusedWhileAnotherRunHoldsTheInstallation) {
    // An archive to restore, from a run made before the lock is taken.
    ASSERT_EQ(Run(), 1) << out << err;  // the sample's invalid image fails the image stage
    const fs::path archive = BackupArchive();
    ASSERT_TRUE(fs::exists(archive));
    app::ShutdownRunLog();
    const auto before = Snapshot(installation.root);
    const size_t logs = Logs();

    InstallationLock other = InstallationLock::TryAcquire(installation.configFolder, InstallationLock::Mode::Exclusive);
    ASSERT_TRUE(other.Held()) << other.Error();
    auto dryRun = Arguments();
    dryRun.push_back(L"-dryrun");
    for (const auto& arguments : {Arguments(), dryRun, RestoreArguments(archive)}) {
        SCOPED_TRACE(text::WideToUtf8(arguments.back()));
        ExpectRefused(Run(arguments));
    }
    other.Release();

    // Nothing stopped, backed up, restored or logged; only the lock file was there meanwhile.
    EXPECT_EQ(Snapshot(installation.root), before);
    ExpectServicesRunning();
    EXPECT_EQ(Logs(), logs);
}

// A run that only reads the installation holds the lock shared; a conversion still waits
// for nobody and is refused.
TEST_F(Lock, ASharedHolderAlsoRefusesAConversion) {
    InstallationLock reader = InstallationLock::TryAcquire(installation.configFolder, InstallationLock::Mode::Shared);
    ASSERT_TRUE(reader.Held()) << reader.Error();
    EXPECT_EQ(Run(), 2) << out << err;
    EXPECT_NE(err.find(installation.configFolder.string()), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(BackupArchive()));
    ExpectServicesRunning();
}

TEST_F(Lock, ARunHoldsTheLockUntilItEndsAndLeavesNoLockFile) {
    RemoveInvalidImage();
    ASSERT_EQ(Run(), 0) << out << err;
    const std::string log = ReadFile(text::WideToPath(app::LogFilePath()));
    EXPECT_NE(log.find("'" + installation.configFolder.string() + "' locked for this run."), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(installation.configFolder / InstallationLock::kFileName));
    EXPECT_TRUE(InstallationLock::TryAcquire(installation.configFolder, InstallationLock::Mode::Exclusive).Held());
}

}  // namespace
}  // namespace consoletest
