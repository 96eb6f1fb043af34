/*
 * Tests InstallationLock, a lock taken in a config folder through TryAcquire in Exclusive or
 * Shared mode that reports Acquired, Busy or Failed. While held, it writes its holder's process id
 * into a lock file that another would-be holder can read through HolderPid. It is given up by
 * Release, by going out of scope, or by the death of the holding process. Each test gets a fresh
 * folder, and a second acquire in the same process is refused like one from another process.
 */
#include "platform/InstallationLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::InstallationLock;
using Mode = InstallationLock::Mode;
using Status = InstallationLock::Status;

class InstallationLockTest : public testing::Test {
protected:
    // TryAcquire fails on a folder that does not exist (see the last test), so the folder is made
    // before every test.
    void SetUp() override { fs::create_directories(config); }
    testsupport::TempDir dir;
    // This member is built from dir, so it must stay declared after dir.
    fs::path config = dir / "config";
};

TEST_F(InstallationLockTest, ModesExcludeEachOtherAsReadersAndWritersDo) {
    struct Case {
        Mode first, second;
        Status expected;
    };
    const Case cases[] = {
        {Mode::Exclusive, Mode::Exclusive, Status::Busy},
        {Mode::Exclusive, Mode::Shared, Status::Busy},
        {Mode::Shared, Mode::Exclusive, Status::Busy},
        {Mode::Shared, Mode::Shared, Status::Acquired},
    };
    for (const Case& c : cases) {
        // Labels the case by the numeric values of the two modes, for the failure message.
        const std::string what = std::to_string(static_cast<int>(c.first)) + "/" + std::to_string(static_cast<int>(c.second));
        InstallationLock first = InstallationLock::TryAcquire(config, c.first);
        ASSERT_TRUE(first.Held()) << what << ": " << first.Error();
        InstallationLock second = InstallationLock::TryAcquire(config, c.second);
        EXPECT_EQ(second.GetStatus(), c.expected) << what;
        // The holder's id is checked only when the first lock is exclusive.
        if (c.expected == Status::Busy && c.first == Mode::Exclusive) {
            EXPECT_EQ(second.HolderPid(), ::getpid()) << what;
        }
        // Both are released before the exclusive retry, since either one alone would make it Busy.
        first.Release();
        second.Release();
        // Once both are gone, the strongest mode is free again.
        EXPECT_TRUE(InstallationLock::TryAcquire(config, Mode::Exclusive).Held()) << what;
    }
}

TEST_F(InstallationLockTest, TheLockFileNamesItsHolderOnlyWhileItIsHeld) {
    const fs::path file = config / InstallationLock::kFileName;
    {
        InstallationLock lock = InstallationLock::TryAcquire(config, Mode::Exclusive);
        ASSERT_TRUE(lock.Held());
        // The file holds the decimal process id followed by one newline.
        EXPECT_EQ(testsupport::ReadFile(file), std::to_string(::getpid()) + "\n");
        // Moving the lock keeps it held.
        InstallationLock moved = std::move(lock);
        // The moved-from object no longer counts as holding, and the move has not released the
        // lock either, as the next check shows.
        EXPECT_FALSE(lock.Held());
        EXPECT_TRUE(moved.Held());
        EXPECT_EQ(InstallationLock::TryAcquire(config, Mode::Shared).GetStatus(), Status::Busy);
    }
    // Leaving the scope releases the lock and removes its file.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(InstallationLock::TryAcquire(config, Mode::Exclusive).Held());
}

// A holder that dies without a word, as a crash or SIGKILL ends it, leaves no lock behind.
TEST_F(InstallationLockTest, AKilledHolderLeavesNoLock) {
    // The pipe makes the parent wait until the child holds the lock. The child then sleeps in
    // pause until SIGKILL ends it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        InstallationLock lock = InstallationLock::TryAcquire(config, Mode::Exclusive);
        const char held = lock.Held() ? '1' : '0';
        [[maybe_unused]] ssize_t n = write(ready[1], &held, 1);
        pause();
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, '1');
    const InstallationLock busy = InstallationLock::TryAcquire(config, Mode::Exclusive);
    EXPECT_EQ(busy.GetStatus(), Status::Busy);
    // HolderPid reads the id from the file, so it names the child, not this process.
    EXPECT_EQ(busy.HolderPid(), child);

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    // The file stays, with the dead process's id; the lock does not.
    EXPECT_TRUE(fs::exists(config / InstallationLock::kFileName));
    EXPECT_TRUE(InstallationLock::TryAcquire(config, Mode::Exclusive).Held());
}

TEST_F(InstallationLockTest, AMissingFolderFailsWithTheReason) {
    const InstallationLock lock = InstallationLock::TryAcquire(dir / "missing", Mode::Exclusive);
    EXPECT_EQ(lock.GetStatus(), Status::Failed);
    // The reason is the system's text for the failing call's error, and the missing folder is not
    // created.
    EXPECT_EQ(lock.Error(), "No such file or directory");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
