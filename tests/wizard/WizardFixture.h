// Drives the wizard's real Qt windows on the offscreen platform, with message boxes and the
// file dialog answered from a script and the services taken from a service table.
#pragma once

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/RunLog.h"
#include "app/wizard/CWizardProgressDlg.h"
#include "app/wizard/Prompts.h"
#include "app/progress/ConversionRun.h"
#include "tests/support/TempDir.h"
#include "text/PathText.h"

namespace wizardtest {

struct ShownBox {
    std::wstring text;
    std::wstring caption;
    unsigned style = 0;
};

// Answers message boxes and file dialogs in the order the script gives; records every one.
// A box or dialog beyond the script is answered with Cancel.
class ScriptedPrompts : public app::wizard::Prompts {
public:
    int MessageBox(QWidget*, const std::wstring& text, const std::wstring& caption, unsigned style) override {
        boxes.push_back({text, caption, style});
        if (boxAnswers.empty()) return app::wizard::IDCANCEL;
        int answer = boxAnswers.front();
        boxAnswers.pop_front();
        return answer;
    }
    bool GetOpenFileName(QWidget*, const app::wizard::OpenFileRequest& request, std::wstring& chosen) override {
        fileRequests.push_back(request);
        if (fileAnswers.empty() || !fileAnswers.front()) {
            if (!fileAnswers.empty()) fileAnswers.pop_front();
            return false;
        }
        chosen = *fileAnswers.front();
        fileAnswers.pop_front();
        return true;
    }

    std::deque<int> boxAnswers;
    std::deque<std::optional<std::wstring>> fileAnswers;  // nullopt = the user cancels
    std::vector<ShownBox> boxes;
    std::vector<app::wizard::OpenFileRequest> fileRequests;
};

// Receives what QDesktopServices::openUrl would hand to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls.push_back(url); }

public:
    std::vector<QUrl> urls;
};

class WizardTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_wizard";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
    }

    void SetUp() override {
        app::wizard::SetPrompts(&prompts);
        app::wizard::CWizardProgressDlg::SetRunSetup([](app::progress::ConversionRun& run) { run.SetTickMs(2); });
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
        table = dir / "services.ini";
        SetArguments({});
        app::SetupRunLog(dir / "ferrovane");
    }

    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        app::wizard::CWizardProgressDlg::SetRunSetup({});
        app::wizard::SetPrompts(nullptr);
        app::ShutdownRunLog();
    }

    // The program's arguments: `extra` after "-services=" the table.
    void SetArguments(std::vector<std::wstring> extra) {
        std::vector<std::wstring> args{L"ferrovane", L"-services=" + text::PathToWide(table)};
        args.insert(args.end(), extra.begin(), extra.end());
        app::SetCommandLineArguments(std::move(args));
    }

    // Handles events until `done` holds; false when it still does not after `ms`.
    static bool WaitFor(const std::function<bool()>& done, int ms = 60000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    std::string LogText() const { return ReadLog(); }
    static std::string ReadLog();

    testsupport::TempDir dir;
    std::filesystem::path table;
    ScriptedPrompts prompts;
    UrlCatcher urls;
};

}  // namespace wizardtest
