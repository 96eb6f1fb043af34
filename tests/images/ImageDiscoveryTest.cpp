/*
 * Drives vxImageProc, which finds the image drive and image root from an old game15.db plus an
 * optional config.ini, then loads the image folders listed there. The fixture maps drive K to a
 * temporary folder through DriveMap and fixes the computer name and local IPv4 addresses through
 * platform test hooks. The tests then fill tDiskMgr, tIpMgr, tImageMgr and tImageRestorePoint with
 * SQL. The call order under test is GetImageDisk, used by FindImagePath, which sets ImageRoot, and
 * then LoadKimage, which fills Images. Outcomes are checked through return values and through log
 * lines captured by LogCapture.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <filesystem>
#include <string>

#include "images/vxImageProc.h"
#include "platform/DriveMap.h"
#include "platform/NetworkInfo.h"
#include "sqlite/CppSQLite3DB.h"
#include "tests/images/ImageFixtures.h"
#include "tests/support/TempDir.h"

using images::vxImageProc;
using imagetest::LogCapture;
using imagetest::Utf8;
using imagetest::WriteIni;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// inet_addr gives the address in network byte order, the same form the addresses given to the test
// hook use.
std::uint32_t Address(const char* dotted) { return ::inet_addr(dotted); }

// The search resumes one character past each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// An old data folder with game15.db, and drive K mapped to a folder of the test.
class ImageDiscovery : public testing::Test {
protected:
    // Fixes the computer name and the local addresses so that matching by name or address does not
    // depend on the machine running the test.
    void SetUp() override {
        fs::create_directories(oldFolder);
        fs::create_directories(drive);
        drives.Set(L'K', drive);
        platform::SetComputerNameForTesting(L"NETBAR-SRV");
        platform::SetLocalIpv4AddressesForTesting(std::vector<std::uint32_t>{Address("192.168.0.1")});
        Exec("CREATE TABLE tDiskMgr (id INTEGER PRIMARY KEY, server TEXT, diskdriver INTEGER, disktype INTEGER);"
             "CREATE TABLE tIpMgr (id INTEGER PRIMARY KEY, server TEXT, ip INTEGER);");
    }
    // Passing std::nullopt clears the test overrides so that later tests see the real values
    // again.
    void TearDown() override {
        platform::SetComputerNameForTesting(std::nullopt);
        platform::SetLocalIpv4AddressesForTesting(std::nullopt);
    }

    // Opens a new connection for each call, so the changes are in the file before vxImageProc
    // opens it.
    void Exec(const std::string& sql) {
        sqlite::CppSQLite3DB db;
        db.open(Utf8(oldFolder / "game15.db").c_str());
        db.exec(sql.c_str());
    }

    // The column names are in mixed case on purpose; LoadsSoundImagesAndReportsTheRest checks that
    // the row maps still use lower-case keys.
    void CreateImageTables() {
        Exec("CREATE TABLE tImageMgr (ID INTEGER, Name TEXT, FileName TEXT, UseRestorePointId INTEGER, Memo TEXT);"
             "CREATE TABLE tImageRestorePoint (Id INTEGER, ImageId INTEGER, NAME TEXT, FileName TEXT);");
    }

    TempDir dir;
    fs::path oldFolder = dir / "old" / "config";
    fs::path drive = dir / "drive-k";
    fs::path kimage = drive / "kimage";
    platform::DriveMap drives;
};

}  // namespace

TEST_F(ImageDiscovery, LocalAddressesLeaveOutUnusableOnes) {
    platform::SetLocalIpv4AddressesForTesting(std::vector<std::uint32_t>{
        Address("0.0.0.0"), Address("127.0.0.1"), Address("10.0.0.5"), Address("255.255.255.255"),
        Address("192.168.0.1"), Address("10.0.0.5")});
    EXPECT_EQ(vxImageProc::GetLocalAddresses(), (std::set<std::uint32_t>{Address("10.0.0.5"), Address("192.168.0.1")}));
}

TEST_F(ImageDiscovery, DriveLetterByAddressOrComputerName) {
    // MASTER is found through its address, NETBAR-SRV through the computer name.
    Exec("INSERT INTO tDiskMgr (server, diskdriver, disktype) VALUES ('master', 100, 3), ('MASTER', 69, 1),"
         " ('netbar-srv', 107, 3), ('netbar-srv', 70, 2), ('loop', 76, 3);"
         "INSERT INTO tIpMgr (server, ip) VALUES ('Master', 16820416), ('loop', 16777343);");
    struct Case {
        const char* config;  // old config.ini, or nullptr for none
        wchar_t letter;
    } cases[] = {
        {nullptr, L'K'},
        {"[other]\r\nserverip=192.168.0.1\r\n", L'K'},
        {"[config]\r\nserverip=\r\n", L'K'},
        {"[CONFIG]\r\nServerIP=192.168.0.1\r\n", L'D'},
        {"[config]\r\nserverip=192.168.0.2\r\n", L'K'},
        {"[config]\r\nserverip=127.0.0.1\r\n", L'K'},
        {"[config]\r\nserverip=255.255.255.255\r\n", L'K'},
        {"[config]\r\nserverip=not an address\r\n", L'K'},
    };
    // config.ini is removed on every pass so that one case's file never reaches the next case.
    for (const Case& c : cases) {
        fs::remove(oldFolder / "config.ini");
        if (c.config) WriteFile(oldFolder / "config.ini", c.config);
        vxImageProc proc(oldFolder / "game15.db", drives);
        EXPECT_EQ(proc.GetImageDisk(), c.letter) << (c.config ? c.config : "no config.ini");
    }
}

// Rows for another server, or with disktype 1, count as no match and report character '0'. An
// out-of-range diskdriver is logged as the byte it produces. A missing table goes through the
// exception path. Every case also logs the request to import images by hand and leaves ImageRoot
// empty.
TEST_F(ImageDiscovery, NoUsableDriveIsReported) {
    struct Case {
        const char* rows;
        std::string logged;
    } cases[] = {
        {"", "[error] query image disk failed, invalid disk character: '0'."},
        {"INSERT INTO tDiskMgr (server, diskdriver, disktype) VALUES ('other', 107, 3), ('netbar-srv', 107, 1);",
         "[error] query image disk failed, invalid disk character: '0'."},
        {"INSERT INTO tDiskMgr (server, diskdriver, disktype) VALUES ('netbar-srv', 228, 3);",
         "[error] query image disk failed, invalid disk character: '\xC3\xA4'."},
        {"DROP TABLE tDiskMgr;", "[warning] vxImageProc::GetImageDisk exception: '"},
    };
    for (const Case& c : cases) {
        Exec(std::string("DELETE FROM tDiskMgr;") + c.rows);
        LogCapture log;
        vxImageProc proc(oldFolder, drives);
        EXPECT_FALSE(proc.FindImagePath()) << c.rows;
        std::string text = log.Text();
        EXPECT_NE(text.find(c.logged), std::string::npos) << c.rows << "\n" << text;
        EXPECT_NE(text.find("[warning] manually import images in Tarvolt Console after data migration, please."),
                  std::string::npos)
            << c.rows;
        EXPECT_TRUE(proc.ImageRoot().empty()) << c.rows;
        // The table is created again after the DROP case so that the DELETE at the start of any
        // later case still works.
        if (std::string(c.rows).find("DROP") != std::string::npos)
            Exec("CREATE TABLE tDiskMgr (id INTEGER PRIMARY KEY, server TEXT, diskdriver INTEGER, disktype INTEGER);");
    }
}

// ImageRoot is set to kimage on the mapped drive even when that folder is missing; FindImagePath
// returns true only once the folder exists.
TEST_F(ImageDiscovery, ImageRootOnTheMappedDrive) {
    Exec("INSERT INTO tDiskMgr (server, diskdriver, disktype) VALUES ('NetBar-Srv', 107, 3);");
    {
        LogCapture log;
        vxImageProc proc(oldFolder, drives);
        EXPECT_FALSE(proc.FindImagePath());
        EXPECT_EQ(proc.ImageRoot(), kimage);
        std::string text = log.Text();
        EXPECT_NE(text.find("[info] this computer name is: NETBAR-SRV"), std::string::npos) << text;
        EXPECT_NE(text.find("[warning] image path not found: '" + Utf8(kimage) + "'."), std::string::npos) << text;
    }
    fs::create_directories(kimage);
    LogCapture log;
    vxImageProc proc(oldFolder, drives);
    EXPECT_TRUE(proc.FindImagePath());
    EXPECT_NE(log.Text().find("[info] use '" + Utf8(kimage) + "' as image path."), std::string::npos);
}

// Seven rows cover each outcome. win7 and 游戏 load; gone has no folder; ids 0 and NULL are
// rejected; bad.1 has an invalid character; done already has image.xml. LoadKimage returns false
// here even though two images load.
TEST_F(ImageDiscovery, LoadsSoundImagesAndReportsTheRest) {
    Exec("INSERT INTO tDiskMgr (server, diskdriver, disktype) VALUES ('netbar-srv', 107, 3);");
    CreateImageTables();
    Exec("INSERT INTO tImageMgr VALUES (1, 'win7', 'win7', 9, NULL), (2, 'gone', 'gone', 0, NULL),"
         " (0, 'zero', 'zero', 0, NULL), (NULL, 'nullid', 'nullid', 0, NULL), (4, 'bad.1', 'bad', 0, NULL),"
         " (5, 'done', 'done', 0, NULL), (6, '游戏', '游戏', 2, '说明');"
         "INSERT INTO tImageRestorePoint VALUES (3, 1, 'a', 'win7_3'), (9, 1, 'b', 'win7_9'), (2, 6, '初始', 'g_2'),"
         " (7, 2, 'x', 'gone_7');");
    WriteIni(kimage / "win7" / "win7.ini", 1, 2);
    for (const char* folder : {"zero", "nullid"}) fs::create_directories(kimage / folder);
    WriteIni(kimage / "bad.1" / "bad.ini", 4, 0);
    WriteIni(kimage / "done" / "done.ini", 5, 0);
    WriteFile(kimage / "done" / "image.xml", "<imageinfo />\n");
    WriteIni(kimage / "游戏" / "游戏.ini", 6, 1);

    LogCapture log;
    vxImageProc proc(oldFolder, drives);
    ASSERT_TRUE(proc.FindImagePath());
    EXPECT_FALSE(proc.LoadKimage());
    ASSERT_EQ(proc.Images().size(), 2u);
    EXPECT_EQ(proc.Images()[0]->Folder(), kimage / "win7");
    EXPECT_EQ(proc.Images()[1]->Folder(), kimage / "游戏");
    // Column names reach the row maps in lower case, whatever the table says.
    EXPECT_EQ(proc.Images()[0]->Row().count(L"userestorepointid"), 1u);
    ASSERT_EQ(proc.Images()[0]->RestorePointRows().size(), 2u);
    EXPECT_EQ(proc.Images()[0]->RestorePointRows()[1].at(L"imageid"), L"1");
    EXPECT_EQ(proc.Images()[1]->Info()->memo, L"说明");
    EXPECT_EQ(proc.Images()[1]->Info()->configs[0]->restorePoints[0]->name, L"初始");

    const std::string text = log.Text();
    for (const std::string& line : std::vector<std::string>{
             "[info] load images in " + Utf8(kimage) + " ...",
             "[error] image folder '" + Utf8(kimage / "gone") + "' not found.",
             "[error] image id '0' is not valid.",
             "[error] load image folder[" + Utf8(kimage / "bad.1") +
                 "] failed, vxImageProc::LoadFolder exception: image name 'bad.1' has invalid character..",
             "[warning] image config '" + Utf8(kimage / "done" / "image.xml") + "' already exists.",
             "[info] 2 images loaded.",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // The NULL id is reported as '0' just like the zero id, which is why the count is two.
    EXPECT_EQ(Count(text, "image id '0' is not valid."), 2u) << "the zero and the NULL id";
    // The already converted image gets only its "already exists" warning, not the request to
    // import by hand.
    EXPECT_EQ(Count(text, "manually import images"), 1u) << "only the invalid image, not the converted one\n" << text;
}

// With tImageRestorePoint missing, the query throws; LoadKimage logs the exception, keeps no image
// and never logs the "images loaded" summary.
TEST_F(ImageDiscovery, DatabaseErrorStopsLoading) {
    Exec("INSERT INTO tDiskMgr (server, diskdriver, disktype) VALUES ('netbar-srv', 107, 3);"
         "CREATE TABLE tImageMgr (id INTEGER, name TEXT, filename TEXT, userestorepointid INTEGER);"
         "INSERT INTO tImageMgr VALUES (1, 'win7', 'win7', 0);");
    WriteIni(kimage / "win7" / "win7.ini", 1, 0);
    LogCapture log;
    vxImageProc proc(oldFolder, drives);
    ASSERT_TRUE(proc.FindImagePath());
    EXPECT_FALSE(proc.LoadKimage()) << "tImageRestorePoint is missing";
    EXPECT_TRUE(proc.Images().empty());
    const std::string text = log.Text();
    EXPECT_NE(text.find("[error] vxImageProc::LoadKimage exception: '"), std::string::npos) << text;
    EXPECT_EQ(text.find("images loaded."), std::string::npos) << text;
}

// One name climbs out of kimage with "..", the other is an absolute path to the same outside
// folder. Both must be rejected before any file there is touched.
TEST_F(ImageDiscovery, NamesThatLeaveTheImageRootAreRejected) {
    Exec("INSERT INTO tDiskMgr (server, diskdriver, disktype) VALUES ('netbar-srv', 107, 3);");
    CreateImageTables();
    // Image folders that exist, but outside kimage: through "..", and by an absolute name.
    const fs::path outside = dir / "outside";
    WriteIni(outside / "win7.ini", 1, 1);
    WriteFile(outside / "outside_3.rpd", "");
    WriteFile(outside / "outside_3.rpi", "");
    Exec("INSERT INTO tImageMgr VALUES (1, '../../outside', 'win7', 0, NULL), (1, '" + Utf8(outside) +
         "', 'win7', 0, NULL);"
         "INSERT INTO tImageRestorePoint VALUES (3, 1, 'a', 'x');");
    fs::create_directories(kimage);
    // The entry count is taken before loading, so the later comparison shows that nothing was
    // added to or removed from the outside folder.
    const auto files = std::distance(fs::directory_iterator(outside), fs::directory_iterator());

    vxImageProc proc(oldFolder, drives);
    ASSERT_TRUE(proc.FindImagePath());
    EXPECT_FALSE(proc.LoadKimage());
    EXPECT_TRUE(proc.Images().empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), files);
    EXPECT_TRUE(fs::exists(outside / "win7.ini"));
    EXPECT_TRUE(fs::exists(outside / "outside_3.rpd"));
    EXPECT_FALSE(fs::exists(outside / "image.xml"));
}
