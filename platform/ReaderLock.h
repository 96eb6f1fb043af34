// A reader's hold on the lock file of the one-run-at-a-time rule: any number of readers,
// no reader while a run that changes the installation holds the file exclusively.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace platform {

class ReaderLock {
public:
    ~ReaderLock();
    ReaderLock(const ReaderLock&) = delete;
    ReaderLock& operator=(const ReaderLock&) = delete;

    // Takes a shared lock on `file` (created when missing) without waiting; null, with
    // `error` saying why, when a writer holds it or it cannot be opened.
    static std::unique_ptr<ReaderLock> TryAcquire(const std::filesystem::path& file, std::string& error);

private:
    explicit ReaderLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace platform
