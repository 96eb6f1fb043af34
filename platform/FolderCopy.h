// Copying a folder tree, as the shell's copy operation does for one folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// What a folder copy did: every entry that could be copied was, and each one that could not
// is listed with its reason.
struct FolderCopyResult {
    struct Failure {
        std::filesystem::path entry;  // under the source folder (or the target, when it was that)
        std::string reason;
    };
    bool sourceFound = false;     // the source is a folder
    std::size_t filesCopied = 0;
    std::vector<Failure> failures;

    bool ok() const { return sourceFound && failures.empty(); }
};

// Copies everything under `from` into `to`, creating `to` and its parents when missing and
// overwriting files that already exist there (platform/FileReplace.h: each file whole or not
// at all, an existing file keeping its identity); files only in `to` stay. A link is copied
// as what it names; a link to a folder that contains it is not followed again. One entry
// that cannot be copied (a dangling link, an unreadable file, a special file) costs only
// that entry. Never throws. Thread-safe.
FolderCopyResult CopyFolderEntries(const std::filesystem::path& from, const std::filesystem::path& to);

// The same, reduced to whether everything was copied.
bool CopyFolderTree(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform
