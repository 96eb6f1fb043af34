// Files rewritten in place keep their identity: owner, group and mode stay, and a symbolic
// link is written through to the file it names, which is replaced beside itself.
#include "platform/FileReplace.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "platform/FolderCopy.h"
#include "platform/Profile.h"
#include "tests/support/TempDir.h"

namespace {
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// An owner and group that are neither root nor the test's own.
constexpr uid_t kOwner = 1234;
constexpr gid_t kGroup = 2345;

struct stat StatOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    return st;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every way the conversion rewrites a file that may already be there, with the content
// it then holds.
struct Writer {
    std::string label;
    std::function<bool(const testsupport::TempDir&, const fs::path& target)> write;
    std::string content;
};

std::vector<Writer> Writers() {
    return {
        {"replace content (icons)", [](const auto&, const fs::path& t) { return platform::ReplaceFileContent(t, "new"); },
         "new"},
        {"copy a file (shortcut icons)",
         [](const auto& dir, const fs::path& t) {
             WriteFile(dir / "source.bin", "copied");
             return platform::CopyFileReplacing(dir / "source.bin", t);
         },
         "copied"},
        {"profile write (config.ini)",
         [](const auto&, const fs::path& t) { return platform::WriteProfileString(t, L"kdiskless", L"enableloadmode", L"1"); },
         "[kdiskless]\r\nenableloadmode=1\r\n"},
        {"folder copy (effect folder)",
         [](const auto& dir, const fs::path& t) {
             WriteFile(dir / "from" / t.filename().string(), "effect");
             return platform::CopyFolderTree(dir / "from", t.parent_path());
         },
         "effect"},
    };
}

const std::string kOldProfile = "[kdiskless]\r\nenableloadmode=0\r\n";

TEST(FileReplace, KeepsOwnerGroupAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
    for (const mode_t mode : {0640u, 0600u, 02755u}) {
        for (const Writer& writer : Writers()) {
            testsupport::TempDir dir;
            const fs::path target = dir / "data" / "config.ini";
            WriteFile(target, kOldProfile);
            ASSERT_EQ(::chown(target.c_str(), kOwner, kGroup), 0);
            ASSERT_EQ(::chmod(target.c_str(), mode), 0);
            const ino_t oldInode = StatOf(target).st_ino;

            ASSERT_TRUE(writer.write(dir, target)) << writer.label;
            const struct stat st = StatOf(target);
            EXPECT_EQ(ReadFile(target), writer.content) << writer.label;
            EXPECT_NE(st.st_ino, oldInode) << writer.label << ": replaced, not written in place";
            EXPECT_EQ(st.st_uid, kOwner) << writer.label;
            EXPECT_EQ(st.st_gid, kGroup) << writer.label;
            EXPECT_EQ(st.st_mode & 07777, mode) << writer.label << " " << std::oct << mode;
            EXPECT_EQ(Names(dir / "data"), std::vector<std::string>{"config.ini"}) << writer.label;
        }
    }
}

TEST(FileReplace, WritesThroughSymbolicLinks) {
    for (const Writer& writer : Writers()) {
        // A relative link to a link that names the real file by its absolute path.
        testsupport::TempDir dir;
        const fs::path real = dir / "real" / "config.ini";
        WriteFile(real, kOldProfile);
        ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
        fs::create_directories(dir / "links");
        fs::create_directories(dir / "data");
        fs::create_symlink(real, dir / "links" / "config.ini");
        fs::create_symlink("../links/config.ini", dir / "data" / "config.ini");

        ASSERT_TRUE(writer.write(dir, dir / "data" / "config.ini")) << writer.label;
        EXPECT_EQ(ReadFile(real), writer.content) << writer.label;
        EXPECT_TRUE(fs::is_symlink(dir / "data" / "config.ini")) << writer.label;
        EXPECT_EQ(fs::read_symlink(dir / "data" / "config.ini"), "../links/config.ini") << writer.label;
        EXPECT_EQ(fs::read_symlink(dir / "links" / "config.ini"), real) << writer.label;
        EXPECT_EQ(StatOf(real).st_mode & 07777, 0640u) << writer.label;
        EXPECT_EQ(Names(dir / "real"), std::vector<std::string>{"config.ini"}) << writer.label << ": no temporary left";
    }
}

TEST(FileReplace, LinkTargetsThatDoNotExistOrLoop) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_symlink("real/icon.ico", dir / "dangling.ico");
    ASSERT_TRUE(platform::ReplaceFileContent(dir / "dangling.ico", "icon"));
    EXPECT_EQ(ReadFile(dir / "real" / "icon.ico"), "icon");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.ico"));
    EXPECT_EQ(platform::WriteTargetOf(dir / "dangling.ico"), dir / "real/icon.ico");

    fs::create_symlink("b.ini", dir / "a.ini");
    fs::create_symlink("a.ini", dir / "b.ini");
    EXPECT_EQ(platform::WriteTargetOf(dir / "a.ini"), fs::path());
    EXPECT_FALSE(platform::ReplaceFileContent(dir / "a.ini", "x"));
    EXPECT_FALSE(platform::WriteProfileString(dir / "a.ini", L"s", L"k", L"v"));
    EXPECT_TRUE(fs::is_symlink(dir / "a.ini"));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.ini", "b.ini", "dangling.ico", "real"}));
}

// A file that did not exist gets the usual mode for a new file; a copy gets its source's.
TEST(FileReplace, NewFilesTakeTheUsualModes) {
    testsupport::TempDir dir;
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(platform::ReplaceFileContent(dir / "new.ico", "x"));
    EXPECT_EQ(StatOf(dir / "new.ico").st_mode & 07777, 0644u);
    WriteFile(dir / "script.sh", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((dir / "script.sh").c_str(), 0750), 0);
    ASSERT_TRUE(platform::CopyFileReplacing(dir / "script.sh", dir / "copy.sh"));
    EXPECT_EQ(StatOf(dir / "copy.sh").st_mode & 07777, 0750u);
    ::umask(mask);
    EXPECT_FALSE(platform::CopyFileReplacing(dir / "missing", dir / "copy2.sh"));
    EXPECT_FALSE(fs::exists(dir / "copy2.sh"));
}

// A new file is written in place; a name already taken (a file, a link even to nothing) is
// refused untouched, and a new file that could not be filled is gone again.
TEST(FileReplace, NewFilesAreWrittenInPlaceOnlyWhereNothingIs) {
    testsupport::TempDir dir;
    std::error_code ec;
    const mode_t mask = ::umask(022);
    EXPECT_TRUE(platform::WriteNewFile(dir / "new.ico", "icon", ec)) << ec.message();
    ::umask(mask);
    EXPECT_EQ(ReadFile(dir / "new.ico"), "icon");
    EXPECT_EQ(StatOf(dir / "new.ico").st_mode & 07777, 0644u);

    WriteFile(dir / "old.ico", "old");
    fs::create_symlink("nowhere.ico", dir / "dangling.ico");
    for (const char* taken : {"old.ico", "dangling.ico"}) {
        EXPECT_FALSE(platform::WriteNewFile(dir / taken, "new", ec)) << taken;
        EXPECT_EQ(ec, std::errc::file_exists) << taken;
    }
    EXPECT_EQ(ReadFile(dir / "old.ico"), "old");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.ico"));
    EXPECT_FALSE(fs::exists(dir / "nowhere.ico"));

    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::error_code full;
        _exit(platform::WriteNewFile(dir / "big.ico", std::string(4096, 'i'), full) ? 0 : full == std::errc::file_too_large ? 1 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "a file that could not be written was reported as written";
    EXPECT_FALSE(fs::exists(dir / "big.ico"));
}

}  // namespace
