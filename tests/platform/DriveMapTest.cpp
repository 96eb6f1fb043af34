/*
 * Checks how DriveMap turns Windows paths into POSIX paths. A drive letter maps to /mnt plus the
 * lowercase letter unless an option names its directory. Backslashes become slashes, and paths
 * without a drive letter pass through.
 */
#include "platform/DriveMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::DriveMap;

TEST(DriveMap, MapsWindowsPaths) {
    const DriveMap drives = DriveMap::FromOptions({L"E:/srv/e", L"f:/data/f"});
    struct Case {
        std::wstring input;
        std::string expected;
    } cases[] = {
        {L"D:\\icons\\a.ico", "/mnt/d/icons/a.ico"},
        {L"d:\\icons\\a.ico", "/mnt/d/icons/a.ico"},
        {L"D:\\kimage", "/mnt/d/kimage"},
        {L"D:", "/mnt/d"},
        {L"D:a.ico", "/mnt/d/a.ico"},
        {L"E:\\kimage", "/srv/e/kimage"},
        {L"F:\\x\\y.ico", "/data/f/x/y.ico"},
        {L"icons\\a.ico", "icons/a.ico"},
        {L"/already/posix", "/already/posix"},
        {L"1:\\x", "1:/x"},
    };
    // A bare D: gives the drive's directory, and D:a.ico joins the name to it. 1: is not a drive
    // letter, so only its backslash changes.
    for (const Case& c : cases) EXPECT_EQ(drives.Map(std::wstring_view(c.input)).string(), c.expected) << c.expected;
    EXPECT_EQ(drives.Map(std::string_view("D:\\icons\\a.ico")).string(), "/mnt/d/icons/a.ico");
}

TEST(DriveMap, FirstOptionWinsAndSetWinsOverIt) {
    // The second D entry is ignored, and a digit drive gets no directory.
    const DriveMap fromOptions = DriveMap::FromOptions({L"D:/first", L"D:/second", L"9:/nodrive", L"D"});
    EXPECT_EQ(fromOptions.Directory(L'd').string(), "/first");
    // Set changes only the copy, so the original still maps D to /first.
    DriveMap changed = fromOptions;
    changed.Set(L'D', "/from/test");
    EXPECT_EQ(changed.Map(std::wstring_view(L"d:\\kimage")).string(), "/from/test/kimage");
    EXPECT_EQ(fromOptions.Directory(L'D').string(), "/first");
    EXPECT_TRUE(fromOptions.Directory(L'1').empty());
}

TEST(DriveMap, GbkBackslashTrailBytesAreNotSeparators) {
    // "D:\" + GBK for U+76F6 (0xB1 0x5C) + ".ico": the 0x5C belongs to the character.
    std::string gbk = std::string("D:\\") + "\xB1\x5C" + ".ico";
    std::filesystem::path mapped = DriveMap().Map(std::string_view(gbk));
    // A parent of /mnt/d shows that the 0x5C trail byte was not split off as a separator.
    EXPECT_EQ(mapped.parent_path().string(), "/mnt/d");
    EXPECT_EQ(mapped.filename().string(), "\xE7\x9B\xB6.ico");
}

}  // namespace
