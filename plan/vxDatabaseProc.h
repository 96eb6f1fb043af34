// The conversion plan: which data of the old version go where in the 2018 version, and in
// which order.
//
// The runner creates one plan per conversion, calls Open once and, only when that returned
// true, Init once; then it runs every step of steps() from front to back on one worker
// thread. The callables of the plan's steps capture the plan, so it must outlive its steps'
// runs. Not thread-safe: Open and Init run on one thread, the steps later on another.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "migration/NoCase.h"
#include "plan/DBOptions.h"
#include "platform/DriveMap.h"

namespace datapaths {
class Game15DBPath;
class Game18DBPath;
}  // namespace datapaths

namespace migration {
class IDBMigration;
}  // namespace migration

namespace plan {

class vxDatabaseProc {
public:
    using Steps = std::deque<std::shared_ptr<migration::IDBMigration>>;
    using KeySet = migration::NoCaseSet;
    using DbPair = std::pair<std::string, std::string>;

    // What the old options say about the computer name shown on the client desktops.
    struct DesktopShowInfo {
        std::int32_t comNameEnable = 1;
        std::int32_t comIpEnable = 0;
        std::string namePrefix;
        std::string nameSuffix;
        std::string fontName = "'Microsoft YaHei'";
        std::int32_t fontSize = 0;
        std::int32_t fontColor = 0xFFFFFF;
        std::int32_t fontBold = 0;
        std::int32_t fontItalic = 0;
        std::int32_t fontUnderline = 0;
        std::int32_t digitOnly = 0;
    };

    // `drives` places the drive letters that paths in the old data name.
    explicit vxDatabaseProc(platform::DriveMap drives = {});
    ~vxDatabaseProc();
    vxDatabaseProc(const vxDatabaseProc&) = delete;
    vxDatabaseProc& operator=(const vxDatabaseProc&) = delete;

    // fromPath: the old game15.db or its folder; toPath: the 2018 server program's folder.
    // Checks both, builds the two locations and backs up the new databases (a failed
    // backup does not change the result). False, with a warning in the run log, when a
    // path is empty, missing or not a valid location; no backup is made then.
    bool Open(const std::wstring& fromPath, const std::wstring& toPath);
    // Whether Open backs up the new databases (default yes). A dry run converts throw-away
    // copies and must write no archive.
    void SetBackupEnabled(bool enabled) { backupEnabled_ = enabled; }

    // Builds the 46 steps. False, with an error in the run log, when building failed; the
    // plan must then not be run. Not repeatable.
    bool Init();

    const Steps& steps() const { return steps_; }
    const KeySet& handledOptionKeys() const { return handledOptionKeys_; }
    const std::shared_ptr<datapaths::Game15DBPath>& oldLocation() const { return oldLocation_; }
    const std::shared_ptr<datapaths::Game18DBPath>& newLocation() const { return newLocation_; }

    // (old game15.db, target) as the narrow paths a table or option step opens.
    DbPair OldDbPair(const std::filesystem::path& target) const;

    // The callables of the plan's steps. Each opens its own connections and closes them
    // before it returns; SQLite failures leave as sqlite::CppSQLite3Exception.

    // The old option table; see DBOptions.
    std::shared_ptr<DBOptions> LoadOldOptions() const;
    // Null when the old options do not switch the desktop computer name on.
    std::shared_ptr<DesktopShowInfo> LoadDesktopShowInfo() const;
    // Writes the desktop-show row of the default group; the count of rows written.
    std::uint32_t WriteDesktopShow() const;
    // The integer value of an old option; raises "Invalid scalar query" when it is absent.
    std::int32_t ReadOldOption(const std::string& key) const;
    // Sets or clears `bit` of every client's pnpoption; the count of rows changed.
    std::uint32_t SetPnpOptionBit(std::uint32_t bit, bool set) const;
    // Empties the console login password unless console login is switched on.
    std::uint32_t ClearConsolePassword() const;
    // Carries [vdisk] enableloadmode of the old config.ini to [kdiskless]; 1 when written.
    std::uint32_t ConvertLoadMode() const;
    // One <gid>.ico per row of the old icon database; the count of icons written.
    std::uint32_t ExportGameIcons() const;
    // Copies the old product folder's geffect folder; 1 on success, else 0.
    std::uint32_t CopyEffectFolder() const;
    // The main server's caches, their ids renumbered by disk type; the count written.
    std::uint32_t MigrateServerCache() const;
    // Points every server disk that uses a cache at its renumbered cache id.
    std::uint32_t RelinkDiskCaches() const;

private:
    bool backupEnabled_ = true;
    // Appends a new step of kind Step and returns it for its further settings.
    template <typename Step, typename... Args>
    std::shared_ptr<Step> Append(Args&&... args) {
        auto step = std::make_shared<Step>(std::forward<Args>(args)...);
        steps_.push_back(step);
        return step;
    }

    // (old ksafe.db, new ksafe.db) as the narrow paths the security steps open.
    DbPair SecurityPair() const;

    void AddOptionSteps();
    void AddUserListStep();
    void AddGameSteps();
    void AddClientSteps();
    void AddServerSteps();
    void AddDisplayPnpStep();
    void AddEffectSteps();
    void AddGameIconStep();
    void AddDesktopSteps();
    void AddBootTaskSteps();
    void AddSecuritySteps();
    void AddFinishingSteps();

    platform::DriveMap drives_;
    std::shared_ptr<datapaths::Game15DBPath> oldLocation_;
    std::shared_ptr<datapaths::Game18DBPath> newLocation_;
    Steps steps_;
    KeySet handledOptionKeys_;
};

}  // namespace plan
