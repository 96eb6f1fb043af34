// The UTF-8 test and the conversions between wide text, UTF-8 and code page 936, on
// arbitrary bytes: no crash, and every conversion that succeeds is exact both ways.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/Encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const bool utf8 = text::LooksLikeUtf8(bytes);
    const std::wstring fromUtf8 = text::Utf8ToWide(bytes);
    if (!fromUtf8.empty() && text::WideToUtf8(fromUtf8) != bytes) std::abort();

    const std::wstring fromGbk = text::AnsiToWide(bytes);
    if (!fromGbk.empty() && text::AnsiToWide(text::WideToAnsi(fromGbk)) != fromGbk) std::abort();

    // The "either" forms follow the UTF-8 test.
    const std::wstring either = text::ToWide(bytes);
    if (either != (utf8 ? fromUtf8 : fromGbk)) std::abort();
    const std::string asUtf8 = text::ToUtf8(bytes);
    if (!either.empty() && asUtf8 != text::WideToUtf8(either)) std::abort();
    (void)text::ToAnsi(bytes);

    // Arbitrary code points, surrogates and values beyond U+10FFFF included.
    std::wstring wide;
    for (std::size_t i = 0; i + 3 < size; i += 4)
        wide.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8 | data[i + 2] << 16 | (data[i + 3] & 0x7F) << 24));
    const std::string encoded = text::WideToUtf8(wide);
    if (!encoded.empty() && text::Utf8ToWide(encoded) != wide) std::abort();
    (void)text::WideToAnsi(wide);
    return 0;
}
