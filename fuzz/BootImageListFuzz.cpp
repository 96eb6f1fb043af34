// The boot task image list converter on arbitrary lists: never empty, and either "0" or
// "id|1" pieces joined with ';' that give back exactly the old list's identifiers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "plan/BootImageList.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    for (;;) {
        std::size_t end = text.find(separator, begin);
        pieces.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) return pieces;
        begin = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string oldList(reinterpret_cast<const char*>(data), size);
    const std::string converted = plan::BootImageList(oldList);

    std::vector<std::string> ids;
    for (const std::string& id : Split(oldList, '|'))
        if (!id.empty()) ids.push_back(id);
    if (ids.empty()) {
        if (converted != "0") std::abort();
        return 0;
    }
    std::string expected;
    for (const std::string& id : ids) expected += (expected.empty() ? "" : ";") + id + "|1";
    // An identifier holding ';' makes the result ambiguous to split, so compare whole texts.
    if (converted != expected) std::abort();
    return 0;
}
