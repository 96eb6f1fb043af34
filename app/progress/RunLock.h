// One run at a time per 2018 installation, as the front ends (wizard, console modes) take
// it: which folder is locked for an installation, and what the operator reads when
// another run holds it. The lock itself is platform::InstallationLock.
#pragma once

#include <filesystem>
#include <string>

#include "platform/InstallationLock.h"

namespace app::progress {

// The 2018 config folder that a conversion of the installation whose server program lies
// in `installFolder` works on (resolved as the conversion resolves it); empty when there is
// no such folder, and then nothing can be converted or locked.
std::filesystem::path ConfigFolderOf(const std::wstring& installFolder);

// Locks `configFolder` in `mode`; an empty folder gives a lock that is not held
// (status Failed). Writes nothing but the lock file: safe before the run log is set up.
platform::InstallationLock LockInstallation(const std::filesystem::path& configFolder,
                                            platform::InstallationLock::Mode mode);

// The message of a run refused because `lock` is busy: names the installation's folder and,
// when known, the process that holds it. "\r\n" separates its lines.
std::wstring InstallationBusyText(const platform::InstallationLock& lock);

}  // namespace app::progress
