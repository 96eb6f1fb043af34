// Steps 9 to 14 and 19: client groups, group membership, client settings and their
// repairs, and the display PNP records.
#include "datapaths/GameDBPath.h"
#include "migration/DBMigrSQL.h"
#include "migration/DBMigrTable.h"
#include "plan/vxDatabaseProc.h"
#include "text/PathText.h"

namespace plan {

using migration::DBMigrSQL;
using migration::DBMigrTable;
using migration::FieldMap;
using migration::TextPair;

void vxDatabaseProc::AddClientSteps() {
    const DbPair service = OldDbPair(newLocation_->VxServiceDb());
    const DbPair diskless = OldDbPair(newLocation_->VxDisklessDb());
    const std::string disklessDb = text::PathToUtf8(newLocation_->VxDisklessDb());
    const std::string serviceDb = text::PathToUtf8(newLocation_->VxServiceDb());

    // The where clause leaves out the two fixed groups of GroupIds.h, which are not copied as
    // groups; every other tPcArea row becomes a tGroup row with AID renamed to id.
    Append<DBMigrTable>("客户机分组定义", service, TextPair{"tPcArea", "tGroup"}, FieldMap{{"AID", "id"}},
                        "(aid NOT IN ('{0191103D-19D8-4F13-A647-BCD04DF9DE35}','{2579245B-7E08-46e2-9A66-24D3FBCC2829}'))");
    // Membership comes from the service database's tPcBaseInfo, not the diskless one used by the
    // next step.
    Append<DBMigrTable>("客户机分组设置", service, TextPair{"tPcBaseInfo", "tClientGroup"}, FieldMap{{"AID", "groupid"}, {"MACHINE", "name"}});
    Append<DBMigrTable>("客户机设置", diskless, TextPair{"tPcBaseInfo", "tPcBaseInfo"}, FieldMap{{"writebacksize", "cachesize"}});
    // Runs after the client copy: config slot 0 is raised to at least 1 for every client, while
    // slots 1 to 3 are raised only where that slot has an image, so imageid2=4 with configid2=0
    // becomes configid2=1 but imageid2=0 stays untouched.
    Append<DBMigrSQL>(disklessDb,
                      "UPDATE tPcBaseInfo SET configid0=1 WHERE configid0<1;"
                      "UPDATE tPcBaseInfo SET configid1=1 WHERE imageid1>0 AND configid1<1;"
                      "UPDATE tPcBaseInfo SET configid2=1 WHERE imageid2>0 AND configid2<1;"
                      "UPDATE tPcBaseInfo SET configid3=1 WHERE imageid3>0 AND configid3<1;");
    // A volume of 0 or below becomes full volume.
    Append<DBMigrSQL>("客户机音量", disklessDb, "UPDATE tPcBaseInfo SET vol=100 WHERE vol<=0;");
    // Moves the members of the old default group to the client group, which needs the tClientGroup
    // rows copied above.
    Append<DBMigrSQL>("默认分组", serviceDb,
                      "UPDATE tClientGroup SET groupid='{0191103D-19D8-4F13-A647-BCD04DF9DE35}'  "
                      "WHERE groupid='{2579245B-7E08-46e2-9A66-24D3FBCC2829}';");
}

void vxDatabaseProc::AddDisplayPnpStep() {
    Append<DBMigrTable>("显卡ＰＮＰ", OldDbPair(newLocation_->VxDisklessDb()), TextPair{"tLocalDPnp", "tLocalDPnp"});
}

}  // namespace plan
