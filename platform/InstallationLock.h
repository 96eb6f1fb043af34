// One run at a time per 2018 installation: an advisory lock (flock) on the installation's
// config folder, taken by every mode that changes or reads it as a whole.
//
// What is locked: the lock file "ferrovane.lock" in the config folder, and the folder
// itself. The file is what an operator finds (`ls`, `lslocks`): an exclusive holder writes
// its process id into it and removes it when it releases the lock. The folder lock is what
// every holder meets, whatever its rights: a process that may not create the file (a
// read-only folder, a user without write rights) still locks the folder.
//
// The kernel releases both locks when the process ends, however it ends: a crash or a
// SIGKILL leaves no stale lock (only the file, unlocked, with the dead process's id, until
// the next holder). Locks belong to an open file, so two locks taken in one process also
// exclude each other.
//
// Acquiring never waits. Not thread-safe: one object, one thread.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

class InstallationLock {
public:
    // Exclusive: a conversion, a dry run, a restore. Shared: a run that only reads the
    // installation; shared holders admit each other and exclude every exclusive holder.
    enum class Mode { Exclusive, Shared };
    enum class Status {
        Acquired,  // held until Release or destruction
        Busy,      // another holder has it in a mode that excludes this one
        Failed,    // the folder could not be opened (missing, no rights); see Error()
    };

    static constexpr const char* kFileName = "ferrovane.lock";

    // Tries once to lock `configFolder` in `mode`.
    static InstallationLock TryAcquire(const std::filesystem::path& configFolder, Mode mode);

    InstallationLock() = default;
    ~InstallationLock();
    InstallationLock(InstallationLock&& other) noexcept;
    InstallationLock& operator=(InstallationLock&& other) noexcept;
    InstallationLock(const InstallationLock&) = delete;
    InstallationLock& operator=(const InstallationLock&) = delete;

    Status GetStatus() const { return status_; }
    bool Held() const { return status_ == Status::Acquired; }
    const std::filesystem::path& Folder() const { return folder_; }
    // Busy: the process id the lock file names (the exclusive holder), 0 when unknown.
    long HolderPid() const { return holderPid_; }
    // Failed: why, as the system words it.
    const std::string& Error() const { return error_; }

    // Gives the lock up; nothing happens when it is not held.
    void Release();

private:
    std::filesystem::path folder_;
    Status status_ = Status::Failed;
    std::string error_;
    long holderPid_ = 0;
    int folderFd_ = -1;
    int fileFd_ = -1;
    bool removeFile_ = false;  // an exclusive holder that wrote the file takes it away
};

}  // namespace platform
