#include "platform/DriveMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::wstring>;

class DriveMapTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ClearDriveMappings(); }
};

TEST_F(DriveMapTest, MapsWindowsPaths) {
    const Args args{L"ferrovane", L"-drive=E:/srv/e", L" -DRIVE=f:/data/f ", L"-source=D:/x"};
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
    for (const Case& c : cases)
        EXPECT_EQ(platform::MapWindowsPath(std::wstring_view(c.input), args).string(), c.expected) << c.expected;
    EXPECT_EQ(platform::MapWindowsPath(std::string_view("D:\\icons\\a.ico"), args).string(), "/mnt/d/icons/a.ico");
}

TEST_F(DriveMapTest, FirstOptionWinsAndSetMappingWinsOverIt) {
    const Args args{L"ferrovane", L"-drive=D:/first", L"-drive=D:/second"};
    EXPECT_EQ(platform::DriveDirectory(L'd', args).string(), "/first");
    platform::SetDriveMapping(L'D', "/from/test");
    EXPECT_EQ(platform::MapWindowsPath(std::wstring_view(L"d:\\kimage"), args).string(), "/from/test/kimage");
    platform::ClearDriveMappings();
    EXPECT_EQ(platform::DriveDirectory(L'D', args).string(), "/first");
    EXPECT_TRUE(platform::DriveDirectory(L'1', args).empty());
}

TEST_F(DriveMapTest, GbkBackslashTrailBytesAreNotSeparators) {
    // "D:\" + GBK for U+76F6 (0xB1 0x5C) + ".ico": the 0x5C belongs to the character.
    std::string gbk = std::string("D:\\") + "\xB1\x5C" + ".ico";
    std::filesystem::path mapped = platform::MapWindowsPath(std::string_view(gbk), Args{});
    EXPECT_EQ(mapped.parent_path().string(), "/mnt/d");
    EXPECT_EQ(mapped.filename().string(), "\xE7\x9B\xB6.ico");
}

}  // namespace
