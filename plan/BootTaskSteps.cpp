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
    const DbPair service = OldDbPair(newLocation_->VxServiceDb());
    Append<DBMigrTable>("开机任务", service, TextPair{"tBootTask", "tBootTask"}, FieldMap{{"TID", "taskid"}})->SetConverter("imageid", BootImageList);
    Append<DBMigrTable>("", service, TextPair{"tTaskArea", "tTaskArea"}, FieldMap{{"TID", "taskid"}, {"AID", "groupid"}});
}

}  // namespace plan
