/*
 * Runs the read-only verify mode from the console. RunVerify opens the run log, Check refuses
 * conflicting flags, detects the 2018 installation, takes its lock as a reader and runs
 * verify::Verify, then RunVerify prints the log's path and closes the log. Check returns 2 at the
 * first thing that keeps the comparison from running, otherwise 0 or 1 from its verdict.
 */
#include "app/console/VerifyRun.h"

#include <exception>
#include <ostream>
#include <system_error>

#include "app/CommandLine.h"
#include "app/Options.h"
#include "app/RunLog.h"
#include "app/RunOptions.h"
#include "app/progress/RunLock.h"
#include "datapaths/GameDBPath.h"
#include "log/Log.h"
#include "platform/Clock.h"
#include "services/vxServiceProc.h"
#include "text/Encoding.h"
#include "text/PathText.h"
#include "verify/Verify.h"

namespace app::console {
namespace {

int Check(std::ostream& out, std::ostream& err) {
    // Refused combinations are checked first, before anything is detected or locked.
    if (HasCommandLineFlag(L"-dryrun") || !GetCommandLineOption(L"-restore=").empty()) {
        err << "-verify 不能与 -dryrun 或 -restore= 同时使用。\n";
        return 2;
    }
    const std::wstring source = GetCommandLineOption(L"-source=");
    std::error_code ec;
    if (source.empty() || !std::filesystem::exists(text::WideToPath(source), ec)) {
        err << "核对需要旧版数据: -source=PATH 不存在。\n";
        return 2;
    }
    const RunOptions options = CurrentRunOptions();
    // Detection only: nothing is stopped, so the controller has nothing to start again.
    services::vxServiceProc services(ServiceControlFor(options), platform::SystemClock());
    // An empty install folder from detection means no 2018 service was found.
    if (services.installFolder.empty()) {
        err << "未检测到Tarvolt2018版服务，无法核对。\n";
        return 2;
    }
    const std::filesystem::path installFolder = text::WideToPath(services.installFolder);
    const datapaths::Game18DBPath location(installFolder);
    if (!location.IsValid()) {
        err << "2018版数据目录无效: " << text::PathToUtf8(location.Folder()) << "\n";
        return 2;
    }

    // A reader: other verifications may run beside it, a conversion may not.
    const platform::InstallationLock lock =
        progress::LockInstallation(location.Folder(), platform::InstallationLock::Mode::Shared);
    if (lock.GetStatus() == platform::InstallationLock::Status::Busy) {
        err << text::WideToUtf8(progress::InstallationBusyText(lock)) << "\n";
        return 2;
    }
    // Unlike an unattended run, which goes on without the lock, a verification that cannot take it
    // for any other reason stops with 2.
    if (!lock.Held()) {
        err << "无法锁定 " << text::PathToUtf8(location.Folder()) << "，无法核对: " << lock.Error() << "\n";
        return 2;
    }

    logging::info(L"verify: '{}' against '{}'.", source, services.installFolder);
    verify::Result result;
    try {
        // Any exception from the comparison ends in 2, a check that could not run, never in 1.
        result = verify::Verify(text::WideToPath(source), installFolder, options.drives);
    } catch (const std::exception& e) {
        logging::error("verify: {}", e.what());
        err << "无法核对: " << e.what() << "\n";
        return 2;
    }
    for (const auto& check : result.checks)
        for (const auto& line : verify::FormatCheck(check)) {
            out << line << "\n";
            // Only lines of checks with missing or different rows are also logged, as warnings.
            if (!check.AllThere()) logging::warn("verify: {}", line);
        }
    const bool allThere = result.AllThere();
    out << (allThere ? "核对完成: 应转换的数据全部到位。" : "核对完成: 有数据缺少或不同。") << "\n";
    logging::info("verify: {}.", allThere ? "everything is there" : "rows are missing or different");
    return allThere ? 0 : 1;
}

}  // namespace

int RunVerify(std::ostream& out, std::ostream& err, const VerifyOptions& options) {
    if (options.logBeside.empty())
        SetupRunLog();
    else
        SetupRunLog(options.logBeside);
    // The log is set up before Check, so its path is printed after every exit, early refusals
    // included.
    const int code = Check(out, err);
    out << "核对日志: " << text::WideToUtf8(LogFilePath()) << "\n" << std::flush;
    CloseRunLog();
    return code;
}

}  // namespace app::console
