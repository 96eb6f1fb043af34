/*
 * Tests how Game15DBPath and Game18DBPath turn a path the user chose into a data folder, and which
 * files they record. Each table-driven case builds real files and folders under a fresh TempDir
 * and builds the location from a path relative to that root. It then compares Folder() as UTF-8
 * text and IsValid() with the expected values. For the old layout game15.db decides the folder;
 * for the 2018 layout the folder is config and must hold all five required databases.
 */
#include "datapaths/GameDBPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace {

namespace fs = std::filesystem;
using datapaths::Game15DBPath;
using datapaths::Game18DBPath;
using testsupport::TempDir;
using testsupport::WriteFile;

// The databases a 2018 config folder must hold; one test removes each in turn.
const std::vector<std::string> kNewRequired = {"ksafe.db", "vxdiskless.db", "vxgamemgr.db", "vxpudisk.db",
                                               "vxservice.db"};

void WriteNewDatabases(const fs::path& folder) {
    // Only existence as a regular file matters, not the contents.
    for (const std::string& name : kNewRequired) WriteFile(folder / name, "db");
}

// Folders are compared as UTF-8 text, so failure output shows them readably, including the Chinese
// name.
std::string Show(const fs::path& path) { return text::PathToUtf8(path); }

// Each case lays out real folders below a temporary root and names the chosen path.
struct OldCase {
    const char* what;
    std::vector<std::string> files;   // relative to the root
    std::vector<std::string> folders;  // extra empty folders
    std::string chosen;                // relative to the root
    std::string folder;                // expected folder, relative to the root
    bool valid;
};

// A file picks its parent folder. A folder without game15.db moves into config only when config
// holds it, and the folder itself wins when both do. Only lower-case config is tried, and an
// invalid path keeps the form it was given.
TEST(Game15DBPathTest, ResolvesTheFolderFromTheChosenPath) {
    const std::vector<OldCase> cases = {
        {"the database file itself", {"old/game15.db"}, {}, "old/game15.db", "old", true},
        {"the folder holding it", {"old/game15.db"}, {}, "old", "old", true},
        {"the folder above config", {"old/config/game15.db"}, {}, "old", "old/config", true},
        {"another file in the folder", {"old/game15.db", "old/readme.txt"}, {}, "old/readme.txt", "old", true},
        {"the folder itself wins over config", {"old/game15.db", "old/config/game15.db"}, {}, "old", "old", true},
        {"config with a trailing separator and no database", {}, {"old/config"}, "old/config/", "old/config/",
         false},
        {"a CONFIG folder is not extended", {"old/CONFIG/config/game15.db"}, {}, "old/CONFIG", "old/CONFIG",
         false},
        {"no database anywhere", {"old/other.db"}, {}, "old", "old", false},
        {"a path that does not exist", {}, {}, "missing/game15.db", "missing/game15.db", false},
        {"a folder with a Chinese name", {"旧版/config/game15.db"}, {}, "旧版", "旧版/config", true},
    };
    for (const OldCase& c : cases) {
        TempDir root;
        for (const std::string& file : c.files) WriteFile(root.path() / fs::path(file), "db");
        for (const std::string& folder : c.folders) fs::create_directories(root.path() / fs::path(folder));

        Game15DBPath location(root.path() / fs::path(c.chosen));

        EXPECT_EQ(Show(location.Folder()), Show(root.path() / fs::path(c.folder))) << c.what;
        EXPECT_EQ(location.IsValid(), c.valid) << c.what;
        // Game15Db is only compared when the location is valid.
        if (c.valid) {
            EXPECT_EQ(location.Game15Db(), root.path() / fs::path(c.folder) / "game15.db") << c.what;
        }
    }
}

TEST(Game15DBPathTest, RecordsMissingOptionalFilesAndCanonicalPaths) {
    TempDir root;
    WriteFile(root / "old/game15.db", "db");
    fs::create_directories(root / "old/sub");

    Game15DBPath location(root / "old/sub/..");

    EXPECT_TRUE(location.IsValid());
    // The folder keeps the form it was given; the recorded files are canonical.
    EXPECT_EQ(location.Game15Db(), root / "old/game15.db");
    // config.ini, icon15.db and ksafe.db are recorded although absent, making four entries with
    // game15.db. Keys match case-sensitively, so other spellings and unknown names give an empty
    // path.
    for (const wchar_t* name : {L"config.ini", L"icon15.db", L"ksafe.db"}) {
        EXPECT_EQ(location.FilePath(name), root / "old" / text::WideToPath(name)) << text::WideToUtf8(name);
    }
    EXPECT_EQ(location.Files().size(), 4u);
    EXPECT_TRUE(location.FilePath(L"Game15.db").empty());
    EXPECT_TRUE(location.FilePath(L"GAME15.DB").empty());
    EXPECT_TRUE(location.FilePath(L"vxservice.db").empty());
}

// The root, an empty path and root-dot are invalid for both kinds of location.
TEST(Game15DBPathTest, ShortPathsAreInvalid) {
    for (const char* path : {"/", "", "/."}) {
        EXPECT_FALSE(Game15DBPath(path).IsValid()) << path;
        EXPECT_FALSE(Game18DBPath(path).IsValid()) << path;
    }
}

TEST(Game15DBPathTest, AFolderBeyondTheCanonicalLengthStillRecordsItsFiles) {
    TempDir root;
    fs::path deep = root.path();
    while (text::PathToWide(deep).size() < 300) deep /= std::string(40, 'd');
    WriteFile(deep / "game15.db", "db");

    Game15DBPath location(deep);

    EXPECT_TRUE(location.IsValid()) << Show(deep);
    EXPECT_EQ(location.Game15Db(), deep / "game15.db");
    EXPECT_EQ(location.ConfigIni(), deep / "config.ini");
}

// IsValid looks at the disk on each call, so removing the folder after construction turns it
// false.
TEST(Game15DBPathTest, ValidityFollowsTheFolderOnDisk) {
    TempDir root;
    WriteFile(root / "old/game15.db", "db");
    Game15DBPath location(root / "old");
    ASSERT_TRUE(location.IsValid());

    fs::remove_all(root / "old");

    EXPECT_FALSE(location.IsValid());
}

struct NewCase {
    const char* what;
    std::string databases;  // folder that receives the five databases, relative to the root
    std::vector<std::string> folders;
    std::string chosen;
    std::string folder;
    bool valid;
};

// The server folder, the program in it and the config folder, with or without a trailing
// separator, all resolve to config. An upper-case CONFIG given directly is used. Databases outside
// a config folder, or an empty config folder, give an invalid location.
TEST(Game18DBPathTest, AlwaysUsesAFolderNamedConfig) {
    const std::vector<NewCase> cases = {
        {"the server folder", "srv/config", {}, "srv", "srv/config", true},
        {"the server program", "srv/config", {}, "srv/vxserver64", "srv/config", true},
        {"the config folder itself", "srv/config", {}, "srv/config", "srv/config", true},
        {"config with a trailing separator", "srv/config", {}, "srv/config/", "srv/config", true},
        {"an upper-case CONFIG folder", "srv/CONFIG", {}, "srv/CONFIG", "srv/CONFIG", true},
        {"databases beside the program but no config folder", "srv", {}, "srv", "srv", false},
        {"an empty config folder", "other", {"srv/config"}, "srv", "srv/config", false},
        {"a path that does not exist", "srv/config", {}, "nowhere", "nowhere", false},
    };
    for (const NewCase& c : cases) {
        TempDir root;
        WriteNewDatabases(root.path() / fs::path(c.databases));
        // The program exists in every case, so choosing it can resolve to its folder.
        WriteFile(root / "srv/vxserver64", "#!/bin/sh\n");
        for (const std::string& folder : c.folders) fs::create_directories(root.path() / fs::path(folder));

        Game18DBPath location(root.path() / fs::path(c.chosen));

        EXPECT_EQ(Show(location.Folder()), Show(root.path() / fs::path(c.folder))) << c.what;
        EXPECT_EQ(location.IsValid(), c.valid) << c.what;
    }
}

// Optional files and the client icon folder are recorded whether present or not, eight entries in
// all.
TEST(Game18DBPathTest, RecordsEveryFileAndTheClientIconFolder) {
    TempDir root;
    WriteNewDatabases(root / "srv/config");

    Game18DBPath location(root / "srv");

    ASSERT_TRUE(location.IsValid());
    fs::path config = root / "srv/config";
    EXPECT_EQ(location.VxDisklessDb(), config / "vxdiskless.db");
    EXPECT_EQ(location.VxGameMgrDb(), config / "vxgamemgr.db");
    EXPECT_EQ(location.VxPuDiskDb(), config / "vxpudisk.db");
    EXPECT_EQ(location.VxServiceDb(), config / "vxservice.db");
    EXPECT_EQ(location.FilePath(L"ksafe.db"), config / "ksafe.db");
    // Optional entries are recorded although nothing is there.
    EXPECT_EQ(location.ConfigIni(), config / "config.ini");
    EXPECT_EQ(location.FilePath(L"extrapp.db"), config / "extrapp.db");
    EXPECT_EQ(location.FilePath(L"..\\client\\local_icon"), root / "srv/client/local_icon");
    EXPECT_EQ(location.LocalIconFolder(), root / "srv/client/local_icon");
    // The key starting with '..' sorts before every name that starts with a letter.
    EXPECT_EQ(location.Files().begin()->first, L"..\\client\\local_icon");
    EXPECT_EQ(location.Files().size(), 8u);
}

// Each missing database alone makes the location invalid, while the other four keep their paths.
TEST(Game18DBPathTest, AnyMissingRequiredDatabaseInvalidatesButTheOthersAreRecorded) {
    for (const std::string& missing : kNewRequired) {
        TempDir root;
        WriteNewDatabases(root / "srv/config");
        fs::remove(root / "srv/config" / missing);

        Game18DBPath location(root / "srv");

        EXPECT_FALSE(location.IsValid()) << missing;
        for (const std::string& name : kNewRequired) {
            std::wstring key = text::PathToWide(name);
            if (name == missing) {
                EXPECT_TRUE(location.FilePath(key).empty()) << missing;
            } else {
                EXPECT_EQ(location.FilePath(key), root / "srv/config" / name) << missing << " / " << name;
            }
        }
    }
}

// A directory under a database's name does not count, so existence alone is not enough.
TEST(Game18DBPathTest, AFolderInPlaceOfADatabaseIsNotAFile) {
    TempDir root;
    WriteNewDatabases(root / "srv/config");
    fs::remove(root / "srv/config/vxpudisk.db");
    fs::create_directories(root / "srv/config/vxpudisk.db");

    EXPECT_FALSE(Game18DBPath(root / "srv").IsValid());
}

}  // namespace
