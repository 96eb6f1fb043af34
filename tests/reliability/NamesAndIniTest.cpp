// Hostile names in the image rows, INI files of every shape, and command-line values with
// spaces, quotes and non-ASCII text.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "images/IniFile.h"
#include "platform/Profile.h"
#include "tests/reliability/UnattendedFixture.h"
#include "tests/support/DbBuilder.h"
#include "tests/support/TempDir.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace reliability {
namespace {
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Plain substring test; an empty `part` always counts as found.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every file below `root` with its bytes, by path relative to it.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    // Directories are recorded as "<dir>", so a folder created below `root` changes the map as
    // well as any new or rewritten file.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        files[fs::relative(entry.path(), root).string()] = entry.is_regular_file() ? ReadFile(entry.path()) : "<dir>";
    return files;
}

using HostileNames = UnattendedFixture;

// Rows 51 to 56 name images by parent-relative, absolute, climbing and over-long paths, and
// restore point 1 climbs out of its folder; the run must fail, name each rejected value, and write
// nothing outside or inside the image folders.
TEST_F(HostileNames, ImageRowsCannotReachOutsideTheirFolder) {
    const fs::path kimage = sample.driveRoot / "kimage";
    // Targets that the names below would reach if they were used as paths.
    WriteFile(sample.driveRoot / "outside" / "outside.ini", "[image]\r\nimageid=51\r\nrespointnum=1\r\n");
    // This file is where the restore point row's '../../outside/outside_1' would lead from the
    // image folder of row 54.
    WriteFile(sample.driveRoot / "outside" / "outside_1.rpd", "rpd");
    // Row 53's name 'deep' is a real folder here, so only its file name, which climbs into
    // `outside`, is hostile.
    WriteFile(kimage / "deep" / "deep.ini", "[image]\r\nimageid=53\r\nrespointnum=1\r\n");
    // A 5000-character name has no forbidden character, so it is expected to fail as a missing
    // folder (the check further down), not as an invalid name.
    const std::string longName(5000, 'n');
    // Row 54 is a well-formed image whose restore point is hostile, so even its folder must not
    // get an image.xml.
    fs::create_directories(kimage / "ok");
    WriteFile(kimage / "ok" / "ok.ini", "[image]\r\nimageid=54\r\nrespointnum=1\r\n");
    ExecSql(sample.oldDb,
            "INSERT INTO tImageMgr(id, name, filename, userestorepointid) VALUES"
            "(51, '../outside', 'outside', 0), (52, '" + sample.driveRoot.string() + "/outside', 'outside', 0),"
            "(53, 'deep', '../outside/outside', 0), (54, 'ok', 'ok', 1), (55, '" + longName + "', 'x', 0),"
            "(56, '..', '..', 0);"
            "INSERT INTO tImageRestorePoint(id, imageid, filename, name) VALUES(1, 54, '../../outside/outside_1', 'p');");
    // Snapshot taken before the run, so a changed, added or removed entry below `outside` fails
    // the comparison after it.
    const auto outsideBefore = Tree(sample.driveRoot / "outside");

    const RunOutcome run = Run();
    EXPECT_EQ(run.code, 1) << run.All();
    for (const char* problem : {"image name '../outside' has invalid character.",
                                "image file name '../outside/outside' has invalid character.",
                                "restore point file name '../../outside/outside_1' has invalid character.",
                                "image name '..' has invalid character."})
        EXPECT_TRUE(Contains(run.err, problem)) << problem << "\n" << run.All();
    EXPECT_TRUE(Contains(run.err, "image folder '" + (kimage / longName).string() + "' not found."));
    EXPECT_TRUE(Tree(sample.driveRoot / "outside") == outsideBefore);
    // No image.xml may appear at any place that the hostile names resolve to: the nested folder,
    // the valid folder, the outside folder or the drive root.
    EXPECT_FALSE(fs::exists(kimage / "deep" / "image.xml"));
    EXPECT_FALSE(fs::exists(kimage / "ok" / "image.xml"));
    EXPECT_FALSE(fs::exists(sample.driveRoot / "outside" / "image.xml"));
    EXPECT_FALSE(fs::exists(sample.driveRoot / "image.xml"));
}

// Each case rewrites the same image.ini; ReadProfileValue decides whether the key is present, and
// only then is the IniFile section's ReadString compared, so "-" means both readers agree on
// nothing found.
TEST(IniShapes, ReadsEveryShape) {
    // Raw non-UTF-8 bytes for the section, key and value, used alone and mixed with UTF-8 lines in
    // the cases.
    const std::string gbkSection = "\xCD\xF8\xB0\xC9", gbkKey = "\xC3\xFB", gbkValue = "\xD6\xB5";  // 网吧 名 值
    // Worked cases: "[IMAGE]" is the same section as "[image]" and the first one wins, so its
    // respointnum is never seen and the expected value is "-"; a 100000-digit value comes back as
    // 259 digits; the NUL case passes its length, 19, so the NUL and the 'x' really reach the
    // file, and the value still reads as "3".
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring section, key;
        std::wstring value;  // ReadString; "-" when missing
    } cases[] = {
        {"BOM and CR LF", "\xEF\xBB\xBF[image]\r\nimageid=3\r\n", L"image", L"imageid", L"3"},
        {"LF", "[image]\nimageid=3\n", L"image", L"imageid", L"3"},
        {"no line end at all", "[image]\nimageid=3", L"image", L"imageid", L"3"},
        {"GBK names and value", "[" + gbkSection + "]\r\n" + gbkKey + "=" + gbkValue + "\r\n", L"网吧", L"名", L"值"},
        {"UTF-8 names and value", "[网吧]\r\n名=值\r\n", L"网吧", L"名", L"值"},
        {"UTF-8 and GBK lines mixed", "[网吧]\r\n" + gbkKey + "=" + gbkValue + "\r\n", L"网吧", L"名", L"值"},
        {"duplicate section: the first wins", "[image]\nimageid=3\n[IMAGE]\nimageid=4\nrespointnum=2\n", L"image",
         L"respointnum", L"-"},
        {"duplicate key: the first wins", "[image]\nimageid=3\nImageId=4\n", L"image", L"imageid", L"3"},
        {"blanks and quotes", "[ image ]\n  imageid =  \"3\"  \n", L"image", L"imageid", L"3"},
        {"over-long line before the key", "[image]\n;" + std::string(1 << 20, 'c') + "\nimageid=3\n", L"image",
         L"imageid", L"3"},
        {"over-long value is cut to 259", "[image]\nimageid=" + std::string(100000, '7') + "\n", L"image", L"imageid",
         std::wstring(259, L'7')},
        {"invalid bytes in another line", "[image]\n\xFF\xFE\x80=\x81\nimageid=3\n", L"image", L"imageid", L"3"},
        {"NUL byte in a value", std::string("[image]\nimageid=3\0x\n", 19), L"image", L"imageid", L"3"},
        {"section never closed", "[image\nimageid=3\n", L"image", L"imageid", L"-"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        // One path for all cases: each WriteFile replaces the previous case's bytes.
        const fs::path file = dir / "image.ini";
        WriteFile(file, c.bytes);
        const auto section = images::IniFile(file).GetSection(c.section);
        const auto value = platform::ReadProfileValue(file, c.section, c.key);
        EXPECT_EQ(value ? section->ReadString(c.key) : L"-", c.value) << c.what;
    }
}

// WriteInt must change only the line or section it needs and keep the BOM, CR LF or LF line ends,
// blank lines, other sections and non-UTF-8 bytes as they were.
TEST(IniShapes, WriteKeepsEveryOtherByte) {
    // A key=value line in non-UTF-8 bytes that must come through the write unchanged.
    const std::string gbkLine = "\xC3\xFB=\xD6\xB5";
    struct Case {
        const char* what;
        std::string before, after;
    } cases[] = {
        {"BOM, CR LF", "\xEF\xBB\xBF[kdiskless]\r\nenableloadmode=0\r\nx=1\r\n",
         "\xEF\xBB\xBF[kdiskless]\r\nenableloadmode=1\r\nx=1\r\n"},
        {"LF, key appended", "[kdiskless]\nx=1\n\n[other]\ny=2\n", "[kdiskless]\nx=1\nenableloadmode=1\n\n[other]\ny=2\n"},
        {"GBK file, section appended", "[a]\n" + gbkLine + "\n", "[a]\n" + gbkLine + "\n[kdiskless]\nenableloadmode=1\n"},
        {"duplicate sections: the first is edited", "[kdiskless]\nenableloadmode=0\n[kdiskless]\nenableloadmode=0\n",
         "[kdiskless]\nenableloadmode=1\n[kdiskless]\nenableloadmode=0\n"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        const fs::path file = dir / "config.ini";
        WriteFile(file, c.before);
        // ASSERT ends the test on a failed write, since the byte comparison would then say
        // nothing. In the "LF, key appended" case the new line goes after x=1 and before the blank
        // line that precedes [other].
        ASSERT_TRUE(images::IniFile(file).GetSection(L"kdiskless")->WriteInt(L"enableloadmode", 1)) << c.what;
        EXPECT_EQ(ReadFile(file), c.after) << c.what;
    }
}

using CommandLineValues = UnattendedFixture;

// The whole sample is rewritten below a folder whose name holds spaces, both quote kinds, a dollar
// sign and non-ASCII text; reassigning `sample` makes Run pass these paths.
TEST_F(CommandLineValues, PathsWithSpacesQuotesAndChineseConvert) {
    // `fresh` must outlive the run, because `sample` points into it.
    testsupport::TempDir fresh;
    sample = sample::WriteSampleInstallation(fresh.path() / "网吧 数据 'single' \"double\" $x", 1, false);
    const RunOutcome run = Run();
    EXPECT_EQ(run.code, 0) << run.All() << run.log;
    EXPECT_FALSE(BackupArchives(sample.configFolder).empty());
}

// Each unusable -source value must end the run with code 2, not the 1 of a failed conversion, and
// appear in the error text as given.
TEST_F(CommandLineValues, UnusableSourceValuesAreNamed) {
    const std::wstring source = text::PathToWide(sample.oldDb);
    struct Case {
        const char* what;
        std::wstring value;
    } cases[] = {
        {"quoted", L"\"" + source + L"\""},
        {"missing file with spaces", source + L" copy"},
        {"empty", L""},
    };
    for (const Case& c : cases) {
        // RunWith is used because Run would replace an empty source with the sample database;
        // there is also no -drive option here.
        const RunOutcome run = RunWith({L"-unattended", L"-source=" + c.value,
                                        L"-services=" + text::PathToWide(sample.serviceTable)});
        EXPECT_EQ(run.code, 2) << c.what << "\n" << run.All();
        // For the empty value this check always passes, so that case checks only the exit code.
        EXPECT_TRUE(Contains(run.err, text::WideToUtf8(c.value))) << c.what << "\n" << run.All();
    }
}

}  // namespace
}  // namespace reliability
