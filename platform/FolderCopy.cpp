#include "platform/FolderCopy.h"

#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Copies beside the target and renames into place, so that a copy that fails part-way (a
// full disk) leaves the target as it was instead of a cut file.
bool CopyFile(const fs::path& from, const fs::path& to) {
    fs::path temp = to;
    temp += ".copying";
    std::error_code ec;
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temp, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

}  // namespace

bool CopyFolderTree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return false;
    fs::create_directories(to, ec);
    if (ec) return false;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / fs::relative(it->path(), from, ec);
        if (ec) return false;
        if (it->is_directory(ec)) {
            fs::create_directories(target, ec);
        } else if (it->is_regular_file(ec)) {
            if (!CopyFile(it->path(), target)) return false;
        }
        if (ec) return false;
    }
    return !ec;
}

}  // namespace platform
