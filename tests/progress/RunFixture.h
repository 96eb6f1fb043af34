// Drives a conversion run in a Qt event loop against a service table, with a view that
// records what the run showed.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/RunLog.h"
#include "app/progress/ConversionRun.h"
#include "app/progress/RunView.h"
#include "platform/Clock.h"
#include "platform/ServiceTable.h"
#include "services/vxServiceProc.h"
#include "tests/support/TempDir.h"
#include "text/PathText.h"

namespace progresstest {

// A list and a progress bar in memory, with every progress position kept.
class RecordingView : public app::progress::RunView {
public:
    int AddLine(const std::wstring& text) override {
        lines.push_back(text);
        return static_cast<int>(lines.size()) - 1;
    }
    int LineCount() const override { return static_cast<int>(lines.size()); }
    std::wstring LineText(int i) const override { return lines.at(i); }
    void DeleteLine(int i) override { lines.erase(lines.begin() + i); }
    int InsertLine(int i, const std::wstring& text) override {
        if (i < 0) return AddLine(text);
        lines.insert(lines.begin() + i, text);
        return i;
    }
    void SetTopIndex(int i) override { topIndex = i; }
    void SetProgressRange(int, int u) override { upper = u; }
    int ProgressUpper() const override { return upper; }
    int ProgressPosition() const override { return positions.empty() ? 0 : positions.back(); }
    void SetProgressPosition(int p) override { positions.push_back(p); }
    void EnableNext() override { nextEnabled = true; }
    void Finished(bool success) override { outcome = success ? 1 : 0; }

    std::vector<std::wstring> lines;
    std::vector<int> positions;
    int upper = 100;
    int topIndex = -1;
    bool nextEnabled = false;
    int outcome = -1;  // -1 not finished, 1 success, 0 failure
};

class RunFixture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_progress";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }

    void SetUp() override {
        table = dir / "services.ini";
        WriteServices("");
        app::SetCommandLineArguments({L"ferrovane", L"-services=" + text::PathToWide(table)});
        app::SetupRunLog(dir / "ferrovane");
    }
    void TearDown() override { app::ShutdownRunLog(); }

    // Three running 64-bit services; `extra` is appended to the vxgamemgr64 section.
    void WriteServices(const std::string& extra) {
        testsupport::WriteFile(table,
                               "[vxserver64]\nbinpath=\"" + (dir / "srv" / "vxserver64").string() +
                                   "\" -service\nstate=running\n"
                                   "[vxgamemgr64]\nbinpath=/srv/vxgamemgr64\nstate=running\n" +
                                   extra +
                                   "\n[vxdiskless64]\nbinpath=/srv/vxdiskless64\nstate=running\n");
    }

    // Runs until the outcome arrives or Next is enabled by a halt; false on a time-out.
    bool RunToEnd(app::progress::ConversionRun& run) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (view.outcome != -1 || view.nextEnabled) loop.quit();
        });
        poll.start(2);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        run.SetTickMs(2);
        // A clock that moves only when slept on: the services' waits take no time.
        run.SetServiceFactory([this] {
            return std::make_shared<services::vxServiceProc>(std::make_shared<platform::ServiceTable>(table), clock);
        });
        run.Start();
        loop.exec();
        run.WaitForJobs();
        return view.outcome != -1 || view.nextEnabled;
    }

    std::string LogText() {
        app::CloseRunLog();
        return testsupport::ReadFile(text::WideToPath(app::LogFilePath()));
    }

    testsupport::TempDir dir;
    std::filesystem::path table;
    platform::ManualClock clock;
    RecordingView view;
};

}  // namespace progresstest
