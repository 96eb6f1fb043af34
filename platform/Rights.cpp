/*
 * Treats the process as administrator exactly when its effective user ID is root.
 */
#include "platform/Rights.h"

#include <unistd.h>

namespace platform {

bool HasAdministratorRights() { return geteuid() == 0; }

}  // namespace platform
