// Steps 23 to 26: shortcuts, wallpapers and the desktop-show row.
#include "datapaths/GameDBPath.h"
#include "migration/DBMigrFunctor.h"
#include "migration/DBMigrTable.h"
#include "migration/DBMigr_Shortcuts.h"
#include "plan/vxDatabaseProc.h"

namespace plan {

using migration::DBMigr_Shortcuts;
using migration::DBMigrFunctor;
using migration::DBMigrTable;
using migration::FieldMap;
using migration::TextPair;

// Wallpapers are copied before their group assignments, and the desktop-show row comes last.
void vxDatabaseProc::AddDesktopSteps() {
    const DbPair service = OldDbPair(newLocation_->VxServiceDb());
    // The shortcut step is given drives_, the drive list vxDatabaseProc holds.
    Append<DBMigr_Shortcuts>("快捷方式", service, drives_);
    Append<DBMigrTable>("桌面壁纸", service, TextPair{"tWallPaper", "tWallPaper"});
    // Unnamed follow-up of the wallpapers: their group links, with AID renamed to groupid.
    Append<DBMigrTable>("", service, TextPair{"tWallPaperArea", "tWallPaperArea"}, FieldMap{{"AID", "groupid"}});
    // The lambda captures this, so the vxDatabaseProc must outlive the run of this step; the step
    // counts 0 when the old options leave the desktop show off.
    Append<DBMigrFunctor>("桌面秀", [this] { return WriteDesktopShow(); });
}

}  // namespace plan
