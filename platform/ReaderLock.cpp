/*
 * Holds a shared flock on a lock file for as long as the ReaderLock lives, and releases it when
 * the object is destroyed.
 */
#include "platform/ReaderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

ReaderLock::~ReaderLock() {
    flock(fd_, LOCK_UN);
    close(fd_);
}

std::unique_ptr<ReaderLock> ReaderLock::TryAcquire(const std::filesystem::path& file, std::string& error) {
    // O_CREAT lets the first reader create the lock file. O_CLOEXEC keeps child processes from
    // inheriting the lock.
    const int fd = open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    // LOCK_NB makes a writer's exclusive lock fail at once with EWOULDBLOCK instead of blocking.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? "another run holds the installation" : std::strerror(errno);
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<ReaderLock>(new ReaderLock(fd));
}

}  // namespace platform
