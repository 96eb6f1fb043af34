#include "platform/FileReplace.h"

#include <fstream>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

fs::path Beside(const fs::path& target) {
    fs::path temp = target;
    temp += ".writing";
    return temp;
}

bool MoveIntoPlace(const fs::path& temp, const fs::path& target, std::error_code ec) {
    if (!ec) fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

}  // namespace

bool ReplaceFileContent(const fs::path& target, std::string_view bytes) {
    const fs::path temp = Beside(target);
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) ec = std::make_error_code(std::errc::io_error);
    }
    return MoveIntoPlace(temp, target, ec);
}

bool CopyFileReplacing(const fs::path& source, const fs::path& target) {
    const fs::path temp = Beside(target);
    std::error_code ec;
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
    return MoveIntoPlace(temp, target, ec);
}

}  // namespace platform
