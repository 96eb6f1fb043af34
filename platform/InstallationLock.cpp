#include "platform/InstallationLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace platform {
namespace {

void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Whether flock took the lock; false with errno EWOULDBLOCK when another holder has it.
bool Lock(int fd, InstallationLock::Mode mode) {
    const int operation = (mode == InstallationLock::Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int rc;
    while ((rc = ::flock(fd, operation)) != 0 && errno == EINTR) {
    }
    return rc == 0;
}

long ReadPid(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    char text[32] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return 0;
    long pid = 0;
    for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i) pid = pid * 10 + (text[i] - '0');
    return pid;
}

}  // namespace

InstallationLock InstallationLock::TryAcquire(const std::filesystem::path& configFolder, Mode mode) {
    InstallationLock lock;
    lock.folder_ = configFolder;
    lock.folderFd_ = ::open(configFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.folderFd_ < 0) {
        lock.error_ = std::strerror(errno);
        return lock;
    }
    const std::filesystem::path file = configFolder / kFileName;
    // Why a lock was refused: another holder (the file names it) or the system's reason.
    const auto refused = [&](int error) {
        if (error == EWOULDBLOCK) {
            lock.status_ = Status::Busy;
            lock.holderPid_ = ReadPid(file);
        } else {
            lock.error_ = std::strerror(error);
        }
    };
    if (!Lock(lock.folderFd_, mode)) {
        const int error = errno;
        Close(lock.folderFd_);
        refused(error);
        return lock;
    }

    // The file where it can be opened or made; without it the folder lock stands alone.
    lock.fileFd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    const bool writable = lock.fileFd_ >= 0;
    if (!writable) lock.fileFd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lock.fileFd_ >= 0 && !Lock(lock.fileFd_, mode)) {
        const int error = errno;
        lock.Release();
        refused(error);
        return lock;
    }
    if (writable && mode == Mode::Exclusive) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(lock.fileFd_, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(lock.fileFd_, pid.data(), pid.size(), 0);
        }
        lock.removeFile_ = true;
    }
    lock.status_ = Status::Acquired;
    return lock;
}

InstallationLock::~InstallationLock() { Release(); }

InstallationLock::InstallationLock(InstallationLock&& other) noexcept { *this = std::move(other); }

InstallationLock& InstallationLock::operator=(InstallationLock&& other) noexcept {
    if (this == &other) return *this;
    Release();
    folder_ = std::move(other.folder_);
    status_ = other.status_;
    error_ = std::move(other.error_);
    holderPid_ = other.holderPid_;
    folderFd_ = std::exchange(other.folderFd_, -1);
    fileFd_ = std::exchange(other.fileFd_, -1);
    removeFile_ = std::exchange(other.removeFile_, false);
    other.status_ = Status::Failed;
    return *this;
}

void InstallationLock::Release() {
    // The exclusive holder takes its file away, so that a folder holds it only while a run
    // (or, after a crash, until the next one). Safe even though another process may have the
    // file open: the folder lock, not the file, is what every holder meets.
    if (removeFile_ && status_ == Status::Acquired) ::unlink((folder_ / kFileName).c_str());
    removeFile_ = false;
    // Closing the descriptors releases the locks.
    Close(fileFd_);
    Close(folderFd_);
    if (status_ == Status::Acquired) status_ = Status::Failed;
}

}  // namespace platform
