/*
 * Lays out the old and new folders inside the temporary folder, gives each of the six databases an
 * empty tOption, and opens the plan on game15.db and the server folder. The paths are built from
 * dir, so dir must stay declared before them.
 */
#include "tests/plan/PlanFixture.h"

#include "text/PathText.h"

namespace plantest {

PlanFixture::PlanFixture()
    : oldProduct(dir / "old"),
      oldData(oldProduct / "data"),
      server(dir / "srv"),
      newData(server / "config"),
      game15(oldData / "game15.db"),
      vxservice(newData / "vxservice.db"),
      vxdiskless(newData / "vxdiskless.db"),
      vxgamemgr(newData / "vxgamemgr.db"),
      vxpudisk(newData / "vxpudisk.db"),
      newSecurity(newData / "ksafe.db") {
    for (auto* db : {&game15, &vxservice, &vxdiskless, &vxgamemgr, &vxpudisk, &newSecurity})
        db->Exec("CREATE TABLE tOption(name TEXT PRIMARY KEY, value TEXT);");
}

void PlanFixture::OpenPlan() {
    // ASSERT_TRUE returns only from this helper; a caller's SetUp goes on unless it checks for the
    // failure itself.
    ASSERT_TRUE(plan.Open(text::PathToWide(game15.file()), text::PathToWide(server)));
}

}  // namespace plantest
