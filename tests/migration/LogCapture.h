// Collects what is written to the run log while it lives, as "level|message" lines, and
// puts the previous default logger back afterwards.
#pragma once

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace migrationtest {

// The capture replaces the global default logger, so only one should be alive at a time. The
// destructor puts back whichever logger was the default when the capture was built.
class LogCapture {
public:
    LogCapture() : previous_(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_);
        // With this pattern each record becomes "level|message", for example "info|processed 4
        // records.".
        sink->set_pattern("%l|%v");
        auto logger = std::make_shared<spdlog::logger>("migration-test", sink);
        // The trace level lets records of every level through to the stream.
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    // The sink writes into this object's stream_, so copying is disabled.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The text collected so far is split at newlines, giving one entry per log record.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(stream_.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool Has(const std::string& line) const {
        auto lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The result is how many captured lines equal the given text exactly.
    long Count(const std::string& line) const {
        auto lines = Lines();
        return std::count(lines.begin(), lines.end(), line);
    }

private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::logger> previous_;
};

}  // namespace migrationtest
