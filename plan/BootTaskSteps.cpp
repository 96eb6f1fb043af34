// Steps 27 and 28: boot tasks with their image lists, and the groups they run for.
#include "datapaths/GameDBPath.h"
#include "migration/DBMigrTable.h"
#include "plan/BootImageList.h"
#include "plan/vxDatabaseProc.h"

namespace plan {

using migration::DBMigrTable;
using migration::FieldMap;
using migration::TextPair;

void vxDatabaseProc::AddBootTaskSteps() {
    Append<DBMigrTable>("开机任务", OldDbPair(newLocation_->VxServiceDb()), TextPair{"tBootTask", "tBootTask"}, FieldMap{{"TID", "taskid"}})->SetConverter("imageid", BootImageList);
    Append<DBMigrTable>("", OldDbPair(newLocation_->VxServiceDb()), TextPair{"tTaskArea", "tTaskArea"}, FieldMap{{"TID", "taskid"}, {"AID", "groupid"}});
}

}  // namespace plan
