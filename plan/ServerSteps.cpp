// Steps 15 to 18: the main server with its disks, network cards and caches.
#include "datapaths/GameDBPath.h"
#include "migration/DBMigrFunctor.h"
#include "migration/DBMigrTable.h"
#include "plan/vxDatabaseProc.h"

namespace plan {

using migration::DBMigrFunctor;
using migration::DBMigrTable;
using migration::FieldMap;
using migration::TextPair;

// Appends four steps in order, all writing the new service database; the disk and network card
// steps take only rows whose server appears in tServer with main=1.
void vxDatabaseProc::AddServerSteps() {
    const DbPair service = OldDbPair(newLocation_->VxServiceDb());
    Append<DBMigrTable>("服务器列表", service, TextPair{"tServer", "tServer"},
                        FieldMap{{"softversion", "serverver"}, {"cpu", "cputype"}, {"os", "osver"}}, "main=1");
    Append<DBMigrTable>("服务器磁盘", service, TextPair{"tDiskMgr", "tServerDiskMng"},
                        FieldMap{{"diskdriver", "drive"}, {"disktype", "type"}}, "server IN (SELECT server FROM tServer WHERE main=1)");
    Append<DBMigrTable>("服务器网卡", service, TextPair{"tIpMgr", "tServerIpMng"},
                        FieldMap{{"enabled", "enable"}}, "server IN (SELECT server FROM tServer WHERE main=1)");
    // Caches go through MigrateServerCache, which renumbers them, and `writes` names tCache of the
    // new service database as what this step writes.
    Append<DBMigrFunctor>("服务器缓存", [this] { return MigrateServerCache(); })->writes = {{service.second, "tCache"}};
}

}  // namespace plan
