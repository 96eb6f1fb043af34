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
bool hasFile = false;

constexpr std::array<const char*, 7> kLevelNames = {"trace", "debug", "info", "warning", "error", "critical", "off"};

spdlog::level::level_enum LevelFromOption() {
    std::string value = text::WideToUtf8(CurrentRunOptions().logLevel);
    int index = 6;
    for (int i = 0; i < static_cast<int>(kLevelNames.size()); ++i)
        if (value == kLevelNames[i]) index = i;
    return static_cast<spdlog::level::level_enum>(std::min(index, 2));
}

std::unique_ptr<spdlog::formatter> WindowsLineFormatter() {
    return std::make_unique<spdlog::pattern_formatter>("%+", spdlog::pattern_time_type::local, "\r\n");
}

}  // namespace

void SetupRunLog() { SetupRunLog(platform::ExecutablePath()); }

void SetupRunLog(const std::filesystem::path& executable) {
    spdlog::drop_all();
    spdlog::flush_on(spdlog::level::debug);
    const spdlog::level::level_enum level = LevelFromOption();

    const std::filesystem::path file =
        executable.parent_path() / fmt::format("{}-{}.log", executable.stem().string(), logging::RunTimestamp());
    {
        std::lock_guard lock(stateMutex);
        logFilePath = text::PathToWide(file);
    }

    std::shared_ptr<spdlog::logger> logger;
    try {
        // The sink makes five open attempts 10 ms apart before it gives up.
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), true);
        logger = std::make_shared<spdlog::logger>("", std::move(sink));
        std::lock_guard lock(stateMutex);
        hasFile = true;
    } catch (const spdlog::spdlog_ex& e) {
        std::cerr << "ferrovane: cannot open the run log " << file.string() << ": " << e.what()
                  << "; the run goes on without a log file.\n";
        logger = std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::null_sink_mt>());
        std::lock_guard lock(stateMutex);
        hasFile = false;
    }
    logger->set_formatter(WindowsLineFormatter());
    logger->set_level(level);
    logger->flush_on(spdlog::level::debug);
    spdlog::set_default_logger(logger);
    logger->debug("logging begin {");
}

void MirrorRunLogTo(std::ostream& out) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out, true);
    sink->set_level(spdlog::level::warn);
    sink->set_formatter(
        std::make_unique<spdlog::pattern_formatter>("ferrovane: %l: %v", spdlog::pattern_time_type::local, "\n"));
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
    spdlog::drop("");
    // A worker may still be inside a call on the old logger; wait (briefly) for it so that
    // the file is complete and closed when this returns.
    for (int i = 0; i < 1000 && previous.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
