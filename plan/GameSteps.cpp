// Steps 7, 8 and 20 to 22: speed limits, the game list, the per-game configuration and
// the game icons.
#include "datapaths/GameDBPath.h"
#include "migration/DBMigrFunctor.h"
#include "migration/DBMigrTable.h"
#include "plan/vxDatabaseProc.h"
#include "text/PathText.h"

namespace plan {

using migration::DBMigrFunctor;
using migration::DBMigrTable;
using migration::FieldMap;
using migration::TextPair;

void vxDatabaseProc::AddGameSteps() {
    const DbPair gameMgr = OldDbPair(newLocation_->VxGameMgrDb());
    Append<DBMigrTable>("下载限速", gameMgr, TextPair{"tSpeedLimit", "tSpeedLimit"});
    Append<DBMigrTable>("游戏列表", gameMgr, TextPair{"tGameList", "tGameList"},
                        FieldMap{{"gsvrpath", "downpath"}, {"svrver", "downver"}},
                        "idcdelete=0 AND svrver>0 AND gsvrpath<>'' ",
                        FieldMap{{"grungame", "grungame2"}, {"gparameter", "gparameter2"}, {"gprogress", "gprogress2"}});
}

void vxDatabaseProc::AddEffectSteps() {
    const DbPair service = OldDbPair(newLocation_->VxServiceDb());
    Append<DBMigrTable>("游戏效果", service, TextPair{"tUserConfig", "tUserConfig"}, FieldMap{{"GID", "gameid"}});
    Append<DBMigrTable>("客户机效果", service, TextPair{"tGameConfig", "tGameConfig"}, FieldMap{{"GID", "gameid"}});
}

void vxDatabaseProc::AddGameIconStep() {
    // The icon files: a written "table" without a name stands for the files of a folder.
    Append<DBMigrFunctor>("游戏图标", [this] { return ExportGameIcons(); })->writes = {
        {text::PathToUtf8(newLocation_->LocalIconFolder()), ""}};
}

}  // namespace plan
