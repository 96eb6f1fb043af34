#include "text/Encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>

#include "text/Ascii.h"
#include "text/PathText.h"

namespace {

// The ASCII test reads eight bytes at a time and the last eight at once: a byte of 0x80 or
// above is found wherever it stands, in texts shorter and longer than a word.
TEST(Ascii, TestFindsAHighByteAnywhere) {
    for (std::size_t size = 0; size <= 24; ++size) {
        const std::string ascii(size, 'a');
        EXPECT_TRUE(text::IsAscii(ascii)) << size;
        for (std::size_t at = 0; at < size; ++at) {
            std::string withHigh = ascii;
            withHigh[at] = '\xB4';
            EXPECT_FALSE(text::IsAscii(withHigh)) << size << " " << at;
        }
    }
    EXPECT_TRUE(text::IsAscii("0123456789abcdef~"));
    EXPECT_FALSE(text::IsAscii("0123456789abcde\x80"));
}

// Only the text SQLite writes for an integer is one: a leading zero, a sign, a fraction,
// blanks or a value out of range make it text.
TEST(Ascii, CanonicalIntegerIsTheTextSqliteWritesForAnInteger) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"0", 0},          {"42", 42},     {"-7", -7},   {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN}, {"", {}},   {"007", {}},  {"-0", {}},
        {"+1", {}},        {"1.5", {}},    {" 1", {}},   {"1 ", {}},   {"9223372036854775808", {}},
        {"1abc", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(text::CanonicalInteger(c.text), c.expected) << c.text;
}

const std::string kGbkDefault = "\xC4\xAC\xC8\xCF\xC5\xE4\xD6\xC3";   // 默认配置 in GBK
const std::string kUtf8Default = "\xE9\xBB\x98\xE8\xAE\xA4\xE9\x85\x8D\xE7\xBD\xAE";  // in UTF-8

TEST(LooksLikeUtf8, DecidesByByteSequences) {
    struct Case {
        std::string bytes;
        bool expected;
    } cases[] = {
        {"", false},
        {"abc", false},                          // pure ASCII takes the GBK path
        {kGbkDefault, false},                    // C8 followed by CF, no continuation
        {kUtf8Default, true},
        {"\xE9\xBB", false},                     // ends inside a sequence
        {"\x80" "abc", false},                   // continuation byte as a lead
        {"a\xC3\xA9", true},
        {"\xF8\x80\x80\x80\x80", true},          // F8 expects four continuation bytes
        {"\xFC\x80\x80\x80\x80\x80", true},      // FC expects five
        {"\xC0\x80", true},                      // overlong: left to the decoder
    };
    for (const auto& c : cases) EXPECT_EQ(text::LooksLikeUtf8(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

TEST(Encoding, ConvertsEitherEncodingToUtf8AndBack) {
    EXPECT_EQ(text::ToUtf8(kGbkDefault), kUtf8Default);
    EXPECT_EQ(text::ToUtf8(kUtf8Default), kUtf8Default);
    EXPECT_EQ(text::ToUtf8("abc"), "abc");
    EXPECT_EQ(text::ToAnsi(kUtf8Default), kGbkDefault);
    EXPECT_EQ(text::ToAnsi(kGbkDefault), kGbkDefault);
    EXPECT_EQ(text::ToWide(kGbkDefault), L"默认配置");
    EXPECT_EQ(text::ToWide(kUtf8Default), L"默认配置");
    EXPECT_EQ(text::WideToAnsi(L"默认配置"), kGbkDefault);
    EXPECT_EQ(text::AnsiToWide(kGbkDefault), L"默认配置");
    EXPECT_EQ(text::WideToUtf8(L"默认配置"), kUtf8Default);
    EXPECT_EQ(text::Utf8ToWide(kUtf8Default), L"默认配置");
    EXPECT_EQ(text::WideToUtf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(Encoding, FailedConversionsGiveEmptyText) {
    EXPECT_EQ(text::Utf8ToWide("\xC0\x80"), L"");        // overlong
    EXPECT_EQ(text::Utf8ToWide("\xED\xA0\x80"), L"");    // surrogate
    EXPECT_EQ(text::Utf8ToWide("\xE9\xBB"), L"");        // truncated
    EXPECT_EQ(text::Utf8ToWide("\xF8\x80\x80\x80\x80"), L"");
    EXPECT_EQ(text::ToWide("\xF8\x80\x80\x80\x80"), L"");
    EXPECT_EQ(text::AnsiToWide("\xC4"), L"");            // lead byte without its trail
    EXPECT_EQ(text::WideToAnsi(L"\U0001F600"), "");      // no GBK mapping
    for (auto f : {text::ToUtf8, text::ToAnsi}) EXPECT_EQ(f(""), "");
    EXPECT_EQ(text::ToWide(""), L"");
    EXPECT_EQ(text::WideToUtf8(L""), "");
}

TEST(PathText, RoundTripsNonAsciiNames) {
    std::filesystem::path p = text::WideToPath(L"/tmp/镜像/游戏.db");
    EXPECT_EQ(p.native(), "/tmp/" + text::WideToUtf8(L"镜像/游戏.db"));
    EXPECT_EQ(text::PathToWide(p), L"/tmp/镜像/游戏.db");
    EXPECT_EQ(text::PathToWide(std::filesystem::path("/tmp/" + kGbkDefault)), L"/tmp/默认配置");
}

}  // namespace

namespace {

// The user-defined areas of code page 936, the euro sign at 0x80, and text around them.
TEST(Encoding, MapsTheUserDefinedAreasAndTheEuroSign) {
    struct Case {
        std::string gbk;
        std::wstring wide;
    } cases[] = {
        {"\xD3\xCE\xCF\xB7\xAA\xA1", L"游戏\uE000"},  // first cell of AAA1-AFFE
        {"\xAA\xFE", L"\uE05D"},                      // last cell of row AA
        {"\xAB\xA1", L"\uE05E"},                      // next row goes on
        {"\xAF\xFE", L"\uE233"},
        {"\xF8\xA1", L"\uE234"},                      // F8A1-FEFE
        {"\xFE\xFE", L"\uE4C5"},
        {"\xA1\x40", L"\uE4C6"},                      // A140-A7A0: 96 cells a row, 7F skipped
        {"\xA1\x7E", L"\uE504"},
        {"\xA1\x80", L"\uE505"},
        {"\xA1\xA0", L"\uE525"},
        {"\xA2\x40", L"\uE526"},
        {"\xA7\xA0", L"\uE765"},
        {"\x80", L"\u20AC"},                          // the euro sign is one byte
        {"a\xAA\xA1\xC4\xAC\xFE\xFE" "b", L"a\uE000默\uE4C5b"},
        {"\xA1\xA4\xA1\xA1", L"\u00B7\u3000"},        // neighbours of the areas stay GBK
    };
    for (const auto& c : cases) {
        const std::string label = testing::PrintToString(c.gbk);
        EXPECT_EQ(text::AnsiToWide(c.gbk), c.wide) << label;
        EXPECT_EQ(text::WideToAnsi(c.wide), c.gbk) << label;
        EXPECT_EQ(text::ToWide(c.gbk), c.wide) << label;
        EXPECT_EQ(text::ToUtf8(c.gbk), text::WideToUtf8(c.wide)) << label;
        EXPECT_EQ(text::ToAnsi(text::WideToUtf8(c.wide)), c.gbk) << label;
    }
    EXPECT_EQ(text::ToUtf8("\xD3\xCE\xCF\xB7\xAA\xA1"), "\xE6\xB8\xB8\xE6\x88\x8F\xEE\x80\x80");
}

TEST(Encoding, EveryUserDefinedCellGoesBothWays) {
    char32_t expected = 0xE000;
    auto check = [&](int lead, int trail) {
        const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
        ASSERT_EQ(text::AnsiToWide(gbk), std::wstring(1, static_cast<wchar_t>(expected))) << testing::PrintToString(gbk);
        ASSERT_EQ(text::WideToAnsi(std::wstring(1, static_cast<wchar_t>(expected))), gbk);
        ++expected;
    };
    for (int lead = 0xAA; lead <= 0xAF; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) check(lead, trail);
    for (int lead = 0xF8; lead <= 0xFE; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) check(lead, trail);
    for (int lead = 0xA1; lead <= 0xA7; ++lead)
        for (int trail = 0x40; trail <= 0xA0; ++trail)
            if (trail != 0x7F) check(lead, trail);
    EXPECT_EQ(expected, 0xE766u);
}

// glibc's own answer for `gbk`, whole: its code points, or nothing when it refuses the bytes
// or cannot convert them reversibly.
std::wstring GlibcDecodes(const std::string& gbk) {
    iconv_t cd = iconv_open("UCS-4LE", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) return L"?";
    std::string out(gbk.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(gbk.data());
    size_t inLeft = gbk.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc != 0 || inLeft != 0) return {};
    std::wstring wide;
    for (size_t i = 0; i + 4 <= out.size() - outLeft; i += 4) {
        char32_t cp = 0;
        for (int b = 0; b < 4; ++b) cp |= static_cast<char32_t>(static_cast<unsigned char>(out[i + b])) << (8 * b);
        wide.push_back(static_cast<wchar_t>(cp));
    }
    return wide;
}

// Decoding goes through a table filled from glibc a row at a time; every byte pair, alone
// and between ASCII bytes, and every byte of 0x80 and above alone must decode as glibc decodes it
// (the user-defined areas aside, which glibc refuses and the table maps).
TEST(Encoding, EveryBytePairDecodesAsGlibcDecodesIt) {
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        const std::string single(1, static_cast<char>(lead));
        ASSERT_EQ(text::AnsiToWide(single), GlibcDecodes(single)) << lead;
        for (int trail = 0; trail <= 0xFF; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string label = testing::PrintToString(pair);
            if (lead >= 0x81 && trail >= 0x40 && text::WideToAnsi(text::AnsiToWide(pair)) == pair &&
                GlibcDecodes(pair).empty()) {
                // A user-defined cell: a private-use code point, both ways.
                const std::wstring wide = text::AnsiToWide(pair);
                ASSERT_EQ(wide.size(), 1u) << label;
                ASSERT_TRUE(wide[0] >= 0xE000 && wide[0] <= 0xE765) << label;
                continue;
            }
            const std::wstring expected = GlibcDecodes(pair);
            ASSERT_EQ(text::AnsiToWide(pair), expected) << label;
            // Between bytes that cannot be trail bytes, so they never join the pair's characters.
            ASSERT_EQ(text::AnsiToWide("a" + pair + " "), GlibcDecodes("a" + pair + " ")) << label;
            if (!text::LooksLikeUtf8(pair)) {
                ASSERT_EQ(text::ToUtf8(pair), text::WideToUtf8(expected)) << label;
            }
        }
    }
}

TEST(Encoding, OutsideTheAreasFailuresStayFailures) {
    EXPECT_EQ(text::WideToAnsi(L"\uE766"), "");                // past the last area
    EXPECT_EQ(text::WideToAnsi(L"a\uE000\U0001F600"), "");     // one unmappable character fails all
    EXPECT_EQ(text::AnsiToWide("\xAA"), L"");                 // a lead byte without its trail
    EXPECT_EQ(text::AnsiToWide("\xAA\xA1\xFF"), L"");
    EXPECT_EQ(text::AnsiToWide("\xA1\x7F"), L"");             // 7F is no trail byte
    EXPECT_EQ(text::ToUtf8("\xAA\xA1\x81"), "");
}

// Pure ASCII takes no converter and comes back as it was, control characters included.
TEST(Encoding, AsciiPassesThroughUnchanged) {
    const std::string ascii = "\x01\t path\\to ~x\x7F";
    const std::wstring wide(ascii.begin(), ascii.end());
    EXPECT_EQ(text::AnsiToWide(ascii), wide);
    EXPECT_EQ(text::ToWide(ascii), wide);
    EXPECT_EQ(text::WideToAnsi(wide), ascii);
    EXPECT_EQ(text::ToUtf8(ascii), ascii);
    EXPECT_EQ(text::ToAnsi(ascii), ascii);
}

}  // namespace
