/*
 * Each function takes the default logger afresh and does nothing, or reports no logging, when no
 * logger is set.
 */
#include "log/Log.h"

#include <spdlog/spdlog.h>

#include "text/Encoding.h"

namespace logging {

bool ShouldLog(Level level) {
    auto logger = spdlog::default_logger();
    return logger && logger->should_log(level);
}

void Write(Level level, std::string_view message) {
    if (auto logger = spdlog::default_logger()) logger->log(level, "{}", message);
}

// Wide text becomes UTF-8 and is then written like narrow text.
void WriteWide(Level level, std::wstring_view message) { Write(level, text::WideToUtf8(message)); }

}  // namespace logging
