// The zip backup of a location's files, made before the conversion changes them.
#include <minizip/zip.h>


#include <fstream>
#include <system_error>
#include <vector>

#include "datapaths/BackupCheck.h"
#include "datapaths/GameDBPath.h"
#include "log/Log.h"
#include "platform/PathFunctions.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace datapaths {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunkBytes = 102400;

// Copies one source file into a new entry; false on any read or write failure.
bool AddEntry(zipFile archive, const std::string& entryName, std::ifstream& source, std::vector<char>& buffer) {
    // All zero: no time taken from the source, which gives the DOS date word 0x0020.
    zip_fileinfo info{};
    if (zipOpenNewFileInZip(archive, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK) {
        return false;
    }
    bool ok = true;
    while (ok && source.good()) {
        source.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::streamsize got = source.gcount();
        if (got <= 0) break;
        ok = zipWriteInFileInZip(archive, buffer.data(), static_cast<unsigned>(got)) == ZIP_OK;
    }
    if (source.bad()) ok = false;
    if (zipCloseFileInZip(archive) != ZIP_OK) ok = false;
    return ok;
}

}  // namespace

bool GameDBPath::Backup() const {
    logging::info("backup database in '{}', first.", text::PathToUtf8(folder_));

    const fs::path archivePath = BackupArchivePath(folder_);
    std::string archiveText = text::PathToUtf8(archivePath);

    zipFile archive = zipOpen(archiveText.c_str(), APPEND_STATUS_CREATE);
    if (!archive) {
        logging::error("can not open archive file: '{}'.", archiveText);
        return false;
    }

    std::vector<char> buffer(kChunkBytes);
    bool complete = true;
    for (const auto& [name, file] : files_) {
        if (!platform::IsRegularFile(file)) continue;
        std::string fileText = text::PathToUtf8(file);
        std::ifstream source(file, std::ios::binary);
        if (!source.is_open()) {
            logging::error("open db file failed: '{}'.", fileText);
            complete = false;
            break;
        }
        if (!AddEntry(archive, text::WideToUtf8(name), source, buffer)) {
            logging::error("write db file '{}' to archive file failed.", fileText);
            complete = false;
            break;
        }
        logging::info("add db file '{}' to archive file.", fileText);
    }

    if (zipClose(archive, nullptr) != ZIP_OK && complete) {
        logging::error("close archive file failed: '{}'.", archiveText);
        complete = false;
    }
    if (!complete) {
        // A partial archive would pass for a way back that it is not.
        std::error_code ec;
        fs::remove(archivePath, ec);
        logging::error("incomplete archive file removed: '{}'.", archiveText);
        return false;
    }
    logging::info("archive backup file: '{}'.", archiveText);
    return true;
}

}  // namespace datapaths
