#include "app/wizard/WizardApp.h"

#include <QApplication>
#include <memory>
#include <optional>

#include "app/CommandLine.h"
#include "app/Options.h"
#include "app/RunLog.h"
#include "app/wizard/CferrovaneDlg.h"
#include "app/wizard/WizardResources.h"

namespace app::wizard {

int CFerrovaneApp::InitInstance(int argc, char** argv) {
    // The application object stands for the common controls and the framework's own start-up.
    // One application object per process; a host that made one already (tests) keeps it.
    // Qt takes its own options (-platform, -style, ...) out of argv and shortens qtArgc.
    int qtArgc = argc;
    std::optional<QApplication> application;
    if (!QCoreApplication::instance()) application.emplace(qtArgc, argv);
    QApplication::setWindowIcon(LoadAppIcon());

    SetCommandLineArguments(qtArgc, argv);
    SetupRunLog();
    LogIgnoredArguments();

    auto frame = std::make_unique<CferrovaneDlg>();
    frame->DoModal();

    ShutdownRunLog();
    // Destroying the frame destroys the pages and so restarts the services that were stopped.
    frame.reset();
    return 0;
}

int RunWizardApp(int argc, char** argv) {
    CFerrovaneApp theApp;
    return theApp.InitInstance(argc, argv);
}

}  // namespace app::wizard
