#include "platform/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// The kernel's own limit on a chain of symbolic links.
constexpr int kMaxLinks = 40;

std::atomic<unsigned> tempSerial{0};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // close() can be the first to report a failed write (a full disk on some file systems).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Creates a file of a name nobody uses beside `file`; never follows a link planted there.
int CreateBeside(const fs::path& file, mode_t mode, fs::path& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = file;
        temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(tempSerial++);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the new file the identity of the old one before it holds anything. The owner can only
// be given by a privileged process; without that privilege the group is kept where the
// process belongs to it, and the file goes on being written.
bool TakeIdentity(int fd, const struct stat& old) {
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    // After the owner: a change of owner clears the set-id bits.
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// Writes the new content with `fill` into a file beside the write target of `target` and
// renames it over that target. `newMode`: the mode of a file that did not exist before;
// `exactMode`: set it as it is, not through the umask. `ec` gets the first failure's reason.
template <typename Fill>
bool Replace(const fs::path& target, mode_t newMode, bool exactMode, std::error_code& ec, Fill fill) {
    ec.clear();
    auto failed = [&ec] {
        if (!ec) ec = std::error_code(errno, std::system_category());
        return false;
    };
    const fs::path file = WriteTargetOf(target);
    if (file.empty()) {
        ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        return false;
    }
    struct stat old {};
    const bool existed = ::lstat(file.c_str(), &old) == 0;

    fs::path temp;
    FileDescriptor out(CreateBeside(file, existed ? 0600 : newMode, temp));
    if (!out.ok()) return failed();
    bool good = existed ? TakeIdentity(out.get(), old) : (!exactMode || ::fchmod(out.get(), newMode) == 0);
    good = (good || failed()) && (fill(out.get()) || failed());
    good = (out.Close() || failed()) && good;
    if (good) good = ::rename(temp.c_str(), file.c_str()) == 0 || failed();
    if (!good) ::unlink(temp.c_str());
    return good;
}

}  // namespace

fs::path WriteTargetOf(const fs::path& path) {
    fs::path file = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(file, ec))) return file;
        const fs::path link = fs::read_symlink(file, ec);
        if (ec) return {};
        file = link.is_absolute() ? link : file.parent_path() / link;
    }
    return {};
}

bool ReplaceFileContent(const fs::path& target, std::string_view bytes) {
    std::error_code ec;
    return ReplaceFileContent(target, bytes, ec);
}

bool ReplaceFileContent(const fs::path& target, std::string_view bytes, std::error_code& ec) {
    return Replace(target, 0666, false, ec, [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

bool WriteNewFile(const fs::path& target, std::string_view bytes, std::error_code& ec) {
    ec.clear();
    FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.ok()) {
        ec = std::error_code(errno, std::system_category());
        return false;
    }
    const bool written = WriteAll(out.get(), bytes.data(), bytes.size());
    if (!written) ec = std::error_code(errno, std::system_category());
    if (!out.Close() && !ec) ec = std::error_code(errno, std::system_category());
    if (!ec) return true;
    ::unlink(target.c_str());
    return false;
}

bool CopyFileReplacing(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    return CopyFileReplacing(source, target, ec);
}

bool CopyFileReplacing(const fs::path& source, const fs::path& target, std::error_code& ec) {
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat from {};
    if (!in.ok() || ::fstat(in.get(), &from) != 0) {
        ec = std::error_code(errno, std::system_category());
        return false;
    }
    if (!S_ISREG(from.st_mode)) {
        ec = std::make_error_code(S_ISDIR(from.st_mode) ? std::errc::is_a_directory : std::errc::not_supported);
        return false;
    }
    return Replace(target, from.st_mode & 07777, true, ec, [&](int fd) {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
            if (got == 0) return true;
            if (got < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (!WriteAll(fd, buffer, static_cast<std::size_t>(got))) return false;
        }
    });
}

}  // namespace platform
