/*
 * Maps an installation folder to the config folder a run locks, takes that lock, and composes the
 * refusal text. ConfigFolderOf resolves the folder the way the conversion does through
 * Game18DBPath. It accepts the result only when it is an existing directory named config.
 * LockInstallation hands that folder to platform::InstallationLock and returns an unheld lock when
 * the folder is empty.
 */
#include "app/progress/RunLock.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "datapaths/GameDBPath.h"
#include "platform/PathFunctions.h"
#include "text/Ascii.h"
#include "text/PathText.h"

namespace app::progress {
namespace fs = std::filesystem;

fs::path ConfigFolderOf(const std::wstring& installFolder) {
    if (installFolder.empty()) return {};
    fs::path folder = datapaths::Game18DBPath(text::WideToPath(installFolder)).Folder();
    // A path ending in a separator has an empty filename, so "...\config\" is cut to "...\config"
    // before the name comparison.
    if (folder.filename().empty() && folder.has_parent_path()) folder = folder.parent_path();
    // An installation without its config folder leaves the location at the server folder.
    if (!text::EqualsIgnoringAsciiCase(text::PathToUtf8(folder.filename()), "config") ||
        !platform::IsDirectory(folder))
        return {};
    // The name match ignores ASCII case, so "Config" and "CONFIG" are accepted as well.
    return folder;
}

platform::InstallationLock LockInstallation(const fs::path& configFolder, platform::InstallationLock::Mode mode) {
    if (configFolder.empty()) return {};
    return platform::InstallationLock::TryAcquire(configFolder, mode);
}

std::wstring InstallationBusyText(const platform::InstallationLock& lock) {
    std::wstring text = fmt::format(L"另一个转换程序正在使用此Tarvolt2018版安装：\r\n    {}", text::PathToWide(lock.Folder()));
    // The holder's process id is added only when it is positive.
    if (lock.HolderPid() > 0) text += fmt::format(L"\r\n（进程 {}）", lock.HolderPid());
    text += L"\r\n请等它结束后再试。本次运行未做任何改动。";
    return text;
}

}  // namespace app::progress
