// Finds the old version's image drive and loads every disk image described in the old
// game15.db into an ImageTransition.
//
// The drive is the one recorded in tDiskMgr (disk type 3) for this server, found by the
// master-server address of the old config.ini when it is one of this computer's addresses,
// otherwise by the computer name. Each call opens and closes its own database connection.
// Not thread-safe: it belongs to the thread that runs the image stage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "datapaths/GameDBPath.h"
#include "images/ImageTransition.h"
#include "images/RowMap.h"
#include "platform/DriveMap.h"

namespace images {

class vxImageProc {
public:
    // `oldPath` is the game15.db file, or its folder, chosen by the operator; `drives`
    // places the image drive's letter.
    explicit vxImageProc(const std::filesystem::path& oldPath, platform::DriveMap drives = {});

    // True when the image root ("{drive}:\kimage", mapped to this machine) is a folder.
    // Logs why not otherwise.
    bool FindImagePath();

    // The upper-cased drive letter of the images, or a non-letter ('0') when the old data
    // names none. Database errors are logged and leave '0'.
    wchar_t GetImageDisk();

    // Loads every tImageMgr row whose folder and description are sound. False when any row
    // failed or the database failed; the images loaded so far stay in Images().
    bool LoadKimage();

    // Loads one image folder and appends it to Images() on success. A description error is
    // logged with the manual-import hint and gives false; so does an image that needs no
    // conversion, silently.
    bool LoadFolder(const std::filesystem::path& folder, const RowMap& row, const RowMaps& restorePoints);

    // This computer's IPv4 addresses (network byte order) that can name it: primary and
    // stable ones, without 0.0.0.0, 127.0.0.1 and 255.255.255.255.
    static std::set<std::uint32_t> GetLocalAddresses();

    // A tImageMgr row that could not be loaded, with the error text that was logged for it.
    struct RefusedImage {
        std::wstring name;
        std::string error;
    };

    const std::vector<std::shared_ptr<ImageTransition>>& Images() const { return images_; }
    // The rows refused by LoadKimage and LoadFolder (missing folder, invalid id, unusable
    // description), in row order; an image converted before is not refused.
    const std::vector<RefusedImage>& Refused() const { return refused_; }
    // The images whose folder holds an image.xml already (converted by an earlier run), by
    // folder name, in row order: neither loaded nor refused, and no failure of LoadKimage.
    const std::vector<std::wstring>& AlreadyConverted() const { return alreadyConverted_; }
    const std::filesystem::path& ImageRoot() const { return imageRoot_; }

private:
    // Logs `error` and records the row `name` as refused.
    void Refuse(const std::wstring& name, const std::string& error);

    std::shared_ptr<datapaths::Game15DBPath> oldLocation_;
    platform::DriveMap drives_;
    std::filesystem::path imageRoot_;  // empty until FindImagePath found the drive
    std::vector<std::shared_ptr<ImageTransition>> images_;
    std::vector<RefusedImage> refused_;
    std::vector<std::wstring> alreadyConverted_;
};

}  // namespace images
