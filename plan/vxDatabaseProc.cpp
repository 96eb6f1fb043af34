/*
 * Prepares a migration plan: Open checks both directories and builds the old and new location
 * objects, then Init appends every migration step. OldDbPair pairs the old main database with a
 * target for those steps. Open must succeed first, because Init refuses to run without both
 * locations.
 */
#include "plan/vxDatabaseProc.h"

#include <exception>
#include <stdexcept>

#include "datapaths/GameDBPath.h"
#include "log/Log.h"
#include "migration/IDBMigration.h"
#include "platform/PathFunctions.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace plan {

vxDatabaseProc::vxDatabaseProc(platform::DriveMap drives) : drives_(std::move(drives)) {}
vxDatabaseProc::~vxDatabaseProc() = default;

// Each check logs a warning and returns false, and the checks run in order, so only the first
// failure is reported.
bool vxDatabaseProc::Open(const std::wstring& fromPath, const std::wstring& toPath) {
    if (fromPath.empty()) {
        logging::warn("fromPath is empty().");
        return false;
    }
    if (toPath.empty()) {
        logging::warn("toPath is empty().");
        return false;
    }
    if (!platform::PathFileExists(text::WideToPath(fromPath))) {
        logging::warn(L"fromPath '{}' not exists.", fromPath);
        return false;
    }
    if (!platform::PathFileExists(text::WideToPath(toPath))) {
        logging::warn(L"toPath '{}' not exists.", toPath);
        return false;
    }
    oldLocation_ = std::make_shared<datapaths::Game15DBPath>(text::WideToPath(fromPath));
    if (!oldLocation_->IsValid()) {
        logging::warn(L"fromPath '{}' not valid.", fromPath);
        return false;
    }
    newLocation_ = std::make_shared<datapaths::Game18DBPath>(text::WideToPath(toPath));
    if (!newLocation_->IsValid()) {
        logging::warn(L"toPath '{}' not valid.", toPath);
        return false;
    }
    logging::info("ready to migrate data from '{}' to '{}'.", text::WideToUtf8(fromPath), text::WideToUtf8(toPath));
    // The backup reports its own failures; the conversion goes on without it.
    if (backupEnabled_) newLocation_->Backup();
    return true;
}

bool vxDatabaseProc::Init() {
    try {
        if (!oldLocation_ || !newLocation_) throw std::logic_error("the plan has not been opened");
        // These calls build steps_ in this order, but AddOptionSteps puts its catch-all step at
        // the front of what exists so far.
        AddOptionSteps();
        AddUserListStep();
        AddGameSteps();
        AddClientSteps();
        AddServerSteps();
        AddDisplayPnpStep();
        AddEffectSteps();
        AddGameIconStep();
        AddDesktopSteps();
        AddBootTaskSteps();
        AddSecuritySteps();
        AddFinishingSteps();
    } catch (const std::exception& e) {
        logging::error("init database migration error: {}", e.what());
        return false;
    }
    return true;
}

// Narrow file names are UTF-8 on this platform; a code page 936 form could not name every
// path and could be taken for UTF-8 when the steps decode it.
vxDatabaseProc::DbPair vxDatabaseProc::OldDbPair(const std::filesystem::path& target) const {
    // The source side is always the old main game database, whatever the target.
    return {text::PathToUtf8(oldLocation_->Game15Db()), text::PathToUtf8(target)};
}

}  // namespace plan
