// ASCII letter case and white space: the one rule for "ignoring ASCII letter case" that
// table, column, option, section and service names follow everywhere. Letters outside
// A-Z and a-z, and every non-ASCII character, compare exactly as they are.
// All functions are pure and thread-safe.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace text {

constexpr bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr wchar_t LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }
constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

std::string LowerAscii(std::string_view s);
std::wstring LowerAscii(std::wstring_view s);
std::string UpperAscii(std::string_view s);
std::wstring UpperAscii(std::wstring_view s);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EqualsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b);
bool StartsWithIgnoringAsciiCase(std::wstring_view s, std::wstring_view prefix);

// Where the first byte of 0x80 or above is; the size when there is none. Inline: it runs on
// every old text value a copy reads.
inline std::size_t FirstNonAscii(std::string_view bytes) {
    static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    // Which of eight bytes, in memory order, is the first whose high bit is among `high`.
    auto firstOf = [](std::uint64_t high) -> std::size_t {
        if constexpr (std::endian::native == std::endian::little) return std::countr_zero(high) / 8;
        else return std::countl_zero(high) / 8;
    };
    const char* p = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    // Eight bytes at a time: most old text is short ASCII. The last eight bytes are read in
    // one go too (again where they overlap bytes already read, which are ASCII).
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (const std::uint64_t high = word & kHigh) return i + firstOf(high);
    }
    if (i == size) return size;
    if (size >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p + size - 8, 8);
        const std::uint64_t high = word & kHigh;
        return high ? size - 8 + firstOf(high) : size;
    }
    for (; i < size; ++i)
        if (static_cast<unsigned char>(p[i]) & 0x80) return i;
    return size;
}

// True when every byte is below 0x80 (the empty text included).
inline bool IsAscii(std::string_view bytes) { return FirstNonAscii(bytes) == bytes.size(); }

// The integer whose text `text` is, written as SQLite writes an integer (digits, a minus
// before a negative one, no leading zero, nothing else); nothing for any other text.
std::optional<std::int64_t> CanonicalInteger(std::string_view text);

// Without leading and trailing white space (the C library's rule: blank, tab, line ends).
std::string_view Trim(std::string_view s);
std::wstring_view Trim(std::wstring_view s);

}  // namespace text
