/*
 * Returns the host name, widened from narrow text and cut to fifteen characters.
 */
#include "platform/ComputerName.h"

#include <unistd.h>

#include <array>

#include "text/Encoding.h"

namespace platform {

std::wstring ComputerName() {
    constexpr std::size_t kMaxChars = 15;
    std::array<char, 256> buffer{};
    // One byte is held back so that the zeroed buffer stays terminated even when the name fills
    // it.
    if (gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
    std::wstring name = text::ToWide(buffer.data());
    if (name.size() > kMaxChars) name.resize(kMaxChars);
    return name;
}

}  // namespace platform
