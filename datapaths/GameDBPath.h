// Where the data files of one Tarvolt version lie.
//
// A location is built from one path (a file or a folder), works out the data folder from
// it, checks that the files it requires are there and records the canonical full path of
// every file it knows by the file's plain name. Nothing here opens a file except Backup.
// A location does not change after construction; it is shared by shared_ptr and its const
// members are safe to call from several threads.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace datapaths {

class GameDBPath {
public:
    using FileMap = std::map<std::wstring, std::filesystem::path>;
    using NameSet = std::set<std::wstring>;

    virtual ~GameDBPath() = default;
    GameDBPath(const GameDBPath&) = delete;
    GameDBPath& operator=(const GameDBPath&) = delete;

    // True while no check failed, the folder is at least 4 characters long and it exists
    // as a folder right now.
    bool IsValid() const;

    const std::filesystem::path& Folder() const { return folder_; }
    const FileMap& Files() const { return files_; }

    // The canonical path recorded for `name` (exact, case-sensitive), or an empty path.
    std::filesystem::path FilePath(std::wstring_view name) const;
    std::filesystem::path ConfigIni() const { return FilePath(L"config.ini"); }

    // Packs every recorded file that exists as a regular file into
    // "<folder name>-backup<run timestamp>.zip" inside the folder, replacing an archive of
    // that name. Reports through the run log. Returns true only when the archive is
    // complete; on any failure no archive is left behind, so that a partial archive is never
    // mistaken for a way back.
    bool Backup() const;

protected:
    // Sets valid and folder to their starting values; the derived constructor resolves.
    explicit GameDBPath(const std::filesystem::path& path);

    // Folder = the path when it is a folder, else its parent; unchanged when the path does
    // not exist or is shorter than 4 characters.
    virtual void SetFolder(const std::filesystem::path& path);

    // Records the required files (each must be a regular file, else the location becomes
    // invalid) and the optional ones (recorded whether they exist or not), in sorted order.
    virtual void LoadFiles(const NameSet& required, const NameSet& optional);

    bool valid_ = true;
    std::filesystem::path folder_;
    FileMap files_;
};

// The old version: the folder holding game15.db. The given path may be game15.db itself,
// its folder, or the folder above a "config" folder that holds it.
class Game15DBPath : public GameDBPath {
public:
    explicit Game15DBPath(const std::filesystem::path& path);

    std::filesystem::path Game15Db() const { return FilePath(L"game15.db"); }

protected:
    void SetFolder(const std::filesystem::path& path) override;
};

// The 2018 version: always a folder named "config", either the given folder itself or its
// "config" subfolder (the given path is normally the server program's folder).
class Game18DBPath : public GameDBPath {
public:
    // Key of the client icon folder beside the config folder; a folder, never a file.
    static constexpr std::wstring_view kLocalIcon = L"..\\client\\local_icon";

    explicit Game18DBPath(const std::filesystem::path& path);

    std::filesystem::path VxDisklessDb() const { return FilePath(L"vxdiskless.db"); }
    std::filesystem::path VxGameMgrDb() const { return FilePath(L"vxgamemgr.db"); }
    std::filesystem::path VxPuDiskDb() const { return FilePath(L"vxpudisk.db"); }
    std::filesystem::path VxServiceDb() const { return FilePath(L"vxservice.db"); }
    std::filesystem::path LocalIconFolder() const { return FilePath(kLocalIcon); }

protected:
    void SetFolder(const std::filesystem::path& path) override;
};

}  // namespace datapaths
