/*
 * Restores a backup archive's databases into the folder the archive lies in, from the console.
 * RunRestore checks the path, the archive's name against its folder and every entry of the archive
 * before anything changes, then stops the run's services in parallel, extracts the archive only
 * when all of them stopped, and starts again those that did stop. StopServices and StartServices
 * share one vector of flags in the order of ConversionRun::Services(), which tells StartServices
 * whom to restart.
 */
#include "app/console/RestoreRun.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <ostream>
#include <system_error>
#include <vector>

#include "app/CommandLine.h"
#include "app/RunLog.h"
#include "app/RunOptions.h"
#include "app/progress/ConversionRun.h"
#include "app/progress/LineText.h"
#include "datapaths/Restore.h"
#include "log/Log.h"
#include "services/vxServiceProc.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace app::console {
namespace fs = std::filesystem;

namespace {

using progress::ActionResult;
using progress::ConversionRun;
using progress::PadLabel;
using progress::WithResult;

std::string Utf8(const std::wstring& text) { return text::WideToUtf8(text); }

std::wstring StartLine(std::wstring_view label) { return L"启动 " + PadLabel(label) + L"  ... "; }
std::wstring RestoreLine(const std::string& file) { return L"还原 " + PadLabel(text::Utf8ToWide(file)) + L" ..."; }

void PrintOutcome(std::ostream& out, bool success) {
    out << (success ? "还原成功" : "还原遇到问题") << "\n"
        << "还原日志: " << Utf8(LogFilePath()) << "\n"
        << std::flush;
}

// Stops every service of a run at once, as a run does; which ones stopped, in list order.
// Prints a line per service.
std::vector<bool> StopServices(services::vxServiceProc& services, std::ostream& out) {
    // All stops are launched before any is awaited, so the services stop together; `services` is
    // captured by reference and outlives the futures because each one is collected below before
    // returning.
    std::vector<std::future<bool>> stops;
    for (const auto& service : ConversionRun::Services()) {
        const std::wstring name = service.name;
        stops.push_back(std::async(std::launch::async, [&services, name] { return services.Stop(name); }));
    }
    std::vector<bool> stopped;
    // Collected in the order of Services(), so stopped[i] belongs to Services()[i]; get() blocks,
    // so a slow first service delays the others' lines but not their stopping.
    for (size_t i = 0; i < stops.size(); ++i) {
        const auto& service = ConversionRun::Services()[i];
        stopped.push_back(stops[i].get());
        if (!stopped.back()) logging::error(L"stop service '{}' failed.", service.name);
        out << Utf8(WithResult(progress::StopLine(service.label), ActionResult(stopped.back()))) << "\n";
    }
    return stopped;
}

// Starts again what StopServices stopped, with a line per service.
bool StartServices(services::vxServiceProc& services, const std::vector<bool>& stopped, std::ostream& out) {
    bool all = true;
    for (size_t i = 0; i < stopped.size(); ++i) {
        // A service that did not stop is never started here.
        if (!stopped[i]) continue;
        const auto& service = ConversionRun::Services()[i];
        const bool started = services.Start(service.name);
        if (!started) logging::error(L"start service '{}' failed.", service.name);
        out << Utf8(WithResult(StartLine(service.label), ActionResult(started))) << "\n";
        all = all && started;
    }
    return all;
}

}  // namespace

bool RestoreRequested() { return HasCommandLineOption(L"-restore="); }

int RunRestore(std::ostream& out, std::ostream& err, const std::wstring& archiveText) {
    const fs::path archive = text::WideToPath(archiveText);
    std::error_code ec;
    // An empty text is refused before it becomes a path; with an error code, is_regular_file
    // returns false instead of throwing, so an unreadable path also ends in 2.
    if (archiveText.empty() || !fs::is_regular_file(archive, ec)) {
        logging::error(L"restore: no archive file at '{}'.", archiveText);
        err << "无法找到备份文件: \"" << Utf8(archiveText) << "\"\n";
        return 2;
    }
    const fs::path folder = fs::absolute(archive, ec).parent_path();
    // The backup names its archive after the folder it packs and puts it there; elsewhere the
    // files would land in a folder no service reads, and the restore would be no way back.
    const std::string expected = text::PathToUtf8(folder.filename()) + "-backup";
    // Example: .../cfg/cfg-backup.zip gives folder name cfg and expected prefix cfg-backup, which
    // matches; the same file in .../old/ expects old-backup and is refused. Only the prefix is
    // compared.
    if (!text::PathToUtf8(archive.filename()).starts_with(expected)) {
        logging::error("restore: '{}' does not lie in the folder it was made of.", text::PathToUtf8(archive));
        err << "备份文件不在它所备份的文件夹中: \"" << Utf8(archiveText) << "\"\n";
        return 2;
    }
    logging::info("restore the databases of '{}' into '{}'.", text::PathToUtf8(archive), text::PathToUtf8(folder));

    // Checked before any service is stopped: a damaged archive must change nothing.
    const datapaths::ArchiveCheck check = datapaths::CheckRestorable(archive);
    // Nothing is stopped yet, so this return leaves services and files as they were.
    if (!check.ok) {
        logging::error("archive '{}' cannot be restored: {}.", text::PathToUtf8(archive), check.error);
        err << "备份文件无法使用，未做任何改动: " << check.error << "\n";
        PrintOutcome(out, false);
        return 1;
    }
    logging::info("archive '{}' read back: {} files, every CRC right.", text::PathToUtf8(archive), check.entries.size());

    bool success = true;
    {
        services::vxServiceProc services(ServiceControlFor(CurrentRunOptions()), platform::SystemClock());
        const std::vector<bool> stopped = StopServices(services, out);
        // One failed stop skips the restore; the services that did stop are still started below.
        if (std::find(stopped.begin(), stopped.end(), false) != stopped.end()) {
            success = false;
        } else {
            const datapaths::RestoreResult restored = datapaths::RestoreArchive(archive, folder);
            // A failed extraction fails the restore, yet every per-file result the call returned
            // is still printed.
            if (!restored.extracted) {
                err << "备份文件无法解压，未做任何改动: " << restored.error << "\n";
                success = false;
            }
            for (const auto& file : restored.files) {
                out << Utf8(WithResult(RestoreLine(file.name), ActionResult(file.ok))) << "\n";
                success = success && file.ok;
            }
        }
        // Also starts again what stopped before another stop failed.
        if (!StartServices(services, stopped, out)) success = false;
    }
    PrintOutcome(out, success);
    return success ? 0 : 1;
}

}  // namespace app::console
