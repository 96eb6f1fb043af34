// The record of one conversion run, kept as the run goes and written as JSON beside the
// run log ("<log stem>.json"): every action in the order of the list (service stops,
// database steps, images), with its result, rows, error text as logged and duration, then
// the outcome, the backup archive and the image counts. A step that copies rows also carries
// its counts: rows selected, written, left out and failed, with the reasons.
//
// Thread-safe: the stop jobs and the database job record their actions from worker
// threads while the window thread records the rest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "migration/IDBMigration.h"
#include "platform/Clock.h"

namespace app::progress {

class RunReport {
public:
    enum class Kind { Service, Step, Image };
    enum class Outcome { Running, Success, Failure, Halted };

    // Action results as the report spells them.
    static constexpr const char* kSuccess = "success";
    static constexpr const char* kFailure = "failure";
    static constexpr const char* kSkipped = "skipped";  // a dry run's service; an image that needed nothing
    static constexpr const char* kLoaded = "loaded";    // a dry run's image: loaded, not converted

    struct Action {
        Action() = default;
        Action(Kind k, std::string n) : kind(k), name(std::move(n)) {}

        Kind kind = Kind::Step;
        std::string name;                    // UTF-8: service label, step name (may be empty), image name
        std::string service;                 // services: the service's name
        int number = 0;                      // steps: place in the plan, from 1
        std::string result;                  // empty while the action runs
        std::optional<std::uint64_t> rows;   // steps that succeeded
        std::string error;                   // the text the run logged for the failure
        std::optional<migration::RowCounts> counts;  // steps that copy rows: what became of them
        std::uint64_t startMs = 0;
        std::uint64_t durationMs = 0;
    };

    // `clock` times the actions and must outlive the report.
    explicit RunReport(platform::Clock& clock = platform::SystemClock());

    // Starts an action now and returns its index, which orders it.
    int Begin(Action action);
    // Ends the action at `index` with its result; `rows` only for a step that succeeded.
    void End(int index, std::string result, std::optional<std::uint64_t> rows = std::nullopt,
             std::string error = {});

    // The row counts of the step at `index` (table, option and shortcut steps).
    void SetCounts(int index, migration::RowCounts counts);

    void SetDryRun(bool dryRun);
    // The archive of the backup, and whether it read back complete (error says why not).
    void SetBackup(const std::filesystem::path& archive, bool checked, std::string error);
    void SetImageCounts(int converted, int failed);
    void SetOutcome(Outcome outcome);

    std::vector<Action> Actions() const;
    Outcome GetOutcome() const;

    // The document; `logFile` is named in it.
    std::string ToJson(const std::wstring& logFile) const;
    // Writes the document to `file` through a temporary file beside it, so that a reader
    // never sees half a report; false when it cannot be written.
    bool Write(const std::filesystem::path& file, const std::wstring& logFile) const;

    // "<folder>/<stem>.json" for the log file "<folder>/<stem>.log"; empty for an empty path.
    static std::filesystem::path PathBesideLog(const std::wstring& logFile);

private:
    platform::Clock& clock_;
    mutable std::mutex lock_;  // guards everything below
    std::vector<Action> actions_;
    bool dryRun_ = false;
    std::optional<std::filesystem::path> archive_;
    bool archiveChecked_ = false;
    std::string archiveError_;
    int imagesConverted_ = 0;
    int imagesFailed_ = 0;
    Outcome outcome_ = Outcome::Running;
};

}  // namespace app::progress
