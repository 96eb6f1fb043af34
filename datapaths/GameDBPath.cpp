/*
 * Resolves the data folder of a Tarvolt location from one given path and records the files
 * expected there. Each derived constructor first runs its own SetFolder, which applies the base
 * rule (a folder stays, a file gives its parent) and may then move to a "config" folder or mark
 * the location invalid; LoadFiles then records each known name with its canonical path. valid_
 * only ever goes from true to false, and IsValid also checks the folder on disk at every call.
 */
#include "datapaths/GameDBPath.h"

#include <algorithm>
#include <system_error>

#include "platform/PathFunctions.h"
#include "text/Ascii.h"
#include "text/PathText.h"

namespace datapaths {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMinPathChars = 4;

// Counted in wide characters of the whole path: "/a/b" has 4 and passes.
bool LongEnough(const fs::path& path) { return text::PathToWide(path).size() >= kMinPathChars; }

fs::file_type TypeOf(const fs::path& path) {
    std::error_code ec;
    return fs::status(path, ec).type();
}


// The folder without a trailing separator, which would leave it an empty last component.
fs::path WithoutTrailingSeparator(const fs::path& folder) {
    fs::path last = folder.filename();
    if (last.empty() || last.stem().empty()) return folder.parent_path();
    return folder;
}

fs::path ConfigCandidate(const fs::path& folder) {
    fs::path candidate = WithoutTrailingSeparator(folder);
    // The match ignores ASCII case: "/srv/Config/" stays "/srv/Config", while "/srv/app" becomes
    // "/srv/app/config".
    if (!text::EqualsIgnoringAsciiCase(text::PathToWide(candidate.filename()), L"config")) candidate /= "config";
    return candidate;
}

// File names are listed the way the old program wrote them, with backslashes.
fs::path JoinName(const fs::path& folder, const std::wstring& name) {
    std::wstring relative = name;
    // Key "..\client\local_icon" becomes folder/"../client/local_icon", and canonicalisation then
    // resolves the "..".
    std::replace(relative.begin(), relative.end(), L'\\', L'/');
    return folder / text::WideToPath(relative);
}

// Where canonicalisation fails the joined path is kept as it is.
fs::path Canonical(const fs::path& path) { return platform::PathCanonicalize(path).value_or(path); }

}  // namespace

GameDBPath::GameDBPath(const fs::path& path) : valid_(true), folder_(path) {}

bool GameDBPath::IsValid() const { return valid_ && LongEnough(folder_) && platform::IsDirectory(folder_); }

fs::path GameDBPath::FilePath(std::wstring_view name) const {
    auto found = files_.find(std::wstring(name));
    return found == files_.end() ? fs::path() : found->second;
}

void GameDBPath::SetFolder(const fs::path& path) {
    fs::file_type type = TypeOf(path);
    // none means the status query failed for a reason other than absence; then, and for short
    // paths, folder_ keeps the constructor's value.
    if (type == fs::file_type::not_found || type == fs::file_type::none || !LongEnough(path)) return;
    folder_ = type == fs::file_type::directory ? path : path.parent_path();
}

void GameDBPath::LoadFiles(const NameSet& required, const NameSet& optional) {
    files_.clear();
    if (!platform::IsDirectory(folder_)) {
        valid_ = false;
        return;
    }
    for (const std::wstring& name : required) {
        if (name.empty()) continue;
        fs::path file = JoinName(folder_, name);
        if (platform::IsRegularFile(file)) {
            files_.emplace(name, Canonical(file));
        } else {
            // The loop goes on, so every present required file is still recorded.
            valid_ = false;
        }
    }
    for (const std::wstring& name : optional) {
        // Optional files are recorded even when absent; Canonical then keeps the joined path.
        if (!name.empty()) files_.emplace(name, Canonical(JoinName(folder_, name)));
    }
}

Game15DBPath::Game15DBPath(const fs::path& path) : GameDBPath(path) {
    Game15DBPath::SetFolder(path);
    LoadFiles({L"game15.db"}, {L"config.ini", L"icon15.db", L"ksafe.db"});
}

void Game15DBPath::SetFolder(const fs::path& path) {
    GameDBPath::SetFolder(path);
    if (!platform::IsDirectory(folder_) || !LongEnough(path)) {
        valid_ = false;
        return;
    }
    if (platform::IsRegularFile(folder_ / "game15.db")) return;
    // Left unchanged when config has no game15.db either: the required-file check fails.
    fs::path candidate = ConfigCandidate(folder_);
    // Example: given "/srv/app" whose "config" folder holds game15.db, the folder becomes
    // "/srv/app/config"; given that game15.db itself, the base rule already chose its folder and
    // the check above returns.
    if (platform::IsDirectory(candidate) && platform::IsRegularFile(candidate / "game15.db")) folder_ = candidate;
}

Game18DBPath::Game18DBPath(const fs::path& path) : GameDBPath(path) {
    Game18DBPath::SetFolder(path);
    LoadFiles({L"ksafe.db", L"vxdiskless.db", L"vxgamemgr.db", L"vxpudisk.db", L"vxservice.db"},
              {L"config.ini", L"extrapp.db", std::wstring(kLocalIcon)});
}

void Game18DBPath::SetFolder(const fs::path& path) {
    GameDBPath::SetFolder(path);
    if (!platform::IsDirectory(folder_) || !LongEnough(folder_)) {
        valid_ = false;
        return;
    }
    fs::path candidate = ConfigCandidate(folder_);
    // The folder moves to config without looking for any database; the required-file check in
    // LoadFiles decides validity.
    if (platform::IsDirectory(candidate)) {
        folder_ = candidate;
    } else {
        valid_ = false;
    }
}

}  // namespace datapaths
