/*
 * Drives one conversion as a chain of timer ticks on the owning thread: Start arms timer 0,
 * InitProgress(k) runs stage k (stop services, convert databases, convert images), and PollJobs(k)
 * collects the futures that stage queued in pending_ before arming InitProgress(k+1); past the
 * last stage the outcome is saved and posted to the view. Service stops and database steps run on
 * std::async threads and reach the view through Send, which blocks them until the owning thread
 * runs the call. failed_ collects failures, a failed stop or early stage halts the chain, and the
 * report is written at the end or on a halt.
 */
#include "app/progress/ConversionRun.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

#include "app/RunLog.h"
#include "app/RunOptions.h"
#include "app/progress/DatabaseCheck.h"
#include "app/progress/LineText.h"
#include "datapaths/BackupCheck.h"
#include "datapaths/GameDBPath.h"
#include "images/vxImageProc.h"
#include "log/Log.h"
#include "migration/IDBMigration.h"
#include "platform/KillPoint.h"
#include "plan/vxDatabaseProc.h"
#include "services/vxServiceProc.h"
#include "sqlite/CppSQLite3Exception.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace app::progress {
namespace {

// Waits only briefly per future, so a poll tick or wait loop never holds the event loop for long.
constexpr auto kCollectWait = std::chrono::milliseconds(1);
constexpr const char* kRunnerName = "CWizardProgressDlg::InitProgress";

}  // namespace

// The order is fixed: stop jobs start in this order, and the restore mode indexes its flags by it.
const std::vector<ConversionRun::Service>& ConversionRun::Services() {
    static const std::vector<Service> services = {
        {L"vxserver", L"主服务"},
        {L"vxgamemgr", L"游戏更新服务"},
        {L"vxdiskless", L"镜像和虚拟盘服务"},
    };
    return services;
}

ConversionRun::ConversionRun(RunView& view, QObject* parent)
    : QObject(parent), view_(view), options_(CurrentRunOptions()) {}

// Timers stop first, so no tick starts a stage while the destructor waits for the worker threads.
ConversionRun::~ConversionRun() {
    for (auto& [id, timer] : timers_) timer->stop();
    WaitForJobs();
}

template <typename R>
R ConversionRun::Send(std::function<R()> call) {
    // A blocking queued call to one's own thread would never return, so the owning thread calls
    // directly; another thread waits until the event loop runs it, and R must be
    // default-constructible to hold the result meanwhile.
    if (QThread::currentThread() == thread()) return call();
    R result{};
    QMetaObject::invokeMethod(this, [&] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
}

void ConversionRun::Start() {
    report_.SetDryRun(dryRun_);
    view_.SetProgressRange(0, 10000);
    stages_ = {&ConversionRun::StopServices, &ConversionRun::ConvertDatabase, &ConversionRun::ConvertImages};
    StartTimer(0, &ConversionRun::InitProgress);
}

// Any timer under this id is removed first, so each id has at most one live timer; QTimer repeats,
// which is why each handler kills its own.
void ConversionRun::StartTimer(int id, void (ConversionRun::*handler)(int)) {
    KillTimer(id);
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(tickMs_);
    connect(timer.get(), &QTimer::timeout, this, [this, id, handler] { (this->*handler)(id); });
    timer->start();
    timers_[id] = std::move(timer);
}

void ConversionRun::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    // The timer may be the one whose tick is running now: let the event loop delete it.
    it->second.release()->deleteLater();
    timers_.erase(it);
}

// The tick kills its timer at once, so a stage runs once per arming. A throwing stage counts as
// failed; a failed last stage still polls and reaches the outcome, an earlier one halts and arms
// no further timer.
void ConversionRun::InitProgress(int k) {
    KillTimer(k);
    if (k < static_cast<int>(stages_.size())) {
        bool ok = false;
        try {
            ok = (this->*stages_[k])();
        } catch (const std::exception& e) {
            logging::error("error: '{}' in {}({:d});", e.what(), kRunnerName, k);
        } catch (...) {
            logging::error("unknown error in {}({:d})", kRunnerName, k);
        }
        if (ok) {
            StartTimer(k, &ConversionRun::PollJobs);
        } else {
            failed_ = true;
            if (k == static_cast<int>(stages_.size()) - 1)
                StartTimer(k, &ConversionRun::PollJobs);
            else
                Halt();
        }
    } else {
        const bool success = !failed_;
        report_.SetOutcome(success ? RunReport::Outcome::Success : RunReport::Outcome::Failure);
        SaveReport();
        // Posted, as the frame receives it: the outcome arrives after this tick is done.
        QMetaObject::invokeMethod(this, [this, success] { view_.Finished(success); }, Qt::QueuedConnection);
    }
    ScrollToLastLine();
}

// Only finished futures are harvested; the rest wait for the next tick. A failed stop (k 0) halts
// at once and leaves the other stop jobs pending for WaitForJobs; a failed step only sets failed_
// and the run goes on to the images.
void ConversionRun::PollJobs(int k) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->wait_for(kCollectWait) != std::future_status::ready) {
            ++it;
            continue;
        }
        bool result = false;
        try {
            result = it->get();
        } catch (const std::exception& e) {
            logging::error("{}", e.what());
        } catch (const sqlite::CppSQLite3Exception& e) {
            logging::error("{}", e.message());
        } catch (...) {
            logging::error("strategy execute future: unknown error.");
        }
        it = pending_.erase(it);
        if (!result) {
            failed_ = true;
            if (k == 0) {
                KillTimer(0);
                Halt();
                return;
            }
        }
    }
    // The next stage is armed only once every job of this one has been collected.
    if (pending_.empty()) {
        KillTimer(k);
        StartTimer(k + 1, &ConversionRun::InitProgress);
    }
}

// halted_ makes stop jobs that end later rewrite the report; no timer is armed, so no further
// stage runs.
void ConversionRun::Halt() {
    halted_ = true;
    report_.SetOutcome(RunReport::Outcome::Halted);
    SaveReport();
    view_.EnableNext();
    view_.AddLine(HaltLine());
}

std::filesystem::path ConversionRun::ReportPath() const { return RunReport::PathBesideLog(LogFilePath()); }

void ConversionRun::SaveReport() {
    const std::filesystem::path path = ReportPath();
    if (path.empty()) return;
    if (!report_.Write(path, LogFilePath())) logging::error("cannot write the run report '{}'.", text::PathToUtf8(path));
}

void ConversionRun::ScrollToLastLine() { view_.SetTopIndex(view_.LineCount() - 1); }

// With index -1 there is no old line, so only the result is inserted; otherwise the line is
// replaced by its own text with the result added, and the view scrolls to it.
void ConversionRun::LineResult(int index, const std::wstring& result) {
    std::wstring line;
    if (index != -1) {
        line = view_.LineText(index);
        view_.DeleteLine(index);
    }
    view_.SetTopIndex(view_.InsertLine(index, WithResult(line, result)));
}

bool ConversionRun::StopServices() {
    // The controller is made once and kept for later stages; a set factory supplies it instead of
    // a fresh detection.
    if (!services_)
        services_ = serviceFactory_ ? serviceFactory_()
                                    : std::make_shared<services::vxServiceProc>(ServiceControlFor(options_),
                                                                                platform::SystemClock());
    for (const auto& service : Services()) {
        std::wstring name = service.name, label = service.label;
        // The stage always succeeds; a failed stop shows when PollJobs collects the job's result.
        pending_.push_back(std::async(std::launch::async, [this, name, label] { return RunStopJob(name, label); }));
    }
    return true;
}

bool ConversionRun::RunStopJob(const std::wstring& name, const std::wstring& label) {
    const std::wstring line = StopLine(label);
    int action = -1;
    // The report's entry is made with the line, so that both keep the same order.
    const int index = Send<int>([&] {
        RunReport::Action stop(RunReport::Kind::Service, text::WideToUtf8(label));
        stop.service = text::WideToUtf8(name);
        action = report_.Begin(std::move(stop));
        return view_.AddLine(line);
    });
    // In a dry run Stop is never called; the job counts as stopped and the report marks it
    // skipped.
    const bool stopped = dryRun_ || services_->Stop(name);
    platform::KillPoint("stop");
    std::string error;
    if (!stopped) {
        error = fmt::format("stop service '{}' failed.", text::WideToUtf8(name));
        logging::error("{}", error);
    }
    Send<int>([&] {
        report_.End(action, dryRun_ ? RunReport::kSkipped : stopped ? RunReport::kSuccess : RunReport::kFailure,
                    std::nullopt, error);
        LineResult(index, dryRun_ ? DryRunStopResult() : ActionResult(stopped));
        view_.SetProgressPosition(view_.ProgressPosition() + stepDelta_);
        // A stop that ends after a halt still belongs in the report already written.
        if (halted_) SaveReport();
        return 0;
    });
    return stopped;
}

bool ConversionRun::ConvertDatabase() {
    // Built once: a later call reuses steps_ without opening the plan again.
    if (!planBuilt_) {
        // A folder set explicitly, as a dry run sets its copy, wins over the detected one; with
        // neither the plan gets an empty folder.
        const std::wstring installFolder =
            !installFolder_.empty() ? installFolder_ : services_ ? services_->installFolder : std::wstring();
        Steps steps;
        bool ready;
        // A supplied builder leaves plan_ empty, so no backup is read back and StepFiles can name
        // only the step's own paths.
        if (planBuilder_) {
            ready = planBuilder_(source_, installFolder, steps);
        } else {
            plan_ = std::make_shared<plan::vxDatabaseProc>(options_.drives);
            plan_->SetBackupEnabled(!dryRun_);
            // A database the whole run needs that SQLite cannot read stops the run before any
            // step changes a file; any other fails only its own steps.
            ready = plan_->Open(source_, installFolder) &&
                    DatabasesReadable(*plan_->oldLocation(), NeededOldDatabases()) &&
                    DatabasesReadable(*plan_->newLocation(), NeededNewDatabases()) && plan_->Init();
            if (ready) steps = plan_->steps();
        }
        if (!ready) {
            // A plan that failed to open or whose needed databases are unreadable is dropped;
            // returning false halts the run before any step.
            plan_.reset();
            return false;
        }
        steps_ = std::move(steps);
        planBuilt_ = true;
        // Open has written the backup; the job reads it back before the first step. A dry
        // run makes none.
        if (plan_ && plan_->newLocation() && !dryRun_)
            backupArchive_ = datapaths::BackupArchivePath(plan_->newLocation()->Folder());
    }
    const int n = static_cast<int>(steps_.size());
    // No steps and no backup to check: no job is queued, and PollJobs, finding nothing pending,
    // moves on.
    if (n <= 0 && backupArchive_.empty()) return true;
    if (n > 0) {
        const int upper = view_.ProgressUpper();
        const int position = view_.ProgressPosition();
        // The steps share what remains up to 90% of the bar. Example: upper 10000, position 0, 12
        // steps: (9000 - 0) / 12 = 750 each.
        stepDelta_ = (upper * 9 / 10 - position) / n;
    }
    pending_.push_back(std::async(std::launch::async, [this] { return RunDatabaseJob(steps_); }));
    return true;
}

// The files a failed step worked on, for the operator: the SQLite and migration errors do
// not name them. Steps of a callable carry no paths; the plan's locations stand for them.
std::string ConversionRun::StepFiles(const migration::IDBMigration& step) const {
    // The step's own paths win; only when both are empty do the plan's folders stand in.
    if (!step.dbPaths.first.empty() || !step.dbPaths.second.empty())
        return "'" + text::ToUtf8(step.dbPaths.first) + "' -> '" + text::ToUtf8(step.dbPaths.second) + "'";
    if (plan_ && plan_->oldLocation() && plan_->newLocation())
        return "'" + text::PathToUtf8(plan_->oldLocation()->Folder()) + "' -> '" +
               text::PathToUtf8(plan_->newLocation()->Folder()) + "'";
    return "(no files)";
}

void ConversionRun::CheckBackup() {
    if (backupArchive_.empty()) return;
    const datapaths::ArchiveCheck check = datapaths::ReadArchive(backupArchive_);
    report_.SetBackup(backupArchive_, check.ok, check.error);
    const std::string archive = text::PathToUtf8(backupArchive_);
    if (check.ok) {
        logging::info("backup archive '{}' read back: {} files, every CRC right.", archive, check.entries.size());
        return;
    }
    // The backup's rules let the conversion go on; the operator must know there is no way back.
    logging::error("backup archive '{}' failed its check: {}.", archive, check.error);
    const std::wstring line = WithResult(BackupCheckLine(text::PathToWide(backupArchive_.filename())), ActionResult(false));
    Send<int>([&] {
        const int i = view_.AddLine(line);
        view_.SetTopIndex(i);
        return i;
    });
}

// Steps run in order and a failing step does not stop the later ones; the result is false if any
// failed. View updates go through Send, report entries are written from this thread.
bool ConversionRun::RunDatabaseJob(const Steps& steps) {
    CheckBackup();
    bool allSucceeded = true;
    int number = 0;
    for (const auto& step : steps) {
        ++number;
        RunReport::Action action(RunReport::Kind::Step, step->name);
        action.number = number;
        const int entry = report_.Begin(std::move(action));
        int index = -1;
        // A step without a name gets no line and does not move the bar.
        if (!step->name.empty()) {
            const std::wstring line = ConvertLine(text::ToWide(step->name));
            index = Send<int>([&] {
                int i = view_.AddLine(line);
                view_.SetTopIndex(i);
                return i;
            });
            logging::info("migrate database data {} ...", step->name);
        }
        bool succeeded = false;
        std::uint32_t rows = 0;
        std::string error, reason;
        try {
            rows = step->Migrate();
            succeeded = true;
        } catch (const std::exception& e) {
            error = fmt::format("strategy.execute: {}", e.what());
        } catch (const sqlite::CppSQLite3Exception& e) {
            error = fmt::format("strategy.execute: {}", e.message());
            reason = e.reason();
        } catch (...) {
            error = "strategy.execute: unknown error.";
        }
        platform::KillPoint("step");
        if (!succeeded) logging::error("{}", error);
        // Counts are recorded whether or not the step succeeded; the row count only for a success.
        if (step->rowCounts) report_.SetCounts(entry, *step->rowCounts);
        report_.End(entry, succeeded ? RunReport::kSuccess : RunReport::kFailure,
                    succeeded ? std::optional<std::uint64_t>(rows) : std::nullopt, error);
        if (!succeeded) {
            allSucceeded = false;
            logging::error("step {:d} '{}' failed on {}{}{}.", number, step->name, StepFiles(*step),
                       reason.empty() ? "" : ": ", reason);
        }
        if (index != -1) {
            Send<int>([&] {
                LineResult(index, StepResult(succeeded, rows));
                view_.SetProgressPosition(view_.ProgressPosition() + stepDelta_);
                return 0;
            });
        }
    }
    return allSucceeded;
}

// Runs on the owning thread, not as a job. If construction throws, images_ stays null and no image
// is reported; a failed path search or load leaves loaded false, failing the stage, while the
// listed images are still processed.
bool ConversionRun::ConvertImages() {
    bool loaded = true;
    if (!images_) {
        try {
            images_ = std::make_shared<images::vxImageProc>(text::WideToPath(source_), options_.drives);
            loaded = images_->FindImagePath();
            if (loaded) loaded = images_->LoadKimage();
        } catch (...) {
            logging::error("load image, unknown error.");
            loaded = false;
        }
    }
    int converted = 0, errors = 0, refused = 0;
    if (images_) {
        for (const auto& name : images_->AlreadyConverted()) {
            const int entry = report_.Begin(RunReport::Action(RunReport::Kind::Image, text::WideToUtf8(name)));
            report_.End(entry, RunReport::kSkipped, std::nullopt, "image.xml exists: converted by an earlier run");
        }
        // Refused images count as failures in the image counts but, unlike conversion errors,
        // neither set failed_ nor fail the stage.
        for (const auto& image : images_->Refused()) {
            const int entry = report_.Begin(RunReport::Action(RunReport::Kind::Image, text::WideToUtf8(image.name)));
            report_.End(entry, RunReport::kFailure, std::nullopt, image.error);
            ++refused;
        }
        for (const auto& image : images_->Images()) {
            const int entry = report_.Begin(RunReport::Action(RunReport::Kind::Image, text::WideToUtf8(image->Name())));
            if (dryRun_) {
                // Converting renames the restore-point files of the image drive itself.
                report_.End(entry, RunReport::kLoaded);
                continue;
            }
            try {
                const bool done = image->Convert();
                platform::KillPoint("image");
                // Convert returning false counts as skipped, not as an error.
                if (done) ++converted;
                report_.End(entry, done ? RunReport::kSuccess : RunReport::kSkipped);
            } catch (const std::exception& e) {
                ++errors;
                logging::error("{}", e.what());
                logging::error(L"convert image (name[{}], folder[{}]) failed, manually import in vxconsole please.",
                           image->Name(), text::PathToWide(image->Folder()));
                report_.End(entry, RunReport::kFailure, std::nullopt, e.what());
            } catch (...) {
                ++errors;
                const std::wstring error = fmt::format(
                    L"convert image (name[{}], folder[{}]) unknown error, manually import in vxconsole please.",
                    image->Name(), text::PathToWide(image->Folder()));
                logging::error(L"{}", error);
                report_.End(entry, RunReport::kFailure, std::nullopt, text::WideToUtf8(error));
            }
        }
    }
    report_.SetImageCounts(converted, errors + refused);
    // A dry run's summary line counts images loaded, a real run's images converted.
    if (dryRun_) {
        const int count = images_ ? static_cast<int>(images_->Images().size()) : 0;
        logging::info("dry run: {} images loaded, none converted.", count);
        view_.AddLine(ImageSummaryLine(count));
    } else {
        logging::info("convert images: {} images succeed.", converted);
        if (errors > 0) {
            failed_ = true;
            logging::warn("\t{} images error.", errors);
        }
        view_.AddLine(ImageSummaryLine(converted));
        if (images_ && !images_->AlreadyConverted().empty())
            view_.AddLine(ImagesAlreadyConvertedLine(static_cast<int>(images_->AlreadyConverted().size())));
    }
    // Example: upper 10000 gives 10000 / 100 * 95 = 9500.
    view_.SetProgressPosition(view_.ProgressUpper() / 100 * 95);
    pending_.clear();
    return loaded && errors == 0;
}

// Events are pumped while waiting: a job blocked in Send needs this thread's event loop to run its
// call, and without it the wait would never end.
void ConversionRun::WaitForJobs() {
    for (auto& job : pending_)
        while (job.valid() && job.wait_for(kCollectWait) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

}  // namespace app::progress
