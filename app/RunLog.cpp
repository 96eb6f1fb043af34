/*
 * Sets up the per-run log file, picks its folder and level from the run options, and controls how
 * it ends. SetupRunLog drops all earlier loggers and tries the folders from RunLogFolders in
 * order, falling back to a discarding sink. It records the chosen path and whether a file opened
 * under stateMutex, then installs the logger as spdlog's default. MirrorRunLogTo adds a console
 * sink to that default. CloseRunLog writes the closing line, swaps in a discarding default and
 * waits briefly for users of the old logger. ShutdownRunLog is the final spdlog teardown.
 */
#include "app/RunLog.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <array>
#include <chrono>
#include <ctime>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/RunOptions.h"
#include "log/RunTimestamp.h"
#include "platform/ExecutablePath.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace app {
namespace {

std::mutex stateMutex;
std::wstring logFilePath;
// Written only by SetupRunLog and read through RunLogHasFile and LogFilePath, all under
// stateMutex.
bool hasFile = false;

constexpr std::array<const char*, 7> kLevelNames = {"trace", "debug", "info", "warning", "error", "critical", "off"};

spdlog::level::level_enum LevelFromOption() {
    std::string value = text::WideToUtf8(CurrentRunOptions().logLevel);
    // Starts at "off", so an absent or unknown value, or one in another letter case, ends up as
    // info below.
    int index = 6;
    for (int i = 0; i < static_cast<int>(kLevelNames.size()); ++i)
        if (value == kLevelNames[i]) index = i;
    // Capped at info (2): "debug" gives 1 and stays debug, while "error" gives 4 and an unknown ""
    // gives 6, both lowered to info.
    return static_cast<spdlog::level::level_enum>(std::min(index, 2));
}

// Folders of the system's own files: nobody wants a log among the programs.
bool IsSystemFolder(const std::filesystem::path& folder) {
    const std::filesystem::path normal = folder.lexically_normal();
    auto part = normal.begin();
    // A relative path is never a system folder. "/" alone, whose second component is missing,
    // counts as one. Otherwise only the first component after the root is compared, so
    // "/usr/local/bin" is a system folder and "/opt/x" is not.
    if (!normal.is_absolute() || part == normal.end() || ++part == normal.end()) return normal.is_absolute();
    const std::string top = part->string();
    for (const char* system : {"usr", "bin", "sbin", "lib", "lib32", "lib64", "libx32", "etc", "boot"})
        if (top == system) return true;
    return false;
}

// Makes the folder when it is missing; the system's log folder is the administrators' only.
void PrepareFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    // An existing folder is left as it is; its permissions are not touched.
    if (std::filesystem::is_directory(folder, ec)) return;
    // A failure here is silent; the sink's open attempt below reports it and moves on to the next
    // folder.
    if (!std::filesystem::create_directories(folder, ec) || ec) return;
    // Only a freshly created system log folder gets mode 0750 (owner all, group read and enter,
    // others nothing).
    if (folder == kSystemLogFolder)
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::group_exec,
                                     ec);
}

std::unique_ptr<spdlog::formatter> WindowsLineFormatter() {
    // spdlog's full default pattern in local time, with each line ending in CR LF.
    return std::make_unique<spdlog::pattern_formatter>("%+", spdlog::pattern_time_type::local, "\r\n");
}

}  // namespace

void SetupRunLog() { SetupRunLog(platform::ExecutablePath()); }

std::vector<std::filesystem::path> RunLogFolders(const std::filesystem::path& executable,
                                                 const std::filesystem::path& logDir) {
    std::vector<std::filesystem::path> folders;
    // A relative "-logdir=" value is made absolute against the current working folder and tried
    // first.
    if (!logDir.empty()) folders.push_back(std::filesystem::absolute(logDir));
    const std::filesystem::path beside = executable.parent_path();
    // This entry is always added, so the list holds one or two folders and front() is always
    // valid.
    folders.push_back(IsSystemFolder(beside) ? std::filesystem::path(kSystemLogFolder) : beside);
    return folders;
}

void SetupRunLog(const std::filesystem::path& executable) {
    // Drops loggers from an earlier setup so that calling this again replaces the log instead of
    // adding to it.
    spdlog::drop_all();
    spdlog::flush_on(spdlog::level::debug);
    const spdlog::level::level_enum level = LevelFromOption();
    // The file name comes from the executable's stem and the run timestamp, for example
    // "ferrovane-<timestamp>.log".
    const std::string name = fmt::format("{}-{}.log", executable.stem().string(), logging::RunTimestamp());

    const std::vector<std::filesystem::path> folders = RunLogFolders(executable, CurrentRunOptions().logDir);
    // Without any folder that can be written, the path shown is where the log was first looked for.
    std::filesystem::path file = folders.front() / name;
    std::shared_ptr<spdlog::logger> logger;
    for (const std::filesystem::path& folder : folders) {
        PrepareFolder(folder);
        try {
            // The sink makes five open attempts 10 ms apart before it gives up.
            auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>((folder / name).string(), true);
            logger = std::make_shared<spdlog::logger>("", std::move(sink));
            // Updated only on success; on total failure the path stays the first folder tried.
            file = folder / name;
            break;
        } catch (const spdlog::spdlog_ex& e) {
            // Only spdlog's own exceptions are caught; any other exception leaves this function.
            std::cerr << "ferrovane: cannot open the run log " << (folder / name).string() << ": " << e.what() << "\n";
        }
    }
    const bool opened = logger != nullptr;
    if (!opened) {
        std::cerr << "ferrovane: no folder for the run log can be written (-logdir=DIR chooses one); "
                     "the run goes on without a log file.\n";
        // A logger with a null sink keeps every later log call valid when no file could be opened.
        logger = std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::null_sink_mt>());
    }
    {
        std::lock_guard lock(stateMutex);
        logFilePath = text::PathToWide(file);
        hasFile = opened;
    }
    // Formatter, level and flushing are set after the choice, so the discarding logger gets them
    // too.
    logger->set_formatter(WindowsLineFormatter());
    logger->set_level(level);
    logger->flush_on(spdlog::level::debug);
    spdlog::set_default_logger(logger);
    // Paired with the "} logging end;" line CloseRunLog writes.
    logger->debug("logging begin {");
}

void MirrorRunLogTo(std::ostream& out) {
    // The second argument flushes the stream after each message.
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out, true);
    sink->set_level(spdlog::level::warn);
    sink->set_formatter(
        std::make_unique<spdlog::pattern_formatter>("ferrovane: %l: %v", spdlog::pattern_time_type::local, "\n"));
    // Added to the logger that is the default now; a later SetupRunLog installs a new logger
    // without this sink.
    spdlog::default_logger()->sinks().push_back(std::move(sink));
}

void CloseRunLog() {
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) {
        l->debug("} logging end;");
        l->flush();
    });
    std::shared_ptr<spdlog::logger> previous = spdlog::default_logger();
    auto discard = std::make_shared<spdlog::logger>("null", std::make_shared<spdlog::sinks::null_sink_mt>());
    discard->set_level(spdlog::level::off);
    spdlog::set_default_logger(discard);
    // Removes the logger that SetupRunLog registered under the empty name, so the registry no
    // longer owns it.
    spdlog::drop("");
    // A worker may still be inside a call on the old logger; wait (briefly) for it so that
    // the file is complete and closed when this returns.
    for (int i = 0; i < 1000 && previous.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Releases this function's reference; when no other owner remains, the logger and its file
    // sink are destroyed here, closing the file.
    previous.reset();
}

void ShutdownRunLog() { spdlog::shutdown(); }

std::wstring LogFilePath() {
    std::lock_guard lock(stateMutex);
    return logFilePath;
}

bool RunLogHasFile() {
    std::lock_guard lock(stateMutex);
    return hasFile;
}

}  // namespace app
