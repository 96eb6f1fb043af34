/*
 * Locates the old installation's image disk and loads every image listed in its game15.db.
 * FindImagePath asks GetImageDisk for a drive letter, which tDiskMgr yields either through the
 * master server address from the old config INI or through this computer's name. It then maps that
 * letter's kimage folder through the drive map into imageRoot_. LoadKimage, which needs
 * imageRoot_, passes each tImageMgr row and its tImageRestorePoint rows to LoadFolder. LoadFolder
 * keeps loaded images in images_, refusals in refused_ and converted folders in alreadyConverted_.
 */
#include "images/vxImageProc.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <cstring>
#include <exception>
#include <string>
#include <system_error>

#include "images/IniFile.h"
#include "log/Log.h"
#include "platform/DriveMap.h"
#include "platform/NetworkInfo.h"
#include "platform/PathFunctions.h"
#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"
#include "text/Ascii.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace images {
namespace fs = std::filesystem;

namespace {

constexpr char kManualImportHint[] = "manually import images in Tarvolt Console after data migration, please.";

// tIpMgr keeps an address as the integer whose little-endian bytes are the address in
// network order (192.168.0.1 is 0x0100A8C0), whatever the byte order of this machine.
std::int64_t StoredAddress(std::uint32_t networkOrder) {
    // The bytes are taken in memory order, so the stored value does not depend on this machine's
    // byte order.
    unsigned char bytes[4];
    std::memcpy(bytes, &networkOrder, sizeof bytes);
    return static_cast<std::int64_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                     std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
}

// Builds the value whose bytes in memory are a, b, c, d, which is the form GetLocalAddresses
// compares.
std::uint32_t NetworkOrder(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    const unsigned char bytes[4] = {a, b, c, d};
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Column names are ASCII lower-cased to match the lower-cased lookups of RowString and RowInt.
RowMap ReadRow(const sqlite::CppSQLite3Query& query) {
    RowMap row;
    for (int i = 0; i < query.columnCount(); ++i)
        row[text::LowerAscii(text::ToWide(query.columnName(i)))] = text::ToWide(query.textOr(i, ""));
    return row;
}

}  // namespace

vxImageProc::vxImageProc(const fs::path& oldPath, platform::DriveMap drives)
    : oldLocation_(std::make_shared<datapaths::Game15DBPath>(oldPath)), drives_(std::move(drives)) {}

bool vxImageProc::FindImagePath() {
    logging::info("check image disk ...");
    const wchar_t letter = GetImageDisk();
    // Only an ASCII drive letter can name a drive; anything else would map to no folder.
    if (letter < L'A' || letter > L'Z') {
        logging::error(L"query image disk failed, invalid disk character: '{}'.", letter);
        logging::warn(kManualImportHint);
        return false;
    }
    // Example: letter D gives D:\kimage, which drives_ turns into the folder actually checked.
    imageRoot_ = drives_.Map(std::wstring_view(fmt::format(L"{}:\\kimage", letter)));
    if (platform::IsDirectory(imageRoot_)) {
        logging::info("use '{}' as image path.", text::PathToUtf8(imageRoot_));
        return true;
    }
    logging::warn("image path not found: '{}'.", text::PathToUtf8(imageRoot_));
    return false;
}

std::set<std::uint32_t> vxImageProc::GetLocalAddresses() {
    // Unspecified, loopback and broadcast addresses can never identify the master server, so they
    // are dropped.
    const std::uint32_t unusable[] = {NetworkOrder(0, 0, 0, 0), NetworkOrder(127, 0, 0, 1),
                                      NetworkOrder(255, 255, 255, 255)};
    std::set<std::uint32_t> addresses;
    for (std::uint32_t address : platform::LocalIpv4Addresses()) {
        if (address == unusable[0] || address == unusable[1] || address == unusable[2]) continue;
        addresses.insert(address);
    }
    return addresses;
}

wchar_t vxImageProc::GetImageDisk() {
    // '0' is returned when no row matches or the query fails; it lies outside A..Z, so
    // FindImagePath then refuses.
    wchar_t result = L'0';

    const std::string serverIp =
        text::WideToAnsi(IniFile(oldLocation_->ConfigIni()).GetSection(L"config")->ReadString(L"serverip"));
    // An empty or unparsable serverip leaves isMaster false, so the computer-name query is used.
    const std::uint32_t masterAddress = platform::ParseIpv4Address(serverIp);
    bool isMaster = false;
    if (masterAddress != platform::kNoAddress) {
        logging::info("ip address of master server is: {}", serverIp);
        isMaster = GetLocalAddresses().count(masterAddress) > 0;
    }

    try {
        sqlite::CppSQLite3DB db;
        db.setBusyTimeoutMs(60000);
        // Never create an empty game15.db where the old one is missing.
        db.openExisting(text::PathToUtf8(oldLocation_->Game15Db()).c_str(), true);
        sqlite::CppSQLite3Statement statement;
        // Disk type 3 is a disk that holds images.
        if (isMaster) {
            statement = db.prepare(
                "SELECT diskdriver FROM tDiskMgr td LEFT JOIN tIpMgr ti ON td.server=ti.server COLLATE NOCASE "
                "WHERE td.disktype=3 AND ti.ip=?;");
            // The parameter is the stored form produced by StoredAddress, not the in-memory value.
            statement.bind(1, StoredAddress(masterAddress));
        } else {
            const std::wstring computerName = platform::ComputerName();
            logging::info(L"this computer name is: {}", computerName);
            statement = db.prepare("SELECT diskdriver FROM tDiskMgr WHERE disktype=3 AND server=? COLLATE NOCASE;");
            statement.bind(1, text::WideToUtf8(computerName).c_str());
        }
        sqlite::CppSQLite3Query query = statement.query();
        // Only the first matching row counts, and its integer is taken as a character code: 100
        // becomes 'd', then 'D' after the upper-casing below.
        if (!query.atEnd()) result = static_cast<wchar_t>(query.intOr(0, 0));
    } catch (const sqlite::CppSQLite3Exception& e) {
        logging::warn("{} exception: '{}'.", "vxImageProc::GetImageDisk", e.message());
        if (!e.reason().empty()) logging::warn("'{}': {}.", text::PathToUtf8(oldLocation_->Game15Db()), e.reason());
    }
    return text::UpperAscii(result);
}

bool vxImageProc::LoadKimage() {
    logging::info("load images in {} ...", text::PathToUtf8(imageRoot_));
    // A failed image clears this, but the loop goes on to the next row.
    bool result = true;
    try {
        sqlite::CppSQLite3DB db;
        db.setBusyTimeoutMs(60000);
        db.openExisting(text::PathToUtf8(oldLocation_->Game15Db()).c_str(), true);
        sqlite::CppSQLite3Query rows = db.query("SELECT * FROM tImageMgr;");
        for (; !rows.atEnd(); rows.next()) {
            const std::wstring name = text::ToWide(rows.textOr(rows.columnIndex("name"), ""));
            const fs::path folder = imageRoot_ / text::WideToPath(name);
            // The folder is checked before the id, so a missing folder is reported even for a row
            // with a bad id.
            if (!platform::IsDirectory(folder)) {
                Refuse(name, fmt::format("image folder '{}' not found.", text::PathToUtf8(folder)));
                result = false;
                continue;
            }
            const int id = rows.intOr(rows.columnIndex("id"), 0);
            if (id <= 0) {
                Refuse(name, fmt::format("image id '{}' is not valid.", id));
                result = false;
                continue;
            }
            const RowMap row = ReadRow(rows);

            RowMaps restorePoints;
            sqlite::CppSQLite3Statement statement = db.prepare("SELECT * FROM tImageRestorePoint WHERE IMAGEID=?;");
            statement.bind(1, id);
            for (sqlite::CppSQLite3Query points = statement.query(); !points.atEnd(); points.next())
                restorePoints.push_back(ReadRow(points));

            if (!LoadFolder(folder, row, restorePoints)) result = false;
        }
    } catch (const sqlite::CppSQLite3Exception& e) {
        logging::error("{} exception: '{}'.", "vxImageProc::LoadKimage", e.message());
        // The message of a failed prepare has no detail; name the file and SQLite's reason.
        if (!e.reason().empty()) logging::error("'{}': {}.", text::PathToUtf8(oldLocation_->Game15Db()), e.reason());
        // A database error ends the whole load, and images already added to images_ stay there.
        return false;
    }
    logging::info("{} images loaded.", images_.size());
    return result;
}

void vxImageProc::Refuse(const std::wstring& name, const std::string& error) {
    logging::error("{}", error);
    refused_.push_back({name, error});
}

bool vxImageProc::LoadFolder(const fs::path& folder, const RowMap& row, const RowMaps& restorePoints) {
    logging::info("load image folder: {}", text::PathToUtf8(folder));
    try {
        auto image = std::make_shared<ImageTransition>(folder);
        // A false result without an exception means an empty row or an existing image.xml, and
        // only the latter counts as success.
        if (!image->Load(row, restorePoints)) {
            // A second run on a converted installation: nothing to do here, and nothing wrong.
            if (platform::PathFileExists(folder / "image.xml")) {
                alreadyConverted_.push_back(text::PathToWide(folder.filename()));
                return true;
            }
            // An empty row is neither refused nor counted as converted.
            return false;
        }
        images_.push_back(std::move(image));
        return true;
    } catch (const std::exception& e) {
        // The refusal is recorded under the folder's own name, and the message ends with the
        // exception text from Load.
        Refuse(text::PathToWide(folder.filename()), fmt::format("load image folder[{}] failed, {} exception: {}.",
                                                                text::PathToUtf8(folder), "vxImageProc::LoadFolder", e.what()));
        logging::warn(kManualImportHint);
        return false;
    }
}

}  // namespace images
