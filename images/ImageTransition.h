// One disk image of the old version on its way to the 2018 format.
//
// Load joins the image's database rows and its INI file into an ImageInfo after checking
// that they agree and that every name is safe to use in a file name; Convert then renames
// the restore-point files to the new scheme, writes image.xml and retires the INI file.
// Neither is thread-safe; a transition belongs to the thread that drives the image stage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "images/RowMap.h"

namespace images {

class ImageTransition {
public:
    struct RecoveryPoint {
        std::int32_t id = 0;
        std::int32_t updateTime = 0;
        std::wstring name;
        // The database's file name after a load; the new base name of its files after Convert.
        std::wstring fileName;
    };

    struct ImageConfig {
        std::int32_t id = 0;
        std::wstring name;
        std::int32_t updateTime = 0;
        std::int32_t useRestorePointId = 0;
        // One more than the highest restore-point id seen; 0 when none.
        std::int32_t maxRestorePointId = 0;
        std::vector<std::shared_ptr<RecoveryPoint>> restorePoints;
    };

    struct ImageInfo {
        std::int32_t id = 0;
        std::int32_t unload = 0;
        std::int32_t type = 0;
        std::int32_t size = 0;
        std::int32_t updateTime = 0;
        std::int32_t autoUpdate = 1;
        std::wstring name;
        std::wstring fileName;
        std::wstring memo;
        // One more than the highest configuration id.
        std::int32_t maxConfigId = 0;
        std::vector<std::shared_ptr<ImageConfig>> configs;
    };

    explicit ImageTransition(std::filesystem::path folder);

    // Builds the description from the image's tImageMgr row and tImageRestorePoint rows.
    // Returns false, without an error, when the row is empty or the folder already holds an
    // image.xml (the image was converted before). Throws std::runtime_error with the reason
    // when the image is unusable; nothing on disk is changed either way, and info() stays
    // empty unless the load succeeded.
    bool Load(const RowMap& row, const RowMaps& restorePointRows);

    // Renames the restore-point files ("{name}_{id}" to "{name}_{config}_{id}", .rpd and
    // .rpi), writes image.xml and renames the INI file to ".ini_bak". Returns false when
    // nothing was loaded. Throws std::runtime_error on a missing or unrenamable
    // restore-point file or a failed save; renames done before a failure stay done, and
    // image.xml is never left half-written.
    bool Convert();

    // The rule for image, INI and restore-point names: CJK ideographs U+4E00..U+9FA5, ASCII
    // letters and digits, space and _ - ( ) [ ]; at least one character.
    static bool IsValidName(std::wstring_view name);

    const std::filesystem::path& Folder() const { return folder_; }
    const std::wstring& Name() const { return name_; }
    const std::filesystem::path& XmlPath() const { return xmlPath_; }
    const std::filesystem::path& IniPath() const { return iniPath_; }
    std::shared_ptr<ImageInfo> Info() const { return info_; }
    const RowMap& Row() const { return row_; }
    const RowMaps& RestorePointRows() const { return restorePointRows_; }

private:
    void RenameRestorePointFiles(const ImageConfig& config, RecoveryPoint& point) const;
    bool SaveXml(const std::string& document) const;
    void RetireIni() const;

    std::filesystem::path folder_;
    std::wstring name_;
    std::filesystem::path xmlPath_;
    std::filesystem::path iniPath_;
    RowMap row_;
    RowMaps restorePointRows_;
    std::shared_ptr<ImageInfo> info_;
};

}  // namespace images
