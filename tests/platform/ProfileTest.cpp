/*
 * Tests the INI profile functions on real files. Lookups match sections and keys ignoring case,
 * and the first matching section or key wins. Values lose surrounding spaces and one pair of
 * matching quotes. Files may be UTF-8 with a byte order mark, the byte encoding of the [gbk]
 * section, or UTF-16 in either byte order. A write changes only the line it touches, keeps the
 * file's encoding and line endings, and refuses text that encoding cannot hold.
 */
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(Profile, ReadsSectionsAndKeysLikeThePrivateProfileFunctions) {
    testsupport::TempDir dir;
    auto ini = dir / "config.ini";
    // The file opens with a UTF-8 byte order mark and a comment, mixes CRLF and LF line ends, and
    // repeats [Main] as [MAIN] and Name as name.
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
    // GetProfileInt reads the leading digits and an optional minus sign, so "42abc" gives 42. A
    // value with no digits gives 0, and the default is used only when the key is missing.
    EXPECT_EQ(platform::GetProfileInt(ini, L"main", L"count", 5), 42);
    EXPECT_EQ(platform::GetProfileInt(ini, L"main", L"neg", 5), -7);
    EXPECT_EQ(platform::GetProfileInt(ini, L"main", L"missing", 5), 5);
    EXPECT_EQ(platform::GetProfileInt(ini, L"main", L"name", 5), 0);
    EXPECT_EQ(platform::GetProfileString(ini, L"gbk", L"label", L""), L"默认");
    // Both keys hold the same text in two byte encodings, and both read back as the same wide
    // string.
    EXPECT_EQ(platform::GetProfileString(ini, L"gbk", L"utf", L""), L"默认");
    EXPECT_EQ(platform::GetProfileString(ini, L"main", L"other", L"none"), L"none");  // first section wins
    EXPECT_EQ(platform::GetProfileString(dir / "missing.ini", L"main", L"name", L"d"), L"d");
    // Names come back as first spelled, with the repeated [MAIN] dropped.
    EXPECT_EQ(platform::GetProfileSectionNames(ini), (std::vector<std::wstring>{L"Main", L"gbk"}));
    auto entries = platform::GetProfileSection(ini, L"MAIN");
    // The first [Main] has four key lines, but Name and name are one key ignoring case, which
    // leaves three entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, L"Name");
}

TEST(Profile, WritingKeepsEveryOtherByte) {
    testsupport::TempDir dir;
    auto ini = dir / "config.ini";
    const std::string original = "; keep me\r\n[a]\r\nx = 1 ; odd\r\ny=2\r\n\r\n[b]\r\nz=3\r\n";
    WriteFile(ini, original);
    ASSERT_TRUE(platform::WriteProfileString(ini, L"A", L"X", L"10"));
    // A replaced line is rewritten as the key as given, an equals sign and the value, with no
    // spaces. Its trailing text after the value goes with it, while every other byte stays.
    EXPECT_EQ(ReadFile(ini), "; keep me\r\n[a]\r\nX=10\r\ny=2\r\n\r\n[b]\r\nz=3\r\n");
    ASSERT_TRUE(platform::WriteProfileString(ini, L"a", L"w", L"4"));
    // A new key goes after the section's last key, ahead of the blank line that separates it from
    // [b].
    EXPECT_EQ(ReadFile(ini), "; keep me\r\n[a]\r\nX=10\r\ny=2\r\nw=4\r\n\r\n[b]\r\nz=3\r\n");
    ASSERT_TRUE(platform::WriteProfileString(ini, L"c", L"k", L"v"));
    EXPECT_EQ(platform::GetProfileString(ini, L"c", L"k", L""), L"v");
    EXPECT_EQ(ReadFile(ini).substr(0, 11), "; keep me\r\n");

    auto fresh = dir / "new.ini";
    ASSERT_TRUE(platform::WriteProfileString(fresh, L"s", L"k", L"值"));
    // A file that does not exist yet is written as UTF-8 without a byte order mark, with CRLF line
    // ends.
    EXPECT_EQ(ReadFile(fresh), "[s]\r\nk=\xE5\x80\xBC\r\n");

    auto gbk = dir / "gbk.ini";
    WriteFile(gbk, "[s]\nname=\xC4\xAC\xC8\xCF\n");
    ASSERT_TRUE(platform::WriteProfileString(gbk, L"s", L"other", L"默认"));
    // The new value is written in the file's own byte encoding, with its LF line ends kept.
    EXPECT_EQ(ReadFile(gbk), "[s]\nname=\xC4\xAC\xC8\xCF\nother=\xC4\xAC\xC8\xCF\n");

    EXPECT_FALSE(platform::WriteProfileString(dir / "no" / "dir.ini", L"s", L"k", L"v"));
}

// UTF-16 in either byte order, marked as Windows marks it.
std::string Utf16(const std::u16string& text, bool bigEndian) {
    // The byte order mark is FE FF for big-endian and FF FE for little-endian. Each 16-bit unit
    // then follows as two bytes in that order.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

TEST(Profile, ReadsAndWritesUtf16FilesInTheirOwnByteOrder) {
    for (const bool bigEndian : {false, true}) {
        const std::string label = bigEndian ? "big-endian" : "little-endian";
        testsupport::TempDir dir;
        auto ini = dir / "config.ini";
        // 默认 and a character outside the basic plane, which UTF-16 holds as a surrogate pair.
        WriteFile(ini, Utf16(u"; \u9ED8\u8BA4\r\n[config]\r\nserverip = 10.0.0.5\r\nname='\u9ED8\u8BA4\U0001F600'\r\n"
                             u"[kdiskless]\r\nother=1\r\n",
                             bigEndian));
        EXPECT_EQ(platform::GetProfileString(ini, L"CONFIG", L"serverip", L""), L"10.0.0.5") << label;
        EXPECT_EQ(platform::GetProfileString(ini, L"config", L"name", L""), L"默认\U0001F600") << label;
        EXPECT_EQ(platform::GetProfileInt(ini, L"kdiskless", L"other", -1), 1) << label;
        EXPECT_EQ(platform::GetProfileSectionNames(ini), (std::vector<std::wstring>{L"config", L"kdiskless"})) << label;

        ASSERT_TRUE(platform::WriteProfileString(ini, L"kdiskless", L"enableloadmode", L"1")) << label;
        ASSERT_TRUE(platform::WriteProfileString(ini, L"config", L"serverip", L"值")) << label;
        // The file is rewritten in the same byte order with its mark. Only the serverip line loses
        // its spaces, and the new key is appended to [kdiskless].
        EXPECT_EQ(ReadFile(ini), Utf16(u"; \u9ED8\u8BA4\r\n[config]\r\nserverip=\u503C\r\nname='\u9ED8\u8BA4\U0001F600'\r\n"
                                       u"[kdiskless]\r\nother=1\r\nenableloadmode=1\r\n",
                                       bigEndian))
            << label;
        EXPECT_EQ(platform::GetProfileInt(ini, L"kdiskless", L"enableloadmode", -1), 1) << label;
        EXPECT_EQ(platform::GetProfileString(ini, L"config", L"serverip", L""), L"值") << label;

        // A file cut in the middle of a unit, or with a lone surrogate, is read as far as it
        // goes, and writing a key keeps those bytes as they were.
        WriteFile(ini, Utf16(u"[s]\r\nk=1\r\nbad=\xD800\r\n", bigEndian) + "x");
        // The lone surrogate reads as U+FFFD.
        EXPECT_EQ(platform::GetProfileString(ini, L"s", L"bad", L""), L"\uFFFD") << label;
        ASSERT_TRUE(platform::WriteProfileString(ini, L"s", L"k", L"2")) << label;
        EXPECT_EQ(ReadFile(ini), Utf16(u"[s]\r\nk=2\r\nbad=\xD800\r\n", bigEndian) + "x") << label;
    }
}

TEST(Profile, OnePairOfMatchingQuotesGoes) {
    testsupport::TempDir dir;
    auto ini = dir / "image.ini";
    WriteFile(ini,
              "[image]\r\nrespointnum='2'\r\nimageid=\"7\"\r\nmixed='a\"\r\nnested=\"'b'\"\r\nempty=''\r\n"
              "lone='\r\ninner=a'b'\r\n");
    EXPECT_EQ(platform::GetProfileInt(ini, L"image", L"respointnum", 0), 2);
    EXPECT_EQ(platform::GetProfileInt(ini, L"image", L"imageid", -1), 7);
    struct Case {
        const wchar_t* key;
        std::wstring value;
    } cases[] = {
        {L"mixed", L"'a\""}, {L"nested", L"'b'"}, {L"empty", L""}, {L"lone", L"'"}, {L"inner", L"a'b'"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::GetProfileString(ini, L"image", c.key, L"?"), c.value);
}

// Text that the file's encoding cannot hold leaves the file as it was.
TEST(Profile, TextTheFileCannotHoldIsNotWritten) {
    testsupport::TempDir dir;
    auto gbk = dir / "gbk.ini";
    const std::string original = "[s]\nname=\xC4\xAC\xC8\xCF\n";
    WriteFile(gbk, original);
    // A character outside what that encoding can hold makes the write fail before the file is
    // touched.
    EXPECT_FALSE(platform::WriteProfileString(gbk, L"s", L"name", L"\U0001F600"));
    EXPECT_EQ(ReadFile(gbk), original);
}

}  // namespace
