#include "app/console/UnattendedRun.h"

#include <QEventLoop>

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <system_error>

#include "app/CommandLine.h"
#include "app/Options.h"
#include "app/RunLog.h"
#include "app/RunOptions.h"
#include "app/Strings.h"
#include "app/console/ConsoleView.h"
#include "app/console/DryRunCopies.h"
#include "app/console/RestoreRun.h"
#include "app/console/Summary.h"
#include "app/progress/ConversionRun.h"
#include "app/progress/RunLock.h"
#include "log/Log.h"
#include "platform/InstallationLock.h"
#include "platform/PathFunctions.h"
#include "platform/Terminal.h"
#include "services/ServiceFunctions.h"
#include "services/vxServiceProc.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace app::console {
namespace {

// Message texts hold "\r\n" as their line break; a console wants "\n".
std::string ConsoleText(std::wstring_view text) {
    std::wstring s(text);
    for (size_t pos; (pos = s.find(L"\r\n")) != std::wstring::npos;) s.replace(pos, 2, L"\n");
    return text::WideToUtf8(s);
}

bool InstallationFound() {
    const auto control = ServiceControlFor(CurrentRunOptions());
    for (const wchar_t* name : {L"vxserver64", L"vxserver"}) {
        try {
            if (services::IsServiceInstalled(name, *control)) return true;
        } catch (...) {
            // A service manager that cannot be asked counts as no installation.
        }
    }
    return false;
}

}  // namespace

int RunUnattended(std::ostream& out, std::ostream& err, const UnattendedOptions& options) {
    // The lock comes first, before the run log: two runs started in the same second share the
    // log's name, and a refused run must not even empty the log of the run that holds it.
    // Declared before the controller, so that the services start again before it is released.
    platform::InstallationLock lock;
    std::shared_ptr<services::vxServiceProc> controller;
    std::filesystem::path lockedFolder;
    if (RestoreRequested()) {
        std::error_code ec;
        const std::filesystem::path archive = text::WideToPath(GetCommandLineOption(L"-restore="));
        if (!archive.empty()) lockedFolder = std::filesystem::absolute(archive, ec).parent_path();
        if (!platform::IsDirectory(lockedFolder)) lockedFolder.clear();
    } else {
        // Detection only; the run stops and restarts the services through this controller,
        // so the installation locked is the one converted.
        controller = std::make_shared<services::vxServiceProc>(ServiceControlFor(CurrentRunOptions()),
                                                                 platform::SystemClock());
        lockedFolder = progress::ConfigFolderOf(controller->installFolder);
    }
    lock = progress::LockInstallation(lockedFolder, platform::InstallationLock::Mode::Exclusive);
    if (lock.GetStatus() == platform::InstallationLock::Status::Busy) {
        err << ConsoleText(progress::InstallationBusyText(lock)) << "\n";
        return 2;
    }

    if (options.logBeside.empty())
        SetupRunLog();
    else
        SetupRunLog(options.logBeside);
    if (lock.Held())
        logging::info("'{}' locked for this run.", text::PathToUtf8(lockedFolder));
    else if (!lockedFolder.empty())
        logging::warn("cannot lock '{}': {}; the run goes on without the lock.", text::PathToUtf8(lockedFolder),
                      lock.Error());

    if (!InstallationFound()) {
        err << ConsoleText(L"未检测到Tarvolt2018版服务，无法继续转换数据。\r\n点击[确定]退出。") << "\n";
        return 2;
    }

    if (RestoreRequested()) {
        // Whoever adds -dryrun expects nothing to change; a restore cannot promise that.
        if (HasCommandLineFlag(L"-dryrun")) {
            err << "-dryrun 不能与 -restore= 同时使用。\n";
            CloseRunLog();
            return 2;
        }
        const int code = RunRestore(out, err, GetCommandLineOption(L"-restore="));
        CloseRunLog();
        return code;
    }

    const std::wstring source = GetCommandLineOption(L"-source=");
    std::error_code ec;
    if (source.empty() || !std::filesystem::exists(text::WideToPath(source), ec)) {
        err << ConsoleText(FormatString(LoadString(IDS_SOURCE_NOT_FOUND), source) + L"\r\n" +
                           LoadString(IDS_CHOOSE_SOURCE))
            << "\n";
        return 2;
    }
    logging::info(L"parent process (such as a installer), set a source db file: '{}'.", source);

    // Problems also reach the console: the operator of an unattended run may never open the log.
    MirrorRunLogTo(err);

    // A dry run converts copies; they outlive the run, whose plan and images point into them.
    const bool dryRun = HasCommandLineFlag(L"-dryrun");
    std::optional<DryRunCopies> copies;
    if (dryRun) {
        logging::info("dry run: the conversion works on copies; no service is stopped and no file changed.");
        try {
            copies.emplace(text::WideToPath(source), text::WideToPath(controller->installFolder));
        } catch (const std::exception& e) {
            logging::error("dry run: {}.", e.what());
            err << "试运行无法复制数据: " << e.what() << "\n";
            CloseRunLog();
            return 1;
        }
    }

    bool success = false;
    {
        QEventLoop loop;
        ConsoleView view(platform::StandardErrorIsTerminal() ? &std::cerr : nullptr, [&](bool ok) {
            success = ok;
            loop.quit();
        });
        progress::ConversionRun run(view);
        run.SetTickMs(options.tickMs);
        run.SetSource(source);
        run.SetServiceFactory([controller] { return controller; });
        if (copies) {
            run.SetDryRun(true);
            run.SetSource(text::PathToWide(copies->Source()));
            run.SetInstallFolder(text::PathToWide(copies->InstallFolder()));
        }
        run.Start();
        loop.exec();
        // After a halt, stop jobs may still be running: their lines get their final text.
        run.WaitForJobs();

        for (const auto& line : view.Lines()) out << ConsoleText(line) << "\n";
        if (dryRun)
            out << (success ? "试运行成功" : "试运行遇到问题") << "\n"
                << "试运行：转换在临时副本上进行，未停止服务，未做备份，两个版本的文件均未改动。\n";
        else
            out << ConsoleText(LoadString(success ? IDS_SUCCESS_TITLE : IDS_FAILURE_TITLE)) << "\n"
                << ConsoleText(LoadString(success ? IDS_SUCCESS_DESCRIPTION : IDS_FAILURE_DESCRIPTION)) << "\n";
        if (HasCommandLineFlag(L"-summary"))
            for (const auto& line : SummaryLines(run.Report().Actions())) out << line << "\n";
        out << "转换日志: " << text::WideToUtf8(LogFilePath()) << "\n";
        std::error_code ec;
        if (std::filesystem::exists(run.ReportPath(), ec))
            out << "运行报告: " << text::PathToUtf8(run.ReportPath()) << "\n";
        out << std::flush;
        CloseRunLog();
        // Leaving this scope releases the run; the controller, released last, starts every
        // service it stopped.
    }
    controller.reset();
    return success ? 0 : 1;
}

}  // namespace app::console
