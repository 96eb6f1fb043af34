#include "platform/FolderCopy.h"

#include "platform/FileReplace.h"

#include <system_error>

namespace platform {
namespace fs = std::filesystem;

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
            if (!CopyFileReplacing(it->path(), target)) return false;
        }
        if (ec) return false;
    }
    return !ec;
}

}  // namespace platform
