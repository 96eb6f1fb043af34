// Logging onto the run log's default logger, with "{}" formatting of narrow or wide text.
//
// Narrow messages are written byte for byte; wide ones are formatted as wide text and
// written as UTF-8. Every call takes its own reference to the default logger, so a logger
// swapped out by CloseRunLog while a worker logs stays alive until the call is done.
// Thread-safe.
#pragma once

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <spdlog/common.h>

#include <string>
#include <string_view>
#include <utility>

namespace logging {

using Level = spdlog::level::level_enum;

bool ShouldLog(Level level);
void Write(Level level, std::string_view message);
void WriteWide(Level level, std::wstring_view message);

template <typename... Args>
void Log(Level level, fmt::format_string<Args...> format, Args&&... args) {
    if (ShouldLog(level)) Write(level, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void Log(Level level, fmt::wformat_string<Args...> format, Args&&... args) {
    if (ShouldLog(level)) WriteWide(level, fmt::format(format, std::forward<Args>(args)...));
}

#define FV_LOG_LEVEL_FUNCTION(fn, lvl)                                           \
    template <typename... Args>                                                  \
    void fn(fmt::format_string<Args...> format, Args&&... args) {                \
        Log(Level::lvl, format, std::forward<Args>(args)...);                    \
    }                                                                            \
    template <typename... Args>                                                  \
    void fn(fmt::wformat_string<Args...> format, Args&&... args) {               \
        Log(Level::lvl, format, std::forward<Args>(args)...);                    \
    }

FV_LOG_LEVEL_FUNCTION(trace, trace)
FV_LOG_LEVEL_FUNCTION(debug, debug)
FV_LOG_LEVEL_FUNCTION(info, info)
FV_LOG_LEVEL_FUNCTION(warn, warn)
FV_LOG_LEVEL_FUNCTION(error, err)
FV_LOG_LEVEL_FUNCTION(critical, critical)

#undef FV_LOG_LEVEL_FUNCTION

}  // namespace logging
