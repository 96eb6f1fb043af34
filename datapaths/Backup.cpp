// The zip backup of a location's files, made before the conversion changes them.
#include <minizip/zip.h>
#include <sqlite3.h>

#include <fmt/format.h>

#include <fstream>
#include <system_error>
#include <vector>

#include "datapaths/BackupCheck.h"
#include "datapaths/GameDBPath.h"
#include "log/Log.h"
#include "platform/KillPoint.h"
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

bool NonEmptyFile(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0 && !ec;
}

// A database whose committed rows are not all in its own file yet: a -wal file (a writer
// in WAL mode that was killed before its checkpoint) or a hot -journal beside it. Copying
// the file alone would leave those rows out, or keep rows never committed.
bool HasSideFile(const fs::path& db) {
    return NonEmptyFile(fs::path(db) += "-wal") || NonEmptyFile(fs::path(db) += "-journal");
}

// Lets SQLite bring the database file to what SQLite shows: a hot journal is rolled back
// on the first read, the WAL is checkpointed into the file and truncated. What the database
// holds does not change. An error text, or empty when the file alone holds the database.
std::string Settle(const fs::path& db) {
    sqlite3* connection = nullptr;
    std::string error;
    if (sqlite3_open_v2(text::PathToUtf8(db).c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = connection ? sqlite3_errmsg(connection) : "cannot open";
    } else {
        // The services are stopped: a reader that still holds the database after a second
        // is not going to let go.
        sqlite3_busy_timeout(connection, 1000);
        int busy = -1, log = -1, done = -1;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection, "PRAGMA wal_checkpoint(TRUNCATE);", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            busy = sqlite3_column_int(statement, 0);
            log = sqlite3_column_int(statement, 1);
            done = sqlite3_column_int(statement, 2);
        } else {
            error = sqlite3_errmsg(connection);
        }
        sqlite3_finalize(statement);
        if (error.empty() && (busy != 0 || log != done))
            error = fmt::format("checkpoint incomplete ({} of {} frames; another connection holds it)", done, log);
        if (error.empty() &&
            sqlite3_exec(connection, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
            error = sqlite3_errmsg(connection);
    }
    sqlite3_close(connection);
    if (error.empty() && NonEmptyFile(fs::path(db) += "-wal")) error = "its -wal file is still there";
    return error;
}

}  // namespace

bool GameDBPath::Backup() const {
    logging::info("backup database in '{}', first.", text::PathToUtf8(folder_));

    fs::path firstName;
    const fs::path archivePath = CreateBackupArchiveFile(folder_, firstName);
    if (archivePath.empty()) {
        logging::error("can not open archive file: '{}'.", text::PathToUtf8(firstName));
        return false;
    }
    std::string archiveText = text::PathToUtf8(archivePath);
    if (archivePath != firstName)
        logging::warn("archive file '{}' exists already and is kept; this backup goes to '{}'.",
                      text::PathToUtf8(firstName), archiveText);

    // The file just made is ours and empty: creating over it replaces nothing.
    zipFile archive = zipOpen(archiveText.c_str(), APPEND_STATUS_CREATE);
    if (!archive) {
        logging::error("can not open archive file: '{}'.", archiveText);
        std::error_code ec;
        fs::remove(archivePath, ec);
        return false;
    }

    std::vector<char> buffer(kChunkBytes);
    bool complete = true;
    for (const auto& [name, file] : files_) {
        if (!platform::IsRegularFile(file)) continue;
        std::string fileText = text::PathToUtf8(file);
        if (file.extension() == ".db" && HasSideFile(file)) {
            const std::string error = Settle(file);
            if (!error.empty()) {
                logging::error("database '{}' cannot be backed up as SQLite holds it: {}.", fileText, error);
                complete = false;
                break;
            }
            logging::info("database '{}' checkpointed before its backup.", fileText);
        }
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
        platform::KillPoint("backup");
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
