#include "app/console/UnattendedRun.h"

#include <QEventLoop>

#include <exception>
#include <iostream>
#include <system_error>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/RunLog.h"
#include "app/Strings.h"
#include "app/console/ConsoleView.h"
#include "app/progress/ConversionRun.h"
#include "platform/Terminal.h"
#include "services/ServiceFunctions.h"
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
    for (const wchar_t* name : {L"vxserver64", L"vxserver"}) {
        try {
            if (services::IsServiceInstalled(name)) return true;
        } catch (...) {
            // A service manager that cannot be asked counts as no installation.
        }
    }
    return false;
}

}  // namespace

int RunUnattended(std::ostream& out, std::ostream& err, const UnattendedOptions& options) {
    if (options.logBeside.empty())
        SetupRunLog();
    else
        SetupRunLog(options.logBeside);

    if (!InstallationFound()) {
        err << ConsoleText(L"未检测到Tarvolt2018版服务，无法继续转换数据。\r\n点击[确定]退出。") << "\n";
        return 2;
    }

    const std::wstring source = GetCommandLineOption(L"-source=");
    std::error_code ec;
    if (source.empty() || !std::filesystem::exists(text::WideToPath(source), ec)) {
        err << ConsoleText(FormatString(LoadString(IDS_SOURCE_NOT_FOUND), source) + L"\r\n" +
                           LoadString(IDS_CHOOSE_SOURCE))
            << "\n";
        return 2;
    }
    log::info(L"parent process (such as a installer), set a source db file: '{}'.", source);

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
        run.Start();
        loop.exec();
        // After a halt, stop jobs may still be running: their lines get their final text.
        run.WaitForJobs();

        for (const auto& line : view.Lines()) out << ConsoleText(line) << "\n";
        out << ConsoleText(LoadString(success ? IDS_SUCCESS_TITLE : IDS_FAILURE_TITLE)) << "\n"
            << ConsoleText(LoadString(success ? IDS_SUCCESS_DESCRIPTION : IDS_FAILURE_DESCRIPTION)) << "\n"
            << "转换日志: " << text::WideToUtf8(LogFilePath()) << "\n"
            << std::flush;
        CloseRunLog();
        // Leaving this scope releases the run, whose service controller starts every
        // service it stopped.
    }
    return success ? 0 : 1;
}

}  // namespace app::console
