// Steps 39 to 46: break points, then the fix-ups that need the data of earlier steps, the
// load mode of config.ini and the effect folder.
#include "datapaths/GameDBPath.h"
#include "migration/DBMigrFunctor.h"
#include "migration/DBMigrTable.h"
#include "plan/vxDatabaseProc.h"

namespace plan {

using migration::DBMigrFunctor;
using migration::DBMigrTable;
using migration::TextPair;

void vxDatabaseProc::AddFinishingSteps() {
    Append<DBMigrTable>("", OldDbPair(newLocation_->VxServiceDb()), TextPair{"tBreakPointPro", "tBreakPointPro"});
    Append<DBMigrFunctor>("", [this] { return ClearConsolePassword(); });
    Append<DBMigrFunctor>("", [this] { return RelinkDiskCaches(); });
    Append<DBMigrFunctor>("", [this] { return SetPnpOptionBit(128, ReadOldOption("hdmiforbidden") <= 0); });
    Append<DBMigrFunctor>("", [this] { return SetPnpOptionBit(256, ReadOldOption("displaypnpenable") > 0); });
    Append<DBMigrFunctor>("", [this] { return SetPnpOptionBit(16, ReadOldOption("usbpnpenable") > 0); });
    Append<DBMigrFunctor>("", [this] { return ConvertLoadMode(); });
    Append<DBMigrFunctor>("", [this] { return CopyEffectFolder(); });
}

}  // namespace plan
