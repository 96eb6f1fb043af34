#include "text/Encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "text/PathText.h"

namespace {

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
