/*
 * Tests how ImageTransition judges image names and how it loads one image's database row and
 * restore point rows into a description, and which check rejects each bad load. Each test builds a
 * folder in a TempDir with INI files from the fixtures. It hands Load a row from SoundImageRow,
 * changed per case, and reads the result back through Info, Name, XmlPath and IniPath. A load that
 * throws leaves Info null and writes no image.xml. A folder that already has image.xml makes Load
 * return false and log a warning instead of checking the row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "images/ImageTransition.h"
#include "tests/images/ImageFixtures.h"
#include "tests/support/TempDir.h"
#include "text/Encoding.h"

using images::ImageTransition;
using images::RowMap;
using images::RowMaps;
using imagetest::RestorePointRow;
using imagetest::SoundImageRow;
using imagetest::Utf8;
using imagetest::WriteIni;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The runtime error text of a load, or "" when it did not throw.
std::string LoadError(ImageTransition& image, const RowMap& row, const RowMaps& points = {}) {
    // Only std::runtime_error is caught, so any other exception type escapes and fails the test.
    try {
        image.Load(row, points);
    } catch (const std::runtime_error& e) {
        // The whole what() text is returned, because the cases compare complete messages.
        return e.what();
    }
    return "";
}

}  // namespace

// The cases expect these characters to pass: letters, digits, space, round and square brackets,
// underscore, hyphen, and CJK from U+4E00 to U+9FA5. They expect these to fail: dot, path
// separators, colon, control characters, the code points just outside that CJK range (U+4DFF,
// U+9FA6), accented Latin and full-width brackets.
TEST(ImageName, Rule) {
    struct Case {
        std::wstring name;
        bool valid;
    } cases[] = {
        {L"win7", true},
        {L"win7 (x64) [new]", true},
        {L"a_b-c", true},
        {L"游戏镜像", true},
        {L"\u4E00\u9FA5", true},
        {L"", false},
        {L"win7.1", false},
        {L"..", false},
        {L"a/b", false},
        {L"a\\b", false},
        {L"a:b", false},
        {L"tab\there", false},
        {L"line\n", false},
        {L"\u4DFF", false},
        {L"\u9FA6", false},
        {L"caf\u00E9", false},
        {L"全角（）", false},
    };
    // The name goes into the failure message as UTF-8 so that a failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(ImageTransition::IsValidName(c.name), c.valid) << text::WideToUtf8(c.name);

    // Names far longer than any folder name are judged too, without exhausting the stack.
    std::wstring longName(300000, L'a');
    EXPECT_TRUE(ImageTransition::IsValidName(longName));
    // A single bad character at the very last position must still reject the name, so the whole
    // string has to be scanned.
    longName[299999] = L'.';
    EXPECT_FALSE(ImageTransition::IsValidName(longName));
    longName[299999] = L'a';
    // The end is restored first, so the '/' at position 512 is the only bad character and an early
    // hit is tested on its own.
    longName[512] = L'/';
    EXPECT_FALSE(ImageTransition::IsValidName(longName));
}

TEST(ImageLoad, EveryCheckAndItsMessage) {
    TempDir dir;
    const auto folder = dir / "win7";
    // The INI's imageid of 1 matches the id of SoundImageRow, so the unchanged row passes every
    // INI check.
    WriteIni(folder / "win7.ini", 1, 2);
    WriteFile(folder / "noid.ini", "[image]\r\nrespointnum=2\r\n");
    // seven.ini has imageid 7 and no respointnum, which is used by the case where the ids differ.
    WriteFile(folder / "seven.ini", "[image]\r\nimageid=7\r\n");
    const std::string f = Utf8(folder);

    // Each case changes one thing in an otherwise valid row or point list and expects exactly one
    // message. In the last case the file name is empty and the id check still fires, so ids are
    // checked even on rows that are later dropped for having no file name.
    struct Case {
        std::string label;
        std::function<void(RowMap&, RowMaps&)> change;
        std::string error;
    } cases[] = {
        {"no name", [](RowMap& r, RowMaps&) { r.erase(L"name"); }, "unknown image name in path '" + f + "'"},
        {"empty name", [](RowMap& r, RowMaps&) { r[L"name"] = L""; }, "unknown image name in path '" + f + "'"},
        {"dotted name", [](RowMap& r, RowMaps&) { r[L"name"] = L"win7.1"; }, "image name 'win7.1' has invalid character."},
        {"cjk bad name", [](RowMap& r, RowMaps&) { r[L"name"] = L"镜像.1"; }, "image name '镜像.1' has invalid character."},
        {"no id", [](RowMap& r, RowMaps&) { r.erase(L"id"); }, "unknown image id in db '" + f + "'"},
        {"id 0", [](RowMap& r, RowMaps&) { r[L"id"] = L"0"; }, "unknown image id in db '" + f + "'"},
        {"id text", [](RowMap& r, RowMaps&) { r[L"id"] = L"abc"; }, "unknown image id in db '" + f + "'"},
        {"no ini name", [](RowMap& r, RowMaps&) { r[L"filename"] = L""; }, "unknown image ini name, path '" + f + "'."},
        {"ini name with path", [](RowMap& r, RowMaps&) { r[L"filename"] = L"../win7"; },
         "image file name '../win7' has invalid character."},
        {"ini missing", [](RowMap& r, RowMaps&) { r[L"filename"] = L"other"; },
         "image config file '" + f + "/other.ini' not found."},
        {"ini without imageid", [](RowMap& r, RowMaps&) { r[L"filename"] = L"noid"; },
         "image id not found in " + f + "/noid.ini"},
        {"ids differ", [](RowMap& r, RowMaps&) { r[L"id"] = L"5"; r[L"filename"] = L"seven"; },
         "image id (db:5, ini:7) not match in path '" + f + "'."},
        {"no userestorepointid", [](RowMap& r, RowMaps&) { r.erase(L"userestorepointid"); },
         "userestorepointid not found in path '" + f + "'."},
        {"restore point file name", [](RowMap&, RowMaps& p) { p.push_back(RestorePointRow(L"3", L"win7_3.rpd")); },
         "restore point file name 'win7_3.rpd' has invalid character."},
        {"restore point empty name", [](RowMap&, RowMaps& p) { p.push_back(RestorePointRow(L"3", L"win7_3", L"")); },
         "restore point name '' has invalid character."},
        {"restore point bad name", [](RowMap&, RowMaps& p) { p.push_back(RestorePointRow(L"3", L"win7_3", L"a/b")); },
         "restore point name 'a/b' has invalid character."},
        // The highest id, and any larger number that reads as it, has no next id.
        {"restore point id 2147483647", [](RowMap&, RowMaps& p) { p.push_back(RestorePointRow(L"2147483647", L"win7_x")); },
         "restore point id '2147483647' is out of range."},
        {"restore point id past the range", [](RowMap&, RowMaps& p) { p.push_back(RestorePointRow(L"9999999999", L"")); },
         "restore point id '2147483647' is out of range."},
    };
    // The row, the points and the ImageTransition are all fresh for each case, so no case sees
    // state left over from another.
    for (const Case& c : cases) {
        RowMap row = SoundImageRow();
        RowMaps points;
        c.change(row, points);
        ImageTransition image(folder);
        EXPECT_EQ(LoadError(image, row, points), c.error) << c.label;
        // A rejected load must not leave a half-built description behind.
        EXPECT_EQ(image.Info(), nullptr) << c.label;
    }
    // None of the rejected loads may have written a description file into the folder.
    EXPECT_FALSE(std::filesystem::exists(folder / "image.xml"));
}

TEST(ImageLoad, ExistingImageXmlOrEmptyRowIsNotAttempted) {
    TempDir dir;
    const auto folder = dir / "win7";
    // The file's presence alone counts; its content is a bare root element.
    WriteFile(folder / "image.xml", "<imageinfo/>");
    imagetest::LogCapture log;

    ImageTransition converted(folder);
    RowMap invalid = SoundImageRow(L"win7.1");
    invalid.erase(L"id");
    // The row would fail both the name check and the id check. A false return without an exception
    // shows that the image.xml check comes first.
    EXPECT_FALSE(converted.Load(invalid, {})) << "checked before the row is";
    EXPECT_EQ(converted.Info(), nullptr);

    ImageTransition empty(dir / "other");
    // A folder without files and a row without columns give false, not an exception.
    EXPECT_FALSE(empty.Load({}, {}));
    // Text closes the capture. The path in the warning is written in UTF-8.
    EXPECT_NE(log.Text().find("[warning] image config '" + Utf8(folder / "image.xml") + "' already exists."),
              std::string::npos);
}

TEST(ImageLoad, BuildsTheDescription) {
    TempDir dir;
    const auto folder = dir / "游戏";
    // The INI allows four restore points, and two point rows are given.
    WriteIni(folder / "win7.ini", 1, 4);
    RowMap row = SoundImageRow(L"游戏");
    row[L"memo"] = L"说明";
    // The size text parses as -42, as the assertion below states.
    row[L"size"] = L"  -42kb";
    RowMaps points = {RestorePointRow(L"3", L"win7_3", L"初始", L"1514736100"), RestorePointRow(L"9", L"x", L"b")};

    ImageTransition image(folder);
    ASSERT_TRUE(image.Load(row, points));
    auto info = image.Info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(image.Name(), L"游戏");
    EXPECT_EQ(image.XmlPath(), folder / "image.xml");
    EXPECT_EQ(image.IniPath(), folder / "win7.ini");
    // unload and autoUpdate are fixed at 0 and 1 and come from no column. The type comes from
    // imagetype.
    EXPECT_EQ(info->id, 1);
    EXPECT_EQ(info->unload, 0);
    EXPECT_EQ(info->type, 2);
    EXPECT_EQ(info->size, -42) << "leading blanks, sign and digits; the rest is ignored";
    EXPECT_EQ(info->updateTime, 1514736000);
    EXPECT_EQ(info->autoUpdate, 1);
    EXPECT_EQ(info->name, L"游戏");
    EXPECT_EQ(info->fileName, L"win7");
    EXPECT_EQ(info->memo, L"说明");
    // The description holds one config with id 1, so the next config id is 2.
    EXPECT_EQ(info->maxConfigId, 2);
    ASSERT_EQ(info->configs.size(), 1u);
    const auto& config = *info->configs[0];
    EXPECT_EQ(config.id, 1);
    // The single config always takes this fixed name.
    EXPECT_EQ(config.name, L"默认配置");
    // The config's time is copied from the image row's updatetime, not from any restore point.
    EXPECT_EQ(config.updateTime, 1514736000);
    EXPECT_EQ(config.useRestorePointId, 9);
    // The highest kept point id is 9, so the next free id is 9 + 1 = 10.
    EXPECT_EQ(config.maxRestorePointId, 10);
    ASSERT_EQ(config.restorePoints.size(), 2u);
    // Points keep the order in which their rows were given.
    EXPECT_EQ(config.restorePoints[0]->id, 3);
    EXPECT_EQ(config.restorePoints[0]->name, L"初始");
    EXPECT_EQ(config.restorePoints[0]->fileName, L"win7_3");
    EXPECT_EQ(config.restorePoints[0]->updateTime, 1514736100);
    EXPECT_EQ(config.restorePoints[1]->id, 9);

    // Columns that the row lacks take their defaults.
    ImageTransition sparse(folder);
    // Only the four columns needed to pass the checks are given. Type, size, time and memo fall
    // back to 0 or empty.
    ASSERT_TRUE(sparse.Load({{L"id", L"1"}, {L"name", L"a"}, {L"filename", L"win7"}, {L"userestorepointid", L"0"}}, {}));
    EXPECT_EQ(sparse.Info()->type, 0);
    EXPECT_EQ(sparse.Info()->size, 0);
    EXPECT_EQ(sparse.Info()->updateTime, 0);
    EXPECT_EQ(sparse.Info()->memo, L"");
    EXPECT_EQ(sparse.Info()->configs[0]->useRestorePointId, 0);
}

TEST(ImageLoad, RestorePointRows) {
    TempDir dir;
    const auto folder = dir / "win7";
    // win7.ini allows three points, none.ini allows zero, and absent.ini has no respointnum at
    // all.
    WriteIni(folder / "win7.ini", 1, 3);
    WriteIni(folder / "none.ini", 1, 0);
    WriteFile(folder / "absent.ini", "[image]\r\nimageid=1\r\n");
    // Expected outcome per row: ids 3 and 9 are kept; 0 and -4 are dropped as not positive; 12 has
    // no file name, so it is not kept but still raises the next id to 13; the last row has no id
    // and is dropped.
    const RowMaps points = {
        RestorePointRow(L"3", L"win7_3"), RestorePointRow(L"0", L"zero"),  RestorePointRow(L"-4", L"negative"),
        RestorePointRow(L"9", L"win7_9"), RestorePointRow(L"12", L""),     {{L"filename", L"noid"}, {L"name", L"n"}},
    };

    ImageTransition image(folder);
    ASSERT_TRUE(image.Load(SoundImageRow(), points));
    const auto& config = *image.Info()->configs[0];
    ASSERT_EQ(config.restorePoints.size(), 2u);
    EXPECT_EQ(config.restorePoints[0]->id, 3);
    EXPECT_EQ(config.restorePoints[1]->id, 9);
    EXPECT_EQ(config.maxRestorePointId, 13) << "raised by the row without a file name";

    // The largest id that still has a next one.
    ImageTransition highest(folder);
    ASSERT_TRUE(highest.Load(SoundImageRow(), {RestorePointRow(L"2147483646", L"win7_x")}));
    // 2147483646 + 1 still fits in an int, so the next id is 2147483647 with no overflow.
    EXPECT_EQ(highest.Info()->configs[0]->maxRestorePointId, 2147483647);

    // The same from an INI file saved as UTF-16 whose count is quoted.
    WriteFile(folder / "unicode.ini", imagetest::Utf16Le(u"[image]\r\nimageid=1\r\nrespointnum='2'\r\n"));
    RowMap unicodeRow = SoundImageRow();
    unicodeRow[L"filename"] = L"unicode";
    ImageTransition unicode(folder);
    ASSERT_TRUE(unicode.Load(unicodeRow, points));
    EXPECT_EQ(unicode.Info()->configs[0]->restorePoints.size(), 2u);

    // A count of zero and a missing count both leave the config without points and with a next id
    // of 0, and the load still succeeds.
    for (const wchar_t* ini : {L"none", L"absent"}) {
        RowMap row = SoundImageRow();
        row[L"filename"] = ini;
        ImageTransition unused(folder);
        ASSERT_TRUE(unused.Load(row, points)) << text::WideToUtf8(ini);
        EXPECT_TRUE(unused.Info()->configs[0]->restorePoints.empty()) << text::WideToUtf8(ini);
        EXPECT_EQ(unused.Info()->configs[0]->maxRestorePointId, 0) << text::WideToUtf8(ini);
    }
}
