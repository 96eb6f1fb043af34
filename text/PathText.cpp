#include "text/PathText.h"

#include "text/Encoding.h"

namespace text {

std::filesystem::path WideToPath(std::wstring_view wide) {
    return std::filesystem::path(WideToUtf8(wide));
}

std::wstring PathToWide(const std::filesystem::path& path) {
    // File names are bytes; one that is not valid UTF-8 falls back to GBK through ToWide.
    const std::string& native = path.native();
    std::wstring wide = Utf8ToWide(native);
    if (wide.empty() && !native.empty()) wide = ToWide(native);
    return wide;
}

std::string PathToUtf8(const std::filesystem::path& path) { return path.native(); }

}  // namespace text
