/*
 * Records each action of a run and writes the record as JSON. Begin appends an action stamped with
 * the clock and returns its index. End, SetCounts and the run-level setters fill in results later,
 * from any thread, because every access takes the mutex. ToJson serializes everything under that
 * same lock, so it sees one consistent state. Write puts the text in a temporary file and renames
 * it over the target.
 */
#include "app/progress/RunReport.h"

#include <fstream>
#include <system_error>

#include "app/progress/JsonWriter.h"
#include "text/PathText.h"

namespace app::progress {
namespace {

const char* KindName(RunReport::Kind kind) {
    switch (kind) {
        case RunReport::Kind::Service: return "service";
        case RunReport::Kind::Step: return "step";
        case RunReport::Kind::Image: return "image";
    }
    // A value outside the enum is written as an empty string.
    return "";
}

const char* OutcomeName(RunReport::Outcome outcome) {
    switch (outcome) {
        case RunReport::Outcome::Running: return "running";
        case RunReport::Outcome::Success: return "success";
        case RunReport::Outcome::Failure: return "failure";
        case RunReport::Outcome::Halted: return "halted";
    }
    return "";
}

}  // namespace

RunReport::RunReport(platform::Clock& clock) : clock_(clock) {}

int RunReport::Begin(Action action) {
    // The start time is read before the lock is taken, so time spent waiting for the lock counts
    // toward the duration.
    action.startMs = clock_.NowMs();
    std::lock_guard lock(lock_);
    actions_.push_back(std::move(action));
    // The shown code only appends to actions_, so a returned index keeps naming the same action.
    return static_cast<int>(actions_.size()) - 1;
}

void RunReport::End(int index, std::string result, std::optional<std::uint64_t> rows, std::string error) {
    const std::uint64_t now = clock_.NowMs();
    std::lock_guard lock(lock_);
    // An index that Begin did not return is ignored without an error.
    if (index < 0 || index >= static_cast<int>(actions_.size())) return;
    Action& action = actions_[index];
    action.result = std::move(result);
    action.rows = rows;
    action.error = std::move(error);
    // If the clock reads earlier than the start, the duration is 0 instead of a wrapped unsigned
    // difference; for example, start 1000 and now 900 give 0.
    action.durationMs = now >= action.startMs ? now - action.startMs : 0;
}

void RunReport::SetCounts(int index, migration::RowCounts counts) {
    std::lock_guard lock(lock_);
    if (index < 0 || index >= static_cast<int>(actions_.size())) return;
    actions_[index].counts = std::move(counts);
}

void RunReport::SetDryRun(bool dryRun) {
    std::lock_guard lock(lock_);
    dryRun_ = dryRun;
}

void RunReport::SetBackup(const std::filesystem::path& archive, bool checked, std::string error) {
    std::lock_guard lock(lock_);
    archive_ = archive;
    archiveChecked_ = checked;
    archiveError_ = std::move(error);
}

void RunReport::SetImageCounts(int converted, int failed) {
    std::lock_guard lock(lock_);
    imagesConverted_ = converted;
    imagesFailed_ = failed;
}

void RunReport::SetOutcome(Outcome outcome) {
    std::lock_guard lock(lock_);
    outcome_ = outcome;
}

// A copy is returned, so the caller can read it while other threads keep recording.
std::vector<RunReport::Action> RunReport::Actions() const {
    std::lock_guard lock(lock_);
    return actions_;
}

RunReport::Outcome RunReport::GetOutcome() const {
    std::lock_guard lock(lock_);
    return outcome_;
}

std::string RunReport::ToJson(const std::wstring& logFile) const {
    std::lock_guard lock(lock_);
    JsonWriter json;
    json.BeginObject();
    json.Key("outcome").String(OutcomeName(outcome_));
    json.Key("dryRun").Bool(dryRun_);
    json.Key("log").String(text::PathToUtf8(text::WideToPath(logFile)));
    json.Key("backupArchive");
    if (archive_)
        json.String(text::PathToUtf8(*archive_));
    else
        json.Null();
    // "backupChecked" is false whenever no archive is recorded, even if checked was set.
    json.Key("backupChecked").Bool(archive_ && archiveChecked_);
    json.Key("backupError").String(archiveError_);
    json.Key("imagesConverted").Number(imagesConverted_);
    json.Key("imagesFailed").Number(imagesFailed_);
    json.Key("actions").BeginArray();
    for (const Action& action : actions_) {
        json.BeginObject();
        json.Key("kind").String(KindName(action.kind));
        json.Key("name").String(action.name);
        // "service" is written only for service actions, and "number" only for steps.
        if (action.kind == Kind::Service) json.Key("service").String(action.service);
        if (action.kind == Kind::Step) json.Key("number").Number(action.number);
        // An action still running when the report is written (a stop after a halt).
        json.Key("result").String(action.result.empty() ? "running" : action.result);
        json.Key("rows");
        // "rows" is null when End passed none, or when End has not run yet.
        if (action.rows)
            json.Number(static_cast<std::int64_t>(*action.rows));
        else
            json.Null();
        json.Key("error").String(action.error);
        if (action.counts) {
            const migration::RowCounts& c = *action.counts;
            json.Key("counts").BeginObject();
            // The unsigned counts are written as signed 64-bit numbers.
            json.Key("selected").Number(static_cast<std::int64_t>(c.selected));
            json.Key("written").Number(static_cast<std::int64_t>(c.written));
            json.Key("leftOut").Number(static_cast<std::int64_t>(c.leftOut));
            json.Key("failed").Number(static_cast<std::int64_t>(c.failed));
            json.Key("reasons").BeginArray();
            for (const auto& [reason, rows] : c.reasons) {
                json.BeginObject();
                json.Key("reason").String(reason);
                json.Key("rows").Number(static_cast<std::int64_t>(rows));
                json.EndObject();
            }
            json.EndArray();
            json.EndObject();
        }
        json.Key("durationMs").Number(static_cast<std::int64_t>(action.durationMs));
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Text();
}

bool RunReport::Write(const std::filesystem::path& file, const std::wstring& logFile) const {
    const std::string document = ToJson(logFile);
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << document;
        out.close();
        // Checking fail() after close also catches an error raised while flushing; the partial
        // temporary file is then removed.
        if (out.fail()) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (!ec) return true;
    // A failed rename also removes the temporary file, and any error from that removal is ignored.
    std::filesystem::remove(temporary, ec);
    return false;
}

std::filesystem::path RunReport::PathBesideLog(const std::wstring& logFile) {
    if (logFile.empty()) return {};
    std::filesystem::path path = text::WideToPath(logFile);
    // "run.log" becomes "run.json"; a log name with no extension gets ".json" appended.
    path.replace_extension(".json");
    return path;
}

}  // namespace app::progress
