/*
 * Writes a complete pair of old and new installations below a directory and returns the record of
 * its paths. Layout fixes every path first, because each writer reads its target paths from that
 * record. The folders are then created, followed by the old databases and files, the new databases
 * and files, the service table, and finally the images. WriteGame15 and WriteIcon15 receive the
 * record by non-const reference; the other writers only read it. WriteSampleImages runs after
 * WriteGame15 because it adds its tables to the same game15.db file.
 */
#include "tools/sample/SampleInstallation.h"

#include <fmt/format.h>

#include <fstream>
#include <system_error>

#include "platform/NetworkInfo.h"
#include "text/Encoding.h"
#include "text/PathText.h"
#include "tools/sample/SampleData.h"
#include "tools/sample/SampleImages.h"

namespace sample {
namespace fs = std::filesystem;

namespace {

// The stream is checked after close, so a failure during either write or close raises
// filesystem_error.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw fs::filesystem_error("cannot write sample file", file,
                                   std::make_error_code(std::errc::io_error));
    }
}

// Sets paths only. The counts stay 0, and the server name is the computer name in UTF-8.
SampleInstallation Layout(const fs::path& dir, int scale) {
    SampleInstallation s;
    s.root = dir;
    s.scale = scale;
    s.oldProduct = dir / "tarvolt15";
    s.oldData = s.oldProduct / "config";
    s.oldDb = s.oldData / "game15.db";
    s.oldIconDb = s.oldData / "icon15.db";
    s.oldSecurityDb = s.oldData / "ksafe.db";
    s.oldConfigIni = s.oldData / "config.ini";
    s.oldEffects = s.oldProduct / "geffect";
    s.serverFolder = dir / "tarvolt18" / "server";
    s.serverProgram = s.serverFolder / "vxserver64";
    s.configFolder = s.serverFolder / "config";
    s.clientFolder = s.serverFolder / "client";
    s.serviceTable = dir / "services.ini";
    s.driveRoot = dir / "drive-k";
    s.driveLetter = L'K';
    s.serverName = text::WideToUtf8(platform::ComputerName());
    // An empty computer name falls back to a fixed name, so the main server row always has a name.
    if (s.serverName.empty()) s.serverName = "NETBAR-SVR";
    return s;
}

void WriteOldFiles(const SampleInstallation& s) {
    // The old console wrote its INI in code page 936.
    WriteBytes(s.oldConfigIni, "[config]\r\nserverip=192.168.1.250\r\nnetbarname=" + Gbk(L"星际网咖") +
                                   "\r\nversion=1.5.2.1130\r\n\r\n[vdisk]\r\nenableloadmode=2\r\ncachemode=1\r\n");
    // A fixed seed gives the same bytes on every run. The three Bytes calls and the two IconBytes
    // calls share this engine, so reordering them changes every output.
    Rng rng(1500);
    for (int gid : {1000, 1007, 1014}) {
        WriteBytes(s.oldEffects / std::to_string(gid) / "effect.dat", rng.Bytes(512));
    }
    WriteBytes(s.oldEffects / "readme.txt", "game effect files\r\n");
    // A Chinese file name with UTF-8 content, next to the plain ASCII readme.
    WriteBytes(s.oldEffects / text::WideToPath(L"说明.txt"), Utf8(L"游戏特效\r\n"));
    WriteBytes(s.oldProduct / "icons" / "a.ico", IconBytes(rng, 1150));
    WriteBytes(s.oldProduct / "icons" / "web.ico", IconBytes(rng, 420));
}

void WriteNewFiles(const SampleInstallation& s) {
    // The programs are shell scripts; the execute bits are added so they can actually be run.
    for (const char* program : {"vxserver64", "vxgamemgr64", "vxdiskless64"}) {
        fs::path file = s.serverFolder / program;
        WriteBytes(file, "#!/bin/sh\n# stand-in for the 2018 server program\nexit 0\n");
        fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add);
    }
    WriteBytes(s.configFolder / "config.ini",
               "[kservice]\r\nport=9527\r\nversion=2018.11.5\r\n\r\n[kdiskless]\r\nenableloadmode=0\r\n"
               "bootport=69\r\n");
    Rng rng(1800);
    // Game icons that the new version already has; shortcuts for these games keep them.
    for (int gid : {1000, 1007}) {
        WriteBytes(s.clientFolder / "local_icon" / fmt::format("{}.ico", gid), IconBytes(rng, 600));
    }
    WriteBytes(s.clientFolder / "gameicon" / "classicon" / "t3.ico", IconBytes(rng, 300));
    WriteBytes(s.clientFolder / "shortcut_icon" / "default" / "default.ico", IconBytes(rng, 300));
}

void WriteServiceTable(const SampleInstallation& s) {
    std::string table;
    for (const char* service : {"vxserver64", "vxgamemgr64", "vxdiskless64"}) {
        // Each section reads, for example, [vxserver64], then
        // binpath="DIR/tarvolt18/server/vxserver64" -service, then state=running, followed by a
        // blank line.
        table += fmt::format("[{}]\nbinpath=\"{}\" -service\nstate=running\n\n", service,
                             text::PathToUtf8(s.serverFolder / service));
    }
    WriteBytes(s.serviceTable, table);
}

}  // namespace

SampleInstallation WriteSampleInstallation(const fs::path& dir, int scale, bool withInvalidImage) {
    SampleInstallation installation = Layout(dir, scale < 1 ? 1 : scale);
    // SQLite does not create missing folders, so the data folders must exist before the database
    // writers open their files.
    fs::create_directories(installation.oldData);
    fs::create_directories(installation.configFolder);
    fs::create_directories(installation.driveRoot);

    WriteGame15(installation);
    WriteIcon15(installation);
    WriteOldSecurity(installation);
    WriteOldFiles(installation);
    WriteNewDatabases(installation);
    WriteNewFiles(installation);
    WriteServiceTable(installation);
    WriteSampleImages(installation.driveRoot, installation.oldDb, installation.scale, withInvalidImage);
    return installation;
}

std::wstring DriveOption(const SampleInstallation& installation) {
    // Example: letter K and root /tmp/x/drive-k give "-drive=K:/tmp/x/drive-k"; no separator is
    // inserted after the colon.
    return L"-drive=" + std::wstring(1, installation.driveLetter) + L":" + text::PathToWide(installation.driveRoot);
}

}  // namespace sample
