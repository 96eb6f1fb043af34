// Conversions between wide text, UTF-8 and code page 936 (GBK).
//
// Old data holds UTF-8 and GBK in the same kinds of fields, so the "either" conversions
// first decide with LooksLikeUtf8 which of the two a narrow string is. None of these
// functions throws; a failed or partial conversion yields the empty string.
// All functions are thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace text {

// True when the bytes form complete UTF-8 sequences and at least one byte is non-ASCII.
// Pure ASCII is deliberately "not UTF-8": it then takes the GBK path, which keeps it as is.
bool LooksLikeUtf8(std::string_view bytes);
// True when the bytes are ASCII or UTF-8: what ToUtf8 gives back as it is.
bool IsAsciiOrUtf8(std::string_view bytes);

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
std::wstring AnsiToWide(std::string_view gbk);
std::string WideToAnsi(std::wstring_view wide);

// Narrow text of either encoding, decided by LooksLikeUtf8.
std::wstring ToWide(std::string_view either);
std::string ToUtf8(std::string_view either);
std::string ToAnsi(std::string_view either);

}  // namespace text
