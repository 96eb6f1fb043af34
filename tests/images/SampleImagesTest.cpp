/*
 * Runs image discovery and conversion from start to end over a sample installation written into a
 * temporary folder. vxImageProc reads the old database and finds the image path through a
 * DriveMap. It loads each image folder, and each image's Convert writes image.xml beside its INI
 * file. A second vxImageProc over the same data must find nothing left to load and must leave the
 * written files untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "images/vxImageProc.h"
#include "platform/DriveMap.h"
#include "tests/support/TempDir.h"
#include "text/Encoding.h"
#include "tools/sample/SampleInstallation.h"

using testsupport::ReadFile;
namespace fs = std::filesystem;

// The sample installation's image drive goes through discovery and conversion as a real
// one would, and a second run finds nothing left to do.
TEST(SampleImages, ConvertOnceAndOnlyOnce) {
    testsupport::TempDir dir;
    const sample::SampleInstallation s = sample::WriteSampleInstallation(dir.path(), 2);
    platform::DriveMap drives;
    // The sample's drive letter is mapped to the temporary root, so the drive paths stored in the
    // database resolve inside it.
    drives.Set(s.driveLetter, s.driveRoot);

    images::vxImageProc first(s.oldDb, drives);
    ASSERT_TRUE(first.FindImagePath());
    // LoadKimage reports false even though four images load, because one is rejected; the valid
    // ones still appear in Images, in the order checked below.
    EXPECT_FALSE(first.LoadKimage()) << "win10.1 is invalid";
    std::vector<std::wstring> names;
    for (const auto& image : first.Images()) names.push_back(image->Name());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"win7", L"xp", L"网吧系统", L"pool 1"}));
    for (const auto& image : first.Images()) EXPECT_TRUE(image->Convert()) << text::WideToUtf8(image->Name());

    const fs::path kimage = s.driveRoot / "kimage";
    const std::string win7 = ReadFile(kimage / "win7" / "image.xml");
    // The expected numbers are taken from what the sample installation writes for win7.
    EXPECT_NE(win7.find("maxrespointid=\"13\" userestorepointid=\"9\" respointnum=\"2\">"), std::string::npos) << win7;
    EXPECT_NE(win7.find("respointfilename=\"win7_1_9\""), std::string::npos) << win7;
    EXPECT_NE(ReadFile(kimage / "xp" / "image.xml").find("respointnum=\"0\" />"), std::string::npos);
    const fs::path chinese = kimage / text::WideToUtf8(L"网吧系统");
    EXPECT_NE(ReadFile(chinese / "image.xml").find(text::WideToUtf8(L"memo=\"网吧 (主)\"")), std::string::npos);
    EXPECT_TRUE(fs::exists(chinese / text::WideToUtf8(L"网吧系统_1_2.rpi")));
    EXPECT_TRUE(fs::exists(kimage / "win10.1" / "win10.ini")) << "the invalid image is left alone";
    EXPECT_FALSE(fs::exists(kimage / "win10.1" / "image.xml"));

    images::vxImageProc second(s.oldDb, drives);
    ASSERT_TRUE(second.FindImagePath());
    // Every valid image now has an image.xml, so none loads and the result is false with an empty
    // list.
    EXPECT_FALSE(second.LoadKimage());
    EXPECT_TRUE(second.Images().empty());
    // The second run must not rewrite the file; its bytes match the first run's output.
    EXPECT_EQ(ReadFile(kimage / "win7" / "image.xml"), win7);
}
