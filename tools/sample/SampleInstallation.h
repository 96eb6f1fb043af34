// Sample Tarvolt installations for tests, trial runs and benchmarks.
//
// WriteSampleInstallation(dir, scale) writes, below `dir`:
//
//   tarvolt15/                      old product folder
//     config/                       old data folder
//       game15.db icon15.db ksafe.db config.ini
//     geffect/                      game effect files (copied by the conversion)
//     icons/                        custom shortcut icons ("icons\a.ico" in tShortcut)
//   tarvolt18/server/               2018 server folder (what the service table points at)
//     vxserver64 vxgamemgr64 vxdiskless64   stand-in program files
//     config/                       2018 data folder
//       vxservice.db vxgamemgr.db vxdiskless.db vxpudisk.db ksafe.db extrapp.db config.ini
//     client/local_icon/            a few game icons already there
//     client/gameicon/, client/shortcut_icon/default/
//   drive-k/                        the folder standing for drive K: (run with -drive=K:DIR)
//     kimage/...                    written by WriteSampleImages
//   services.ini                    service table (-services=FILE): vxserver64,
//                                   vxgamemgr64 and vxdiskless64, all running
//
// The old main server (tServer main=1) is named after this computer and has its image
// disk (tDiskMgr disktype 3) on drive K, so that the image discovery finds drive-k.
//
// The old data cover what the conversion decides on: options of every key set (with
// NULL and empty values), games that the game-list filter drops and games that need the
// fallback columns, clients in both fixed groups and in user groups, a main and a second
// server with disks of every disk type and caches, shortcuts of every type (with and
// without areas and class rows), boot tasks with every form of image list, security rules
// of every origin code. Text is a mix of UTF-8 and GBK (code page 936) Chinese. The new
// databases hold the tables that the conversion writes, with the renamed columns, some
// columns the old tables lack, keys that make REPLACE replace, and a few rows that a fresh
// 2018 installation ships with. The disk-image tables tImageMgr and tImageRestorePoint
// of game15.db are created by WriteSampleImages.
//
// `scale` (1 or more) multiplies the row counts: scale 1 is small enough for unit tests
// (about 40 games, 25 clients); scale 100 is a large netbar (thousands of games and
// clients). The output depends only on `dir`, `scale` and the computer name. Each
// database is written in one transaction. Existing files of the same names are replaced.
#pragma once

#include <filesystem>
#include <string>

namespace sample {

struct SampleInstallation {
    std::filesystem::path root;            // dir
    std::filesystem::path oldProduct;      // tarvolt15
    std::filesystem::path oldData;         // tarvolt15/config
    std::filesystem::path oldDb;           // .../game15.db
    std::filesystem::path oldIconDb;       // .../icon15.db
    std::filesystem::path oldSecurityDb;   // .../ksafe.db
    std::filesystem::path oldConfigIni;    // .../config.ini
    std::filesystem::path oldEffects;      // tarvolt15/geffect
    std::filesystem::path serverFolder;    // tarvolt18/server
    std::filesystem::path serverProgram;   // .../vxserver64
    std::filesystem::path configFolder;    // tarvolt18/server/config
    std::filesystem::path clientFolder;    // tarvolt18/server/client
    std::filesystem::path serviceTable;    // services.ini
    std::filesystem::path driveRoot;       // drive-k
    wchar_t driveLetter = L'K';
    std::string serverName;                // the old main server's name (UTF-8)
    int scale = 1;

    // Row counts of the scaled old tables, for checks and benchmarks.
    int games = 0;         // tGameList rows
    int copiedGames = 0;   // of those, rows the game-list filter keeps
    int clients = 0;       // tPcBaseInfo rows
    int userGroups = 0;    // tPcArea rows besides the two fixed groups
    int icons = 0;         // tIconList rows
};

// Writes a complete pair of installations below `dir` (created when missing). Raises
// CppSQLite3Exception or std::filesystem::filesystem_error on failure. scale < 1 counts as 1.
// `withInvalidImage`: include the image whose name the conversion refuses (tests want it; a
// demonstration of a clean run does not).
SampleInstallation WriteSampleInstallation(const std::filesystem::path& dir, int scale, bool withInvalidImage = true);

// The -drive option that maps the sample's image drive, e.g. "-drive=K:/tmp/x/drive-k".
std::wstring DriveOption(const SampleInstallation& installation);

}  // namespace sample
