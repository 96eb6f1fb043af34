#include "platform/Profile.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(Profile, ReadsSectionsAndKeysLikeThePrivateProfileFunctions) {
    testsupport::TempDir dir;
    auto ini = dir / "config.ini";
    WriteFile(ini,
              "\xEF\xBB\xBF; comment\r\n"
              "[Main]\r\n"
              "  Name = \"quoted value\"  \r\n"
              "count=42abc\r\n"
              "neg=-7\r\n"
              "name=second\r\n"
              "[gbk]\n"
              "label=\xC4\xAC\xC8\xCF\n"
              "utf=\xE9\xBB\x98\xE8\xAE\xA4\n"
              "[MAIN]\n"
              "other=1\n");
    EXPECT_EQ(platform::GetProfileString(ini, L"main", L"NAME", L"x"), L"quoted value");
    EXPECT_EQ(platform::GetProfileInt(ini, L"main", L"count", 5), 42);
    EXPECT_EQ(platform::GetProfileInt(ini, L"main", L"neg", 5), -7);
    EXPECT_EQ(platform::GetProfileInt(ini, L"main", L"missing", 5), 5);
    EXPECT_EQ(platform::GetProfileInt(ini, L"main", L"name", 5), 0);
    EXPECT_EQ(platform::GetProfileString(ini, L"gbk", L"label", L""), L"默认");
    EXPECT_EQ(platform::GetProfileString(ini, L"gbk", L"utf", L""), L"默认");
    EXPECT_EQ(platform::GetProfileString(ini, L"main", L"other", L"none"), L"none");  // first section wins
    EXPECT_EQ(platform::GetProfileString(dir / "missing.ini", L"main", L"name", L"d"), L"d");
    EXPECT_EQ(platform::GetProfileSectionNames(ini), (std::vector<std::wstring>{L"Main", L"gbk"}));
    auto entries = platform::GetProfileSection(ini, L"MAIN");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, L"Name");
}

TEST(Profile, WritingKeepsEveryOtherByte) {
    testsupport::TempDir dir;
    auto ini = dir / "config.ini";
    const std::string original = "; keep me\r\n[a]\r\nx = 1 ; odd\r\ny=2\r\n\r\n[b]\r\nz=3\r\n";
    WriteFile(ini, original);
    ASSERT_TRUE(platform::WriteProfileString(ini, L"A", L"X", L"10"));
    EXPECT_EQ(ReadFile(ini), "; keep me\r\n[a]\r\nX=10\r\ny=2\r\n\r\n[b]\r\nz=3\r\n");
    ASSERT_TRUE(platform::WriteProfileString(ini, L"a", L"w", L"4"));
    EXPECT_EQ(ReadFile(ini), "; keep me\r\n[a]\r\nX=10\r\ny=2\r\nw=4\r\n\r\n[b]\r\nz=3\r\n");
    ASSERT_TRUE(platform::WriteProfileString(ini, L"c", L"k", L"v"));
    EXPECT_EQ(platform::GetProfileString(ini, L"c", L"k", L""), L"v");
    EXPECT_EQ(ReadFile(ini).substr(0, 11), "; keep me\r\n");

    auto fresh = dir / "new.ini";
    ASSERT_TRUE(platform::WriteProfileString(fresh, L"s", L"k", L"值"));
    EXPECT_EQ(ReadFile(fresh), "[s]\r\nk=\xE5\x80\xBC\r\n");

    auto gbk = dir / "gbk.ini";
    WriteFile(gbk, "[s]\nname=\xC4\xAC\xC8\xCF\n");
    ASSERT_TRUE(platform::WriteProfileString(gbk, L"s", L"other", L"默认"));
    EXPECT_EQ(ReadFile(gbk), "[s]\nname=\xC4\xAC\xC8\xCF\nother=\xC4\xAC\xC8\xCF\n");

    EXPECT_FALSE(platform::WriteProfileString(dir / "no" / "dir.ini", L"s", L"k", L"v"));
}

}  // namespace
