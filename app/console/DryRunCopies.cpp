#include "app/console/DryRunCopies.h"

#include <fmt/format.h>

#include <random>
#include <stdexcept>
#include <system_error>

#include "app/RunLog.h"
#include "datapaths/GameDBPath.h"
#include "log/Log.h"
#include "log/RunTimestamp.h"
#include "platform/FolderCopy.h"
#include "platform/PathFunctions.h"
#include "text/PathText.h"

namespace app::console {
namespace fs = std::filesystem;

namespace {

// The folder itself without a trailing separator, so that its name and parent are its own.
fs::path Trimmed(fs::path folder) {
    if (folder.filename().empty() && folder.has_parent_path()) folder = folder.parent_path();
    return folder;
}

// A folder of our own under the system's temporary folder: create_directory fails on an
// existing name, so another process's folder is never taken over.
fs::path MakeRoot() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) throw std::runtime_error("no temporary folder: " + ec.message());
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path root = base / fmt::format("ferrovane-dryrun-{}-{:08x}", logging::RunTimestamp(), random());
        if (fs::create_directory(root, ec)) return root;
    }
    throw std::runtime_error("cannot create a folder in " + text::PathToUtf8(base));
}

void Copy(const fs::path& from, const fs::path& to) {
    if (!platform::CopyFolderTree(from, to))
        throw std::runtime_error(fmt::format("cannot copy '{}' to '{}'", text::PathToUtf8(from), text::PathToUtf8(to)));
    logging::info("dry run: copied '{}' to '{}'.", text::PathToUtf8(from), text::PathToUtf8(to));
}

}  // namespace

DryRunCopies::DryRunCopies(const fs::path& source, const fs::path& installFolder) : root_(MakeRoot()) {
    try {
        // The locations work out the data folders exactly as the conversion will.
        const fs::path oldData = Trimmed(datapaths::Game15DBPath(source).Folder());
        if (!platform::IsDirectory(oldData))
            throw std::runtime_error(fmt::format("the old data folder '{}' is not a folder", text::PathToUtf8(oldData)));
        const fs::path config = Trimmed(datapaths::Game18DBPath(installFolder).Folder());
        if (!platform::IsDirectory(config))
            throw std::runtime_error(fmt::format("the 2018 config folder '{}' is not a folder", text::PathToUtf8(config)));

        // Only the folder holding game15.db counts for the old location, whatever form of
        // the path was given.
        source_ = root_ / "old" / oldData.filename();
        Copy(oldData, source_);
        if (platform::IsDirectory(oldData.parent_path() / "geffect")) Copy(oldData.parent_path() / "geffect", root_ / "old" / "geffect");

        // The config folder itself: its name may differ from "config" in letter case.
        installFolder_ = root_ / "new" / config.filename();
        Copy(config, installFolder_);
        if (platform::IsDirectory(config.parent_path() / "client")) Copy(config.parent_path() / "client", root_ / "new" / "client");
    } catch (...) {
        Remove();
        throw;
    }
}

DryRunCopies::~DryRunCopies() { Remove(); }

void DryRunCopies::Remove() {
    std::error_code ec;
    fs::remove_all(root_, ec);
    if (ec) logging::warn("dry run: cannot remove '{}': {}.", text::PathToUtf8(root_), ec.message());
}

}  // namespace app::console
