// The old option keys that each option step owns, as the new databases expect them.
#pragma once

#include "migration/NoCase.h"

namespace plantest {

// NoCaseSet lets a key match whatever case the old table spells it with.
inline const migration::NoCaseSet kAccountKeys = {"uusername", "uupassword"};
inline const migration::NoCaseSet kGameKeys = {
    "dtempdir",   "dtasknum",       "dfibermode",     "dspeed",        "dtimespeed",    "dsyncspeed", "dpushspeed",
    "dsyncmode",  "dp2paccelerate", "dmadsloptimize", "autogameclear", "ratespace",     "mdeleteindexfile"};
// forcedshutdown and shutdownenable are owned here but left out of the plan's handled keys, so the
// catch-all step copies them as well.
inline const migration::NoCaseSet kDisklessKeys = {
    "multisystemdisptime", "dhcptftpenable", "mwritebacklimit", "prereadenable", "usbpnpenable",
    "videopnpenable",      "displaypnpenable", "hdmiforbidden", "upsuperenable", "mdumptureeable",
    "sclanguageid",        "mclipwd",        "forcedshutdown",  "shutdownenable"};
// Personal disk keys; each of the four sets goes to its own step and to a single new database.
inline const migration::NoCaseSet kPersonalDiskKeys = {"menableudisk", "mudiskvol",    "mudisksize", "marchivecount",
                                                       "mudiskdir",    "menableclean", "mcleancycle"};

}  // namespace plantest
