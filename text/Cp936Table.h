// Code page 936 decoded by table. glibc's CP936 converter is asked once per lead byte, for
// every cell of that row in one call, and the answers are kept for the life of the process;
// decoding a value is then a lookup per character, with no converter call and no
// intermediate wide string. The user-defined areas, which glibc refuses, are filled in from
// their own mapping. Thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text::cp936 {

// `gbk` decoded, appended to `out` as UTF-8 or as wide characters; false (with `out` partly
// written) when a byte sequence is not code page 936: an illegal byte, an illegal or
// missing trail byte.
bool AppendUtf8(std::string_view gbk, std::string& out);
bool AppendWide(std::string_view gbk, std::wstring& out);

// Room enough for the UTF-8 of `gbkBytes` bytes of code page 936: no character is longer
// than four bytes in UTF-8, and none shorter than one byte here.
constexpr std::size_t MaxUtf8Bytes(std::size_t gbkBytes) { return 4 * gbkBytes; }

// `gbk` decoded as UTF-8 into `out`, which holds at least MaxUtf8Bytes(gbk.size()) bytes:
// the number of bytes written, or nothing when `gbk` is not code page 936.
std::optional<std::size_t> DecodeUtf8(std::string_view gbk, char* out);

// The three user-defined areas, which glibc's CP936 refuses: the code point of a two-byte
// sequence in one of them (0 when it lies in none), and the two bytes of a private-use code
// point of one of them (false for any other).
char32_t UserDefinedToCodePoint(unsigned char lead, unsigned char trail);
bool CodePointToUserDefined(char32_t cp, std::string& out);

}  // namespace text::cp936
