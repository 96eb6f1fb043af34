// The folder copy: the whole tree arrives, existing files are overwritten and others kept, and
// a copy that fails part-way leaves no cut file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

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

// Entries that cannot be copied cost only themselves: every other entry arrives, and each
// failure names its entry and the reason.
TEST(FolderCopy, OneUnreadableEntryCostsOnlyItself) {
    testsupport::TempDir dir;
    const fs::path from = dir / "from";
    WriteFile(from / "a.txt", "a");
    WriteFile(from / "sub" / "b.txt", "b");
    WriteFile(dir / "elsewhere" / "linked.txt", "linked");
    fs::create_symlink("missing.txt", from / "dangling.txt");           // a link to nothing
    fs::create_symlink(dir / "elsewhere" / "linked.txt", from / "link.txt");
    fs::create_symlink("..", from / "sub" / "up");                       // a loop back to the top
    ASSERT_EQ(::mkfifo((from / "pipe").c_str(), 0600), 0);               // no file to copy

    const platform::FolderCopyResult result = platform::CopyFolderEntries(from, dir / "to");
    EXPECT_TRUE(result.sourceFound);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.filesCopied, 3u);
    EXPECT_EQ(ReadFile(dir / "to" / "a.txt"), "a");
    EXPECT_EQ(ReadFile(dir / "to" / "sub" / "b.txt"), "b");
    EXPECT_EQ(ReadFile(dir / "to" / "link.txt"), "linked");
    EXPECT_FALSE(fs::is_symlink(dir / "to" / "link.txt")) << "a link is copied as what it names";

    std::vector<std::string> failures;
    for (const auto& failure : result.failures) {
        EXPECT_FALSE(failure.reason.empty()) << failure.entry;
        failures.push_back(failure.entry.lexically_relative(from).string() + ": " + failure.reason);
    }
    std::sort(failures.begin(), failures.end());
    EXPECT_EQ(failures, (std::vector<std::string>{
                            "dangling.txt: No such file or directory",
                            "pipe: " + std::make_error_code(std::errc::not_supported).message(),
                            "sub/up: " + std::make_error_code(std::errc::too_many_symbolic_link_levels).message(),
                        }));
    EXPECT_FALSE(platform::CopyFolderTree(from, dir / "to"));

    fs::remove(from / "dangling.txt");
    fs::remove(from / "pipe");
    fs::remove(from / "sub" / "up");
    EXPECT_TRUE(platform::CopyFolderEntries(from, dir / "again").ok());
    EXPECT_FALSE(platform::CopyFolderEntries(dir / "missing", dir / "to").sourceFound);
}

}  // namespace
