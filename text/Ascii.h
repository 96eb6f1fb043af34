// ASCII letter case and white space: the one rule for "ignoring ASCII letter case" that
// table, column, option, section and service names follow everywhere. Letters outside
// A-Z and a-z, and every non-ASCII character, compare exactly as they are.
// All functions are pure and thread-safe.
#pragma once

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

// Without leading and trailing white space (the C library's rule: blank, tab, line ends).
std::string_view Trim(std::string_view s);
std::wstring_view Trim(std::wstring_view s);

}  // namespace text
