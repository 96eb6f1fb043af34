/*
 * Implements the ASCII case mapping, case-insensitive comparison, trimming and integer parsing
 * declared in the header. Whole-string case mapping copies the input and folds each character with
 * the single-character LowerAscii or UpperAscii. The comparisons lower both sides character by
 * character, so only A-Z and a-z can differ from an exact comparison. Trim narrows a view without
 * copying, so its result points into the caller's text.
 */
#include "text/Ascii.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cwctype>
#include <string>
#include <system_error>

namespace text {
namespace {

// Copies the view into a new String and folds each element in place, leaving the input untouched.
template <typename String, typename View, typename Fold>
String Mapped(View s, Fold fold) {
    String out(s);
    for (auto& c : out) c = fold(c);
    return out;
}

// Passing both end iterators makes std::equal return false when the lengths differ, so texts of
// different length never compare equal.
template <typename View>
bool EqualFolded(View a, View b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](auto x, auto y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

std::string LowerAscii(std::string_view s) {
    return Mapped<std::string>(s, [](char c) { return LowerAscii(c); });
}
std::wstring LowerAscii(std::wstring_view s) {
    return Mapped<std::wstring>(s, [](wchar_t c) { return LowerAscii(c); });
}
std::string UpperAscii(std::string_view s) {
    return Mapped<std::string>(s, [](char c) { return UpperAscii(c); });
}
std::wstring UpperAscii(std::wstring_view s) {
    return Mapped<std::wstring>(s, [](wchar_t c) { return UpperAscii(c); });
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) { return EqualFolded(a, b); }
bool EqualsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) { return EqualFolded(a, b); }

// A prefix longer than `s` fails at once; otherwise only the first prefix.size() characters of `s`
// are compared.
bool StartsWithIgnoringAsciiCase(std::wstring_view s, std::wstring_view prefix) {
    return s.size() >= prefix.size() && EqualFolded(s.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view s) {
    // The cast to unsigned char matters: a byte of 0x80 or above is a negative char, and isspace
    // is undefined for negative values other than EOF.
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && std::iswspace(s.front())) s.remove_prefix(1);
    while (!s.empty() && std::iswspace(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<std::int64_t> CanonicalInteger(std::string_view text) {
    // No leading zero but in "0" itself, and no "-0": what from_chars also takes.
    const std::size_t first = !text.empty() && text.front() == '-' ? 1 : 0;
    // The empty text and a lone "-" fail the size test; "007" and "-0" fail the leading-zero test;
    // "0" alone passes.
    if (text.size() <= first || (text[first] == '0' && text.size() != 1)) return std::nullopt;
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Rejects text that from_chars stops short of, such as "12a", and a value outside the int64
    // range, which reports result_out_of_range.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace text
