// Game files outside the databases: the icon of every game and the effect folder.
#include <fmt/format.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "datapaths/GameDBPath.h"
#include "log/Log.h"
#include "plan/Database.h"
#include "plan/vxDatabaseProc.h"
#include "platform/FileReplace.h"
#include "platform/FolderCopy.h"
#include "platform/PathFunctions.h"
#include "platform/Profile.h"
#include "text/PathText.h"

namespace plan {
namespace fs = std::filesystem;

namespace {

// The product folder is the parent of the data folder; a trailing separator must not make
// the data folder its own parent.
fs::path ProductFolder(const fs::path& dataFolder) {
    fs::path folder = dataFolder;
    if (folder.filename().empty() && folder.has_parent_path()) folder = folder.parent_path();
    return folder.parent_path();
}

}  // namespace

std::uint32_t vxDatabaseProc::ExportGameIcons() const {
    const fs::path iconDb = oldLocation_->FilePath(L"icon15.db");
    if (iconDb.empty() || !platform::PathFileExists(iconDb)) return 0;

    const fs::path folder = newLocation_->LocalIconFolder();
    fs::create_directories(folder);

    sqlite::CppSQLite3DB db;
    OpenOldDatabase(db, iconDb);
    auto q = db.query("SELECT gid,data FROM tIconList;");
    std::uint32_t count = 0;
    for (; !q.atEnd(); q.next()) {
        const int gid = q.intOr(q.columnIndex("gid"), 0);
        const fs::path path = folder / (std::to_string(gid) + ".ico");
        int length = 0;
        const unsigned char* data = q.blob(q.columnIndex("data"), length);
        const bool hasData = data && length > 0;
        // A row without data makes an empty file, but never empties an icon the 2018
        // installation already has.
        if (!hasData && platform::PathFileExists(path)) continue;
        // A new icon is written in place; one the 2018 installation already has is written
        // beside it and renamed, so a failed write keeps the old icon whole.
        const std::string_view bytes = hasData ? std::string_view(reinterpret_cast<const char*>(data), length) : "";
        std::error_code ec;
        if (!platform::WriteNewFile(path, bytes, ec) &&
            (ec != std::errc::file_exists || !platform::ReplaceFileContent(path, bytes))) {
            logging::warn("can't write file: {}", text::PathToUtf8(path));
            continue;
        }
        if (hasData) ++count;
    }
    if (count > 0) platform::WriteProfileString(folder / "userdisk.ini", L"config", L"status", L"0");
    return count;
}

std::uint32_t vxDatabaseProc::CopyEffectFolder() const {
    const fs::path from = ProductFolder(oldLocation_->Folder()) / "geffect";
    const fs::path to = ProductFolder(newLocation_->Folder()) / "geffect";
    const platform::FolderCopyResult copy = platform::CopyFolderEntries(from, to);
    // No old effect folder: there is nothing to carry over.
    if (!copy.sourceFound) return 0;
    for (const auto& failure : copy.failures)
        logging::warn("can't copy '{}': {}", text::PathToUtf8(failure.entry), failure.reason);
    // One entry that could not be copied must not pass for a complete effect folder.
    if (!copy.ok())
        throw std::runtime_error(fmt::format("copy effect folder '{}' failed: {} files copied, {} entries not copied.",
                                             text::PathToUtf8(from), copy.filesCopied, copy.failures.size()));
    logging::info("effect folder copied: {} files.", copy.filesCopied);
    return 1;
}

}  // namespace plan
