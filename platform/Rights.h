// The rights the process runs with.
#pragma once

namespace platform {

// True when the process may stop the system's services and write the product's files as
// the administrator does: its effective user is root (run by root, or through pkexec).
bool HasAdministratorRights();

}  // namespace platform
