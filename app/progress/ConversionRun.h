// One conversion run: stop the product's services, convert the database step by step,
// convert the disk images, and report each action as a list line with its result.
//
// The run lives on the window thread (a Qt event loop: the wizard's, or the console's in
// unattended mode). Its stages run from 500 ms timers; the service stops and the database
// job run on worker threads and reach the view only through calls handed to the window
// thread, which wait for their answer ("sent messages"). Results are collected by polling
// each pending job for at most 1 ms per tick, so the window thread never blocks.
//
// The run keeps a report of what it did (RunReport), written beside the run log when the
// run finishes or halts.
//
// Destroying the run first waits for jobs still running (handling their calls meanwhile),
// then releases the plan, the image converter and the service controller; the last one
// starts again every service it stopped.
#pragma once

#include <QObject>

#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/RunOptions.h"
#include "app/progress/RunReport.h"
#include "app/progress/RunView.h"

class QTimer;

namespace migration {
class IDBMigration;
}
namespace plan {
class vxDatabaseProc;
}
namespace images {
class vxImageProc;
}
namespace services {
class vxServiceProc;
}

namespace app::progress {

class ConversionRun : public QObject {
    Q_OBJECT
public:
    using Steps = std::deque<std::shared_ptr<migration::IDBMigration>>;
    // Builds the database steps for a source path and an installation folder; false when the
    // conversion cannot start (the reasons are in the log). The default opens and initialises
    // the conversion plan.
    using PlanBuilder = std::function<bool(const std::wstring& source, const std::wstring& installFolder, Steps& steps)>;
    using ServiceFactory = std::function<std::shared_ptr<services::vxServiceProc>()>;

    // The services a run stops, in list order, with their list labels.
    struct Service {
        const wchar_t* name;
        const wchar_t* label;
    };
    static const std::vector<Service>& Services();

    // Takes the drive map and the service table from the command line's options.
    explicit ConversionRun(RunView& view, QObject* parent = nullptr);
    ~ConversionRun() override;

    // WM_WIZARD_SET_SOURCE: the path of the old game15.db.
    void SetSource(const std::wstring& sourcePath) { source_ = sourcePath; }
    const std::wstring& Source() const { return source_; }
    // Replace how the plan and the service controller are made (tests, dry runs).
    void SetPlanBuilder(PlanBuilder builder) { planBuilder_ = std::move(builder); }
    void SetServiceFactory(ServiceFactory factory) { serviceFactory_ = std::move(factory); }
    // Replace the options the run was made with (a second front end, tests).
    void SetOptions(RunOptions options) { options_ = std::move(options); }
    // Milliseconds between ticks of the stage and collection timers (500 in a run).
    void SetTickMs(int ms) { tickMs_ = ms; }
    // A dry run stops no service (its lines end in DryRunStopResult), makes no backup check
    // and loads the images without converting them (the summary line counts the images
    // loaded). The caller points the source and the install folder at copies.
    void SetDryRun(bool dryRun) { dryRun_ = dryRun; }
    // The 2018 server folder to convert instead of the one the service controller detected.
    void SetInstallFolder(const std::wstring& folder) { installFolder_ = folder; }

    // Page start: progress range 0..10000, the three stages, and the first timer.
    void Start();

    // The stages; each returns success and may start jobs.
    bool StopServices();
    bool ConvertDatabase();
    bool ConvertImages();
    // The stage runner and the job collector, called from timer k.
    void InitProgress(int k);
    void PollJobs(int k);

    // WM_WIZARD_LINE_RESULT: the line at `index` gets two spaces and the result appended.
    void LineResult(int index, const std::wstring& result);

    // Waits for every job still running, handling its calls to the window thread meanwhile.
    void WaitForJobs();

    bool Failed() const { return failed_; }
    bool Halted() const { return halted_; }
    bool HasPendingJobs() const { return !pending_.empty(); }

    const RunReport& Report() const { return report_; }
    // Where the report is written: beside the run log, "<log stem>.json"; empty without a log.
    std::filesystem::path ReportPath() const;

private:
    using Stage = bool (ConversionRun::*)();

    // Runs `call` on the window thread and waits for it; a direct call on that thread.
    template <typename R>
    R Send(std::function<R()> call);
    void StartTimer(int id, void (ConversionRun::*handler)(int));
    void KillTimer(int id);
    void Halt();
    void ScrollToLastLine();
    bool RunStopJob(const std::wstring& name, const std::wstring& label);
    bool RunDatabaseJob(const Steps& steps);
    void CheckBackup();
    void SaveReport();
    std::string StepFiles(const migration::IDBMigration& step) const;

    RunView& view_;
    RunOptions options_;
    std::wstring source_;
    std::vector<Stage> stages_;
    std::vector<std::future<bool>> pending_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
    int tickMs_ = 500;
    int stepDelta_ = 50;   // written on the window thread before the database job starts
    bool failed_ = false;  // window thread only
    bool halted_ = false;
    bool dryRun_ = false;
    std::wstring installFolder_;             // empty: the service controller's
    std::filesystem::path backupArchive_;    // set by stage 1 when a plan made a backup; checked by the job
    RunReport report_;

    PlanBuilder planBuilder_;
    ServiceFactory serviceFactory_;
    std::shared_ptr<services::vxServiceProc> services_;
    std::shared_ptr<plan::vxDatabaseProc> plan_;
    bool planBuilt_ = false;
    Steps steps_;
    std::shared_ptr<images::vxImageProc> images_;
};

}  // namespace app::progress
