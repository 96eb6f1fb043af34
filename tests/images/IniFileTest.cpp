/*
 * Tests IniFile and the sections that GetSection returns. Section and key names are matched
 * ignoring letter case. Reads fall back to defaults when the file, section or key is missing.
 * WriteInt rewrites a key's line in place, and UTF-16 files are read and rewritten as UTF-16.
 */
#include "images/IniFile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/images/ImageFixtures.h"
#include "tests/support/TempDir.h"

using images::IniFile;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(IniFile, ReadsIntsWithDefaultsAndAnyLetterCase) {
    TempDir dir;
    // The later [config] section puts 'other' outside [image], and blanks around '=' must be
    // trimmed to read -3.
    WriteFile(dir / "win7.ini", "[IMAGE]\r\nImageId=12\r\nrespointnum = -3\r\nempty=\r\n[config]\r\nother=1\r\n");
    IniFile ini(dir / "win7.ini");
    auto image = ini.GetSection(L"image");
    EXPECT_EQ(image->ReadInt(L"imageid", -1), 12);
    EXPECT_EQ(image->ReadInt(L"RESPOINTNUM", 0), -3);
    EXPECT_EQ(image->ReadInt(L"empty", -1), 0) << "a present value without digits reads as 0";
    EXPECT_EQ(image->ReadInt(L"other", -1), -1) << "keys of another section are not seen";
    // A missing section still yields a usable section object, whose reads return their defaults.
    EXPECT_EQ(ini.GetSection(L"missing")->ReadInt(L"imageid", -1), -1);
}

TEST(IniFile, MissingFileReadsAsDefaults) {
    TempDir dir;
    auto config = IniFile(dir / "config.ini").GetSection(L"config");
    EXPECT_EQ(config->ReadString(L"serverip"), L"");
    // The key is absent, so the default 7 is returned rather than 0.
    EXPECT_EQ(config->ReadInt(L"serverip", 7), 7);
}

TEST(IniFile, ReadStringCutsLongValuesTo259Characters) {
    TempDir dir;
    std::string value(300, 'a');
    // The digits sit at positions 255 to 262, so a cut at 259 characters keeps exactly "0123".
    value.replace(255, 8, "01234567");
    WriteFile(dir / "a.ini", "[config]\nserverip=" + value + "\nshort=\"192.168.0.1\"\ncjk=默认配置\n");
    auto config = IniFile(dir / "a.ini").GetSection(L"CONFIG");
    std::wstring read = config->ReadString(L"serverip");
    EXPECT_EQ(read.size(), 259u);
    EXPECT_EQ(read.substr(255), L"0123");
    // Surrounding double quotes are stripped from string values.
    EXPECT_EQ(config->ReadString(L"short"), L"192.168.0.1");
    EXPECT_EQ(config->ReadString(L"cjk"), L"默认配置");
}

TEST(IniFile, WriteIntCreatesOrEditsInPlaceAndSectionOutlivesFile) {
    TempDir dir;
    std::shared_ptr<IniFile::IniSection> section;
    {
        IniFile ini(dir / "new" / "config.ini");
        section = ini.GetSection(L"kdiskless");
    }
    // The section is used after its IniFile is destroyed. The write fails with false because the
    // folder "new" does not exist, and no file is created.
    EXPECT_FALSE(section->WriteInt(L"enableloadmode", 1)) << "the folder does not exist";

    WriteFile(dir / "config.ini", "; keep me\r\n[KDiskless]\r\nEnableLoadMode=0\r\nx=y\r\n");
    auto existing = IniFile(dir / "config.ini").GetSection(L"kdiskless");
    ASSERT_TRUE(existing->WriteInt(L"enableloadmode", -25));
    EXPECT_EQ(existing->ReadInt(L"EnableLoadMode", 0), -25);
    // The edited line takes the key's case as written. The comment line, the other key and the
    // CRLF line ends are all kept.
    EXPECT_EQ(ReadFile(dir / "config.ini"), "; keep me\r\n[KDiskless]\r\nenableloadmode=-25\r\nx=y\r\n");
}

// An image INI file saved by Windows as Unicode, with a quoted count.
TEST(IniFile, ReadsAndWritesUtf16FilesAndUnquotesSingleQuotes) {
    TempDir dir;
    const auto file = dir / "win7.ini";
    WriteFile(file, imagetest::Utf16Le(u"[image]\r\nimageid=12\r\nrespointnum='2'\r\nname=\u9ED8\u8BA4\r\n"));
    auto image = IniFile(file).GetSection(L"image");
    EXPECT_EQ(image->ReadInt(L"imageid", -1), 12);
    EXPECT_EQ(image->ReadInt(L"respointnum", 0), 2);
    EXPECT_EQ(image->ReadString(L"name"), L"默认");
    ASSERT_TRUE(image->WriteInt(L"respointnum", 3));
    // The rewritten file keeps its byte-order mark and UTF-16 encoding, and the rewritten count
    // loses its quotes.
    EXPECT_EQ(ReadFile(file), imagetest::Utf16Le(u"[image]\r\nimageid=12\r\nrespointnum=3\r\nname=\u9ED8\u8BA4\r\n"));
}
