/*
 * Drives ImageTransition through Load and then Convert on a temporary "win7" image folder, and
 * checks the files left behind. Each test builds the folder with MakeImage, loads one image row
 * plus restore point rows, and compares image.xml byte for byte or checks which .rpd/.rpi, INI and
 * backup files exist afterwards. Convert reports failures by throwing std::runtime_error, which
 * ConvertError turns into its message. Together the tests pin down the order of the work: restore
 * point files are renamed first, then image.xml is saved through image.xml.tmp, and only after
 * that is win7.ini moved to win7.ini_bak.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "images/ImageTransition.h"
#include "tests/images/ImageFixtures.h"
#include "tests/support/TempDir.h"

using images::ImageTransition;
using images::RowMap;
using images::RowMaps;
using imagetest::RestorePointRow;
using imagetest::SoundImageRow;
using imagetest::Utf8;
using imagetest::WriteIni;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// An image folder "win7" with its INI file and the .rpd/.rpi pair of every restore point id.
class ImageConvert : public testing::Test {
protected:
    // Each file's content names its kind and id, for example "rpd 9", so a later ReadFile can tell
    // which source file ended up under which new name.
    void MakeImage(int restorePointCount, std::initializer_list<int> fileIds) {
        WriteIni(folder / "win7.ini", 1, restorePointCount);
        for (int id : fileIds) {
            WriteFile(folder / ("win7_" + std::to_string(id) + ".rpd"), "rpd " + std::to_string(id));
            WriteFile(folder / ("win7_" + std::to_string(id) + ".rpi"), "rpi " + std::to_string(id));
        }
    }
    // The second row already carries the new base name in upper case and a negative time, which
    // image.xml must keep exactly as given.
    const RowMaps twoPoints = {RestorePointRow(L"3", L"win7_3", L"初始", L"1514736100"),
                               RestorePointRow(L"9", L"WIN7_1_9", L"update 9", L"-5")};

    // Returns an empty string both when Convert returns true and when it returns false, so a
    // caller cannot tell those two apart from the result.
    std::string ConvertError(ImageTransition& image) {
        try {
            image.Convert();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

    TempDir dir;
    fs::path folder = dir / "win7";
};

}  // namespace

// The memo holds &, quotes and angle brackets; the expected XML escapes &, " and < but leaves > as
// it is.
TEST_F(ImageConvert, WritesImageXmlWithTwoRestorePoints) {
    MakeImage(2, {3, 9});
    RowMap row = SoundImageRow();
    row[L"memo"] = L"系统 & \"游戏\" <盘>";
    ImageTransition image(folder);
    ASSERT_TRUE(image.Load(row, twoPoints));
    ASSERT_TRUE(image.Convert());

    // With points 3 and 9, maxrespointid is 10, one above the highest id, and respointnum is 2.
    // Each respointfilename takes the form "win7_1_<id>".
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<imageinfo imageid=\"1\" unload=\"0\" imagetype=\"2\" imagesize=\"40960\" imagename=\"win7\" "
        "imagefilename=\"win7\" memo=\"系统 &amp; &quot;游戏&quot; &lt;盘>\" autoupdate=\"1\" "
        "updatetime=\"1514736000\" maxconfigid=\"2\" confignum=\"1\">\n"
        "\t<imageconfig configid=\"1\" configname=\"默认配置\" configupdatetime=\"1514736000\" maxrespointid=\"10\" "
        "userestorepointid=\"9\" respointnum=\"2\">\n"
        "\t\t<respoint respointid=\"3\" respointname=\"初始\" respointfilename=\"win7_1_3\" "
        "respointupdatetime=\"1514736100\" />\n"
        "\t\t<respoint respointid=\"9\" respointname=\"update 9\" respointfilename=\"WIN7_1_9\" "
        "respointupdatetime=\"-5\" />\n"
        "\t</imageconfig>\n"
        "</imageinfo>\n";
    EXPECT_EQ(ReadFile(folder / "image.xml"), expected);

    // The stored file name takes the new base name unless it already is that, in any case.
    const auto& points = image.Info()->configs[0]->restorePoints;
    EXPECT_EQ(points[0]->fileName, L"win7_1_3");
    EXPECT_EQ(points[1]->fileName, L"WIN7_1_9");
    for (const char* name : {"win7_1_3.rpd", "win7_1_3.rpi", "win7_1_9.rpd", "win7_1_9.rpi"})
        EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
    EXPECT_EQ(ReadFile(folder / "win7_1_9.rpi"), "rpi 9");
    // After a full conversion the old names, the INI file and the temporary XML are gone; the INI
    // survives only as win7.ini_bak.
    for (const char* name : {"win7_3.rpd", "win7_3.rpi", "win7_9.rpd", "win7_9.rpi", "win7.ini", "image.xml.tmp"})
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::is_regular_file(folder / "win7.ini_bak"));
}

// The INI declares 0 restore points, so neither loaded row appears and maxrespointid is 0, even
// though twoPoints was passed to Load.
TEST_F(ImageConvert, WritesEmptyConfigElementWithoutRestorePoints) {
    MakeImage(0, {3});
    ImageTransition image(folder);
    ASSERT_TRUE(image.Load(SoundImageRow(), twoPoints));
    ASSERT_TRUE(image.Convert());
    EXPECT_EQ(ReadFile(folder / "image.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<imageinfo imageid=\"1\" unload=\"0\" imagetype=\"2\" imagesize=\"40960\" imagename=\"win7\" "
              "imagefilename=\"win7\" memo=\"\" autoupdate=\"1\" updatetime=\"1514736000\" maxconfigid=\"2\" "
              "confignum=\"1\">\n"
              "\t<imageconfig configid=\"1\" configname=\"默认配置\" configupdatetime=\"1514736000\" "
              "maxrespointid=\"0\" userestorepointid=\"9\" respointnum=\"0\" />\n"
              "</imageinfo>\n");
    EXPECT_TRUE(fs::exists(folder / "win7_3.rpd")) << "files of unused restore points are left alone";
}

// Convert is not atomic: win7_3.rpd is renamed to win7_1_3.rpd before the missing .rpi is found,
// and neither image.xml nor the INI backup is written.
TEST_F(ImageConvert, MissingRpiFailsAfterRenamingTheRpd) {
    MakeImage(1, {});
    WriteFile(folder / "win7_3.rpd", "rpd 3");
    ImageTransition image(folder);
    ASSERT_TRUE(image.Load(SoundImageRow(), {twoPoints[0]}));
    EXPECT_EQ(ConvertError(image), "restore point file[" + Utf8(folder / "win7_3.rpi") + "] not exists.");
    EXPECT_EQ(ReadFile(folder / "win7_1_3.rpd"), "rpd 3");
    EXPECT_FALSE(fs::exists(folder / "win7_3.rpd"));
    EXPECT_FALSE(fs::exists(folder / "image.xml"));
    EXPECT_TRUE(fs::exists(folder / "win7.ini"));

    // The next run loads the image again and stops at the restore point already renamed.
    WriteFile(folder / "win7_3.rpi", "rpi 3");
    ImageTransition again(folder);
    ASSERT_TRUE(again.Load(SoundImageRow(), {twoPoints[0]}));
    EXPECT_EQ(ConvertError(again), "restore point file[" + Utf8(folder / "win7_3.rpd") + "] not exists.");
    EXPECT_FALSE(fs::exists(folder / "image.xml"));
}

// An existing rename target and an existing win7.ini_bak are both overwritten, not kept; the
// backup ends up holding the current INI.
TEST_F(ImageConvert, LeftoverTargetsAreReplaced) {
    MakeImage(2, {3, 9});
    WriteFile(folder / "win7_1_3.rpd", "leftover");
    WriteFile(folder / "win7.ini_bak", "older backup");
    const std::string ini = ReadFile(folder / "win7.ini");
    ImageTransition image(folder);
    ASSERT_TRUE(image.Load(SoundImageRow(), twoPoints));
    ASSERT_TRUE(image.Convert());
    EXPECT_EQ(ReadFile(folder / "win7_1_3.rpd"), "rpd 3");
    EXPECT_EQ(ReadFile(folder / "win7.ini_bak"), ini);
    EXPECT_FALSE(fs::exists(folder / "win7.ini"));
}

// A non-empty folder in place of win7_1_3.rpd cannot be removed, so the rename fails and the
// source .rpd stays under its old name.
TEST_F(ImageConvert, TargetThatCannotBeClearedFailsTheRename) {
    MakeImage(1, {3});
    WriteFile(folder / "win7_1_3.rpd" / "inside", "a folder in the way");
    ImageTransition image(folder);
    ASSERT_TRUE(image.Load(SoundImageRow(), {twoPoints[0]}));
    EXPECT_EQ(ConvertError(image), "rename restore point file[" + Utf8(folder / "win7_3.rpd") + "] failed.");
    EXPECT_EQ(ReadFile(folder / "win7_3.rpd"), "rpd 3");
    EXPECT_FALSE(fs::exists(folder / "image.xml"));
}

// When the save fails, the temporary file is removed and the INI is neither renamed nor backed up.
TEST_F(ImageConvert, FailedSaveLeavesNoImageXmlAndKeepsIni) {
    MakeImage(1, {3});
    ImageTransition image(folder);
    ASSERT_TRUE(image.Load(SoundImageRow(), {twoPoints[0]}));
    // Something that image.xml cannot replace appears between load and conversion.
    WriteFile(folder / "image.xml" / "inside", "");
    EXPECT_EQ(ConvertError(image), "save '" + Utf8(folder / "image.xml") + "' failed.");
    EXPECT_TRUE(fs::is_directory(folder / "image.xml"));
    EXPECT_FALSE(fs::exists(folder / "image.xml.tmp"));
    EXPECT_TRUE(fs::exists(folder / "win7.ini"));
    EXPECT_FALSE(fs::exists(folder / "win7.ini_bak"));
    EXPECT_TRUE(fs::exists(folder / "win7_1_3.rpd")) << "renames before the save stay done";
}

// An image.xml from an earlier run makes Load return false. Convert then does nothing and returns
// false, and every file stays as it was.
TEST_F(ImageConvert, SecondRunLeavesAConvertedImageAlone) {
    MakeImage(2, {3, 9});
    ImageTransition first(folder);
    ASSERT_TRUE(first.Load(SoundImageRow(), twoPoints));
    ASSERT_TRUE(first.Convert());
    const std::string xml = ReadFile(folder / "image.xml");

    // The old INI file reappearing does not matter: image.xml marks the image as done.
    WriteIni(folder / "win7.ini", 1, 2);
    ImageTransition second(folder);
    EXPECT_FALSE(second.Load(SoundImageRow(), twoPoints));
    EXPECT_FALSE(second.Convert()) << "nothing loaded, nothing done";
    EXPECT_EQ(ReadFile(folder / "image.xml"), xml);
    EXPECT_TRUE(fs::exists(folder / "win7.ini"));
    EXPECT_TRUE(fs::exists(folder / "win7_1_3.rpd"));
}

// Load has already read what it needs from the INI, so Convert succeeds without it and simply
// writes no win7.ini_bak.
TEST_F(ImageConvert, MissingIniAfterLoadStillConverts) {
    MakeImage(0, {});
    ImageTransition image(folder);
    ASSERT_TRUE(image.Load(SoundImageRow(), {}));
    fs::remove(folder / "win7.ini");
    EXPECT_TRUE(image.Convert());
    EXPECT_TRUE(fs::exists(folder / "image.xml"));
    EXPECT_FALSE(fs::exists(folder / "win7.ini_bak"));
}
