// Steps 29 to 38: the client protection switches and rules, old ksafe.db to new ksafe.db.
#include "datapaths/GameDBPath.h"
#include "migration/DBMigrFunctor.h"
#include "migration/DBMigrSQL.h"
#include "migration/DBMigrTable.h"
#include "plan/BlockListCopy.h"
#include "plan/SecurityOptions.h"
#include "plan/vxDatabaseProc.h"
#include "text/PathText.h"

namespace plan {

using migration::DBMigrFunctor;
using migration::DBMigrSQL;
using migration::DBMigrTable;
using migration::FieldMap;
using migration::TextPair;

vxDatabaseProc::DbPair vxDatabaseProc::SecurityPair() const {
    return {text::PathToUtf8(oldLocation_->FilePath(L"ksafe.db")), text::PathToUtf8(newLocation_->FilePath(L"ksafe.db"))};
}

// A rule with an origin code from 1 to 10 stays behind. The process and driver block lists
// move only when their old switch is on; the switch is read from the old ksafe.db, where
// the filter runs.
void vxDatabaseProc::AddSecuritySteps() {
    const DbPair security = SecurityPair();
    Append<DBMigrFunctor>("", [security] { return MigrateSecurityOptions(security); });
    Append<DBMigrTable>("重要进程保护", security, TextPair{"tProcprotect", "tProcprotect"}, FieldMap{}, "fromwhere=0 OR fromwhere>10");
    Append<DBMigrTable>("连接数限制", security, TextPair{"tNetPro", "tNetPro"});
    Append<DBMigrTable>("ＡＲＰ攻击防护", security, TextPair{"tArpprotect", "tArpprotect"});
    Append<DBMigrTable>("端口防护", security, TextPair{"tNetPort", "tNetPort"}, FieldMap{}, "fromwhere=0 OR fromwhere>10");
    Append<DBMigrTable>("窗口拦截", security, TextPair{"tundlg", "tPopWindowStop"}, FieldMap{{"title", "popwindow"}}, "fromwhere=0 OR fromwhere>10");
    Append<DBMigrTable>("目标ＩＰ拦截", security, TextPair{"tIpAddressStop", "tIpAddressStop"}, FieldMap{}, "fromwhere=0 OR fromwhere>10");
    // Both block lists land in one table; see BlockListCopy for how their ids stay apart.
    Append<BlockListCopy>("进程拦截", security, TextPair{"tIlgprocessblack", "tDriverStopBlack"}, FieldMap{{"processname", "drivername"}},
                          "(0<>(SELECT COUNT(1) FROM toption WHERE name='processstopeable' AND value=1)) AND (fromwhere=0 OR fromwhere>10)",
                          "drivername");
    Append<BlockListCopy>("驱动拦截", security, TextPair{"tDriverStopBlack", "tDriverStopBlack"}, FieldMap{},
                          "(0<>(SELECT COUNT(1) FROM toption WHERE name='driverstopeable' AND value=1)) AND (fromwhere=0 OR fromwhere>10)",
                          "drivername");
    Append<DBMigrSQL>(security.second,
                      "UPDATE tProcprotect SET fromwhere=[updatetime] WHERE fromwhere=0;"
                      "UPDATE tNetPort SET fromwhere=[updatetime] WHERE fromwhere=0;"
                      "UPDATE tPopWindowStop SET fromwhere=[updatetime] WHERE fromwhere=0;"
                      "UPDATE tIpAddressStop SET fromwhere=[updatetime] WHERE fromwhere=0;"
                      "UPDATE tDriverStopBlack SET fromwhere=[updatetime] WHERE fromwhere=0;");
}

}  // namespace plan
