// The folder copy: the whole tree arrives, existing files are overwritten and others kept, and
// a copy that fails part-way leaves no cut file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/FolderCopy.h"
#include "tests/support/TempDir.h"

namespace {
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(FolderCopy, CopiesTheTreeOverwritingAndKeeping) {
    testsupport::TempDir dir;
    WriteFile(dir / "from" / "a.txt", "new a");
    WriteFile(dir / "from" / "sub" / "deep" / "b.bin", std::string(100000, 'b'));
    fs::create_directories(dir / "from" / "empty");
    WriteFile(dir / "to" / "a.txt", "old a");
    WriteFile(dir / "to" / "only-here.txt", "kept");

    ASSERT_TRUE(platform::CopyFolderTree(dir / "from", dir / "to"));
    EXPECT_EQ(ReadFile(dir / "to" / "a.txt"), "new a");
    EXPECT_EQ(ReadFile(dir / "to" / "sub" / "deep" / "b.bin"), std::string(100000, 'b'));
    EXPECT_TRUE(fs::is_directory(dir / "to" / "empty"));
    EXPECT_EQ(ReadFile(dir / "to" / "only-here.txt"), "kept");
    EXPECT_FALSE(platform::CopyFolderTree(dir / "missing", dir / "to"));
}

// A full disk, made by the file-size limit of a forked child: the file that did not fit is
// either the old one or absent, never cut.
TEST(FolderCopy, FailedCopyLeavesNoCutFile) {
    testsupport::TempDir dir;
    WriteFile(dir / "from" / "big.bin", std::string(1 << 20, 'n'));
    WriteFile(dir / "to" / "big.bin", "the old file");
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(platform::CopyFolderTree(dir / "from", dir / "to") ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "a copy that could not be written was reported as done";
    EXPECT_EQ(ReadFile(dir / "to" / "big.bin"), "the old file");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "to"), fs::directory_iterator()), 1);
}

}  // namespace
