// Steps 1 to 6: the old option table spread over the option tables of the four new
// databases, and the personal-disk users.
#include "datapaths/GameDBPath.h"
#include "migration/DBMigrOption.h"
#include "migration/DBMigrTable.h"
#include "plan/PasswordDigest.h"
#include "plan/vxDatabaseProc.h"

namespace plan {

using migration::DBMigrOption;
using migration::DBMigrTable;
using migration::TextPair;

void vxDatabaseProc::AddOptionSteps() {
    const KeySet accountKeys = {"uusername", "uupassword"};
    const KeySet gameKeys = {"dtempdir",       "dtasknum",       "dfibermode", "dspeed",   "dtimespeed",
                             "dsyncspeed",     "dpushspeed",     "dsyncmode",  "dp2paccelerate",
                             "dmadsloptimize", "autogameclear",  "ratespace",  "mdeleteindexfile"};
    KeySet disklessKeys = {"multisystemdisptime", "dhcptftpenable", "mwritebacklimit", "prereadenable",
                           "usbpnpenable",        "videopnpenable", "displaypnpenable", "hdmiforbidden",
                           "upsuperenable",       "mdumptureeable", "sclanguageid",     "mclipwd",
                           "mmountdiskatboot"};
    const KeySet personalDiskKeys = {"menableudisk", "mudiskvol",   "mudisksize", "marchivecount",
                                     "mudiskdir",    "menableclean", "mcleancycle"};

    // The keys handled here are taken before the diskless set is final: so the shutdown
    // switches reach vxservice.db through the catch-all step as well, and mmountdiskatboot
    // reaches no new database.
    for (const KeySet* keys : std::initializer_list<const KeySet*>{&accountKeys, &gameKeys, &disklessKeys, &personalDiskKeys})
        handledOptionKeys_.insert(keys->begin(), keys->end());
    disklessKeys.insert({"forcedshutdown", "shutdownenable"});
    disklessKeys.erase("mmountdiskatboot");

    const DbPair service = OldDbPair(newLocation_->VxServiceDb());
    Append<DBMigrOption>("账号信息", service, accountKeys)->SetConverter("uupassword", PasswordDigest);
    Append<DBMigrOption>("游戏选项", OldDbPair(newLocation_->VxGameMgrDb()), gameKeys);
    Append<DBMigrOption>("无盘选项", OldDbPair(newLocation_->VxDisklessDb()), disklessKeys);
    Append<DBMigrOption>("个人磁盘设置", OldDbPair(newLocation_->VxPuDiskDb()), personalDiskKeys);
    // Built last, so that it can leave out every key the steps above own; it runs first.
    steps_.push_front(std::make_shared<DBMigrOption>("主服务设置", service, KeySet{}, handledOptionKeys_));
}

void vxDatabaseProc::AddUserListStep() {
    Append<DBMigrTable>("个人磁盘用户", OldDbPair(newLocation_->VxPuDiskDb()), TextPair{"tUserList", "tUserList"});
}

}  // namespace plan
