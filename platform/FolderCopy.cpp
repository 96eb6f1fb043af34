/*
 * Copies a folder tree entry by entry and records each failure in one FolderCopyResult instead of
 * stopping. CopyFolderEntries checks the source and creates the target. CopyEntries walks one
 * folder, and CopyEntry either recurses into a subfolder or copies a file with CopyFileReplacing.
 * A stack of folder identities, pushed and popped around each recursion, stops link cycles.
 */
#include "platform/FolderCopy.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/FileReplace.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Device and inode together name one folder however it was reached, so a link and the folder it
// names compare equal.
struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
};

class TreeCopy {
public:
    explicit TreeCopy(FolderCopyResult& result) : result_(result) {}

    // Copies the entries of the folder `from` (already known to be one) into `to`, which exists.
    void CopyEntries(const fs::path& from, const fs::path& to) {
        std::error_code ec;
        fs::directory_iterator it(from, ec);
        if (ec) return Fail(from, ec);
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            CopyEntry(it->path(), to / it->path().filename());
        }
        // The iterator's error is checked once, after the loop. A folder that fails part-way keeps
        // the entries already copied and is listed as a failure once.
        if (ec) Fail(from, ec);
    }

    // Copies one entry, a link as what it names.
    void CopyEntry(const fs::path& source, const fs::path& target) {
        struct stat st {};
        // stat follows links, unlike lstat, so a dangling link fails here.
        if (::stat(source.c_str(), &st) != 0) return Fail(source, std::error_code(errno, std::system_category()));
        if (S_ISDIR(st.st_mode)) {
            const FolderId id{st.st_dev, st.st_ino};
            // A folder already on the ancestry stack means a link led back into a folder being
            // copied, and recursing into it would never end.
            if (std::find(ancestry_.begin(), ancestry_.end(), id) != ancestry_.end())
                return Fail(source, std::make_error_code(std::errc::too_many_symbolic_link_levels));
            std::error_code ec;
            fs::create_directories(target, ec);
            if (ec) return Fail(source, ec);
            ancestry_.push_back(id);
            CopyEntries(source, target);
            ancestry_.pop_back();
        } else if (S_ISREG(st.st_mode)) {
            std::error_code ec;
            if (CopyFileReplacing(source, target, ec)) ++result_.filesCopied;
            else Fail(source, ec);
        } else {
            Fail(source, std::make_error_code(std::errc::not_supported));
        }
    }

    void Enter(const fs::path& folder) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0) ancestry_.push_back({st.st_dev, st.st_ino});
    }

    void Fail(const fs::path& entry, const std::error_code& ec) { result_.failures.push_back({entry, ec.message()}); }

private:
    FolderCopyResult& result_;
    std::vector<FolderId> ancestry_;  // the folders being copied, from the top down
};

}  // namespace

FolderCopyResult CopyFolderEntries(const fs::path& from, const fs::path& to) {
    FolderCopyResult result;
    std::error_code ec;
    result.sourceFound = fs::is_directory(from, ec);
    if (!result.sourceFound) return result;
    TreeCopy copy(result);
    fs::create_directories(to, ec);
    if (ec) {
        copy.Fail(to, ec);
        return result;
    }
    // Without the top folder on the stack, a link inside it that points back to it would be copied
    // once more.
    copy.Enter(from);
    copy.CopyEntries(from, to);
    return result;
}

bool CopyFolderTree(const fs::path& from, const fs::path& to) { return CopyFolderEntries(from, to).ok(); }

}  // namespace platform
